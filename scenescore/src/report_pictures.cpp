/*
 * Builds the "Hardest frames" part of the HTML report and writes the picture files it links to.
 * Data flows through one VideoFrames per video: framesOf picks the frames from the results,
 * writeVideoPictures writes their pictures on parallel workers, and videoHtml turns the same
 * record into a table. Pictures come before HTML because the writing step sets the input extension
 * that the links use. Both steps take their file names from frameFile and rowWord, which keeps
 * links and files in step. Throughout, `shown` holds row numbers of the run, while hardestFor,
 * counts and masks go by position in `shown`.
 */
#include "scenescore/report_pictures.hpp"

#include "scenescore/error_pictures.hpp"
#include "scenescore/report_html.hpp"
#include "scenescore/run_output.hpp"
#include "scenescore/run_parallel.hpp"
#include "suite/output_file.hpp"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <thread>

namespace scenescore {
namespace {

namespace fs = std::filesystem;

// A frame shown for a video: the rows it is among the hardest frames of,
// and every shown row's counts there.
struct ShownFrame {
  // Within one VideoFrames a frame number occurs once, however many rows find it hard.
  int frame = 0;
  std::vector<std::size_t> hardestFor;  // indices into `shown`
  std::vector<const Confusion*> counts; // per shown row; null when not kept
};

// Filled in two steps: framesOf sets everything except inputExtension, which writeVideoPictures
// sets from the sequence. A video without frames keeps the default extension, and no link is made
// from it.
struct VideoFrames {
  int video = 0;
  std::string folder;  // relative to the page: "frames/003-baseline-office"
  std::vector<ShownFrame> frames;
  // Size of every thumbnail of the video. The page states it too, so that the table keeps its
  // layout while pictures load lazily.
  cv::Size thumbnail;
  std::string inputExtension = ".jpg";  // the input pictures' own, as copied
};

// Letters, digits, '-' and '_' kept; anything else '_'.
std::string fileWord(const std::string& text) {
  std::string out;
  // The cast is needed because isalnum is undefined for negative char values, which bytes of UTF-8
  // text can be. Replacement goes byte by byte, so "a b.c" becomes "a_b_c", and different names
  // can end up as the same word.
  for (char c : text) out += std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' ? c : '_';
  return out.empty() ? std::string("_") : out;
}

std::string videoTitle(const VideoInfo& info) {
  return info.category.empty() ? info.path : info.category + "/" + info.name;
}

// Returns the first unit that matches, or null when the results hold none for this video and
// setting. The pointer goes into results.units, so it lasts only as long as that vector is left
// alone.
const UnitResult* unitOf(const ResultsFile& results, int video, int setting) {
  for (const UnitResult& u : results.units) {
    if (u.video == video && u.setting == setting) return &u;
  }
  return nullptr;
}

// A binary search, so row.frames must be in ascending frame order. lower_bound stops at the first
// frame not below the wanted one, hence the equality test: with frames 3, 7 and 9 a search for 8
// stops at 9 and gives null.
const Confusion* countsAt(const RowCounts& row, int frame) {
  const auto it = std::lower_bound(row.frames.begin(), row.frames.end(), frame,
                                   [](const FrameCounts& f, int n) { return f.frame < n; });
  return it != row.frames.end() && it->frame == frame ? &it->counts : nullptr;
}

// Merges the hardest frames of all shown rows into one list for the video. rankedAt is indexed by
// the row's number in the run, so each row is looked up at its own setting and two rows may draw
// on different units.
VideoFrames framesOf(const ResultsFile& results, int video, const std::vector<int>& rankedAt,
                     const std::vector<std::size_t>& shown, const ReportRequest& request) {
  VideoFrames out;
  out.video = video;
  const VideoInfo& info = results.run.videos[static_cast<std::size_t>(video)];
  char number[16];
  // Numbers start at 1 and have at least three digits: video 2 gives "003". The number keeps
  // folders apart when two videos end up with the same word.
  std::snprintf(number, sizeof number, "%03d", video + 1);
  out.folder = "frames/" + std::string(number) + "-" + fileWord(info.category.empty() ? fs::path(info.path).filename().string()
                                                                                        : info.category + "-" + info.name);
  // A thumbnail is never wider than the video itself; a stored width of 0 counts as 1, which also
  // keeps the division below from dividing by zero.
  const int width = std::min(request.thumbnailWidth, std::max(info.width, 1));
  // Height in proportion, rounded to nearest by adding half the divisor: 352x288 at width 320
  // gives (92160 + 176) / 352 = 262, where plain division would give 261. A very flat picture
  // still gets one line.
  out.thumbnail = {width, std::max(1, (info.height * width + info.width / 2) / std::max(info.width, 1))};
  for (std::size_t i = 0; i < shown.size(); ++i) {
    const UnitResult* unit = unitOf(results, video, rankedAt[shown[i]]);
    if (!unit) continue;
    for (const HardFrame& hard : hardestFrames(unit->rows[shown[i]].frames, request.hardestFrames)) {
      // A frame already added for an earlier row is reused, so that it becomes one table line that
      // names both rows.
      auto it = std::find_if(out.frames.begin(), out.frames.end(), [&](const ShownFrame& f) { return f.frame == hard.frame; });
      if (it == out.frames.end()) it = out.frames.insert(out.frames.end(), ShownFrame{hard.frame, {}, {}});
      it->hardestFor.push_back(i);
    }
  }
  std::sort(out.frames.begin(), out.frames.end(), [](const ShownFrame& a, const ShownFrame& b) { return a.frame < b.frame; });
  // A second pass over every row, because a frame that is hard for one row also shows the other
  // rows' figures. A null is pushed as well, so that counts[i] always belongs to shown[i]. The
  // pointers go into `results`, which must outlive this record.
  for (ShownFrame& f : out.frames) {
    for (std::size_t r : shown) {
      const UnitResult* unit = unitOf(results, video, rankedAt[r]);
      f.counts.push_back(unit ? countsAt(unit->rows[r], f.frame) : nullptr);
    }
  }
  return out;
}

// The path is relative to the page and serves both as link and, below the report folder, as file
// path. Frame 42 with "input" and ".jpg" gives "<folder>/000042-input.jpg".
std::string frameFile(const VideoFrames& v, int frame, const std::string& what, const char* extension) {
  char name[32];
  std::snprintf(name, sizeof name, "%06d", frame);
  return v.folder + "/" + name + "-" + what + extension;
}

// The row number, from 1, keeps the files of two rows apart when fileWord makes their names equal.
std::string rowWord(const RunIdentity& run, std::size_t r) { return "row" + std::to_string(r + 1) + "-" + fileWord(run.rows[r].name); }

void writeOne(const fs::path& path, const cv::Mat& picture, const std::vector<int>& params) {
  if (const auto problem = suite::writePictureAtomically(path.string(), picture, params)) {
    throw Failure(path.string() + ": cannot be written: " + *problem);
  }
}

// The JPEG thumbnail of a picture.
void writeThumbnail(const fs::path& folder, const VideoFrames& v, int frame, const std::string& what,
                    const cv::Mat& picture) {
  cv::Mat small;
  // INTER_AREA averages the source pixels that fall into each target pixel, which avoids moire
  // when shrinking. The zeros are the scale factors, unused because the size is given.
  cv::resize(picture, small, v.thumbnail, 0, 0, cv::INTER_AREA);
  // Thumbnails are JPEG whatever the format of the full picture; pictureCell counts on this
  // "-small" name and ".jpg".
  writeOne(folder / frameFile(v, frame, what + "-small", ".jpg"), small, {cv::IMWRITE_JPEG_QUALITY, 85});
}

// A picture made here: full size as PNG, and its thumbnail.
void writeBoth(const fs::path& folder, const VideoFrames& v, int frame, const std::string& what, const cv::Mat& picture) {
  // PNG is lossless, so the error colours stay exactly those of the legend. Compression level 1
  // favours speed over file size.
  writeOne(folder / frameFile(v, frame, what, ".png"), picture, {cv::IMWRITE_PNG_COMPRESSION, 1});
  writeThumbnail(folder, v, frame, what, picture);
}

// A picture of the sequence: its file's bytes copied as they are (nothing
// encoded again), and its thumbnail.
void copyWithThumbnail(const fs::path& folder, const VideoFrames& v, int frame, const std::string& what,
                       const std::string& source, const char* extension, const cv::Mat& picture) {
  std::ifstream in(source, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A file that could not be opened leaves the stream failed without end-of-file, and `bytes`
  // empty; this stops an empty picture from being written in its place.
  if (!in.good() && !in.eof()) throw BadInput(source + ": cannot be read");
  const fs::path target = folder / frameFile(v, frame, what, extension);
  if (const auto problem = suite::writeFileAtomically(target.string(), bytes)) {
    throw Failure(target.string() + ": cannot be written: " + *problem);
  }
  writeThumbnail(folder, v, frame, what, picture);
}

// Row r's masks the run kept of these frames, or nothing unless it kept
// every one.
std::map<int, cv::Mat> keptMasks(const std::string& folder, std::size_t r, const std::vector<int>& frames) {
  std::map<int, cv::Mat> masks;
  for (int f : frames) {
    const std::string path = keptMaskPath(folder, "row" + std::to_string(r + 1) + "-", f);
    std::error_code error;
    // The error_code overload reports a missing file as false instead of throwing. One missing
    // mask drops the whole set, because the caller replays either all of a row's frames or none.
    if (!fs::is_regular_file(path, error)) return {};
    masks[f] = cv::imread(path, cv::IMREAD_GRAYSCALE);
    // imread returns an empty matrix rather than throwing when it cannot decode a file; such a
    // mask counts as not kept.
    if (masks[f].empty()) return {};
  }
  return masks;
}

// Runs as one task per video and changes only its own `v`; `results`, `rankedAt` and `shown` are
// shared between the tasks and only read.
void writeVideoPictures(const ResultsFile& results, VideoFrames& v, const std::vector<int>& rankedAt,
                        const std::vector<std::size_t>& shown, const fs::path& folder) {
  // Leaves before the sequence is opened or a folder made; numbers.front() below also needs at
  // least one frame.
  if (v.frames.empty()) return;
  const RunIdentity& run = results.run;
  const VideoInfo& info = run.videos[static_cast<std::size_t>(v.video)];
  const Sequence sequence(info.path);
  std::vector<int> numbers;
  for (const ShownFrame& f : v.frames) numbers.push_back(f.frame);
  // Taken from the first shown frame and used for all input pictures of the video, in the file
  // names here and in the links of videoHtml.
  v.inputExtension = fs::path(sequence.framePath(numbers.front())).extension().string();
  std::error_code error;
  fs::create_directories(folder / v.folder, error);
  if (error) throw Failure((folder / v.folder).string() + ": cannot be made: " + error.message());
  // Each row's masks of the frames it is among the hardest of.
  std::vector<std::map<int, cv::Mat>> masks;
  // Pushes one map for each shown row, even an empty one, so that masks[i] belongs to shown[i].
  for (std::size_t i = 0; i < shown.size(); ++i) {
    std::vector<int> own;
    for (const ShownFrame& f : v.frames) {
      if (std::find(f.hardestFor.begin(), f.hardestFor.end(), i) != f.hardestFor.end()) own.push_back(f.frame);
    }
    const std::size_t r = shown[i];
    std::map<int, cv::Mat> kept = keptMasks(keptMasksFolder(folder.string(), v.video), r, own);
    // An empty `kept` has two meanings: no frames were asked for, or the set was incomplete. Only
    // the second calls for a replay, which is why own.empty() is tested too.
    masks.push_back(!kept.empty() || own.empty() ? std::move(kept)
                                                 : replayMasks(sequence, rowSetting(run, r, rankedAt[r], info, sequence), own));
  }
  for (int frame : numbers) {
    // Read once per frame, since the truth picture and the error colouring of every row's mask use
    // it.
    const cv::Mat truth = sequence.readTruth(frame);
    copyWithThumbnail(folder, v, frame, "input", sequence.framePath(frame), v.inputExtension.c_str(), sequence.readFrame(frame));
    copyWithThumbnail(folder, v, frame, "truth", sequence.truthPath(frame), ".png", truth);
    for (std::size_t i = 0; i < shown.size(); ++i) {
      const auto mask = masks[i].find(frame);
      // A row for which this frame is not among the hardest has no mask here and gets no file;
      // videoHtml puts a text cell in its place.
      if (mask != masks[i].end()) {
        writeBoth(folder, v, frame, rowWord(run, shown[i]), colourErrors(mask->second, truth, sequence.roi()));
      }
    }
  }
}

std::string legendHtml() {
  std::string html = "<ul class=\"legend\" aria-label=\"Colours of the masks\">\n";
  for (const ErrorColour& c : errorColours()) {
    // Brightness from 0 to 255, used to pick readable text. Colours are stored blue, green, red,
    // so index 2 is red. Pure red gives 255 * 299 / 1000 = 76 and white text; yellow gives 225 and
    // black text.
    const int luma = (c.colour[2] * 299 + c.colour[1] * 587 + c.colour[0] * 114) / 1000;
    char style[96];
    std::snprintf(style, sizeof style, "background:rgb(%d,%d,%d);color:%s", c.colour[2], c.colour[1], c.colour[0],
                  luma > 140 ? "#000" : "#fff");
    html += std::string("<li><span class=\"swatch\" style=\"") + style + "\">" + c.mark + "</span>" + escaped(c.name) +
            "</li>\n";
  }
  return html + "</ul>\n";
}

std::string countsNote(const Confusion* counts) {
  // Null means that no counts were kept for this row and frame; the cell then gets no note.
  if (!counts) return "";
  const Figures f = figuresOf(*counts);
  return "<div class=\"note\">F-measure " + fixedText(f.fMeasure, 4) + "<br>FP " + std::to_string(counts->falsePositives) +
         ", FN " + std::to_string(counts->falseNegatives) +
         (counts->shadowFalsePositives ? ", SH " + std::to_string(counts->shadowFalsePositives) : "") + "</div>";
}

// `alt` and the file names are escaped here, but `note` goes in as it is: it must already be HTML,
// as countsNote makes it.
std::string pictureCell(const VideoFrames& v, int frame, const std::string& what, const char* extension,
                        const std::string& alt, const std::string& note) {
  return "<td><a href=\"" + escaped(frameFile(v, frame, what, extension)) + "\"><img src=\"" +
         escaped(frameFile(v, frame, what + "-small", ".jpg")) + "\" width=\"" + std::to_string(v.thumbnail.width) +
         "\" height=\"" + std::to_string(v.thumbnail.height) + "\" alt=\"" + escaped(alt) + "\" loading=\"lazy\"></a>" +
         note + "</td>";
}

// Needs writeVideoPictures to have run for `v`, or the input links would carry the default
// extension.
std::string videoHtml(const ResultsFile& results, const VideoFrames& v, const std::vector<std::size_t>& shown) {
  const RunIdentity& run = results.run;
  const std::string title = videoTitle(run.videos[static_cast<std::size_t>(v.video)]);
  std::string html = "<section class=\"video\" id=\"video-" + std::to_string(v.video + 1) + "\">\n<h3>" + escaped(title) + "</h3>\n";
  if (v.frames.empty()) return html + "<p>No counted frame with counts kept.</p>\n</section>\n";
  html += "<div class=\"scroll\">\n<table class=\"frames\">\n<caption>" + escaped(title) +
          ": the hardest counted frames, in frame order; each picture links to its full size</caption>\n<thead><tr>"
          "<th scope=\"col\">frame</th><th scope=\"col\">input</th><th scope=\"col\">truth</th>";
  for (std::size_t r : shown) html += "<th scope=\"col\">" + escaped(run.rows[r].label) + " mask</th>";
  html += "</tr></thead>\n<tbody>\n";
  for (const ShownFrame& f : v.frames) {
    std::vector<std::string> hardFor;
    for (std::size_t i : f.hardestFor) hardFor.push_back(run.rows[shown[i]].label);
    std::string names;
    for (const std::string& n : hardFor) names += (names.empty() ? "" : ", ") + n;
    const std::string where = title + ", frame " + std::to_string(f.frame);
    html += "<tr><th scope=\"row\">frame " + std::to_string(f.frame) + "<div class=\"note\">among the hardest for " +
            escaped(names) + "</div></th>";
    html += pictureCell(v, f.frame, "input", v.inputExtension.c_str(), where + ", input picture", "");
    html += pictureCell(v, f.frame, "truth", ".png", where + ", ground truth", "");
    for (std::size_t i = 0; i < shown.size(); ++i) {
      // The same test decides in writeVideoPictures which masks are written, so a link appears
      // only where a picture was made. The two must change together.
      if (std::find(f.hardestFor.begin(), f.hardestFor.end(), i) == f.hardestFor.end()) {
        html += "<td class=\"none\">not among its hardest frames" + countsNote(f.counts[i]) + "</td>";
        continue;
      }
      html += pictureCell(v, f.frame, rowWord(run, shown[i]), ".png",
                          where + ", " + run.rows[shown[i]].label + " mask with its errors coloured", countsNote(f.counts[i]));
    }
    html += "</tr>\n";
  }
  return html + "</tbody>\n</table>\n</div>\n</section>\n";
}

}  // namespace

std::string hardestFramesSection(const ResultsFile& results, const std::vector<int>& rankedAt,
                                 const std::vector<std::size_t>& shown, const ReportRequest& request) {
  std::string names;
  for (std::size_t r : shown) names += (names.empty() ? "" : ", ") + results.run.rows[r].label;
  std::string html = "<section id=\"frames\">\n<h2>Hardest frames</h2>\n<p>Per video the " +
                     std::to_string(request.hardestFrames) +
                     " counted frames with the lowest F-measure for each of: " + escaped(names) +
                     " (the first is the best-ranked row), at the setting each is ranked at. Each frame shows the input "
                     "picture, the truth (white motion, light grey unknown, mid grey outside the region of interest, "
                     "dark grey hard shadow, black static) and the mask of each row it is among the hardest frames of, "
                     "with its errors coloured (for the other rows, the frame's figures):</p>\n" +
                     legendHtml();
  // Without per-frame counts there is nothing to rank frames by, so this returns before any folder
  // or picture is made.
  if (!results.run.perFrame) {
    return html + "<p>This run kept no per-frame counts, so no frame is shown.</p>\n</section>\n";
  }
  std::vector<int> videos;
  for (const UnitResult& u : results.units) {
    // A sweep gives a video several units, so repeats are left out. Videos that have no unit in
    // the results do not appear in the section.
    if (std::find(videos.begin(), videos.end(), u.video) == videos.end()) videos.push_back(u.video);
  }
  std::sort(videos.begin(), videos.end());
  // Completed before the workers start: they hold references to its elements, which growing the
  // vector would invalidate.
  std::vector<VideoFrames> frames;
  for (int v : videos) frames.push_back(framesOf(results, v, rankedAt, shown, request));
  // hardware_concurrency may return 0 when the number is not known; one job is used then.
  const int jobs = request.jobs > 0 ? request.jobs : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  runParallel(frames.size(), jobs, [&](std::size_t i) {
    writeVideoPictures(results, frames[i], rankedAt, shown, fs::path(request.folder));
  });
  // Runs after the parallel step, in ascending video order, so the page does not depend on which
  // worker finished first.
  for (const VideoFrames& v : frames) html += videoHtml(results, v, shown);
  return html + "</section>\n";
}

}  // namespace scenescore
