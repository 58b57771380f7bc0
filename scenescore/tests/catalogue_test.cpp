// The model catalogue: the names --models takes, --set and --sweep read
// and refused with a line naming the valid names, and a parameter set
// through the catalogue reaching the library object exactly as setting it
// by hand does.

#include "scenescore/catalogue.hpp"

#include <gtest/gtest.h>
#include <opencv2/bgsegm.hpp>
#include <opencv2/imgproc.hpp>

#include <functional>
#include <string>
#include <vector>

namespace {

using scenescore::CatalogueError;

// The list comes back in the catalogue's order whatever order was typed, so row order in a run
// does not depend on the command line. "KNN,average-raw,LSBP,MOG" becomes average-raw, KNN, MOG,
// LSBP.
TEST(Catalogue, ModelListIsPutInTheTablesOrder) {
  EXPECT_EQ(scenescore::parseModelList("KNN,average-raw,LSBP,MOG"),
            (std::vector<std::string>{"average-raw", "KNN", "MOG", "LSBP"}));
  EXPECT_TRUE(scenescore::parseModelList("none").empty());
  EXPECT_EQ(scenescore::defaultModels(), (std::vector<std::string>{"average-raw", "average-cleaned", "codebook-raw",
                                                                   "codebook-cleaned", "MOG2", "KNN"}));
  // Walks the table itself, so an entry added to the catalogue is covered here without a change;
  // the literal default list above does need one if the defaults move.
  for (const scenescore::ModelEntry& m : scenescore::modelCatalogue()) {
    EXPECT_EQ(scenescore::parseModelList(m.name), std::vector<std::string>{m.name});
  }
}

// Shared by the refusal suites for model lists, settings and sweeps. The text is handed over
// whole, while `says` is looked for anywhere in the message, so a case may quote just the start of
// a long line.
struct Refused {
  std::string text;
  std::string says;  // a part of the one line
};

class RefusedModelList : public ::testing::TestWithParam<Refused> {};

TEST_P(RefusedModelList, NamesTheValidModels) {
  try {
    scenescore::parseModelList(GetParam().text);
    // FAIL() records the failure and returns from the test body. With its default behaviour it
    // throws nothing, so the catch below cannot swallow it.
    FAIL() << "accepted " << GetParam().text;
  } catch (const CatalogueError& e) {
    const std::string message = e.what();
    EXPECT_NE(message.find(GetParam().says), std::string::npos) << message;
    EXPECT_EQ(message.find('\n'), std::string::npos) << message;
  }
}

// "mog2" shows that names are case sensitive. "MOG2," splits into MOG2 and an empty name, which is
// refused like an empty list. "none" is a word for the whole list and not an entry, so beside MOG2
// it is an unknown model.
INSTANTIATE_TEST_SUITE_P(
    Lists, RefusedModelList,
    ::testing::Values(Refused{"mog2", "no model 'mog2' (models: average-raw, average-cleaned, codebook-raw, "
                                      "codebook-cleaned, MOG2, KNN, MOG, GMG, CNT, GSOC, LSBP, or none)"},
                      Refused{"", "no model ''"}, Refused{"MOG2,", "no model ''"},
                      Refused{"MOG2,MOG2", "'MOG2' given twice"}, Refused{"none,MOG2", "no model 'none'"}));

struct Accepted {
  std::string text;
  std::string model;
  std::string name;
  double value;
};

class AcceptedSetting : public ::testing::TestWithParam<Accepted> {};

TEST_P(AcceptedSetting, ReadsTheValue) {
  const scenescore::ParameterValue p = scenescore::parseParameterSetting(GetParam().text);
  EXPECT_EQ(p.model, GetParam().model);
  EXPECT_EQ(p.name, GetParam().name);
  // Compared exactly, which works because the expected values, such as 25, 0.5 and -1, are exact
  // in a double.
  EXPECT_EQ(p.value, GetParam().value);
}

// Every value ends up as a double, so a switch written "true" arrives as 1. Exponent notation is
// accepted too: "1e1" is 10. A learningRate of -1 is inside its allowed range.
INSTANTIATE_TEST_SUITE_P(Settings, AcceptedSetting,
                         ::testing::Values(Accepted{"MOG2.varThreshold=25", "MOG2", "varThreshold", 25},
                                           Accepted{"KNN.detectShadows=0", "KNN", "detectShadows", 0},
                                           Accepted{"KNN.detectShadows=true", "KNN", "detectShadows", 1},
                                           Accepted{"GSOC.hitsThreshold=20", "GSOC", "hitsThreshold", 20},
                                           Accepted{"MOG.backgroundRatio=0.5", "MOG", "backgroundRatio", 0.5},
                                           Accepted{"CNT.learningRate=-1", "CNT", "learningRate", -1},
                                           Accepted{"LSBP.minCount=1e1", "LSBP", "minCount", 10}));

class RefusedSetting : public ::testing::TestWithParam<Refused> {};

// The wording separates two stages. A value in quotes could not be read as text ('abc', '1x',
// 'yes'); one without quotes was read as a number and then rejected (2.5 for a whole number, 0
// below the range, 2 for a switch).
TEST_P(RefusedSetting, SaysWhatIsWrongInOneLine) {
  try {
    scenescore::parseParameterSetting(GetParam().text);
    FAIL() << "accepted " << GetParam().text;
  } catch (const CatalogueError& e) {
    const std::string message = e.what();
    EXPECT_NE(message.find(GetParam().says), std::string::npos) << message;
    EXPECT_EQ(message.find('\n'), std::string::npos) << message;
  }
}

// nan and inf are expected to fail as text, before any range check. A nan compares false with both
// bounds, so a test for "below or above" would let it through.
INSTANTIATE_TEST_SUITE_P(
    Settings, RefusedSetting,
    ::testing::Values(
        Refused{"MOG2.varThreshold", "MODEL.PARAM=VALUE expected"},
        Refused{"varThreshold=3", "MODEL.PARAM expected (models with parameters: MOG2, KNN, MOG, GMG, CNT, GSOC, LSBP)"},
        Refused{"FOO.x=1", "no model 'FOO' with parameters (models with parameters: MOG2, KNN,"},
        Refused{"average-raw.x=1", "no model 'average-raw' with parameters"},
        Refused{"MOG2.bogus=1", "MOG2 has no parameter 'bogus' (its parameters: history, varThreshold, detectShadows,"},
        Refused{"GSOC.hitsthreshold=1", "GSOC has no parameter 'hitsthreshold'"},
        Refused{"MOG2.history=abc", "'abc' is not a whole number"},
        Refused{"MOG2.history=", "'' is not a whole number"},
        Refused{"MOG2.varThreshold=1x", "'1x' is not a number"},
        Refused{"MOG2.history=2.5", "2.5 is not a whole number"},
        Refused{"MOG2.history=0", "0 is out of the range 1 to 1e+06"},
        Refused{"MOG2.backgroundRatio=2", "2 is out of the range 0 to 1"},
        Refused{"KNN.detectShadows=2", "2 is not 0 or 1"},
        Refused{"KNN.detectShadows=yes", "'yes' is not 0, 1, true or false"},
        Refused{"MOG2.varThreshold=nan", "'nan' is not a number"},
        Refused{"MOG2.varThreshold=inf", "'inf' is not a number"}));

TEST(Catalogue, ChangedParametersListOnlyWhatDiffersFromTheDefault) {
  // Settings fold by model and parameter, with the later one winning, before the comparison with
  // the defaults. Four settings go in and MOG2.history=50 alone is left.
  const std::vector<scenescore::ParameterValue> changed = scenescore::changedParameters(
      {{"MOG2", "varThreshold", 16}, {"KNN", "history", 100}, {"MOG2", "history", 50}, {"KNN", "history", 500}});
  // MOG2.varThreshold=16 is its default; the later KNN.history=500 undoes the
  // earlier setting.
  ASSERT_EQ(changed.size(), 1u);
  EXPECT_EQ(changed[0].model, "MOG2");
  EXPECT_EQ(changed[0].name, "history");
  EXPECT_EQ(changed[0].value, 50);
}

// Both ends of A:B:S belong to the axis and the step is 1 when left out: 4:16:4 gives 4, 8, 12, 16
// and 3:3 gives the single value 3. An axis whose model was not chosen parses with an empty model
// list instead of throwing, which leaves the caller to decide what to do about it.
TEST(Catalogue, SweepAxesNameTheModelsTheyAffect) {
  // Despite its name this leaves out MOG, GMG, CNT and LSBP. The last check of the test relies on
  // LSBP being absent.
  const std::vector<std::string> all = scenescore::parseModelList(
      "average-raw,average-cleaned,codebook-raw,codebook-cleaned,MOG2,KNN,GSOC");
  struct Case {
    std::string text;
    std::vector<double> values;
    std::vector<std::string> models;
  };
  const std::vector<Case> cases = {
      {"MOG2.varThreshold=4:16:4", {4, 8, 12, 16}, {"MOG2"}},
      {"HighAvg=1:2:0.5", {1, 1.5, 2}, {"average-raw", "average-cleaned"}},
      {"LowCB_V=3:3", {3}, {"codebook-raw", "codebook-cleaned"}},
      {"GSOC.nSamples=10:12", {10, 11, 12}, {"GSOC"}},
      {"KNN.history=0.1:0.3:0.1", {}, {}},  // refused below: not whole numbers
  };
  for (const Case& c : cases) {
    // An empty value list marks a row that is not parsed here; the same text is a case of the
    // RefusedSweep suite.
    if (c.values.empty()) continue;
    const scenescore::SweepAxis axis = scenescore::parseSweepAxis(c.text, all);
    // Exact equality of doubles holds because steps of 0.5, 1 and 4 add up without rounding. A
    // step such as 0.1 would need a tolerance.
    EXPECT_EQ(axis.values, c.values) << c.text;
    EXPECT_EQ(axis.models, c.models) << c.text;
  }
  // A model not chosen is not affected.
  EXPECT_TRUE(scenescore::parseSweepAxis("LSBP.nSamples=5:6", all).models.empty());
}

class RefusedSweep : public ::testing::TestWithParam<Refused> {};

TEST_P(RefusedSweep, SaysWhatIsWrongInOneLine) {
  try {
    scenescore::parseSweepAxis(GetParam().text, scenescore::defaultModels());
    FAIL() << "accepted " << GetParam().text;
  } catch (const CatalogueError& e) {
    EXPECT_NE(std::string(e.what()).find(GetParam().says), std::string::npos) << e.what();
  }
}

// The values along an axis are checked as well as its form: HighCB_Y=1:2:0.5 yields 1, 1.5, 2 and
// the message names 1.5, and backgroundRatio=0.5:1.5:0.5 fails at its last value. 1:2000 would be
// 2000 values, twice the limit. The KNN.history case leaves the offending number out of the
// expected text.
INSTANTIATE_TEST_SUITE_P(
    Sweeps, RefusedSweep,
    ::testing::Values(
        Refused{"HighAvg", "NAME=A:B[:S] expected"},
        Refused{"Bogus=1:2", "no number 'Bogus' (the workbench's: HighAvg, LowAvg, HighCB_Y, LowCB_Y, HighCB_U, "
                             "LowCB_U, HighCB_V, LowCB_V; or MODEL.PARAM of MOG2, KNN,"},
        Refused{"MOG2.nope=1:2", "MOG2 has no parameter 'nope'"}, Refused{"HighAvg=3:1", "A <= B"},
        Refused{"HighAvg=1:2:0", "a step above 0"}, Refused{"HighAvg=1", "A:B or A:B:S expected"},
        Refused{"HighAvg=1:x", "A:B or A:B:S expected"}, Refused{"HighAvg=1:2000", "more than 1000 values"},
        Refused{"HighCB_Y=1:2:0.5", "1.5 is not a whole number"},
        Refused{"MOG2.backgroundRatio=0.5:1.5:0.5", "1.5 is out of the range 0 to 1"},
        Refused{"KNN.history=0.1:0.3:0.1", "is not a whole number"}));

// Frames drawn in code: a noisy still background and a square moving across.
std::vector<cv::Mat> movingSquare() {
  std::vector<cv::Mat> frames;
  // A local generator with a fixed seed gives the same frames on each call and leaves the thread's
  // own generator, which some subtractors draw from, untouched.
  cv::RNG rng(5);
  cv::Mat background(48, 64, CV_8UC3);
  rng.fill(background, cv::RNG::UNIFORM, 40, 90);
  for (int i = 0; i < 40; ++i) {
    cv::Mat frame = background.clone();
    cv::Mat noise(frame.size(), CV_8UC3);
    // Stored in unsigned bytes, negative noise is clipped to 0, so the noise can brighten a pixel
    // but not darken it.
    rng.fill(noise, cv::RNG::NORMAL, 0, 6);
    cv::add(frame, noise, frame);
    // The square stays whole inside the 64 by 48 frame: in the last frame, i = 39, it starts at x
    // 41, y 23 and ends before x 55, y 35.
    cv::rectangle(frame, cv::Rect(2 + i, 10 + i / 3, 14, 12), cv::Scalar(200, 220, 40), cv::FILLED);
    frames.push_back(frame);
  }
  return frames;
}

// One setting and the same configuration made through OpenCV directly. `make` is a function so
// that each test gets a new subtractor with no learned background.
struct ByHand {
  std::string setting;  // --set text
  std::function<cv::Ptr<cv::BackgroundSubtractor>()> make;
  // The rate is an argument of apply() and not a property of the object, so it is carried
  // separately. -1 lets OpenCV choose the rate.
  double learningRate = -1;
};

class SettingReachesTheLibrary : public ::testing::TestWithParam<ByHand> {};

TEST_P(SettingReachesTheLibrary, SameMasksAsTheObjectConfiguredByHand) {
  const scenescore::ParameterValue p = scenescore::parseParameterSetting(GetParam().setting);
  const scenescore::ModelEntry& catalogued = *scenescore::findModel(p.model);
  // Same entry, same frames: this model gets the one setting and byDefault gets none, so a
  // difference between their masks comes from that setting.
  scenescore::LibraryModel model(catalogued, scenescore::parameterValues(catalogued, {p}));
  cv::Ptr<cv::BackgroundSubtractor> byHand = GetParam().make();
  scenescore::LibraryModel byDefault(catalogued, scenescore::parameterValues(catalogued, {}));
  // Each run alone from the same random state: some of the library's
  // subtractors draw from the thread's random generator.
  const std::vector<cv::Mat> frames = movingSquare();
  std::vector<cv::Mat> masks, expected, defaults;
  cv::Mat mask;
  for (const cv::Mat& frame : frames) {
    model.feed(frame, mask);
    // The same Mat is reused for each frame and copying a Mat shares its pixels, so without
    // clone() the stored masks could all show the last frame.
    masks.push_back(mask.clone());
  }
  // A fresh thread's generator state, where each catalogue model starts.
  // GSOC and LSBP run on one thread (their threads draw random numbers).
  const int threads = cv::getNumThreads();
  // The thread count is global to OpenCV, hence the saved value and its restoration right after
  // this loop, ahead of the assertions that may leave the test early.
  if (p.model == "GSOC" || p.model == "LSBP") cv::setNumThreads(1);
  cv::theRNG().state = 0xffffffff;
  for (const cv::Mat& frame : frames) {
    byHand->apply(frame, mask, GetParam().learningRate);
    expected.push_back(mask.clone());
  }
  cv::setNumThreads(threads);
  for (const cv::Mat& frame : frames) {
    byDefault.feed(frame, mask);
    defaults.push_back(mask.clone());
  }
  bool differsFromDefault = false;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    // NORM_INF is the largest difference of any pixel, so 0 means identical masks.
    ASSERT_EQ(cv::norm(masks[i], expected[i], cv::NORM_INF), 0) << GetParam().setting << " frame " << i;
    // One differing frame is enough. Without this check, a parameter with no effect on these
    // frames would pass even if it were never handed to the library.
    differsFromDefault = differsFromDefault || cv::norm(masks[i], defaults[i], cv::NORM_INF) != 0;
  }
  EXPECT_TRUE(differsFromDefault) << GetParam().setting << " changes nothing on these frames";
}

