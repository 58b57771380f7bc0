// The results file: the strict JSON reader, the round trip of a run's
// results (the same bytes written again), files refused with a line naming
// the fault, the per-frame CSV, and --compare of a run with itself and
// with a changed one.

#include "scenescore/compare.hpp"
#include "scenescore/json.hpp"
#include "scenescore/per_frame.hpp"
#include "scenescore/results_file.hpp"
#include "scenescore/run_summary.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

using scenescore::Json;

// One refused text and a fragment the error message must contain. The match is on a substring, so
// a case may give just the part that matters, with or without the line and column.
struct BadJson {
  std::string text;
  std::string says;
};

class StrictReader : public ::testing::TestWithParam<BadJson> {};

TEST_P(StrictReader, RefusesWithThePlace) {
  try {
    Json::parse(GetParam().text);
    // FAIL records a failure and returns from the test instead of throwing, so the handler below
    // sees only the reader's own errors.
    FAIL() << "accepted " << GetParam().text;
  } catch (const scenescore::JsonError& e) {
    EXPECT_NE(std::string(e.what()).find(GetParam().says), std::string::npos) << e.what();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Json, StrictReader,
    ::testing::Values(BadJson{"", "line 1, column 1: a value expected, found the end"},
                      BadJson{"{", "a member name expected"}, BadJson{"[1,]", "line 1, column 4: a value expected"},
                      BadJson{"{\"a\":1,\n\"a\":2}", "line 2, column 1: member \"a\" given twice"},
                      BadJson{"01", "a number does not start with 0"}, BadJson{"NaN", "a value expected"},
                      BadJson{"[1] 2", "unexpected text after the value"}, BadJson{"{'a':1}", "a member name expected"},
                      BadJson{"\"abc", "the string is not closed"}, BadJson{"\"a\\x\"", "an unknown escape"},
                      BadJson{"\"\\ud800\"", "a low surrogate expected"}, BadJson{"1.", "a digit expected"},
                      BadJson{"1e999", "a number too large"}, BadJson{"[tru]", "'true' expected"},
                      BadJson{"\"a\tb\"", "a control character in a string"},
                      BadJson{std::string(300, '[') + std::string(300, ']'), "nested too deeply"}));

TEST(Json, ValuesReadBackExactly) {
  Json j = Json::object();
  // The cast comes before the shift, because shifting a 32-bit int by 62 is undefined. The result,
  // 4611686018427387904, still fits a signed 64-bit integer.
  j.set("big", static_cast<std::int64_t>(1) << 62);
  j.set("tenth", 0.1);
  j.set("third", 1.0 / 3);
  // Must come back as Real, so the written text has to differ from that of the integer 2.
  j.set("whole", 2.0);
  // JSON has no NaN and the reader refuses the bare word, while a NaN does not equal itself. The
  // document with this member must still be readable and compare equal afterwards.
  j.set("nan", std::nan(""));
  // Holds what a writer must escape, quotes, a newline and a control character, which the reader
  // refuses when raw, and a two-byte UTF-8 letter.
  j.set("text", "a \"quoted\" line\n\x01 \xc3\xa9");
  Json& list = j.set("list", Json::array());
  list.push(-1);
  list.push(true);
  list.push(Json());
  // Equality must hold for each of these indents: the layout may change the text but not the
  // values.
  for (int indent : {-1, 0, 2}) {
    const Json back = Json::parse(j.dump(indent));
    EXPECT_EQ(back, j) << j.dump(indent);
    EXPECT_EQ(back.at("whole", "").type(), Json::Type::Real);
    EXPECT_EQ(back.at("big", "").asInteger(""), static_cast<std::int64_t>(1) << 62);
  }
  // The surrogate pair joins into one code point: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, which
  // takes four bytes in UTF-8.
  EXPECT_EQ(Json::parse("\"\\u00e9\\ud83d\\ude00\"").asString(""), "\xc3\xa9\xf0\x9f\x98\x80");
  EXPECT_EQ(scenescore::shortestDouble(0.1), "0.1");
  EXPECT_EQ(scenescore::shortestNumber(16), "16");
}

// The order is TP, FP, FN, TN, then the shadow counts, as in the per-frame arrays of the file. All
// are plain integers, so swapped arguments compile without a word.
scenescore::Confusion counts(std::int64_t tp, std::int64_t fp, std::int64_t fn, std::int64_t tn, std::int64_t sfp = 0,
                             std::int64_t sp = 0) {
  scenescore::Confusion c;
  c.truePositives = tp;
  c.falsePositives = fp;
  c.falseNegatives = fn;
  c.trueNegatives = tn;
  c.shadowFalsePositives = sfp;
  c.shadowPixels = sp;
  return c;
}

// Two videos in two categories, a sweep of two values affecting the first
// row, and a results row; per-frame counts kept.
scenescore::ResultsFile sampleRun() {
  scenescore::ResultsFile r;
  scenescore::RunIdentity& run = r.run;
  run.mode = "dataset";
  run.root = "tree";
  run.rows = {{"MOG2", "MOG2", ""}, {"theirs", "theirs", "masks/theirs"}};
  run.numbers = {{"startcapture", 1}, {"endcapture", 30}, {"HighAvg", 7.5}};
  run.learn = 29;
  run.parameters = {{"MOG2", "history", 100}};
  // Setting 0 is the value 8 and setting 1 is 16. Only MOG2 is listed as affected.
  run.sweeps = {{"MOG2.varThreshold", {8, 16}, {"MOG2"}}};
  run.videos = {{"baseline", "one", "tree/baseline/one", 31, 40, 64, 48, 40},
                {"shadow", "two", "tree/shadow/two", 5, 6, 32, 24, 6},
                {"shadow", "bad", "tree/shadow/bad", 1, 1, 8, 8, 1}};
  run.version = scenescore::programVersion();
  run.perFrame = true;
  // The 2 is the index of "bad" in the videos above, which is why the loop below makes units for
  // videos 0 and 1 only.
  r.skipped = {{2, "tree/shadow/bad/temporalROI.txt: missing"}};
  r.seconds = 1.25;
  // Units come out in (video, setting) order, so a unit's index is video * 2 + setting. The tests
  // rely on this: units[3] is video 1 at setting 1.
  for (int video = 0; video < 2; ++video) {
    for (int setting = 0; setting < 2; ++setting) {
      scenescore::UnitResult u;
      u.video = video;
      u.setting = setting;
      u.framesCounted = 2;
      u.picturesPlayed = 40;
      scenescore::RowCounts mog2{counts(100 + setting * 7 + video, 5, 20, 3000, 2, 40), 1.5, {}};
      // The two frames add up to the unit's counts. For video 1 at setting 1, 50 + 58 = 108 true
      // positives, equal to 100 + 7 + 1.
      mog2.frames = {{31, counts(50, 2, 10, 1500, 1, 20)}, {32, counts(50 + setting * 7 + video, 3, 10, 1500, 1, 20)}};
      // These counts depend on the video but not on the setting, as the sweep does not affect this
      // row. The NaN stands where the other row has its time per frame.
      scenescore::RowCounts theirs{counts(90, 0, 30, 3005 + video), std::nan(""), {}};
      theirs.frames = {{31, counts(45, 0, 15, 1502)}, {32, counts(45, 0, 15, 1503 + video)}};
      u.rows = {mog2, theirs};
      r.units.push_back(u);
    }
  }
  return r;
}

TEST(ResultsFile, RoundTripGivesTheSameBytes) {
  const scenescore::ResultsFile run = sampleRun();
  const std::string text = scenescore::resultsJson(run);
  const scenescore::ResultsFile back = scenescore::parseResultsJson(text);
  EXPECT_TRUE(back.run == run.run);
  ASSERT_EQ(back.units.size(), run.units.size());
  // 50 + 1 * 7 + 1 = 58, a value no other unit has in this frame.
  EXPECT_EQ(back.units[3].rows[0].frames[1].counts.truePositives, 58);
  EXPECT_TRUE(std::isnan(back.units[0].rows[1].msPerFrame));
  // Comparing the bytes covers all that is written, including member order and number format, and
  // also works for the NaN times, which would fail a comparison by value.
  EXPECT_EQ(scenescore::resultsJson(back), text);
}

TEST(ResultsFile, DerivedFiguresAreThoseOfTheCounts) {
  const scenescore::ResultsFile run = sampleRun();
  const Json j = Json::parse(scenescore::resultsJson(run));
  const std::vector<scenescore::SettingSummary> summaries = scenescore::summariseResults(run);
  ASSERT_EQ(summaries.size(), 2u);
  EXPECT_EQ(summaries[1].values, std::vector<double>{16});
  EXPECT_EQ(summaries[0].categories, (std::vector<std::string>{"baseline", "shadow"}));
  const Json& setting1 = j.at("summary", "").asArray("")[1];
  const double overallF = setting1.at("rows", "").asArray("")[0].at("overall", "").at("fMeasure", "").asNumberOrNan("");
  // Exact equality on purpose: the figure must survive being written and read without losing a
  // bit.
  EXPECT_EQ(overallF, summaries[1].rows[0].overall.figures[6]);
  // The best setting of MOG2: the one with more true positives.
  const Json& best = j.at("best", "").asArray("")[0];
  // False positives and negatives are the same at both settings, so the 7 extra true positives
  // decide. For the first video F rises from 200/225 = 0.889 to 214/239 = 0.895.
  EXPECT_EQ(best.at("name", "").asString(""), "MOG2");
  EXPECT_EQ(best.at("values", "").asArray("")[0].asInteger(""), 16);
  // The ranking names a setting by its index, so 1 means the value 16. The unswept row, equal at
  // both settings, gets 0.
  EXPECT_EQ(j.at("ranking", "").at("setting", "").at("MOG2", "").asInteger(""), 1);
  EXPECT_EQ(j.at("ranking", "").at("setting", "").at("theirs", "").asInteger(""), 0);
  // A unit's hard-shadow rate.
  const Json& unitFigures = j.at("units", "").asArray("")[0].at("rows", "").asArray("")[0].at("figures", "");
  EXPECT_EQ(unitFigures.at("shadowFpr", "").asNumberOrNan(""), 2.0 / 40);
}

TEST(ResultsFile, APartHoldsItsShareAndNoFigures) {
  scenescore::ResultsFile part = sampleRun();
  part.shard = scenescore::ShardInfo{2, 3};
  // Leaves three of the run's four units, so the part is incomplete as a shard would be.
  part.units.erase(part.units.begin());
  const std::string text = scenescore::resultsJson(part);
  const Json j = Json::parse(text);
  EXPECT_EQ(j.at("shard", "").at("index", "").asInteger(""), 2);
  EXPECT_EQ(j.find("summary"), nullptr);
  const scenescore::ResultsFile back = scenescore::parseResultsJson(text);
  ASSERT_TRUE(back.shard.has_value());
  EXPECT_EQ(back.shard->count, 3);
  // Its units alone are not a whole run.
  EXPECT_THROW(scenescore::summariseResults(back), scenescore::ResultsFileError);
}

// One edit to a good file and a fragment of the message it must cause.
struct BadFile {
  std::string from;  // replaced in the sample's text ...
  std::string to;    // ... by this
  std::string says;
};

class RefusedFile : public ::testing::TestWithParam<BadFile> {};

TEST_P(RefusedFile, NamesTheFault) {
  std::string text = scenescore::resultsJson(sampleRun());
  // Only the first match is replaced, so the place named in the message is that of the first
  // occurrence, such as units[0] for "tp": 100.
  const std::size_t at = text.find(GetParam().from);
  // If the writer's spacing or names change, the case stops here rather than parsing an undamaged
  // text.
  ASSERT_NE(at, std::string::npos) << GetParam().from;
  text.replace(at, GetParam().from.size(), GetParam().to);
  try {
    scenescore::parseResultsJson(text);
    FAIL() << "accepted";
  } catch (const scenescore::ResultsFileError& e) {
    EXPECT_NE(std::string(e.what()).find(GetParam().says), std::string::npos) << e.what();
  }
}

// The sample has settings 0 and 1, so 2 is the first index out of range. A per-frame entry is the
// frame number followed by six counts, hence the 7 numbers.
INSTANTIATE_TEST_SUITE_P(
    Files, RefusedFile,
    ::testing::Values(BadFile{"\"scenescore-results\"", "\"other\"", "format \"other\" is not scenescore-results"},
                      BadFile{"\"version\": 1", "\"version\": 2", "version 2 is not one this program reads"},
                      BadFile{"\"mode\": \"dataset\"", "\"mode\": 3", "run.mode: a string expected, found an integer"},
                      BadFile{"\"tp\": 100", "\"tp\": -100", "units[0].rows.tp: a count below 0"},
                      BadFile{"\"tp\": 100", "\"tp\": 100.5", "units[0].rows.tp: an integer expected"},
                      BadFile{"\"setting\": 1", "\"setting\": 2", "units[1].setting: no such setting"},
                      BadFile{"\"framesCounted\"", "\"framesCount\"", "member \"framesCounted\" missing"},
                      BadFile{"[31, 50, 2, 10, 1500, 1, 20]", "[31, 50]", "7 numbers expected"}));

TEST(ResultsFile, UnitGivenTwiceIsRefusedBySummary) {
  scenescore::ResultsFile run = sampleRun();
  // Video 0 at setting 0 now stands twice and setting 1 is gone, while the number of units is
  // still four. Counting units alone would not notice.
  run.units[1] = run.units[0];
  EXPECT_THROW(scenescore::summariseResults(run), scenescore::ResultsFileError);
}

TEST(PerFrame, OneLinePerRowUnitAndFrame) {
  const std::string csv = scenescore::formatPerFrameCsv(sampleRun());
  EXPECT_EQ(csv.substr(0, csv.find('\n')),
            "model,category,video,MOG2.varThreshold,frame,tp,fp,fn,tn,shadow_fp,shadow_pixels,f_measure");
  // 2 rows x 4 units x 2 frames, and the heading.
  EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 17);
  EXPECT_NE(csv.find("\nMOG2,shadow,two,16,32,58,3,10,1500,1,20,"), std::string::npos) << csv;
  // F is 2 * 45 / (2 * 45 + 0 + 15) = 90/105 = 0.857143. The unswept row still carries the sweep's
  // value, 8, in its column.
  EXPECT_NE(csv.find("\ntheirs,baseline,one,8,31,45,0,15,1502,0,0,0.857143\n"), std::string::npos) << csv;
}

