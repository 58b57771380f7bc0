#pragma once
// What scenescore prints for a whole benchmark: a header saying what was
// scored and how, then per model its category rows (and, on request, its
// video rows), the overall row (mean of the categories) and the overall row
// from the counts summed over every video; or every row as CSV.

#include "scenescore/dataset.hpp"

#include <string>
#include <vector>

namespace scenescore {

// The rows' labels in the table and in CSV.
extern const char* const kOverallLabel;  // "overall (mean of categories)"
extern const char* const kSummedLabel;   // "overall (summed counts)"

struct DatasetReport {
  std::vector<std::string> header;        // lines, without "\n"
  std::vector<std::string> categories;    // names, in order, of the categories scored
  std::vector<VideoEntry> videos;         // the videos scored, in order
  std::vector<ModelSummary> summaries;    // one per model, in the table's order
};

// The table; `videoRows` adds each video's rows before its model's category
// rows. The header lines come first, each as it is.
std::string formatDatasetTable(const DatasetReport& report, bool videoRows);
// CSV: the header lines as comments ("# ..."), then a line of column names
//   level,model,category,video,recall,specificity,fpr,fnr,pwc,precision,
//   f_measure,ms_per_frame,tp,fp,fn,tn
// and per model every video row, every category row, the overall and the
// summed row (level video, category, overall, summed; category and video
// empty where they do not apply). The counts are those summed over the
// row's videos.
std::string formatDatasetCsv(const DatasetReport& report);

}  // namespace scenescore