namespace bg = cv::bgsegm;

// The factories take positional arguments, so the ones before the changed parameter are spelled
// out and must equal the catalogue's defaults, or the masks differ for the wrong reason. In the
// GSOC case the fifth argument, 2, is the one under test.
INSTANTIATE_TEST_SUITE_P(
    Library, SettingReachesTheLibrary,
    ::testing::Values(
        ByHand{"MOG2.varThreshold=2", [] { return cv::createBackgroundSubtractorMOG2(500, 2, true); }},
        ByHand{"MOG2.nMixtures=1",
               [] {
                 // The factory has no argument for the number of mixtures, so it is set on the
                 // object before the first frame.
                 auto s = cv::createBackgroundSubtractorMOG2();
                 s->setNMixtures(1);
                 return s;
               }},
        ByHand{"MOG2.learningRate=0.5", [] { return cv::createBackgroundSubtractorMOG2(); }, 0.5},
        ByHand{"KNN.detectShadows=0", [] { return cv::createBackgroundSubtractorKNN(500, 400, false); }},
        ByHand{"KNN.dist2Threshold=30", [] { return cv::createBackgroundSubtractorKNN(500, 30, true); }},
        ByHand{"MOG.history=5", [] { return bg::createBackgroundSubtractorMOG(5); }},
        ByHand{"GMG.initializationFrames=5", [] { return bg::createBackgroundSubtractorGMG(5); }},
        ByHand{"CNT.minPixelStability=2", [] { return bg::createBackgroundSubtractorCNT(2); }},
        ByHand{"GSOC.hitsThreshold=2", [] {
                 return bg::createBackgroundSubtractorGSOC(bg::LSBP_CAMERA_MOTION_COMPENSATION_NONE, 20, 0.003f,
                                                           0.01f, 2);
               }},
        ByHand{"LSBP.LSBPthreshold=1", [] {
                 // LSBPthreshold is the twelfth argument; the eleven before it stand for unchanged
                 // parameters.
                 return bg::createBackgroundSubtractorLSBP(bg::LSBP_CAMERA_MOTION_COMPENSATION_NONE, 20, 16, 2.0f,
                                                           32.0f, 1.0f, 0.05f, 10.0f, 0.005f, 0.0004f, 0.0008f, 1);
               }}),
    [](const auto& info) {
      std::string name;
      // Test names may hold just letters, digits and underscores: "MOG2.nMixtures=1" becomes
      // MOG2_nMixtures_1. The cast is needed because isalnum is undefined for negative char
      // values.
      for (char c : info.param.setting) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return name;
    });

}  // namespace
