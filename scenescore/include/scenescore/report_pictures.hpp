#pragma once
// The --report page's pictures of each video's hardest counted frames:
// for the rows shown (the best-ranked one and those asked for), each one's
// hardest frames by its per-frame counts at the setting it is ranked at;
// per such frame the input picture, the truth and every shown row's mask
// with its errors coloured (error_pictures.hpp), full size and as a
// thumbnail that links to it. Only those frames' pictures are decoded and
// written, the videos several at a time.

#include "scenescore/report_page.hpp"
#include "scenescore/results_file.hpp"

#include <cstddef>
#include <string>
#include <vector>

namespace scenescore {

// The section of the page (legend, then a table per video), the pictures
// written under request.folder/frames/. `rankedAt[r]` is the setting row r
// is ranked at; `shown` the rows shown, the best-ranked first.
std::string hardestFramesSection(const ResultsFile& results, const std::vector<int>& rankedAt,
                                 const std::vector<std::size_t>& shown, const ReportRequest& request);

}  // namespace scenescore
