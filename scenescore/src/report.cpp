/*
 * Formats scores and sweeps as text tables or CSV, and draws a progress line on a terminal. The
 * sweep functions find a model's best point with bestPoint and take their precision from
 * sweepDigits, so that a value which differs from the best also looks different. The progress bar
 * writes to a descriptor of its own and publishes it in gShownBarFd while a line is shown. Through
 * that variable clearFromSignal can wipe the line without having the object.
 */
#include "scenescore/report.hpp"

#include "scenescore/json.hpp"

#include "report_text.hpp"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace scenescore {
namespace {

std::size_t nameWidth(const std::vector<std::string>& names, std::size_t least) {
  std::size_t width = least;
  for (const std::string& n : names) width = std::max(width, n.size());
  return width;
}

}  // namespace

std::string formatTable(const std::vector<ModelRow>& rows) {
  std::vector<std::string> names;
  for (const ModelRow& r : rows) names.push_back(r.model);
  // At least 5, the length of the heading "model".
  const int w = static_cast<int>(nameWidth(names, 5));
  std::string out = printed("%-*s", w, "model") + tableFigureHeading();
  for (const ModelRow& r : rows) {
    out += printed("%-*s", w, r.model.c_str()) + tableFigures(figureValues(r.counts), r.msPerFrame);
  }
  return out;
}

std::string formatCsv(const std::vector<ModelRow>& rows) {
  std::string out = std::string("model,") + kCsvFigureColumns + "\n";
  for (const ModelRow& r : rows) out += r.model + csvFigures(figureValues(r.counts), r.msPerFrame) + "\n";
  return out;
}

namespace {

// The point with the highest F-measure of model m (the first of equals), or
// null when every one is NaN.
const SweepPoint* bestPoint(const SweepResult& sweep, std::size_t m) {
  const SweepPoint* best = nullptr;
  for (const SweepPoint& p : sweep.points) {
    const double f = p.fMeasures[m];
    if (std::isnan(f)) continue;
    // Strictly greater keeps the first of equals. The pointer leads into sweep.points, so it is
    // valid only while that vector stays unchanged.
    if (!best || f > best->fMeasures[m]) best = &p;
  }
  return best;
}

std::string fixed(double value, int digits) { return printed("%.*f", digits, value); }

}  // namespace

// Starts at 4 digits and adds more until no differing value prints like the best, up to 17. With a
// best of 0.91234 and another value of 0.91231, 4 digits print 0.9123 for both, so 5 are used.
int sweepDigits(const SweepResult& sweep, std::size_t m) {
  const SweepPoint* best = bestPoint(sweep, m);
  int digits = 4;
  if (!best) return digits;
  const double b = best->fMeasures[m];
  for (const SweepPoint& p : sweep.points) {
    const double f = p.fMeasures[m];
    // Exact equals are passed over, since no number of digits could part them.
    if (std::isnan(f) || f == b) continue;
    while (digits < 17 && fixed(f, digits) == fixed(b, digits)) ++digits;
  }
  return digits;
}

std::string formatSweep(const SweepResult& sweep, bool csv) {
  std::string out;
  if (csv) {
    out = "value";
    for (const std::string& m : sweep.models) out += "," + m;
    for (const std::string& m : sweep.referenceModels) out += "," + m;
    out += "\n";
    std::vector<int> digits;
    // CSV gets at least 6 digits, and more where the best would otherwise look tied.
    for (std::size_t m = 0; m < sweep.models.size(); ++m) digits.push_back(std::max(6, sweepDigits(sweep, m)));
    for (const SweepPoint& p : sweep.points) {
      out += sweepValueText(p.value);
      for (std::size_t m = 0; m < p.fMeasures.size(); ++m) {
        const double f = p.fMeasures[m];
        out += "," + (std::isnan(f) ? std::string("nan") : fixed(f, digits[m]));
      }
      // Reference rows do not depend on the swept value, so their figures repeat on every line.
      for (double f : sweep.referenceFMeasures) out += "," + csvNumber(f);
      out += "\n";
    }
    return out;
  }
  out = "F-measure by " + sweep.parameter + "\n";
  out += printed("%6s", "value");
  std::vector<int> widths, digits;
  for (std::size_t m = 0; m < sweep.models.size(); ++m) {
    digits.push_back(sweepDigits(sweep, m));
    // The longer of the name and 6, the length of "0.1234", then a gap of 2 and one column per
    // digit past 4: a name of 8 with 5 digits gives 8 + 2 + 1 = 11.
    widths.push_back(static_cast<int>(std::max<std::size_t>(sweep.models[m].size(), 6)) + 2 +
                     std::max(0, digits.back() - 4));
    out += printed("%*s", widths.back(), sweep.models[m].c_str());
  }
  out += "\n";
  for (const SweepPoint& p : sweep.points) {
    out += printed("%6s", sweepValueText(p.value).c_str());
    for (std::size_t i = 0; i < p.fMeasures.size(); ++i) {
      const double f = p.fMeasures[i];
      out += std::isnan(f) ? printed("%*s", widths[i], "n/a") : printed("%*.*f", widths[i], digits[i], f);
    }
    out += "\n";
  }
  return out;
}

