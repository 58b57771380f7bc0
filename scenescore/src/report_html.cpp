/*
 * Makes the parts of an HTML report: escaped text, table cells, sortable tables and the page
 * around them, with style and script inline. renderTable lets bestCells decide which cells to mark
 * and then writes each one through cellHtml, which stores the exact value in data-value beside the
 * rounded text. The script sorts by that attribute, so sorting uses the full value while the best
 * marks follow the printed digits. Texts are escaped as they are put into tables and titles, but
 * the body handed to pageText must already be finished HTML.
 */
#include "scenescore/report_html.hpp"

#include "scenescore/report.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

namespace scenescore {
namespace {

// The class names tie this to the markup: cellHtml writes best, star and vh, and renderTable
// writes scroll. The sticky caption stays in view while a wide table scrolls sideways inside its
// scroll box. The vh class hides text from the eye but leaves it to screen readers, which display:
// none would not.
const char* const kStyle = R"(
:root { color-scheme: light; }
body { font-family: sans-serif; margin: 0 auto; max-width: 1800px; padding: 0 1rem 2rem; color: #111; background: #fff;
  line-height: 1.4; }
h1 { font-size: 1.5rem; overflow-wrap: anywhere; }
h2 { font-size: 1.25rem; margin-top: 2rem; border-bottom: 1px solid #999; }
h3 { font-size: 1.05rem; overflow-wrap: anywhere; }
nav ul { display: flex; flex-wrap: wrap; gap: 0.25rem 1.25rem; list-style: none; padding: 0; }
.scroll { overflow-x: auto; max-width: 100%; position: relative; }
table { border-collapse: collapse; margin: 0.5rem 0 1.25rem; font-variant-numeric: tabular-nums; }
caption { text-align: left; font-weight: bold; padding: 0.25rem 0; position: sticky; left: 0; max-width: calc(100vw - 2.5rem); }
th, td { border: 1px solid #bbb; padding: 0.2rem 0.45rem; }
td { text-align: right; white-space: nowrap; }
th[scope=row] { text-align: left; white-space: nowrap; }
table.facts td { text-align: left; white-space: normal; overflow-wrap: anywhere; }
thead th { background: #eef; vertical-align: bottom; }
thead th button { font: inherit; font-weight: bold; background: none; border: 0; padding: 0; cursor: pointer;
  color: inherit; text-align: inherit; }
thead th button::after { content: " \2195"; color: #555; }
thead th[aria-sort=ascending] button::after { content: " \2191"; }
thead th[aria-sort=descending] button::after { content: " \2193"; }
td.best { background: #fff3b0; }
.star { color: #7a5a00; }
.vh { position: absolute; width: 1px; height: 1px; overflow: hidden; clip: rect(0 0 0 0); white-space: nowrap; }
figure { margin: 1rem 0; }
figure img { max-width: 100%; height: auto; border: 1px solid #ccc; box-sizing: border-box; }
table.frames td { text-align: center; vertical-align: top; white-space: normal; }
table.frames img { display: block; width: 16rem; max-width: 42vw; height: auto; margin: 0 auto; }
table.frames th[scope=row] { white-space: normal; min-width: 7rem; }
table.frames .note { font-size: 0.85rem; }
ul.legend { list-style: none; padding: 0; display: flex; flex-wrap: wrap; gap: 0.4rem 1.5rem; }
.swatch { display: inline-block; min-width: 2.2em; text-align: center; border: 1px solid #333; margin-right: 0.4em;
  font-size: 0.8rem; font-weight: bold; }
)";

// Makes each heading's button sort its table. A cell with data-value sorts as a number, one
// without it by its text; a value that does not parse becomes null and goes last in both
// directions. The first click sorts upwards and the next one on the same heading downwards. Equal
// cells keep their present order through the stored index, so sorting by one column and then
// another leaves the first as the second key.
const char* const kScript = R"(
(function () {
  function key(cell) {
    var v = cell.getAttribute('data-value');
    if (v === null) return cell.textContent.trim();
    var n = parseFloat(v);
    return isNaN(n) ? null : n;
  }
  function compare(a, b, up) {
    if (a === null || b === null) return a === b ? 0 : (a === null ? 1 : -1);
    var d = typeof a === 'number' && typeof b === 'number' ? a - b : String(a).localeCompare(String(b));
    return up ? d : -d;
  }
  Array.prototype.forEach.call(document.querySelectorAll('table.sortable'), function (table) {
    var heads = table.tHead.rows[0].cells;
    Array.prototype.forEach.call(heads, function (head, column) {
      var button = head.querySelector('button');
      if (!button) return;
      button.addEventListener('click', function () {
        var up = head.getAttribute('aria-sort') !== 'ascending';
        Array.prototype.forEach.call(heads, function (h) { h.setAttribute('aria-sort', 'none'); });
        head.setAttribute('aria-sort', up ? 'ascending' : 'descending');
        var body = table.tBodies[0];
        var rows = Array.prototype.slice.call(body.rows).map(function (row, i) { return [row, i]; });
        rows.sort(function (a, b) {
          return compare(key(a[0].cells[column]), key(b[0].cells[column]), up) || a[1] - b[1];
        });
        rows.forEach(function (r) { body.appendChild(r[0]); });
      });
    });
  });
})();
)";

// Scaled back after rounding, so values from columns with different digits can still be compared.
// Equal printed values give equal doubles, which the test with == in bestCells needs.
double rounded(double value, int digits) {
  const double scale = std::pow(10.0, digits);
  return std::round(value * scale) / scale;
}

// Per column, whether each row's cell holds that column's best figure.
std::vector<std::vector<bool>> bestCells(const SortableTable& table) {
  std::vector<std::vector<bool>> best(table.rows.size(), std::vector<bool>(table.columns.size(), false));
  // Marks the best over all the given columns together. better is 1 or -1, and multiplying by it
  // makes the greatest the best either way: false-positive rates 0.01 and 0.03 become -0.01 and
  // -0.03, and -0.01 wins.
  auto markWhere = [&](const std::vector<std::size_t>& columns, int better) {
    std::optional<double> top;
    for (const TableRow& row : table.rows) {
      for (std::size_t c : columns) {
        // Read without a bounds check, so each row needs a cell for every column.
        const TableCell& cell = row.cells[c];
        if (!cell.number || std::isnan(cell.value)) continue;
        const double v = rounded(cell.value, table.columns[c].digits) * better;
        if (!top || v > *top) top = v;
      }
    }
    // No cell held a number, so there is nothing to mark.
    if (!top) return;
    for (std::size_t r = 0; r < table.rows.size(); ++r) {
      for (std::size_t c : columns) {
        const TableCell& cell = table.rows[r].cells[c];
        // Compared as rounded, so all ties are marked: at 4 digits 0.91234 and 0.91231 both count
        // as best.
        if (cell.number && !std::isnan(cell.value) && rounded(cell.value, table.columns[c].digits) * better == *top) {
          best[r][c] = true;
        }
      }
    }
  };
  if (table.markBestOverall) {
    std::vector<std::size_t> all;
    // Column 0 holds the row's own heading value and must not compete with the figures. This mode
    // takes higher as better and ignores the columns' own setting.
    for (std::size_t c = 1; c < table.columns.size(); ++c) all.push_back(c);
    markWhere(all, 1);
    return best;
  }
  for (std::size_t c = 0; c < table.columns.size(); ++c) {
    // Columns with better at 0, such as names, get no mark.
    if (table.columns[c].better != 0) markWhere({c}, table.columns[c].better);
  }
  return best;
}

// 17 significant digits read back as the same double. The script's parseFloat cannot read "nan",
// so it sorts such a cell as missing.
std::string exactText(double value) {
  if (std::isnan(value)) return "nan";
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

std::string cellHtml(const TableCell& cell, bool header, bool best) {
  // A text cell gets no data-value, which tells the script to sort it by its text.
  std::string attributes = cell.number ? " data-value=\"" + exactText(cell.value) + "\"" : "";
  if (best) attributes += " class=\"best\"";
  std::string content = escaped(cell.text);
  // The star is for the eye and the hidden word for screen readers, so the mark does not depend on
  // colour alone.
  if (best) content = "<strong>" + content + "</strong> <span class=\"star\" aria-hidden=\"true\">&#9733;</span><span class=\"vh\"> (best)</span>";
  if (header) return "<th scope=\"row\"" + attributes + ">" + content + "</th>";
  return "<td" + attributes + ">" + content + "</td>";
}

}  // namespace

// Goes over the input once, so the ampersands it writes are not escaped again. Both quote
// characters are replaced too, which lets the result stand inside an attribute.
std::string escaped(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string fixedText(double value, int digits) {
  if (std::isnan(value)) return "n/a";
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", digits, value);
  return text;
}

TableCell numberCell(double value, int digits, const std::string& shown) {
  TableCell cell;
  cell.number = true;
  cell.value = value;
  // A given text wins over the formatted number: a tied position shows "2=" but sorts as 2.
  // Negative digits ask for the text of a swept value instead of a fixed number of decimals.
  cell.text = !shown.empty() ? shown : digits < 0 ? sweepValueText(value) : fixedText(value, digits);
  return cell;
}

// With number false the 0 is not used for sorting or marking.
TableCell textCell(const std::string& text) { return {text, false, 0}; }

std::string renderTable(const SortableTable& table) {
  const std::vector<std::vector<bool>> best = bestCells(table);
  std::string html = "<div class=\"scroll\">\n<table class=\"sortable\" id=\"" + escaped(table.id) + "\">\n<caption>" +
                     escaped(table.caption) + "</caption>\n<thead><tr>";
  for (const TableColumn& c : table.columns) {
    html += "<th scope=\"col\" aria-sort=\"none\"><button type=\"button\">" + escaped(c.title) + "</button></th>";
  }
  html += "</tr></thead>\n<tbody>\n";
  for (std::size_t r = 0; r < table.rows.size(); ++r) {
    const TableRow& row = table.rows[r];
    // data-row carries the row's name, which may differ from the label shown in its cells.
    html += "<tr data-row=\"" + escaped(row.name) + "\">";
    for (std::size_t c = 0; c < row.cells.size(); ++c) {
      // A negative rowHeader matches no column, so the row then has no heading cell.
      html += cellHtml(row.cells[c], static_cast<int>(c) == table.rowHeader, best[r][c]);
    }
    html += "</tr>\n";
  }
  return html + "</tbody>\n</table>\n</div>\n";
}

// Only the title is escaped here. The script stands after the body because it looks for the tables
// as soon as it runs.
std::string pageText(const std::string& title, const std::string& body) {
  return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>" +
         escaped(title) + "</title>\n<style>" + kStyle + "</style>\n</head>\n<body>\n" + body + "<script>" + kScript +
         "</script>\n</body>\n</html>\n";
}

}  // namespace scenescore
