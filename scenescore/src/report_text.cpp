/*
 * Turns names and figures into the fixed-width cells of text tables and the fields of CSV lines.
 * Number formatting goes through printed, and the table and CSV functions each treat NaN as a
 * value of its own.
 */
#include "report_text.hpp"

#include <cmath>
#include <cstdarg>
#include <cstdio>

namespace scenescore {

// The order must stay that of the figures given to csvFigures, with the time last.
const char* const kCsvFigureColumns = "recall,specificity,fpr,fnr,pwc,precision,f_measure,ms_per_frame";

std::string cellText(const std::string& name) {
  std::string text = name;
  for (char& c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // Bytes from 0x80 up are kept, so UTF-8 letters survive.
    if (byte < 0x20 || byte == 0x7f) c = '?';
  }
  return text;
}

std::size_t characterCount(const std::string& text) {
  std::size_t count = 0;
  // Continuation bytes have the form 10xxxxxx and are skipped: a two-byte letter such as "é"
  // counts once.
  for (const char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
  return count;
}

std::string leftCell(const std::string& name, std::size_t width) {
  std::string cell = cellText(name);
  const std::size_t shown = characterCount(cell);
  // A longer name is not cut; it pushes the rest of its line to the right.
  if (shown < width) cell.append(width - shown, ' ');
  return cell;
}

std::string printed(const char* format, ...) {
  // Most pieces fit the buffer on the stack; a longer one is printed again
  // into a string of its size.
  char buffer[512];
  va_list args;
  va_start(args, format);
  va_list again;
  // The first vsnprintf uses up `args`, so a second pass needs its own copy.
  va_copy(again, args);
  const int length = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  std::string text;
  if (length > 0 && static_cast<std::size_t>(length) < sizeof buffer) {
    text.assign(buffer, static_cast<std::size_t>(length));
  } else if (length > 0) {
    text.resize(static_cast<std::size_t>(length));
    // The extra byte is for the terminating null, which lands on the string's own terminator.
    std::vsnprintf(&text[0], text.size() + 1, format, again);
  }
  va_end(again);
  return text;
}

std::string tableNumber(double value, int width) {
  if (std::isnan(value)) return printed("%*s", width, "n/a");
  return printed("%*.4f", width, value);
}

std::string tableFigureHeading() {
  return printed(" %8s %11s %8s %8s %8s %9s %9s %9s\n", "recall", "specificity", "FPR", "FNR", "PWC", "precision",
                 "F-measure", "ms/frame");
}

std::string tableFigures(const std::vector<double>& figures, double msPerFrame) {
  std::string out;
  // Each width is the heading's column plus its leading blank, such as 9 for " %8s". There are
  // seven, so `figures` must not hold more.
  const int widths[] = {9, 12, 9, 9, 9, 10, 10};
  for (std::size_t i = 0; i < figures.size(); ++i) out += tableNumber(figures[i], widths[i]);
  out += std::isnan(msPerFrame) ? printed(" %9s\n", "n/a") : printed(" %9.2f\n", msPerFrame);
  return out;
}

std::string csvNumber(double value) {
  if (std::isnan(value)) return "nan";
  return printed("%.6f", value);
}

std::string csvFigures(const std::vector<double>& figures, double msPerFrame) {
  std::string out;
  for (double f : figures) out += "," + csvNumber(f);
  out += std::isnan(msPerFrame) ? std::string(",nan") : printed(",%.3f", msPerFrame);
  return out;
}

std::string csvField(const std::string& text) {
  if (text.find_first_of(",\"\n\r") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) {
    // A quote inside a quoted field is doubled: a"b becomes "a""b".
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

}  // namespace scenescore
