// The real makeclip: each bad argument named in its own line, nothing left
// behind by a write that fails (past a file-size limit), a folder that
// already holds something refused, and one line saying what was written.

#include "testkit/program_run.hpp"
#include "testkit/temp_dir.hpp"

#include <gtest/gtest.h>
#include <opencv2/videoio.hpp>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Runs makeclip under a file-size limit of 100 KB (with SIGXFSZ ignored, as
// a shell's `ulimit -f` leaves a program that does not ignore it itself).
const char* const kUnderSizeLimit = "<file-size limit>";

// A row is filled in order by aggregate initialisation, so the last two fields can be left out. A
// row that needs only the limit still writes nullptr for the field before it, as
// ClipPastTheFileSizeLimit does.
struct MakeclipCase {
  // Becomes the last part of the test's name, so it must be unique in the table and hold only
  // letters, digits and underscores.
  const char* name;
  std::vector<std::string> args;  // run in an empty folder
  int status;
  // Only the start has to match, so a row can stop before text that varies: "... FFV1, " leaves
  // the file size after it open.
  const char* firstLine;          // the output's first line, or its beginning
  // Compared as a whole set. A folder is an entry of its own beside what it holds, so a file in a
  // folder needs both "seq" and "seq/old.txt".
  std::set<std::string> left;     // what the folder holds afterwards
  // The trailing slash alone tells a folder from a file. A file's parent folder is made too, so
  // "seq/old.txt" gives a folder that is not empty.
  const char* before = nullptr;   // a file "old.avi" or a folder "seq/" made first
  // Compared by address, not by text, so a row must name the constant itself.
  const char* limit = nullptr;    // kUnderSizeLimit
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// MakeclipCase. Failures then show the row's name.
void PrintTo(const MakeclipCase& c, std::ostream* os) { *os << c.name; }

// Must match the second line badArgument prints, word for word. It is looked for only when the
// expected status is 2.
const char* const kUsageHint = "makeclip: run makeclip without arguments for its usage";

// Which message a row expects depends on the order of the program's checks. 46342x46342 is refused
// for its sides before the product is formed, while 8192x8192 passes the side check and fails on
// 67108864 pixels. The 20-digit frame count is refused by its length, before any conversion.
const MakeclipCase kCases[] = {
    // Each bad argument by name, status 2, nothing written.
    {"FramesNotANumber", {"x.avi", "--frames", "abc"}, 2,
     "makeclip: --frames \"abc\" is not a whole number from 1 to 1000000", {}},
    {"FramesZero", {"x.avi", "--frames", "0"}, 2, "makeclip: --frames \"0\" is not a whole number from 1 to 1000000",
     {}},
    {"FramesPastTheLimit", {"x.avi", "--frames", "99999999999999999999"}, 2,
     "makeclip: --frames \"99999999999999999999\" is not a whole number", {}},
    {"SizeNotWidthByHeight", {"x.avi", "--size", "640"}, 2,
     "makeclip: --size \"640\" is not WIDTHxHEIGHT in pixels (such as 640x480)", {}},
    {"SizeOverflowingAnInt", {"x.avi", "--size", "46342x46342"}, 2,
     "makeclip: --size 46342x46342: width and height must be from 2 to 8192", {}},
    {"SizeHuge", {"x.avi", "--size", "100000x100000"}, 2,
     "makeclip: --size 100000x100000: width and height must be from 2 to 8192", {}},
    {"SizeTooManyPixels", {"x.avi", "--size", "8192x8192"}, 2,
     "makeclip: --size 8192x8192: more than 33177600 pixels (7680x4320) a frame", {}},
    {"SizeOddForAClip", {"x.avi", "--size", "641x480"}, 2,
     "makeclip: --size 641x480: a clip's width and height must be even", {}},
    {"ObjectsHuge", {"x.avi", "--objects", "2147483647"}, 2,
     "makeclip: --objects \"2147483647\" is not a whole number from 0 to 100", {}},
    {"SeedNegative", {"x.avi", "--seed", "-1"}, 2,
     "makeclip: --seed \"-1\" is not a whole number from 0 to 4294967295", {}},
    {"NoiseNotANumber", {"x.avi", "--noise", "nan"}, 2,
     "makeclip: --noise \"nan\" is not a number from 0 to 100 (grey levels)", {}},
    {"CodecNotOffered", {"x.avi", "--codec", "ABCD"}, 2,
     "makeclip: --codec \"ABCD\" is not one of FFV1, MJPG, XVID, I420 or IYUV", {}},
    {"CodecForASequence", {"--sequence", "seq", "--codec", "MJPG"}, 2,
     "makeclip: --codec does not apply to --sequence", {}},
    {"PicturesForAClip", {"x.avi", "--pictures", "jpg"}, 2, "makeclip: --pictures applies to --sequence only", {}},
    {"PicturesNotAFormat", {"--sequence", "seq", "--pictures", "gif"}, 2,
     "makeclip: --pictures \"gif\" is not png, jpg or jpg:QUALITY (QUALITY from 1 to 100)", {}},
    {"PicturesQualityZero", {"--sequence", "seq", "--pictures", "jpg:0"}, 2,
     "makeclip: --pictures \"jpg:0\" is not png, jpg or jpg:QUALITY (QUALITY from 1 to 100)", {}},
    {"PicturesQualityPastHundred", {"--sequence", "seq", "--pictures", "jpeg:101"}, 2,
     "makeclip: --pictures \"jpeg:101\" is not png, jpg or jpg:QUALITY (QUALITY from 1 to 100)", {}},
    {"UnknownOption", {"x.avi", "--fps", "25"}, 2, "makeclip: unknown option \"--fps\"", {}},
    {"OptionWithoutValue", {"x.avi", "--frames"}, 2, "makeclip: --frames needs a value", {}},
    {"OptionBeforeTheOutput", {"--frames", "5"}, 2, "makeclip: the output file comes first, not \"--frames\"", {}},
    {"PictureName", {"x.png"}, 2, "makeclip: cannot write x.png: a clip is written as .avi or .mkv", {}},
    {"QuickTimeName", {"x.mov"}, 2, "makeclip: cannot write x.mov: a clip is written as .avi or .mkv", {}},
    {"SequenceTooShort", {"--sequence", "seq", "--frames", "30"}, 2,
     "makeclip: --frames 30: a sequence needs at least 31 frames", {}},
    {"SequenceFolderNotEmpty", {"--sequence", "seq", "--frames", "31", "--size", "32x24"}, 2,
     "makeclip: --sequence seq: the folder is not empty; give a new or empty folder", {"seq", "seq/old.txt"},
     "seq/old.txt"},
    {"SequenceOntoAFile", {"--sequence", "old.avi", "--frames", "31"}, 2,
     "makeclip: --sequence old.avi: not a folder", {"old.avi"}, "old.avi"},

    // A write past the limit: status 1, the file named, nothing partial
    // left, an old file kept as it was.
    {"ClipPastTheFileSizeLimit", {"big.avi", "--frames", "40"}, 1,
     "makeclip: could not write big.avi: File too large (at frame 1 of 40)", {}, nullptr, kUnderSizeLimit},
    {"ClipPastTheLimitKeepsTheOldFile", {"old.avi", "--frames", "40"}, 1,
     "makeclip: could not write old.avi: File too large", {"old.avi"}, "old.avi", kUnderSizeLimit},
    {"SequencePastTheFileSizeLimit", {"--sequence", "seq", "--frames", "31"}, 1,
     "makeclip: could not write the sequence seq: cannot write seq/input/in000001.png: File too large", {}, nullptr,
     kUnderSizeLimit},

    // Written: one line with what and how large, nothing else.
    {"SmallClip", {"small.avi", "--frames", "4", "--size", "64x48"}, 0,
     "makeclip: wrote small.avi: 4 frames of 64x48, FFV1, ", {"small.avi"}},
    {"MatroskaWithLowerCaseCodec", {"small.mkv", "--frames", "4", "--size", "64x48", "--codec", "mjpg"}, 0,
     "makeclip: wrote small.mkv: 4 frames of 64x48, MJPG, ", {"small.mkv"}},
    {"SequenceIntoAnEmptyFolder", {"--sequence", "seq", "--frames", "31", "--size", "32x24"}, 0,
     "makeclip: wrote the sequence seq: 31 frames of 32x24 and their truth, ",
     {"seq", "seq/input", "seq/groundtruth", "seq/temporalROI.txt"}, "seq/"},
    {"SequenceOfJpegPictures", {"--sequence", "seq", "--frames", "31", "--size", "32x24", "--pictures", "JPG"}, 0,
     "makeclip: wrote the sequence seq: 31 frames of 32x24 (JPEG pictures, quality 95) and their truth, ",
     {"seq", "seq/input", "seq/groundtruth", "seq/temporalROI.txt"}},
    {"SequenceOfJpegPicturesAtAQuality",
     {"--sequence", "seq", "--frames", "31", "--size", "32x24", "--pictures", "jpeg:40"}, 0,
     "makeclip: wrote the sequence seq: 31 frames of 32x24 (JPEG pictures, quality 40) and their truth, ",
     {"seq", "seq/input", "seq/groundtruth", "seq/temporalROI.txt"}},
    {"SequenceOfPngPicturesAsked", {"--sequence", "seq", "--frames", "31", "--size", "32x24", "--pictures", "png"}, 0,
     "makeclip: wrote the sequence seq: 31 frames of 32x24 and their truth, ",
     {"seq", "seq/input", "seq/groundtruth", "seq/temporalROI.txt"}},
};

// Paths are relative to the folder, so they compare with a row's names wherever the temporary
// folder lies. The skipped prefixes end in a slash, so "seq/input" itself is still listed and a
// leftover folder shows up.
std::set<std::string> contents(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    const std::string name = fs::relative(entry.path(), dir).string();
    // Frames of a sequence are counted below, not listed.
    if (name.rfind("seq/input/", 0) == 0 || name.rfind("seq/groundtruth/", 0) == 0) continue;
    names.insert(name);
  }
  return names;
}