TEST(Compare, ARunWithItselfHasNoDifferences) {
  const scenescore::ResultsFile run = sampleRun();
  const std::string text = scenescore::formatComparison(run, run, "a.json", "a.json");
  EXPECT_NE(text.find("no differences in the figures"), std::string::npos) << text;
  EXPECT_EQ(text.find("only in"), std::string::npos) << text;
}

TEST(Compare, NamesDifferencesAndRowsOfOneRunOnly) {
  const scenescore::ResultsFile a = sampleRun();
  scenescore::ResultsFile b = sampleRun();
  // Name and label both change, so the row has no partner in the other run and each side must
  // report its own.
  b.run.rows[1].name = b.run.rows[1].label = "other";
  // Only the unit totals change, the per-frame counts stay. For the first unit precision drops
  // from 100/105 = 0.952 to 100/1105 = 0.090.
  for (scenescore::UnitResult& u : b.units) u.rows[0].counts.falsePositives += 1000;
  const std::string text = scenescore::formatComparison(a, b, "a.json", "b.json");
  EXPECT_NE(text.find("b.json minus a.json"), std::string::npos) << text;
  EXPECT_NE(text.find("rows only in a.json: theirs"), std::string::npos) << text;
  EXPECT_NE(text.find("rows only in b.json: other"), std::string::npos) << text;
  EXPECT_NE(text.find("largest difference"), std::string::npos) << text;
  // Precision fell: a negative difference on MOG2's rows.
  EXPECT_NE(text.find("MOG2   baseline"), std::string::npos) << text;
  // The difference is b minus a, so the drop of about 0.86 shows with a minus sign.
  EXPECT_NE(text.find(" -0."), std::string::npos) << text;
}

}  // namespace
