#pragma once
// The formatting that the per-model table and the benchmark-wide table (and
// their CSV forms) have in common: printf into a string, the figure columns
// of a table row, and CSV numbers and fields.

#include <string>
#include <vector>

namespace scenescore {

// printf into a string.
std::string printed(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A name as a table cell shows it: a control character (a line end, a tab)
// is shown as '?', so that it cannot split or shift a row.
std::string cellText(const std::string& name);

// The characters of UTF-8 `text` (bytes that do not continue a character).
std::size_t characterCount(const std::string& text);

// cellText(name) left-aligned in `width` characters, padded with blanks.
std::string leftCell(const std::string& name, std::size_t width);

// A figure right-aligned in `width` characters, four decimals; "n/a" for NaN.
std::string tableNumber(double value, int width);

// The heading of the figure columns of a table, from " recall" to
// " ms/frame" and the line end.
std::string tableFigureHeading();

// The seven figures and the time per frame of one table row, the line end
// included.
std::string tableFigures(const std::vector<double>& figures, double msPerFrame);

// A figure with six decimals; "nan" for NaN.
std::string csvNumber(double value);

// ",figure" for each of the seven figures, then ",ms" (three decimals or
// "nan").
std::string csvFigures(const std::vector<double>& figures, double msPerFrame);

// The CSV names of the columns csvFigures writes.
extern const char* const kCsvFigureColumns;

// A CSV field, quoted when it holds a comma, a quote or a line end.
std::string csvField(const std::string& text);

}  // namespace scenescore
