/*
 * Writes a run's results as JSON and reads them back, checking them on the way in. resultsJson
 * builds the document from small writers such as runJson and unitJson; readResultsFile loads a
 * file and passes its text to parseResultsJson, which runs readResults and the matching readers.
 * The run is read before the units, because each unit is checked against the run's videos,
 * settings and rows. Figures, summary, best settings and ranking are written for other users of
 * the file; the reader here takes only the counts and times. A key changed in a writer must change
 * in its reader too.
 */
#include "scenescore/results_file.hpp"

#include "scenescore/json.hpp"
#include "scenescore/run_summary.hpp"

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>

#ifndef SCENESCORE_VERSION
// Used when the build does not define a version.
#define SCENESCORE_VERSION "unknown"
#endif

namespace scenescore {

// The marker that resultsJson writes and readResults demands before it looks at anything else.
const char* const kResultsFormat = "scenescore-results";

const char* programVersion() { return SCENESCORE_VERSION; }

bool RunIdentity::operator==(const RunIdentity& o) const {
  // Lists compare element by element, so the same rows in another order make a different run.
  return mode == o.mode && root == o.root && rows == o.rows && numbers == o.numbers && learn == o.learn &&
         parameters == o.parameters && sweeps == o.sweeps && videos == o.videos && version == o.version &&
         perFrame == o.perFrame;
}

// The number of combinations of swept values: axes of 3 and 4 values give 12. Without sweeps it is
// 1, so a plain run has the single setting 0.
int settingCount(const RunIdentity& run) {
  int count = 1;
  for (const SweepAxis& axis : run.sweeps) count *= static_cast<int>(axis.values.size());
  return count;
}

// Decodes a setting number like a number with mixed digits, the last axis changing fastest. With
// axes {10, 20} and {1, 2, 3}, setting 4 gives 4 % 3 = 1, the value 2, then 4 / 3 = 1, the value
// 20: {20, 2}. The setting must lie in 0 to settingCount - 1 and no axis may be empty, as the
// remainder would divide by zero.
std::vector<double> settingValues(const RunIdentity& run, int setting) {
  std::vector<double> values(run.sweeps.size());
  // Tests before it decrements, so the unsigned index runs down to 0 and stops without wrapping.
  for (std::size_t a = run.sweeps.size(); a-- > 0;) {
    const int n = static_cast<int>(run.sweeps[a].values.size());
    values[a] = run.sweeps[a].values[static_cast<std::size_t>(setting % n)];
    setting /= n;
  }
  return values;
}

namespace {

// ---------------------------------------------------------------- writing

Json countsJson(const Confusion& c, Json object) {
  // `object` is the function's own copy, extended and returned, so the same six keys can be added
  // to a new object or to one that already holds figures. countsOf reads these keys.
  object.set("tp", c.truePositives);
  object.set("fp", c.falsePositives);
  object.set("fn", c.falseNegatives);
  object.set("tn", c.trueNegatives);
  object.set("shadowFp", c.shadowFalsePositives);
  object.set("shadowPixels", c.shadowPixels);
  return object;
}

Json figuresJson(const FigureRow& row, bool withCounts) {
  // Matched to row.figures by position, so the order must be that of figureValues, and there may
  // be at most seven figures.
  static const char* const names[] = {"recall", "specificity", "fpr", "fnr", "pwc", "precision", "fMeasure"};
  Json f = Json::object();
  for (std::size_t i = 0; i < row.figures.size(); ++i) f.set(names[i], row.figures[i]);
  f.set("shadowFpr", shadowFalsePositiveRate(row.counts));
  f.set("msPerFrame", row.msPerFrame);
  return withCounts ? countsJson(row.counts, f) : f;
}

Json numbersArray(const std::vector<double>& values) {
  Json a = Json::array();
  // Whole numbers are written as integers, 3.0 as 3, while 0.5 stays a double. Below 1e15 a double
  // holds every integer exactly and the cast cannot overflow. NaN fails the first test and
  // infinity the second, so neither reaches the cast.
  for (double v : values) a.push(v == std::floor(v) && std::fabs(v) < 1e15 ? Json(static_cast<std::int64_t>(v)) : Json(v));
  return a;
}

// Goes through a one-element array so that a single number follows the same integer rule as a
// list. The element is copied out before the temporary array is gone.
Json numberJson(double v) { return numbersArray({v}).asArray("number").front(); }

Json runJson(const RunIdentity& run) {
  Json j = Json::object();
  j.set("mode", run.mode);
  j.set("root", run.root);
  // set hands back a reference to the stored value, so the array is filled in place. Each such
  // reference in this function is done with before the next set on `j`; keep it so when adding
  // keys.
  Json& rows = j.set("rows", Json::array());
  for (const RowSource& r : run.rows) {
    Json row = Json::object();
    row.set("name", r.name);
    row.set("label", r.label);
    // Left out when empty; readRun looks the key up as optional and leaves the folder empty then.
    if (!r.folder.empty()) row.set("folder", r.folder);
    rows.push(std::move(row));
  }
  Json& numbers = j.set("numbers", Json::object());
  for (const NamedNumber& n : run.numbers) numbers.set(n.name, numberJson(n.value));
  // A value of 0 or less is written as null, which readRun turns back into 0.
  j.set("learn", run.learn > 0 ? Json(run.learn) : Json());
  Json& parameters = j.set("parameters", Json::object());
  // Model and parameter share one key, "MODEL.PARAM". The reader splits at the first dot, so a
  // model name must not contain one.
  for (const ParameterValue& p : run.parameters) parameters.set(p.model + "." + p.name, numberJson(p.value));
  Json& sweeps = j.set("sweeps", Json::array());
  for (const SweepAxis& axis : run.sweeps) {
    Json a = Json::object();
    a.set("name", axis.name);
    a.set("values", numbersArray(axis.values));
    Json& models = a.set("models", Json::array());
    for (const std::string& m : axis.models) models.push(m);
    sweeps.push(std::move(a));
  }
  Json& videos = j.set("videos", Json::array());
  for (const VideoInfo& v : run.videos) {
    Json video = Json::object();
    video.set("category", v.category);
    video.set("name", v.name);
    video.set("path", v.path);
    video.set("firstCounted", v.firstCounted);
    video.set("lastCounted", v.lastCounted);
    video.set("width", v.width);
    video.set("height", v.height);
    video.set("pictures", v.pictures);
    videos.push(std::move(video));
  }
  j.set("version", run.version);
  j.set("perFrame", run.perFrame);
  return j;
}

Json unitJson(const UnitResult& unit, const RunIdentity& run) {
  Json u = Json::object();
  u.set("video", unit.video);
  u.set("setting", unit.setting);
  u.set("framesCounted", unit.framesCounted);
  u.set("picturesPlayed", unit.picturesPlayed);
  Json& rows = u.set("rows", Json::array());
  for (const RowCounts& r : unit.rows) {
    Json row = countsJson(r.counts, Json::object());
    row.set("msPerFrame", r.msPerFrame);
    // These figures are worked out from the counts for whoever reads the JSON directly; readUnit
    // does not look at them.
    FigureRow figures;
    figures.figures = figureValues(r.counts);
    figures.msPerFrame = r.msPerFrame;
    figures.counts = r.counts;
    row.set("figures", figuresJson(figures, false));
    // The key is present exactly when the run's perFrame flag is set, and readUnit uses the same
    // flag to decide whether to ask for it.
    if (run.perFrame) {
      Json& frames = row.set("frames", Json::array());
      for (const FrameCounts& f : r.frames) {
        // A bare array instead of an object, since there is one per frame, row and unit and
        // repeated keys would swell the file. frameOf reads the seven numbers by position, so this
        // order is part of the format.
        Json line = Json::array();
        line.push(f.frame);
        line.push(f.counts.truePositives);
        line.push(f.counts.falsePositives);
        line.push(f.counts.falseNegatives);
        line.push(f.counts.trueNegatives);
        line.push(f.counts.shadowFalsePositives);
        line.push(f.counts.shadowPixels);
        frames.push(std::move(line));
      }
    }
    rows.push(std::move(row));
  }
  return u;
}

Json summaryJson(const std::vector<SettingSummary>& summaries) {
  Json all = Json::array();
  for (const SettingSummary& s : summaries) {
    Json setting = Json::object();
    setting.set("setting", s.setting);
    setting.set("values", numbersArray(s.values));
    Json& rows = setting.set("rows", Json::array());
    for (const ModelSummary& m : s.rows) {
      Json row = Json::object();
      row.set("name", m.model);
      Json& categories = row.set("categories", Json::array());
      // The summary's category names and the model's category figures run in parallel, so one
      // index serves both.
      for (std::size_t c = 0; c < m.categories.size(); ++c) {
        Json category = Json::object();
        category.set("category", s.categories[c]);
        category.set("figures", figuresJson(m.categories[c], true));
        categories.push(std::move(category));
      }
      row.set("overall", figuresJson(m.overall, true));
      row.set("summed", figuresJson(m.summed, true));
      rows.push(std::move(row));
    }
    all.push(std::move(setting));
  }
  return all;
}

Json bestJson(const RunIdentity& run, const std::vector<BestSetting>& best) {
  Json all = Json::array();
  for (const BestSetting& b : best) {
    Json j = Json::object();
    j.set("name", b.name);
    // A negative setting means there is no best one: it becomes null with an empty value list.
    // settingValues must not be called then, as the remainder of a negative number would give a
    // negative index.
    j.set("setting", b.setting >= 0 ? Json(b.setting) : Json());
    j.set("values", b.setting >= 0 ? numbersArray(settingValues(run, b.setting)) : Json::array());
    j.set("fMeasure", b.fMeasure);
    Json& tied = j.set("tiedWith", Json::array());
    for (int s : b.tiedWith) tied.push(numbersArray(settingValues(run, s)));
    all.push(std::move(j));
  }
  return all;
}

Json rankedRowJson(const RankedRow& row, bool overall) {
  Json j = Json::object();
  j.set("name", row.name);
  Json& ranks = j.set("ranks", Json::array());
  for (int r : row.ranks) ranks.push(r);
  j.set("meanRank", row.meanRank);
  // Only the overall ranking carries this key; the rows inside a category are written without it.
  if (overall) j.set("categoryMeanRank", row.categoryMeanRank);
  j.set("position", row.position);
  Json& tied = j.set("tiedWith", Json::array());
  for (const std::string& t : row.tiedWith) tied.push(t);
  return j;
}

Json rankingJson(const RunIdentity& run, const RankedRun& ranked) {
  Json j = Json::object();
  Json& at = j.set("setting", Json::object());
  // rankedAt is indexed by row number, which gives the name of the row here.
  for (std::size_t r = 0; r < ranked.rankedAt.size(); ++r) at.set(run.rows[r].name, ranked.rankedAt[r]);
  Json& figures = j.set("figures", Json::array());
  // The same names in the same order as the keys figuresJson writes.
  for (const char* f : {"recall", "specificity", "fpr", "fnr", "pwc", "precision", "fMeasure"}) figures.push(f);
  Json& categories = j.set("categories", Json::array());
  for (const CategoryRanking& c : ranked.ranking.categories) {
    Json category = Json::object();
    category.set("category", c.category);
    Json& rows = category.set("rows", Json::array());
    for (const RankedRow& row : c.rows) rows.push(rankedRowJson(row, false));
    categories.push(std::move(category));
  }
  Json& overall = j.set("overall", Json::object());
  Json& rows = overall.set("rows", Json::array());
  for (const RankedRow& row : ranked.ranking.overall) rows.push(rankedRowJson(row, true));
  return j;
}

// ---------------------------------------------------------------- reading

int intOf(const Json& j, const std::string& what) {
  const std::int64_t v = j.asInteger(what);
  // Checked before the cast, because a value such as 2147483648 does not fit a 32-bit int and
  // would come out as another number.
  if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) {
    throw JsonError(what + ": " + std::to_string(v) + " is too large");
  }
  return static_cast<int>(v);
}

int intAt(const Json& object, const std::string& key, const std::string& what) {
  // `what` is the place in the document, extended by the key for the error text: "units[3]" with
  // "video" reports "units[3].video".
  return intOf(object.at(key, what), what + "." + key);
}

std::int64_t countAt(const Json& object, const std::string& key, const std::string& what) {
  const std::int64_t v = object.at(key, what).asInteger(what + "." + key);
  // Counts stay 64-bit, as pixel counts summed over a long video can exceed an int; a negative one
  // cannot come from counting and is refused.
  if (v < 0) throw JsonError(what + "." + key + ": a count below 0");
  return v;
}

const std::string& stringAt(const Json& object, const std::string& key, const std::string& what) {
  return object.at(key, what).asString(what + "." + key);
}

double numberAt(const Json& object, const std::string& key, const std::string& what) {
  return object.at(key, what).asNumberOrNan(what + "." + key);
}

Confusion countsOf(const Json& j, const std::string& what) {
  Confusion c;
  c.truePositives = countAt(j, "tp", what);
  c.falsePositives = countAt(j, "fp", what);
  c.falseNegatives = countAt(j, "fn", what);
  c.trueNegatives = countAt(j, "tn", what);
  c.shadowFalsePositives = countAt(j, "shadowFp", what);
  c.shadowPixels = countAt(j, "shadowPixels", what);
  return c;
}

std::vector<double> numbersOf(const Json& j, const std::string& what) {
  std::vector<double> values;
  for (const Json& v : j.asArray(what)) values.push_back(v.asNumberOrNan(what));
  return values;
}

RunIdentity readRun(const Json& j) {
  const std::string what = "run";
  RunIdentity run;
  run.mode = stringAt(j, "mode", what);
  if (run.mode != "sequence" && run.mode != "dataset") throw JsonError("run.mode: \"" + run.mode + "\" unknown");
  run.root = stringAt(j, "root", what);
  for (const Json& r : j.at("rows", what).asArray("run.rows")) {
    RowSource row;
    row.name = stringAt(r, "name", "run.rows");
    row.label = stringAt(r, "label", "run.rows");
    // find is used because the key is optional; the row's folder stays empty without it.
    if (const Json* folder = r.find("folder")) row.folder = folder->asString("run.rows.folder");
    run.rows.push_back(row);
  }
  for (const auto& n : j.at("numbers", what).asObject("run.numbers")) {
    run.numbers.push_back({n.first, n.second.asNumberOrNan("run.numbers." + n.first)});
  }
  const Json& learn = j.at("learn", what);
  run.learn = learn.isNull() ? 0 : intOf(learn, "run.learn");
  for (const auto& p : j.at("parameters", what).asObject("run.parameters")) {
    // Splits at the first dot only, so "m.a.b" gives model "m" and parameter "a.b".
    const std::size_t dot = p.first.find('.');
    if (dot == std::string::npos) throw JsonError("run.parameters: \"" + p.first + "\" is not MODEL.PARAM");
    run.parameters.push_back({p.first.substr(0, dot), p.first.substr(dot + 1), p.second.asNumberOrNan("run.parameters")});
  }
  for (const Json& a : j.at("sweeps", what).asArray("run.sweeps")) {
    SweepAxis axis;
    axis.name = stringAt(a, "name", "run.sweeps");
    axis.values = numbersOf(a.at("values", "run.sweeps"), "run.sweeps.values");
    // An axis without values would make settingCount 0 and settingValues divide by zero.
    if (axis.values.empty()) throw JsonError("run.sweeps.values: empty");
    for (const Json& m : a.at("models", "run.sweeps").asArray("run.sweeps.models")) {
      axis.models.push_back(m.asString("run.sweeps.models"));
    }
    run.sweeps.push_back(axis);
  }
  if (run.sweeps.size() > 2) throw JsonError("run.sweeps: more than two");
  for (const Json& v : j.at("videos", what).asArray("run.videos")) {
    const std::string w = "run.videos";
    // The values are matched to VideoInfo's members by position, so this list must follow the
    // order in which they are declared.
    run.videos.push_back({stringAt(v, "category", w), stringAt(v, "name", w), stringAt(v, "path", w),
                          intAt(v, "firstCounted", w), intAt(v, "lastCounted", w), intAt(v, "width", w),
                          intAt(v, "height", w), intAt(v, "pictures", w)});
  }
  run.version = stringAt(j, "version", what);
  run.perFrame = j.at("perFrame", what).asBool("run.perFrame");
  return run;
}

FrameCounts frameOf(const Json& j, const std::string& what) {
  const std::vector<Json>& line = j.asArray(what);
  // The frame number and six counts, as unitJson writes them; a shorter line would be read past
  // its end below.
  if (line.size() != 7) throw JsonError(what + ": 7 numbers expected");
  std::int64_t v[7];
  for (std::size_t i = 0; i < 7; ++i) {
    v[i] = line[i].asInteger(what);
    if (v[i] < 0) throw JsonError(what + ": a count below 0");
  }
  FrameCounts f;
  f.frame = static_cast<int>(v[0]);
  // Filled by position: true positives, false positives, false negatives, true negatives, then the
  // two shadow counts. A reordered Confusion would compile and mix them up.
  f.counts = {v[1], v[2], v[3], v[4], v[5], v[6]};
  return f;
}

UnitResult readUnit(const Json& j, const RunIdentity& run, std::size_t index) {
  const std::string what = "units[" + std::to_string(index) + "]";
  UnitResult unit;
  unit.video = intAt(j, "video", what);
  unit.setting = intAt(j, "setting", what);
  // Later code uses the video as an index into run.videos, so one out of range is refused here.
  // With three videos, 0 to 2 pass.
  if (unit.video < 0 || unit.video >= static_cast<int>(run.videos.size())) throw JsonError(what + ".video: no such video");
  // The upper bound comes from the sweeps: axes of 3 and 4 values allow 0 to 11, and a run without
  // sweeps allows only 0.
  if (unit.setting < 0 || unit.setting >= settingCount(run)) throw JsonError(what + ".setting: no such setting");
  unit.framesCounted = intAt(j, "framesCounted", what);
  unit.picturesPlayed = intAt(j, "picturesPlayed", what);
  const std::vector<Json>& rows = j.at("rows", what).asArray(what + ".rows");
  // Rows are matched to the run's rows by position and carry no name of their own, so the numbers
  // must agree.
  if (rows.size() != run.rows.size()) throw JsonError(what + ".rows: one per row of run.rows expected");
  for (const Json& r : rows) {
    RowCounts row;
    row.counts = countsOf(r, what + ".rows");
    row.msPerFrame = numberAt(r, "msPerFrame", what + ".rows");
    if (run.perFrame) {
      for (const Json& f : r.at("frames", what + ".rows").asArray(what + ".rows.frames")) {
        row.frames.push_back(frameOf(f, what + ".rows.frames"));
      }
    }
    unit.rows.push_back(std::move(row));
  }
  return unit;
}

ResultsFile readResults(const Json& j) {
  // Format and version are checked before the rest, so that a foreign or newer file is refused
  // with a message that says so rather than one about some missing key.
  const std::string format = stringAt(j, "format", "the file");
  if (format != kResultsFormat) throw JsonError("format \"" + format + "\" is not " + kResultsFormat);
  const int version = intAt(j, "version", "the file");
  if (version > kResultsVersion || version < 1) {
    throw JsonError("version " + std::to_string(version) + " is not one this program reads (it reads 1 to " +
                    std::to_string(kResultsVersion) + ")");
  }
  ResultsFile results;
  // Must come before the units, which readUnit checks against it.
  results.run = readRun(j.at("run", "the file"));
  if (const Json* shard = j.find("shard")) {
    ShardInfo info{intAt(*shard, "index", "shard"), intAt(*shard, "count", "shard")};
    // Shards are numbered from 1: with a count of 4, indexes 1 to 4 pass and 0 and 5 are refused.
    if (info.count < 1 || info.index < 1 || info.index > info.count) throw JsonError("shard: index not in 1 to count");
    results.shard = info;
  }
  // Optional when read, though resultsJson always writes it; the list stays empty without the key.
  if (const Json* arguments = j.find("arguments")) {
    for (const Json& a : arguments->asArray("arguments")) results.arguments.push_back(a.asString("arguments"));
  }
  results.seconds = numberAt(j, "seconds", "the file");
  for (const Json& s : j.at("skipped", "the file").asArray("skipped")) {
    results.skipped.push_back({intAt(s, "video", "skipped"), stringAt(s, "problem", "skipped")});
  }
  const std::vector<Json>& units = j.at("units", "the file").asArray("units");
  // The index is passed along so that an error names the unit it is in, such as "units[12].rows".
  for (std::size_t u = 0; u < units.size(); ++u) results.units.push_back(readUnit(units[u], results.run, u));
  return results;
}

}  // namespace

