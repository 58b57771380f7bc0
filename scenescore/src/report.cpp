#include "scenescore/report.hpp"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>

namespace scenescore {
namespace {

std::string printed(const char* format, ...) __attribute__((format(printf, 1, 2)));

std::string printed(const char* format, ...) {
  char buffer[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  return buffer;
}

std::vector<double> figureColumns(const ModelRow& row) {
  const Figures f = figuresOf(row.counts);
  return {f.recall, f.specificity, f.falsePositiveRate, f.falseNegativeRate, f.percentWrong, f.precision,
          f.fMeasure};
}

std::string tableNumber(double value, int width) {
  if (std::isnan(value)) return printed("%*s", width, "n/a");
  return printed("%*.4f", width, value);
}

std::string csvNumber(double value) {
  if (std::isnan(value)) return "nan";
  return printed("%.6f", value);
}

std::size_t nameWidth(const std::vector<std::string>& names, std::size_t least) {
  std::size_t width = least;
  for (const std::string& n : names) width = std::max(width, n.size());
  return width;
}

}  // namespace

std::string formatTable(const std::vector<ModelRow>& rows) {
  std::vector<std::string> names;
  for (const ModelRow& r : rows) names.push_back(r.model);
  const int w = static_cast<int>(nameWidth(names, 5));
  std::string out = printed("%-*s %8s %11s %8s %8s %8s %9s %9s %9s\n", w, "model", "recall", "specificity", "FPR",
                            "FNR", "PWC", "precision", "F-measure", "ms/frame");
  for (const ModelRow& r : rows) {
    const std::vector<double> f = figureColumns(r);
    out += printed("%-*s", w, r.model.c_str());
    const int widths[] = {9, 12, 9, 9, 9, 10, 10};
    for (std::size_t i = 0; i < f.size(); ++i) out += tableNumber(f[i], widths[i]);
    out += printed(" %9.2f\n", r.msPerFrame);
  }
  return out;
}

std::string formatCsv(const std::vector<ModelRow>& rows) {
  std::string out = "model,recall,specificity,fpr,fnr,pwc,precision,f_measure,ms_per_frame\n";
  for (const ModelRow& r : rows) {
    out += r.model;
    for (double v : figureColumns(r)) out += "," + csvNumber(v);
    out += printed(",%.3f\n", r.msPerFrame);
  }
  return out;
}

std::string formatSweep(const SweepResult& sweep, bool csv) {
  std::string out;
  if (csv) {
    out = "value";
    for (const std::string& m : sweep.models) out += "," + m;
    out += "\n";
    for (const SweepPoint& p : sweep.points) {
      out += std::to_string(p.value);
      for (double f : p.fMeasures) out += "," + csvNumber(f);
      out += "\n";
    }
    return out;
  }
  out = "F-measure by " + sweep.parameter + "\n";
  out += printed("%6s", "value");
  std::vector<int> widths;
  for (const std::string& m : sweep.models) {
    widths.push_back(static_cast<int>(std::max<std::size_t>(m.size(), 6)) + 2);
    out += printed("%*s", widths.back(), m.c_str());
  }
  out += "\n";
  for (const SweepPoint& p : sweep.points) {
    out += printed("%6d", p.value);
    for (std::size_t i = 0; i < p.fMeasures.size(); ++i) out += tableNumber(p.fMeasures[i], widths[i]);
    out += "\n";
  }
  return out;
}

std::string formatSweepBest(const SweepResult& sweep) {
  std::string out;
  for (std::size_t m = 0; m < sweep.models.size(); ++m) {
    const SweepPoint* best = nullptr;
    for (const SweepPoint& p : sweep.points) {
      const double f = p.fMeasures[m];
      if (std::isnan(f)) continue;
      if (!best || f > best->fMeasures[m]) best = &p;
    }
    if (best) {
      out += printed("best for %s: %d (F-measure %.4f)\n", sweep.models[m].c_str(), best->value, best->fMeasures[m]);
    } else {
      out += printed("best for %s: n/a\n", sweep.models[m].c_str());
    }
  }
  return out;
}

ProgressBar::ProgressBar(std::FILE* stream, int total)
    : stream_(stream), active_(stream && isatty(fileno(stream)) && total > 0), total_(total) {}

ProgressBar::~ProgressBar() { finish(); }

void ProgressBar::update(int done) {
  if (!active_) return;
  constexpr int kWidth = 40;
  const int filled = static_cast<int>(static_cast<long long>(kWidth) * std::min(done, total_) / total_);
  std::fprintf(stream_, "\r[%s%s] %d/%d frames", std::string(static_cast<std::size_t>(filled), '#').c_str(),
               std::string(static_cast<std::size_t>(kWidth - filled), ' ').c_str(), done, total_);
  std::fflush(stream_);
}

void ProgressBar::finish() {
  if (!active_) return;
  std::fprintf(stream_, "\r\033[K");
  std::fflush(stream_);
  active_ = false;
}

}  // namespace scenescore