std::string sweepValueText(double value) { return shortestNumber(value); }

std::string formatSweepBest(const SweepResult& sweep) {
  std::string out;
  for (std::size_t m = 0; m < sweep.models.size(); ++m) {
    const SweepPoint* best = bestPoint(sweep, m);
    if (!best) {
      out += printed("best for %s: n/a\n", sweep.models[m].c_str());
      continue;
    }
    const double b = best->fMeasures[m];
    std::string ties;
    for (const SweepPoint& p : sweep.points) {
      // The address test leaves out the best point itself; the others must be exactly equal to
      // count.
      if (&p != best && p.fMeasures[m] == b) ties += (ties.empty() ? "" : ", ") + sweepValueText(p.value);
    }
    out += printed("best for %s: %s (F-measure %s", sweep.models[m].c_str(), sweepValueText(best->value).c_str(),
                   fixed(b, sweepDigits(sweep, m)).c_str());
    out += ties.empty() ? ")\n" : "; the same for " + ties + ")\n";
  }
  return out;
}

namespace {

// The descriptor of the bar on screen, or -1; read by the signal handler.
volatile sig_atomic_t gShownBarFd = -1;

int terminalColumns(int fd) {
  winsize size{};
  // A failed call or a width of 0 falls back to 80 columns.
  if (ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return 80;
}

}  // namespace

std::string progressLine(long long done, long long total, const std::string& unit, const std::string& note,
                         int columns) {
  const long long shown = std::min(std::max(done, 0LL), total);
  std::string text = " " + std::to_string(shown) + "/" + std::to_string(total) + " " + unit;
  if (!note.empty()) text += ", " + note;
  // Stay off the last column, where a terminal may wrap.
  const int room = std::max(columns - 1, 0);
  // The 2 is for the brackets. With 80 columns and the text " 50/200 frames" of 14 characters, 79
  // - 14 - 2 = 63 is capped to 40.
  int barWidth = std::min(40, room - static_cast<int>(text.size()) - 2);
  std::string line;
  if (barWidth >= 5) {
    // Multiplied before dividing, or the fraction would be cut to 0: 40 * 50 / 200 fills 10. As
    // shown never exceeds total, the padding below cannot become negative.
    const int filled = total > 0 ? static_cast<int>(barWidth * shown / total) : 0;
    line = "[" + std::string(static_cast<std::size_t>(filled), '#') +
           std::string(static_cast<std::size_t>(barWidth - filled), ' ') + "]";
  } else {
    // Without a bar the space that set the text apart from it is dropped.
    text.erase(0, 1);
  }
  line += text;
  // A wrapped line could not be redrawn, because a carriage return goes back only to the start of
  // the current screen line.
  if (static_cast<int>(line.size()) > room) line.resize(static_cast<std::size_t>(room));
  return line;
}

// With a null stream, a stream that is not a terminal, or a total of 0 the bar stays inactive, and
// update and finish do nothing.
ProgressBar::ProgressBar(std::FILE* stream, long long total)
    : stream_(stream), active_(stream && isatty(fileno(stream)) && total > 0), total_(total) {
  // A descriptor of its own for the terminal: the picture decoders' chatter
  // is kept off the screen by pointing descriptor 2 elsewhere for a moment,
  // and a bar cleared by a signal at that moment must still reach the screen.
  if (active_) {
    // put bypasses the stream's buffer, so text still waiting there has to go out first.
    std::fflush(stream_);
    // Takes the lowest free descriptor from 3 up, clear of the standard three, and closes it on
    // exec.
    fd_ = fcntl(fileno(stream_), F_DUPFD_CLOEXEC, 3);
    active_ = fd_ >= 0;
  }
}

ProgressBar::~ProgressBar() { finish(); }

// Carries on after a partial write and retries an interrupted one; any other failure drops the
// rest of the text.
void ProgressBar::put(const std::string& text) const {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(fd_, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

void ProgressBar::update(long long done, const std::string& note) {
  if (!active_) return;
  const std::string line = progressLine(done, total_, "frames", note, terminalColumns(fd_));
  // Return to the line's start, write over the old text, then erase what a longer old line left
  // behind.
  put("\r" + line + "\033[K");
  gShownBarFd = fd_;
}

// May be called again, as the destructor does after an explicit call: active_ is then false.
void ProgressBar::finish() {
  if (!active_) return;
  // Withdrawn before the close, so that a signal cannot write to a closed or reused descriptor.
  gShownBarFd = -1;
  put("\r\033[K");
  close(fd_);
  fd_ = -1;
  active_ = false;
}

// Calls only write and tcdrain, which POSIX allows inside a signal handler.
void ProgressBar::clearFromSignal() {
  const int fd = gShownBarFd;
  if (fd < 0) return;
  gShownBarFd = -1;
  // sizeof counts the closing zero byte, hence the 1 taken off below.
  static const char kClear[] = "\r\033[K";
  ssize_t ignored = write(fd, kClear, sizeof kClear - 1);
  (void)ignored;
  // Until the terminal has taken it: the process is about to end.
  tcdrain(fd);
}


}  // namespace scenescore