std::string resultsJson(const ResultsFile& results) {
  Json j = Json::object();
  j.set("format", kResultsFormat);
  j.set("version", kResultsVersion);
  j.set("run", runJson(results.run));
  // The key is written only for a part of a run; its absence marks a whole one when the file is
  // read back.
  if (results.shard) {
    Json& shard = j.set("shard", Json::object());
    shard.set("index", results.shard->index);
    shard.set("count", results.shard->count);
  }
  Json& arguments = j.set("arguments", Json::array());
  for (const std::string& a : results.arguments) arguments.push(Json(a));
  j.set("seconds", results.seconds);
  Json& skipped = j.set("skipped", Json::array());
  for (const SkippedVideo& s : results.skipped) {
    Json one = Json::object();
    one.set("video", s.video);
    one.set("problem", s.problem);
    skipped.push(std::move(one));
  }
  Json& units = j.set("units", Json::array());
  for (const UnitResult& u : results.units) units.push(unitJson(u, results.run));
  // The derived figures only for a whole run: a part's figures would be
  // those of its share, which no reader wants.
  if (!results.shard && !results.units.empty()) {
    // Each step needs the one before it: the best settings are chosen from the summaries, and the
    // ranking uses both. A run without units skips all three, and the reader does not ask for
    // these keys.
    const std::vector<SettingSummary> summaries = summariseResults(results);
    const std::vector<BestSetting> best = bestSettings(results, summaries);
    j.set("summary", summaryJson(summaries));
    j.set("best", bestJson(results.run, best));
    j.set("ranking", rankingJson(results.run, rankResults(results, summaries, best)));
  }
  return j.dump(1);
}

// Turns a JsonError, from the parser or from the checks in readResults, into ResultsFileError, so
// that callers have one type to catch for bad content.
ResultsFile parseResultsJson(const std::string& text) {
  try {
    return readResults(Json::parse(text));
  } catch (const JsonError& e) {
    throw ResultsFileError(e.what());
  }
}

ResultsFile readResultsFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw ResultsFileError(path + ": cannot be read");
  std::ostringstream text;
  // An empty file simply leaves the text empty, and it is then for the parser to judge it.
  text << in.rdbuf();
  if (in.bad()) throw ResultsFileError(path + ": cannot be read");
  try {
    return parseResultsJson(text.str());
  } catch (const ResultsFileError& e) {
    // Caught and thrown again to put the path in front, which parseResultsJson does not know:
    // "FILE: run.sweeps: more than two".
    throw ResultsFileError(path + ": " + e.what());
  }
}

}  // namespace scenescore
