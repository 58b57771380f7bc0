/*
 * Formats a run's per-frame counts as CSV text, with one line for each combination of model row,
 * unit and counted frame. The swept numbers become extra columns between the video and the frame.
 */
#include "scenescore/per_frame.hpp"

#include "report_text.hpp"
#include "scenescore/json.hpp"

namespace scenescore {

std::string formatPerFrameCsv(const ResultsFile& results) {
  const RunIdentity& run = results.run;
  std::string out = "model,category,video,";
  // settingValues has to give one value per axis, in this order, or the columns shift against the
  // header.
  for (const SweepAxis& axis : run.sweeps) out += csvField(axis.name) + ",";
  out += "frame,tp,fp,fn,tn,shadow_fp,shadow_pixels,f_measure\n";
  // The same index is used in run.rows and unit.rows, so every unit must hold its rows in the
  // run's order.
  for (std::size_t r = 0; r < run.rows.size(); ++r) {
    for (const UnitResult& unit : results.units) {
      const VideoInfo& video = run.videos[static_cast<std::size_t>(unit.video)];
      // These fields are the same for all frames of the unit, so they are put together once.
      std::string prefix = csvField(run.rows[r].name) + "," + csvField(video.category) + "," +
                           csvField(video.name.empty() ? video.path : video.name) + ",";
      for (double v : settingValues(run, unit.setting)) prefix += shortestNumber(v) + ",";
      for (const FrameCounts& f : unit.rows[r].frames) {
        const Confusion& c = f.counts;
        out += prefix + printed("%d,%lld,%lld,%lld,%lld,%lld,%lld,", f.frame, static_cast<long long>(c.truePositives),
                                static_cast<long long>(c.falsePositives), static_cast<long long>(c.falseNegatives),
                                static_cast<long long>(c.trueNegatives), static_cast<long long>(c.shadowFalsePositives),
                                static_cast<long long>(c.shadowPixels)) +
               csvNumber(figuresOf(c).fMeasure) + "\n";
      }
    }
  }
  return out;
}

}  // namespace scenescore
