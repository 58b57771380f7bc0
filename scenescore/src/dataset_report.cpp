/*
 * Writes a dataset report as an aligned text table or as CSV. Both walk the summaries model by
 * model, from single videos through categories to the two overall rows, and look up names by
 * index, so a summary's videos and categories must be in the report's order.
 */
#include "scenescore/dataset_report.hpp"

#include "report_text.hpp"

#include <algorithm>

namespace scenescore {

const char* const kOverallLabel = "overall (mean of categories)";
const char* const kSummedLabel = "overall (summed counts)";

std::string formatDatasetTable(const DatasetReport& report, bool videoRows) {
  std::string out;
  for (const std::string& line : report.header) out += cellText(line) + "\n";
  // The least widths are those of the heading "model" and of the longer of the two overall labels.
  // Names are measured with characterCount rather than in bytes, to match the padding.
  std::size_t mw = 5, pw = std::string(kOverallLabel).size();
  for (const ModelSummary& s : report.summaries) mw = std::max(mw, characterCount(s.model));
  for (const std::string& c : report.categories) pw = std::max(pw, characterCount(c));
  // Video names widen the column only when their rows are printed.
  if (videoRows) {
    for (const VideoEntry& v : report.videos) pw = std::max(pw, characterCount(v.category + "/" + v.name));
  }
  out += leftCell("model", mw) + " " + leftCell("category", pw) + tableFigureHeading();
  auto row = [&](const std::string& model, const std::string& place, const FigureRow& r) {
    out += leftCell(model, mw) + " " + leftCell(place, pw) + tableFigures(r.figures, r.msPerFrame);
  };
  for (const ModelSummary& s : report.summaries) {
    if (videoRows) {
      for (std::size_t v = 0; v < s.videos.size(); ++v) {
        row(s.model, report.videos[v].category + "/" + report.videos[v].name, s.videos[v]);
      }
    }
    for (std::size_t c = 0; c < s.categories.size(); ++c) row(s.model, report.categories[c], s.categories[c]);
    row(s.model, kOverallLabel, s.overall);
    row(s.model, kSummedLabel, s.summed);
  }
  return out;
}

// Video rows are written in every case, unlike in the table, where they are optional.
std::string formatDatasetCsv(const DatasetReport& report) {
  std::string out;
  for (const std::string& line : report.header) out += "# " + line + "\n";
  out += std::string("level,model,category,video,") + kCsvFigureColumns + ",tp,fp,fn,tn\n";
  // The level tells the rows apart; fields that do not apply, such as the video of a category row,
  // stay empty so that each row has the same columns.
  auto row = [&](const char* level, const std::string& model, const std::string& category, const std::string& video,
                 const FigureRow& r) {
    out += std::string(level) + "," + csvField(model) + "," + csvField(category) + "," + csvField(video);
    // No comma is added before the figures, so csvFigures has to bring its own.
    out += csvFigures(r.figures, r.msPerFrame);
    // The casts match %lld on platforms where a 64-bit count is a plain long.
    out += printed(",%lld,%lld,%lld,%lld\n", static_cast<long long>(r.counts.truePositives),
                   static_cast<long long>(r.counts.falsePositives), static_cast<long long>(r.counts.falseNegatives),
                   static_cast<long long>(r.counts.trueNegatives));
  };
  for (const ModelSummary& s : report.summaries) {
    for (std::size_t v = 0; v < s.videos.size(); ++v) {
      row("video", s.model, report.videos[v].category, report.videos[v].name, s.videos[v]);
    }
    for (std::size_t c = 0; c < s.categories.size(); ++c) row("category", s.model, report.categories[c], "", s.categories[c]);
    row("overall", s.model, "", "", s.overall);
    row("summed", s.model, "", "", s.summed);
  }
  return out;
}

}  // namespace scenescore
