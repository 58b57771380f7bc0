#pragma once
// --report DIR: the run as one page, DIR/index.html, with the pictures it
// shows beside it in DIR. Made from the run's results (results_file.hpp)
// alone, as the text table is, so a run on one machine and the merge of a
// split run write the same page.
//
// The page: the run's header (what was scored, the numbers, parameters and
// sweeps, the learning window, counted frames, time taken, the program's
// version); the ranked table overall and per category, each sortable by
// any column and with the best figure of each column marked; the F-measure
// chart; for a sweep its plot and the figure per value, for a grid its
// heat maps and the figure per pair; per video its hardest counted frames
// (lowest F-measure) for the best-ranked row and the rows asked for, each
// as the input picture, the truth and every such row's mask with its
// errors coloured, each thumbnail a link to the full-size picture.
//
// Self-contained: the style and the small sorting script are in the page,
// every picture lies in DIR and is referenced by a relative name, so the
// page works opened from the disk and from a copied folder.

#include "scenescore/results_file.hpp"

#include <optional>
#include <string>
#include <vector>

namespace scenescore {

struct ReportRequest {
  std::string folder;               // DIR; made when missing
  std::vector<std::string> models;  // --report-models: rows shown beside the best-ranked one
  int hardestFrames = 3;            // per video and shown row
  int jobs = 0;                     // videos whose pictures are made at once; 0: every core
  int thumbnailWidth = 320;         // pixels; narrower pictures keep their width
};

// Where a run writes, for the page in `reportFolder`, each row's masks of
// video `video`'s hardest frames (the VideoPlan's keepFolder): the page
// reads them instead of making them again, and removes the folder.
std::string keptMasksFolder(const std::string& reportFolder, int video);

// The names of --report-models checked against the run's rows: one line
// naming the unknown one and the rows there are, or nothing.
std::optional<std::string> checkReportModels(const RunIdentity& run, const std::vector<std::string>& models);

// Writes the page and its pictures. Needs the per-frame counts
// (run.perFrame) for the hardest frames; without them the page has no
// pictures of frames. Throws Failure when a file cannot be written, and
// BadInput when a video's pictures cannot be read again.
void writeReportPage(const ResultsFile& results, const ReportRequest& request);

}  // namespace scenescore
