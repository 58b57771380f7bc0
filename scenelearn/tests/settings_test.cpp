// The workbench's settings and its command line, read without a console.

#include "scenelearn/settings.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Every test above starts from these; here they are checked once against
// the workbench's documented start values.
TEST(WorkbenchSettingsTest, DefaultsAreTheStartValues) {
  // The value is default-constructed and const, so the checks below see the struct's own member
  // initialisers and nothing that argument reading might add.
  const scenelearn::WorkbenchSettings s;
  EXPECT_EQ(s.startCapture, 1);
  EXPECT_EQ(s.endCapture, 30);
  EXPECT_TRUE(s.fromCamera);
  // Exact comparison is fine for these floats, since 7 and 6 have exact binary representations.
  EXPECT_EQ(s.scaleHigh, 7.0f);
  EXPECT_EQ(s.scaleLow, 6.0f);
  // The extra parentheses keep the commas inside the braces from being taken as macro argument
  // separators.
  EXPECT_EQ(s.highSide, (scenelearn::ChannelValues{3, 1, 1}));
  EXPECT_EQ(s.lowSide, (scenelearn::ChannelValues{10, 1, 1}));
  EXPECT_EQ(s.learnBounds, (scenelearn::ChannelValues{10, 10, 10}));
}

struct ArgumentCase {
  // Also becomes the suffix of the generated test name, so it must be unique in the table and made
  // of letters, digits or underscores.
  const char* name;
  std::vector<std::string> args;
  // Receives a result that already has enough set to true, so a case states just its differences;
  // the two cases with too few arguments set it back to false.
  std::function<void(scenelearn::WorkbenchArguments&)> expect;  // changes from "enough, nothing given"
};

// Lets GoogleTest print a failing case by its name instead of dumping the bytes of the struct.
void PrintTo(const ArgumentCase& c, std::ostream* os) { *os << c.name; }

class WorkbenchArgumentsTest : public ::testing::TestWithParam<ArgumentCase> {};

TEST_P(WorkbenchArgumentsTest, ReadsTheSettings) {
  const ArgumentCase& c = GetParam();
  // The expectation starts from the same defaults as the reader's result, so a field that a case
  // leaves out is checked to have kept its default.
  scenelearn::WorkbenchArguments expected;
  expected.enough = true;
  c.expect(expected);
  const scenelearn::WorkbenchArguments read = scenelearn::readWorkbenchArguments(c.args);
  EXPECT_EQ(read.enough, expected.enough);
  EXPECT_EQ(read.startCaptureGiven, expected.startCaptureGiven);
  EXPECT_EQ(read.endCaptureGiven, expected.endCaptureGiven);
  const scenelearn::WorkbenchSettings& a = read.settings;
  const scenelearn::WorkbenchSettings& b = expected.settings;
  EXPECT_EQ(a.startCapture, b.startCapture);
  EXPECT_EQ(a.endCapture, b.endCapture);
  EXPECT_EQ(a.fromCamera, b.fromCamera);
  EXPECT_EQ(a.file, b.file);
  EXPECT_EQ(a.scaleHigh, b.scaleHigh);
  EXPECT_EQ(a.scaleLow, b.scaleLow);
  EXPECT_EQ(a.highSide, b.highSide);
  EXPECT_EQ(a.lowSide, b.lowSide);
  EXPECT_EQ(a.learnBounds, b.learnBounds);
}

// In the third case neither "x" nor "+3" counts as a number, so both given flags stay false, while
// the empty third argument still turns the camera off.
INSTANTIATE_TEST_SUITE_P(
    Table, WorkbenchArgumentsTest,
    ::testing::Values(
        ArgumentCase{"NoneIsTooFew", {}, [](auto& e) { e.enough = false; }},
        ArgumentCase{"OneIsTooFewAndReadsNothing", {"5"}, [](auto& e) { e.enough = false; }},
        ArgumentCase{"TwoReadTheCamera",
                     {"5", "40"},
                     [](auto& e) {
                       e.startCaptureGiven = e.endCaptureGiven = true;
                       e.settings.startCapture = 5;
                       e.settings.endCapture = 40;
                     }},
        ArgumentCase{"ThirdIsTheFileEvenWhenEmpty",
                     {"x", "+3", ""},
                     [](auto& e) { e.settings.fromCamera = false; }},
        ArgumentCase{"AtoiOfLeadingDigits",
                     {"4.9", "12abc", "f.avi", "8.7", "5x"},
                     [](auto& e) {
                       // Conversion stops at the first character that is not a digit: "4.9" gives
                       // 4, "12abc" gives 12, "8.7" gives 8 and "5x" gives 5, so the factors are
                       // whole numbers.
                       e.startCaptureGiven = e.endCaptureGiven = true;
                       e.settings.startCapture = 4;
                       e.settings.endCapture = 12;
                       e.settings.fromCamera = false;
                       e.settings.file = "f.avi";
                       e.settings.scaleHigh = 8.0f;
                       e.settings.scaleLow = 5.0f;
                     }},
        ArgumentCase{"AllElevenAndNoTwelfth",
                     {"1", "2", "f.avi", "9", "8", "5", "20", "2", "3", "4", "5", "99"},
                     [](auto& e) {
                       // The start is given as 1, which equals its default, so only its flag shows
                       // that it was read. The side arguments alternate high and low per channel:
                       // 5, 20, 2, 3, 4, 5 become high {5, 2, 4} and low {20, 3, 5}.
                       e.startCaptureGiven = e.endCaptureGiven = true;
                       e.settings.endCapture = 2;
                       e.settings.fromCamera = false;
                       e.settings.file = "f.avi";
                       e.settings.scaleHigh = 9.0f;
                       e.settings.scaleLow = 8.0f;
                       e.settings.highSide = {5, 2, 4};
                       e.settings.lowSide = {20, 3, 5};
                     }},
        ArgumentCase{"NonNumbersKeepTheirDefaults",
                     {"1", "2", "f.avi", "x", "-6", "", "20"},
                     [](auto& e) {
                       // A rejected argument still uses up its position: "x", "-6" and "" leave
                       // both factors and the first high side alone, and "20" still lands in the
                       // first low side.
                       e.startCaptureGiven = e.endCaptureGiven = true;
                       e.settings.endCapture = 2;
                       e.settings.fromCamera = false;
                       e.settings.file = "f.avi";
                       e.settings.lowSide[0] = 20;
                     }}),
    [](const ::testing::TestParamInfo<ArgumentCase>& info) { return std::string(info.param.name); });
}  // namespace
