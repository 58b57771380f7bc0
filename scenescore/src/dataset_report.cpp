#include "scenescore/dataset_report.hpp"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>

namespace scenescore {

const char* const kOverallLabel = "overall (mean of categories)";
const char* const kSummedLabel = "overall (summed counts)";

namespace {

std::string printed(const char* format, ...) __attribute__((format(printf, 1, 2)));

std::string printed(const char* format, ...) {
  char buffer[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  return buffer;
}

std::string tableNumber(double value, int width) {
  if (std::isnan(value)) return printed("%*s", width, "n/a");
  return printed("%*.4f", width, value);
}

std::string csvNumber(double value) {
  if (std::isnan(value)) return "nan";
  return printed("%.6f", value);
}

// CSV fields are quoted when they hold a comma, a quote or a line end.
std::string csvField(const std::string& text) {
  if (text.find_first_of(",\"\n\r") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

}  // namespace

std::string formatDatasetTable(const DatasetReport& report, bool videoRows) {
  std::string out;
  for (const std::string& line : report.header) out += line + "\n";
  std::size_t modelWidth = 5, placeWidth = std::string(kOverallLabel).size();
  for (const ModelSummary& s : report.summaries) modelWidth = std::max(modelWidth, s.model.size());
  for (const std::string& c : report.categories) placeWidth = std::max(placeWidth, c.size());
  if (videoRows) {
    for (const VideoEntry& v : report.videos) placeWidth = std::max(placeWidth, v.category.size() + 1 + v.name.size());
  }
  const int mw = static_cast<int>(modelWidth), pw = static_cast<int>(placeWidth);
  out += printed("%-*s %-*s %8s %11s %8s %8s %8s %9s %9s %9s\n", mw, "model", pw, "category", "recall",
                 "specificity", "FPR", "FNR", "PWC", "precision", "F-measure", "ms/frame");
  auto row = [&](const std::string& model, const std::string& place, const FigureRow& r) {
    out += printed("%-*s %-*s", mw, model.c_str(), pw, place.c_str());
    const int widths[] = {9, 12, 9, 9, 9, 10, 10};
    for (std::size_t i = 0; i < r.figures.size(); ++i) out += tableNumber(r.figures[i], widths[i]);
    out += std::isnan(r.msPerFrame) ? printed(" %9s\n", "n/a") : printed(" %9.2f\n", r.msPerFrame);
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

std::string formatDatasetCsv(const DatasetReport& report) {
  std::string out;
  for (const std::string& line : report.header) out += "# " + line + "\n";
  out += "level,model,category,video,recall,specificity,fpr,fnr,pwc,precision,f_measure,ms_per_frame,tp,fp,fn,tn\n";
  auto row = [&](const char* level, const std::string& model, const std::string& category, const std::string& video,
                 const FigureRow& r) {
    out += std::string(level) + "," + csvField(model) + "," + csvField(category) + "," + csvField(video);
    for (double f : r.figures) out += "," + csvNumber(f);
    out += std::isnan(r.msPerFrame) ? std::string(",nan") : printed(",%.3f", r.msPerFrame);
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
