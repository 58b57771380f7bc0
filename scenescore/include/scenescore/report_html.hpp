#pragma once
// The pieces of the --report page's HTML: text escaped, numbers as the
// table prints them, sortable tables with the best figure of each column
// marked, and the page around them with its style and its small sorting
// script inline (nothing is fetched from anywhere).

#include <string>
#include <vector>

namespace scenescore {

// `text` with &, <, >, " and ' escaped for HTML text and attributes.
std::string escaped(const std::string& text);
// `value` with `digits` decimals; "n/a" for NaN.
std::string fixedText(double value, int digits);

struct TableCell {
  std::string text;     // as shown
  bool number = false;  // sorted by `value`; else by its text
  double value = 0;     // exact (the page's data-value, all 17 digits)
};
// A number shown with `digits` decimals (or as `shown` when given); a
// negative `digits` with no `shown` prints the shortest form.
TableCell numberCell(double value, int digits, const std::string& shown = "");
TableCell textCell(const std::string& text);

struct TableRow {
  std::string name;  // the page's data-row: the row's name, or the value
  std::vector<TableCell> cells;
};

struct TableColumn {
  std::string title;
  // Which figure is best: 1 the highest, -1 the lowest, 0 none marked.
  int better = 0;
  int digits = 0;  // decimals the figures are compared at
};

struct SortableTable {
  std::string id;
  std::string caption;
  std::vector<TableColumn> columns;
  std::vector<TableRow> rows;
  int rowHeader = 1;             // the column whose cells name the rows (th scope="row")
  bool markBestOverall = false;  // a grid: the highest number of every column but the first marked
};

// The table: a header cell per column with a button that sorts by it,
// best figures in <strong> with a star and the word "best" for readers.
std::string renderTable(const SortableTable& table);

// The whole page: doctype, language, title, style, `body`, the script.
std::string pageText(const std::string& title, const std::string& body);

}  // namespace scenescore