// A file that cannot be opened gives an empty string, so a comparison with expected text fails in
// the ordinary way instead of throwing.
std::string fileText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The instantiated cases run under "Cases/MakeclipProgram", so the plain tests further down that
// share the name form a separate suite.
class MakeclipProgram : public ::testing::TestWithParam<MakeclipCase> {};

TEST_P(MakeclipProgram, EndsWithItsLineAndLeavesOnlyWhatItWrote) {
  const MakeclipCase& c = GetParam();
  // A fresh folder for each row, also the program's working directory, so the relative names in
  // the arguments land here.
  testkit::TempDir dir;
  if (c.before != nullptr) {
    const std::string before = c.before;
    if (before.back() == '/') {
      fs::create_directory(dir.file(before));
    } else {
      // For "old.avi" the parent is the temporary folder itself, which create_directories accepts
      // as already there.
      fs::create_directories(fs::path(dir.file(before)).parent_path());
      // The unnamed stream closes at the end of this statement, so the three bytes are written out
      // before the program starts.
      std::ofstream(dir.file(before)) << "old";
    }
  }
  const std::string makeclip = testkit::programPath("makeclip");
  std::vector<std::string> args = c.args;
  std::string program = makeclip;
  if (c.limit == kUnderSizeLimit) {
    // Bash takes the first argument after the script as $0 and the rest as "$@", so the row's
    // arguments arrive unchanged, blanks included. An ignored signal and the size limit both
    // survive exec, and because exec replaces the shell, the status seen is makeclip's own.
    args.insert(args.begin(), {"-c", "trap '' XFSZ; ulimit -f 100; exec \"$0\" \"$@\"", makeclip});
    program = "/bin/bash";
  }
  testkit::ProgramRun run(program, args, dir.path());
  const testkit::ProgramResult result = run.wait(120.0);
  ASSERT_TRUE(result.exited) << result.output;
  EXPECT_EQ(result.status, c.status) << result.output;

  std::vector<std::string> lines;
  // getline splits at newlines only and adds no empty line after the last one. A blank line in
  // between does count.
  std::istringstream in(result.output);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  // Fatal, because lines[0] is read next.
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0].rfind(c.firstLine, 0), 0u) << "first line: " << lines[0];
  // Nothing but its own lines: the hint after an argument error, else none.
  const size_t expectedLines = c.status == 2 ? 2 : 1;
  EXPECT_EQ(lines.size(), expectedLines) << result.output;
  // The count above is checked without ending the test, so the size is tested again before the
  // second line is read.
  if (c.status == 2 && lines.size() > 1) {
    EXPECT_EQ(lines[1], kUsageHint);
  }

  // Both a missing name and a stray one, such as a partial file, fail here.
  EXPECT_EQ(contents(dir.path()), c.left);
  // The set of names would look the same if the old file had been overwritten, so its text is
  // compared as well.
  if (c.before != nullptr && c.status != 0 && std::string(c.before).back() != '/') {
    EXPECT_EQ(fileText(dir.file(c.before)), "old") << "an old file is kept as it was";
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, MakeclipProgram, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// What the line says was written is there: every frame of the clip, and
// every frame and truth picture of the sequence.
TEST(MakeclipProgram, WrittenClipAndSequenceHoldEveryFrame) {
  testkit::TempDir dir;
  testkit::ProgramRun clip(testkit::programPath("makeclip"), {"c.avi", "--frames", "7", "--size", "64x48"},
                           dir.path());
  ASSERT_EQ(clip.wait(60.0).status, 0);
  cv::VideoCapture capture(dir.file("c.avi"));
  cv::Mat frame;
  // Counted by decoding to the end, so frames that a header merely announces do not count.
  int frames = 0;
  while (capture.read(frame)) ++frames;
  EXPECT_EQ(frames, 7);

  testkit::ProgramRun sequence(testkit::programPath("makeclip"),
                               {"--sequence", "s", "--frames", "33", "--size", "32x24"}, dir.path());
  ASSERT_EQ(sequence.wait(60.0).status, 0);
  for (const char* folder : {"s/input", "s/groundtruth"}) {
    // The iterator does not descend, and a default-made one marks the end, so the distance is the
    // number of entries in that folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.file(folder)), fs::directory_iterator()), 33) << folder;
  }
  // First and last counted frame: with 33 frames, 31 to 33 are scored.
  EXPECT_EQ(fileText(dir.file("s/temporalROI.txt")), "31 33\n");
}

// Stopped by a signal while writing (clip or sequence): it ends by that
// signal, and nothing it wrote is left.
TEST(MakeclipProgram, StoppedByASignalLeavesNothing) {
  // Pasted into the script without quotes, so the shell splits "--sequence seq" into two
  // arguments.
  for (const char* output : {"long.avi", "--sequence seq"}) {
    SCOPED_TRACE(output);
    testkit::TempDir dir;
    // The frame count is large so that the run is still writing when the signal comes after a
    // second. The wait hands back makeclip's status, and its error stream is dropped to keep the
    // shell's own notices out of the output.
    const std::string script = std::string("\"$0\" ") + output +
                               " --frames 100000 --size 64x48 & sleep 1; kill -TERM $!; wait $! 2>/dev/null; echo \"status $?\"";
    testkit::ProgramRun run("/bin/bash", {"-c", script, testkit::programPath("makeclip")}, dir.path());
    const testkit::ProgramResult result = run.wait(60.0);
    ASSERT_TRUE(result.exited);
    // A shell reports death by a signal as 128 plus its number, and SIGTERM is 15. An ordinary
    // failure would give 1, and any line from makeclip itself would break the match.
    EXPECT_EQ(result.output, "status 143\n");
    // For the sequence this means the folder "seq" is gone too, not just emptied.
    EXPECT_EQ(contents(dir.path()), std::set<std::string>());
  }
}

}  // namespace
