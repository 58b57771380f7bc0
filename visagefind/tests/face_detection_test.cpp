/*
 * Checks face detection from the shrunken grey copy to the blue circle drawn on the picture. The
 * arithmetic comes first: the size of the reduced copy, and the mapping of a rectangle found there
 * back to the full picture. Then the search for the cascade file runs in a temporary working
 * folder with sound, damaged and missing files, and the last tests mark whole pictures with a
 * loaded cascade. The working folder belongs to the whole process and decides which cascade is
 * found, so the fixture that changes it must restore it before another test runs.
 */
#include "visagefind/face_detection.hpp"

#include "testkit/images.hpp"
#include "testkit/sample_photo.hpp"
#include "testkit/temp_dir.hpp"

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace visagefind {
namespace {

namespace fs = std::filesystem;

// The tests run in the build's bin folder, where the build puts the cascade.
std::unique_ptr<cv::CascadeClassifier> cascadeFromWorkingFolder() {
  // EXPECT is used because ASSERT needs a function that returns void; a null pointer is still
  // returned, so callers must check it.
  auto cascade = LoadFaceCascade();
  EXPECT_NE(cascade, nullptr) << "no readable " << kFaceCascadeFile << " in " << fs::current_path()
                              << " (tests run in the build's bin folder)";
  return cascade;
}

// Pixels where two pictures differ, as a 0/255 mask.
cv::Mat changedMask(const cv::Mat& before, const cv::Mat& after) {
  cv::Mat diff;
  cv::absdiff(before, after, diff);
  std::vector<cv::Mat> channels;
  cv::split(diff, channels);
  // The OR of the channel differences is zero only where all three are zero. Differences of 0, 4
  // and 1 give 5, which the comparison turns into 255.
  return (channels[0] | channels[1] | channels[2]) > 0;
}

// ---------------------------------------------------------------- sizes

struct SizeCase {
  const char* name;
  cv::Size picture;
  cv::Size reduced;
};
void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.name; }

class ReducedSizeTest : public ::testing::TestWithParam<SizeCase> {};

TEST_P(ReducedSizeTest, RoundsEachSideDividedByTheFactor) {
  EXPECT_EQ(reducedSize(GetParam().picture), GetParam().reduced);
}

TEST_P(ReducedSizeTest, DetectionCopyHasThatSize) {
  const cv::Mat picture = testkit::colourfulPicture(GetParam().picture, 3);
  const cv::Mat reduced = reducedEqualisedGrey(picture);
  EXPECT_EQ(reduced.size(), GetParam().reduced);
  EXPECT_EQ(reduced.type(), CV_8UC1);
}

// The factor is 1.3: 640 / 1.3 = 492.3 gives 492, and 200 / 1.3 = 153.8 gives 154. A single pixel
// gives 0.77, which rounds up to 1, so the copy is not empty.
INSTANTIATE_TEST_SUITE_P(Pictures, ReducedSizeTest,
                         ::testing::Values(SizeCase{"Vga", {640, 480}, {492, 369}},
                                           SizeCase{"QuarterVga", {320, 240}, {246, 185}},  // 184.6 rounds up
                                           SizeCase{"Side38", {38, 38}, {29, 29}},
                                           SizeCase{"Side39", {39, 39}, {30, 30}},
                                           SizeCase{"OnePixel", {1, 1}, {1, 1}},
                                           SizeCase{"TallNarrow", {38, 200}, {29, 154}}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- circles

struct CircleCase {
  const char* name;
  cv::Rect reduced;
  cv::Point centre;
  int radius;
};
void PrintTo(const CircleCase& c, std::ostream* os) { *os << c.name; }

class CircleForFaceTest : public ::testing::TestWithParam<CircleCase> {};

TEST_P(CircleForFaceTest, ScalesCentreAndRadiusBack) {
  const FaceCircle circle = circleForFace(GetParam().reduced);
  EXPECT_EQ(circle.centre, GetParam().centre);
  EXPECT_EQ(circle.radius, GetParam().radius);
}

// The centre is (x + width / 2) * 1.3, likewise for y, and the radius is (width + height) / 4 *
// 1.3, rounded at the end. For OddSides that means 65.5 * 1.3 = 85.15, 56.5 * 1.3 = 73.45 and 16 *
// 1.3 = 20.8.
INSTANTIATE_TEST_SUITE_P(Rectangles, CircleForFaceTest,
                         ::testing::Values(CircleCase{"OddSides", {50, 40, 31, 33}, {85, 73}, 21},  // 85.15, 73.45, 20.8
                                           CircleCase{"Square60", {100, 80, 60, 60}, {169, 143}, 39},
                                           CircleCase{"AtOrigin", {0, 0, 30, 30}, {20, 20}, 20}),  // 19.5 -> 20
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- cascade file

// Runs each case in a fresh working folder and goes back afterwards.
class CascadeFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = fs::current_path();
    fs::current_path(dir_.path());
  }
  // Runs before dir_ is destroyed, so the temporary folder is no longer the working folder when
  // its owner goes away.
  void TearDown() override { fs::current_path(home_); }
  testkit::TempDir dir_;
  fs::path home_;
};

std::string fileText(const fs::path& path) {
  std::ifstream in(path);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The text with its first `from` replaced by `to`; the test fails when the
// text has no `from`.
std::string replacedOnce(std::string text, const std::string& from, const std::string& to) {
  const auto at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// The folder decides that has anything under the cascade's name; only a
// sound cascade there loads.
TEST_F(CascadeFileTest, LoadsOnlyASoundCascadeFromTheWorkingFolder) {
  enum class File { Missing, Written, Directory, Pipe };
  struct Case {
    const char* what;
    File file;
    std::string content;  // for File::Written
    const char* problem;  // what the place's line says; "" when it loads
  };
  const std::string real = fileText(home_ / kFaceCascadeFile);
  // A node lists its two children, then its feature number. A positive child is another node of
  // the tree, zero or below is a leaf with the sign dropped, so 7 and -9 both point outside this
  // small tree. The white space has to match the file exactly.
  const std::string firstNode = "<internalNodes>\n            0 1 0 ";
  // The numbers are x, y, width, height and weight in a window 20 wide: 2 + 16 = 18 fits, while
  // the planted width 19 reaches 21.
  const std::string firstRect = "<features>\n    <_>\n      <rects>\n        <_>\n          2 7 16 4 -1.";
  const Case cases[] = {
      {"the cascade", File::Written, real, ""},
      {"empty file", File::Written, "", "캐스케이드 파일로 읽을 수 없습니다"},
      {"not xml", File::Written, "no cascade here\n", "캐스케이드 파일로 읽을 수 없습니다"},
      {"other xml", File::Written, "<?xml version=\"1.0\"?>\n<opencv_storage>\n<n>1</n>\n</opencv_storage>\n",
       "캐스케이드 파일로 읽을 수 없습니다"},
      {"cut short", File::Written, real.substr(0, real.size() / 3), "캐스케이드 파일로 읽을 수 없습니다"},
      {"a folder of that name", File::Directory, "", "일반 파일이 아닙니다"},
      {"a named pipe of that name (never opened)", File::Pipe, "", "일반 파일이 아닙니다"},
      // Planted faults the library's loader and detector do not check.
      {"feature index past the list", File::Written, replacedOnce(real, firstNode, "<internalNodes>\n            0 1 99999999 "),
       "특징 번호 99999999"},
      {"negative feature index", File::Written, replacedOnce(real, firstNode, "<internalNodes>\n            0 1 -5 "),
       "특징 번호 -5"},
      {"child node outside the tree", File::Written, replacedOnce(real, firstNode, "<internalNodes>\n            0 7 0 "),
       "자식 번호 7"},
      {"leaf outside the tree", File::Written, replacedOnce(real, firstNode, "<internalNodes>\n            -9 1 0 "),
       "자식 번호 -9"},
      {"rectangle outside the window", File::Written,
       replacedOnce(real, firstRect, "<features><_><rects><_>2 7 19 4 -1."), "사각형 0이 검출 창 밖에"},
      {"four rectangles in a feature", File::Written,
       replacedOnce(real, firstRect, "<features><_><rects><_>0 0 1 1 1.</_><_>0 0 1 1 1.</_><_>0 0 1 1 1.</_><_>2 7 16 4 -1."),
       "사각형 수가 1-3이 아닙니다"},
      {"no detection window", File::Written, replacedOnce(real, "<width>20</width>", "<width>0</width>"),
       "검출 창의 크기"},
      {"not a Haar cascade", File::Written, replacedOnce(real, "<featureType>HAAR", "<featureType>LBP"),
       "featureType이 HAAR가 아닙니다"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Takes away what the previous case left, be it a file, an empty folder or a pipe, since it
    // would get in the way of the next entry. A missing name is no error.
    fs::remove(kFaceCascadeFile);
    if (c.file == File::Directory) fs::create_directory(kFaceCascadeFile);
    // Opening a pipe for reading normally blocks until a writer comes, so a loader that did not
    // look at the file type first would hang here.
    if (c.file == File::Pipe) {
      ASSERT_EQ(mkfifo(kFaceCascadeFile, 0600), 0);
    }
    // The temporary stream is closed at the end of the statement, so the whole content is written
    // before the loader reads it.
    if (c.file == File::Written) std::ofstream(kFaceCascadeFile) << c.content;
    // A data folder with the real cascade: it is never reached.
    std::vector<std::string> looked;
    const auto cascade = loadFaceCascadeFrom({"", home_.string()}, &looked);
    EXPECT_EQ(cascade != nullptr, *c.problem == '\0');
    // One entry means the search stopped at the first folder, even when the cascade there was
    // broken; going on to home_ would have added a second.
    ASSERT_EQ(looked.size(), 1u);
    const std::string place = (fs::path(dir_.path()) / kFaceCascadeFile).string();
    if (*c.problem == '\0') {
      EXPECT_EQ(looked[0], place);
    } else {
      EXPECT_EQ(looked[0].rfind(place + ": ", 0), 0u) << looked[0];
      EXPECT_NE(looked[0].find(c.problem), std::string::npos) << looked[0];
    }
  }
}

TEST_F(CascadeFileTest, LooksInTheDataFolderWhenTheWorkingFolderHasNone) {
  testkit::TempDir empty;
  struct Case {
    const char* what;
    std::vector<std::string> folders;
    bool loads;
    std::vector<std::string> looked;
  };
  const std::string here = (fs::path(dir_.path()) / kFaceCascadeFile).string();
  const std::string data = (home_ / kFaceCascadeFile).string();
  const std::string nowhere = (fs::path(empty.path()) / kFaceCascadeFile).string();
  // looked gets one line per folder tried, in order: the bare path for the one that loads, the
  // path and a reason for the others.
  const Case cases[] = {
      {"found in the second folder", {"", home_.string()}, true, {here + ": 파일이 없습니다", data}},
      {"found nowhere", {"", empty.path()}, false, {here + ": 파일이 없습니다", nowhere + ": 파일이 없습니다"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> looked;
    EXPECT_EQ(loadFaceCascadeFrom(c.folders, &looked) != nullptr, c.loads);
    EXPECT_EQ(looked, c.looked);
  }
  // The program's own search: the working folder, then the library's data
  // folder, which has it on any machine that builds the suite.
  ASSERT_EQ(cascadeFolders().size(), 2u);
  EXPECT_EQ(cascadeFolders()[0], "");
  EXPECT_TRUE(fs::exists(fs::path(cascadeFolders()[1]) / kFaceCascadeFile));
  // This test puts nothing into the working folder, so success here has to come from the second
  // folder.
  EXPECT_NE(LoadFaceCascade(), nullptr);
}

// ---------------------------------------------------------------- pictures without faces

struct NoFaceCase {
  const char* name;
  cv::Size size;
  bool blank;
};
void PrintTo(const NoFaceCase& c, std::ostream* os) { *os << c.name; }

class NoFaceTest : public ::testing::TestWithParam<NoFaceCase> {};

TEST_P(NoFaceTest, LeavesThePictureUnchanged) {
  auto cascade = cascadeFromWorkingFolder();
  ASSERT_NE(cascade, nullptr);
  const NoFaceCase& c = GetParam();
  const cv::Mat original =
      c.blank ? cv::Mat(c.size, CV_8UC3, cv::Scalar(200, 200, 200)) : testkit::colourfulPicture(c.size, 11);
  // Copies of a cv::Mat share their pixels; without clone the marking would change original too,
  // and the comparison could not fail.
  cv::Mat picture = original.clone();
  DetectAndMarkFaces(picture, *cascade);
  EXPECT_TRUE(testkit::sameImage(original, picture));
}

// A side of 38 shrinks to 29, below the detector's minimum face of 30, and 39 shrinks to exactly
// 30, so the cases sit on both sides of that limit.
INSTANTIATE_TEST_SUITE_P(Pictures, NoFaceTest,
                         ::testing::Values(NoFaceCase{"Blank640x480", {640, 480}, true},
                                           NoFaceCase{"Colourful640x480", {640, 480}, false},
                                           NoFaceCase{"Side38", {38, 38}, false},
                                           NoFaceCase{"Side39", {39, 39}, false},
                                           NoFaceCase{"Width38", {38, 300}, false},
                                           NoFaceCase{"Height38", {300, 38}, false},
                                           NoFaceCase{"OnePixel", {1, 1}, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- the photograph

struct PhotoFileCase {
  const char* name;
  bool storeAsGrey;  // store a one-channel grey file first, then load that
};
void PrintTo(const PhotoFileCase& c, std::ostream* os) { *os << c.name; }

// Loads the astronaut photograph the way the dialog does (colour forced).
class PhotographTest : public ::testing::TestWithParam<PhotoFileCase> {
 protected:
  void SetUp() override {
    cascade_ = cascadeFromWorkingFolder();
    ASSERT_NE(cascade_, nullptr);
    const testkit::FetchedPhoto photo = testkit::fetchAstronaut(dir_.path());
    ASSERT_TRUE(photo.error.empty()) << photo.error;
    std::string path = photo.path;
    if (GetParam().storeAsGrey) {
      // PNG keeps the pixels without loss, and the channel check after writing makes sure that the
      // grey case really loads from a one-channel file.
      const cv::Mat grey = cv::imread(photo.path, cv::IMREAD_GRAYSCALE);
      path = dir_.file("grey.png");
      ASSERT_TRUE(cv::imwrite(path, grey));
      ASSERT_EQ(cv::imread(path, cv::IMREAD_UNCHANGED).channels(), 1);
    }
    // Forcing colour gives three channels for the grey file too, which the blue circle needs.
    original_ = cv::imread(path, cv::IMREAD_COLOR);
    ASSERT_EQ(original_.type(), CV_8UC3);
  }
  testkit::TempDir dir_;
  std::unique_ptr<cv::CascadeClassifier> cascade_;
  cv::Mat original_;
};

TEST_P(PhotographTest, OneBlueRingSurroundsTheFace) {
  cv::Mat picture = original_.clone();
  DetectAndMarkFaces(picture, *cascade_);

  const cv::Mat changed = changedMask(original_, picture);
  ASSERT_GT(cv::countNonZero(changed), 0) << "no circle was drawn";
  // Every changed pixel is pure blue.
  cv::Mat blue;
  // OpenCV keeps the channels in the order blue, green, red. An exact match is possible because
  // the circle is drawn without smoothed edges.
  cv::inRange(picture, cv::Scalar(255, 0, 0), cv::Scalar(255, 0, 0), blue);
  EXPECT_EQ(cv::countNonZero(changed & ~blue), 0);
  // One piece, and that piece is a single closed ring about 3 pixels wide:
  // every changed pixel lies near one distance from one centre, and every
  // direction from the centre crosses it. Two overlapping circles would be
  // one piece but not one ring.
  cv::Mat labels;
  // The count includes the background, hence the 1 taken off. With 8-connectivity, pixels that
  // touch only at a corner belong together.
  EXPECT_EQ(cv::connectedComponents(changed, labels, 8) - 1, 1);
  const cv::Rect box = cv::boundingRect(changed);
  // Midway between the first and last pixel: a box at x = 10 with width 5 covers 10 to 14 and
  // gives 12. This is the circle's centre only while the picture's edge does not cut the ring.
  const cv::Point2d centre(box.x + (box.width - 1) / 2.0, box.y + (box.height - 1) / 2.0);
  std::vector<cv::Point> ring;
  cv::findNonZero(changed, ring);
  double sum = 0;
  for (const cv::Point& p : ring) sum += cv::norm(cv::Point2d(p) - centre);
  const double radius = sum / static_cast<double>(ring.size());
  constexpr int kSectors = 36;
  std::vector<int> perSector(kSectors, 0);
  int offRing = 0;
  for (const cv::Point& p : ring) {
    const cv::Point2d d = cv::Point2d(p) - centre;
    // A stroke 3 wide reaches about 1.5 to each side of the mean radius; the rest of the 3.5
    // leaves room for pixel rounding.
    if (std::abs(cv::norm(d) - radius) > 3.5) ++offRing;
    // Maps the angle from -pi..pi to 0..1, then to 36 sectors of 10 degrees. A pixel straight to
    // the left has the angle pi, which gives 1 and index 36; min puts it into sector 35.
    const double turn = (std::atan2(d.y, d.x) + CV_PI) / (2 * CV_PI);
    ++perSector[std::min(kSectors - 1, static_cast<int>(turn * kSectors))];
  }
  EXPECT_EQ(offRing, 0) << "changed pixels away from the ring of radius " << radius << " round " << centre;
  EXPECT_EQ(std::count(perSector.begin(), perSector.end(), 0), 0) << "the ring is not closed";
  EXPECT_NEAR(box.width, box.height, 1.0);
  // An unchanged middle tells a ring from a filled disc.
  EXPECT_EQ(changed.at<uchar>(cv::Point(centre)), 0);
  for (const auto& p : testkit::kAstronautFacePoints) {
    EXPECT_LT(cv::norm(cv::Point2d(p.x, p.y) - centre), radius - 3)
        << "face point (" << p.x << ", " << p.y << ") outside the ring centred " << centre << " r " << radius;
  }
  EXPECT_LT(radius, 120) << "the ring is far larger than the face";
}

TEST_P(PhotographTest, DrawsTheCircleOfEachDetectedRectangle) {
  std::vector<cv::Rect> faces;
  // The detection is repeated here on its own, so the step 1.1, the 2 neighbours and the minimum
  // size must agree with DetectAndMarkFaces, or the two pictures could differ. The rectangles are
  // in coordinates of the reduced copy, where 30 pixels stand for 39 in the photograph.
  cascade_->detectMultiScale(reducedEqualisedGrey(original_), faces, 1.1, 2, 0, cv::Size(30, 30));
  ASSERT_EQ(faces.size(), 1u);
  cv::Mat expected = original_.clone();
  const FaceCircle circle = circleForFace(faces[0]);
  cv::circle(expected, circle.centre, circle.radius, cv::Scalar(255, 0, 0), 3, cv::LINE_8);

  cv::Mat picture = original_.clone();
  DetectAndMarkFaces(picture, *cascade_);
  EXPECT_TRUE(testkit::sameImage(expected, picture));
  // Marking again from a fresh copy gives the same picture: no state kept.
  cv::Mat again = original_.clone();
  DetectAndMarkFaces(again, *cascade_);
  EXPECT_TRUE(testkit::sameImage(picture, again));
}

INSTANTIATE_TEST_SUITE_P(Files, PhotographTest,
                         ::testing::Values(PhotoFileCase{"ColourFile", false}, PhotoFileCase{"GreyFile", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace visagefind
