// The suite's real programs on bad input: missing, empty and text files,
// pictures and clips cut short, odd sizes and formats, a header claiming
// 100000 x 100000 pixels, folders, named pipes, a socket, a device, hostile
// numbers, and very many or very long arguments. The corpus is written at
// run time. Every run has a time limit and must end (or settle in its key
// wait) the way its row says, and its standard error may hold no line that
// is not the program's own: no decoder or library chatter, no sanitizer
// report.
//
// The programs run on Qt's offscreen platform, where no key ever arrives:
// a program that shows its result and waits for a key has passed once its
// lines are out, its windows exist (the platform plugin is loaded) and it
// has gone quiet, still alive.

#include "clipgen/clipgen.hpp"
#include "testkit/images.hpp"
#include "testkit/pictures.hpp"
#include "testkit/program_run.hpp"
#include "testkit/temp_dir.hpp"

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <ostream>
#include <poll.h>
#include <sstream>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// ---------------------------------------------------------------- the table

// How a run must end.
enum class Ending {
  Exits,        // on its own, with the row's status
  WaitsForKey,  // shows its windows (or message box) and waits for the user
};

// Argument placeholders, expanded when the case runs.
const char* const kManyArguments = "<1000 arguments>";  // 1000 times "1"
const char* const kLongArgument = "<100 KB argument>";  // 102400 times 'a'

// A named pipe made afresh for each run that uses it; the test is its
// writer and feeds it the corpus file the row names.
const char* const kStream = "stream.avi";
// Feeds for kStream.
const char* const kNoFeed = nullptr;
const char* const kEmptyFeed = "";  // the writer opens the pipe and closes it again

struct CorpusCase {
  const char* name;
  const char* program;
  std::vector<std::string> args;  // file names are relative to the corpus folder
  Ending ending;
  int status;  // exit status (0-255) for Ending::Exits
  // What standard output begins with; empty: the program prints nothing.
  const char* output;
  // Folder of the corpus the program starts in ("" the corpus itself): it
  // holds what VisageFind finds under its cascade's name.
  const char* workdir = "";
  const char* feed = kNoFeed;  // what the test writes into kStream
  // A camera the row counts on being absent (-1: none); the row is skipped
  // on a machine that has it.
  int absentCamera = -1;
  // The program's own lines on standard error, one per line of this text,
  // each matched as the start of its line ("" none). scenescore reports
  // bad input there.
  const char* errors = "";
};

void PrintTo(const CorpusCase& c, std::ostream* os) { *os << c.name; }

constexpr Ending kExits = Ending::Exits;
constexpr Ending kWaits = Ending::WaitsForKey;

const char* const kHuePixel = "Patch = 0, type = 0\nDoing cvCalcBackProject()\n";
const char* const kTrailHelp = "\n\nThis one uses a video camera to demonstrate motion templates in chapter 10.\n";
const char* const kTrailFailed = "\nFailed to open camera or file\n\n\nThis one uses";

const CorpusCase kCases[] = {
    // huepatch: "Error on reading image N: PATH" and status -1 for every
    // picture it cannot read; a picture it reads, however odd, is shown.
    {"HuepatchNoArguments", "huepatch", {}, kExits, 255, "Error: Wrong number of arguments\n"},
    {"HuepatchMissingModel", "huepatch", {"missing.png", "colour.png"}, kExits, 255,
     "Patch = 0, type = 0\nError on reading image 1: missing.png\n"},
    {"HuepatchEmptyTest", "huepatch", {"colour.png", "empty.png"}, kExits, 255,
     "Patch = 0, type = 0\nError on reading image 2: empty.png\n"},
    {"HuepatchTextModel", "huepatch", {"text.png", "colour.png"}, kExits, 255,
     "Patch = 0, type = 0\nError on reading image 1: text.png\n"},
    {"HuepatchCutPng", "huepatch", {"cut.png", "colour.png"}, kExits, 255,
     "Patch = 0, type = 0\nError on reading image 1: cut.png\n"},
    {"HuepatchOversizedHeader", "huepatch", {"colour.png", "huge.png"}, kExits, 255,
     "Patch = 0, type = 0\nError on reading image 2: huge.png\n"},
    {"HuepatchFolder", "huepatch", {"folder.png", "colour.png"}, kExits, 255,
     "Patch = 0, type = 0\nError on reading image 1: folder.png\n"},
    {"HuepatchPipeWithoutWriter", "huepatch", {"colour.png", "pipe.png"}, kExits, 255,
     "Patch = 0, type = 0\nError on reading image 2: pipe.png\n"},
    {"HuepatchSocket", "huepatch", {"socket.png", "colour.png"}, kExits, 255,
     "Patch = 0, type = 0\nError on reading image 1: socket.png\n"},
    {"HuepatchDevice", "huepatch", {"colour.png", "/dev/zero"}, kExits, 255,
     "Patch = 0, type = 0\nError on reading image 2: /dev/zero\n"},
    {"HuepatchLongName", "huepatch", {kLongArgument, "colour.png"}, kExits, 255,
     "Patch = 0, type = 0\nError on reading image 1: aaaaaaaa"},
    {"HuepatchCutJpeg", "huepatch", {"colour.png", "cut.jpg"}, kWaits, 0, kHuePixel},
    {"HuepatchPngWithWarning", "huepatch", {"warned.png", "colour.png"}, kWaits, 0, kHuePixel},
    {"HuepatchOnePixel", "huepatch", {"one.png", "one.png"}, kWaits, 0, kHuePixel},
    {"HuepatchGreyAndSixteenBitColour", "huepatch", {"grey.png", "deep.png"}, kWaits, 0, kHuePixel},
    {"HuepatchSixteenBitGreyAndAlpha", "huepatch", {"grey16.png", "alpha.png"}, kWaits, 0, kHuePixel},
    {"HuepatchSliver", "huepatch", {"sliver.png", "colour.png"}, kWaits, 0, kHuePixel},
    {"HuepatchPatchOfExactlyOnePatch", "huepatch", {"colour.png", "odd.png", "3"}, kWaits, 0,
     "Patch = 1, type = 3\nDoing cvCalcBackProjectPatch() with type =3\nftmp count = "},
    {"HuepatchPatchTestTooSmall", "huepatch", {"colour.png", "one.png", "1"}, kExits, 255,
     "Patch = 1, type = 1\nError: test image is 1 x 1, smaller than the 61 x 61 patch\n"},
    {"HuepatchNegativeMethod", "huepatch", {"colour.png", "colour.png", "-1"}, kExits, 255,
     "Patch = 1, type = -1\nError: patch_type -1 is not a method of matching; use 0, 1, 2 or 3\n"},
    {"HuepatchMethodNotANumber", "huepatch", {"colour.png", "colour.png", "x"}, kWaits, 0,
     "Patch = 1, type = 0\nDoing cvCalcBackProjectPatch() with type =0\nftmp count = "},
    {"HuepatchManyArguments", "huepatch", {"colour.png", "colour.png", kManyArguments}, kWaits, 0,
     "Patch = 1, type = 1\nDoing cvCalcBackProjectPatch() with type =1\nftmp count = "},

    // overlaymix: silent, status 0, ends at once on a picture it cannot
    // read; any rectangle and any weights are shown.
    {"OverlaymixNoArguments", "overlaymix", {}, kExits, 0, ""},
    {"OverlaymixSevenArguments", "overlaymix", {"colour.png", "colour.png", "0", "0", "8", "8", "1"}, kExits, 0, ""},
    {"OverlaymixManyArguments", "overlaymix", {"colour.png", "colour.png", kManyArguments}, kExits, 0, ""},
    {"OverlaymixMissing", "overlaymix", {"missing.png", "colour.png", "0", "0", "8", "8", "1", "1"}, kExits, 0, ""},
    {"OverlaymixEmpty", "overlaymix", {"colour.png", "empty.png", "0", "0", "8", "8", "1", "1"}, kExits, 0, ""},
    {"OverlaymixText", "overlaymix", {"text.png", "colour.png", "0", "0", "8", "8", "1", "1"}, kExits, 0, ""},
    {"OverlaymixCutPng", "overlaymix", {"colour.png", "cut.png", "0", "0", "8", "8", "1", "1"}, kExits, 0, ""},
    {"OverlaymixOversizedHeader", "overlaymix", {"huge.png", "colour.png", "0", "0", "8", "8", "1", "1"}, kExits, 0,
     ""},
    {"OverlaymixFolder", "overlaymix", {"colour.png", "folder.png", "0", "0", "8", "8", "1", "1"}, kExits, 0, ""},
    {"OverlaymixPipeWithoutWriter", "overlaymix", {"pipe.png", "colour.png", "0", "0", "8", "8", "1", "1"}, kExits,
     0, ""},
    {"OverlaymixDevice", "overlaymix", {"colour.png", "/dev/null", "0", "0", "8", "8", "1", "1"}, kExits, 0, ""},
    {"OverlaymixLongName", "overlaymix", {"colour.png", kLongArgument, "0", "0", "8", "8", "1", "1"}, kExits, 0, ""},
    {"OverlaymixCutJpeg", "overlaymix", {"cut.jpg", "colour.png", "0", "0", "8", "8", "1", "1"}, kWaits, 0, ""},
    {"OverlaymixPngWithWarning", "overlaymix", {"colour.png", "warned.png", "0", "0", "8", "8", "0.5", "0.5"}, kWaits,
     0, ""},
    {"OverlaymixGreyOnAlpha", "overlaymix", {"alpha.png", "grey.png", "3", "3", "20", "20", "0.5", "0.5"}, kWaits, 0,
     ""},
    {"OverlaymixSixteenBit", "overlaymix", {"deep.png", "grey16.png", "0", "0", "80", "64", "1", "1"}, kWaits, 0, ""},
    {"OverlaymixOnePixel", "overlaymix", {"one.png", "one.png", "0", "0", "1", "1", "0.5", "0.5"}, kWaits, 0, ""},
    {"OverlaymixHugeWeights", "overlaymix", {"colour.png", "odd.png", "5", "5", "50", "50", "1e9", "-1e300"}, kWaits,
     0, ""},
    {"OverlaymixWeightsNotNumbers", "overlaymix", {"colour.png", "odd.png", "5", "5", "50", "50", "nan", "-inf"},
     kWaits, 0, ""},
    {"OverlaymixHostileRectangle", "overlaymix",
     {"colour.png", "odd.png", "-2147483648", "2147483647", "2147483647", "-2147483648", "1", "1"}, kWaits, 0, ""},
    {"OverlaymixRectangleCoveringAll", "overlaymix",
     {"sliver.png", "colour.png", "-2147483648", "-2147483648", "2147483647", "2147483647", "2", "2"}, kWaits, 0, ""},

    // trailsense: status 0 always; a source that does not open gives its
    // message and the help text, a clip plays to its end.
    {"TrailsenseMissing", "trailsense", {"missing.avi"}, kExits, 0, kTrailFailed},
    {"TrailsenseEmpty", "trailsense", {"empty.avi"}, kExits, 0, kTrailFailed},
    {"TrailsenseText", "trailsense", {"text.avi"}, kExits, 0, kTrailFailed},
    {"TrailsenseFolder", "trailsense", {"folder.avi"}, kExits, 0, kTrailFailed},
    {"TrailsenseDevice", "trailsense", {"/dev/null"}, kExits, 0, kTrailFailed},
    {"TrailsenseLongName", "trailsense", {kLongArgument}, kExits, 0, kTrailFailed},
    {"TrailsenseAbsentCamera", "trailsense", {"9"}, kExits, 0, kTrailFailed, "", kNoFeed, 9},
    {"TrailsenseTwoArguments", "trailsense", {"clip.avi", "clip.avi"}, kExits, 0, kTrailFailed},
    {"TrailsenseManyArguments", "trailsense", {kManyArguments}, kExits, 0, kTrailFailed},
    {"TrailsenseClip", "trailsense", {"clip.avi"}, kExits, 0, kTrailHelp},
    {"TrailsenseCutClip", "trailsense", {"cut.avi"}, kExits, 0, kTrailHelp},
    {"TrailsenseTinyClip", "trailsense", {"tiny.avi"}, kExits, 0, kTrailHelp},
    {"TrailsensePictureFile", "trailsense", {"colour.png"}, kExits, 0, kTrailHelp},
    {"TrailsenseFedPipe", "trailsense", {kStream}, kExits, 0, kTrailHelp, "", "clip.avi"},
    {"TrailsensePipeFedText", "trailsense", {kStream}, kExits, 0, kTrailFailed, "", "text.avi"},
    {"TrailsensePipeClosedUnwritten", "trailsense", {kStream}, kExits, 0, kTrailFailed, "", kEmptyFeed},

    // stillmodel: silent and status 0 whatever it is given; the one line
    // comes at frame 100 of a clip long enough.
    {"StillmodelNoArguments", "stillmodel", {}, kExits, 0, ""},
    {"StillmodelMissing", "stillmodel", {"missing.avi"}, kExits, 0, ""},
    {"StillmodelEmpty", "stillmodel", {"empty.avi"}, kExits, 0, ""},
    {"StillmodelText", "stillmodel", {"text.avi"}, kExits, 0, ""},
    {"StillmodelFolder", "stillmodel", {"folder.avi"}, kExits, 0, ""},
    {"StillmodelDevice", "stillmodel", {"/dev/null"}, kExits, 0, ""},
    {"StillmodelLongName", "stillmodel", {kLongArgument}, kExits, 0, ""},
    {"StillmodelManyArguments", "stillmodel", {kManyArguments}, kExits, 0, ""},
    {"StillmodelCutClip", "stillmodel", {"cut.avi"}, kExits, 0, ""},
    {"StillmodelTinyClip", "stillmodel", {"tiny.avi"}, kExits, 0, ""},
    {"StillmodelClip", "stillmodel", {"clip.avi"}, kExits, 0, "Background model is created!\n"},
    {"StillmodelFedPipe", "stillmodel", {kStream}, kExits, 0, "Background model is created!\n", "", "clip.avi"},
    {"StillmodelPipeClosedUnwritten", "stillmodel", {kStream}, kExits, 0, "", "", kEmptyFeed},

    // scenelearn: status -1 when its video file does not open, else 0.
    {"ScenelearnNoArguments", "scenelearn", {}, kExits, 0, "ERROR: Too few parameters\n"},
    {"ScenelearnAbsentCamera", "scenelearn", {"1", "30"}, kExits, 0,
     "Capture from Camera\nstartcapture = 1\nendcapture = 30\n\n\nDarn, Something wrong with the parameters\n", "",
     kNoFeed, 0},
    {"ScenelearnMissing", "scenelearn", {"1", "30", "missing.avi"}, kExits, 255,
     "Capture from file missing.avi\nCouldn't open missing.avi\n"},
    {"ScenelearnEmpty", "scenelearn", {"1", "30", "empty.avi"}, kExits, 255,
     "Capture from file empty.avi\nCouldn't open empty.avi\n"},
    {"ScenelearnText", "scenelearn", {"1", "30", "text.avi"}, kExits, 255,
     "Capture from file text.avi\nCouldn't open text.avi\n"},
    {"ScenelearnFolder", "scenelearn", {"1", "30", "folder.avi"}, kExits, 255,
     "Capture from file folder.avi\nCouldn't open folder.avi\n"},
    {"ScenelearnDevice", "scenelearn", {"1", "30", "/dev/null"}, kExits, 255,
     "Capture from file /dev/null\nCouldn't open /dev/null\n"},
    {"ScenelearnLongName", "scenelearn", {"1", "30", kLongArgument}, kExits, 255, "Capture from file aaaaaaaa"},
    {"ScenelearnManyArguments", "scenelearn", {kManyArguments}, kExits, 255, "Capture from file 1\nCouldn't open 1\n"},
    {"ScenelearnHostileNumbers", "scenelearn",
     {"4294967297", "99999999999999999999", "short.avi", "2147483647", "0", "2147483648", "7", "3", "0", "1", "1"},
     kExits, 0, "Capture from file short.avi\nstartcapture = 1\nendcapture = -1\n"},
    {"ScenelearnShortClip", "scenelearn", {"1", "30", "short.avi"}, kExits, 0,
     "Capture from file short.avi\nstartcapture = 1\nendcapture = 30\n"},
    {"ScenelearnCutClip", "scenelearn", {"2", "4", "cut.avi"}, kExits, 0,
     "Capture from file cut.avi\nstartcapture = 2\nendcapture = 4\n"},
    {"ScenelearnTinyClip", "scenelearn", {"0", "2", "tiny.avi"}, kExits, 0,
     "Capture from file tiny.avi\nstartcapture = 0\nendcapture = 2\n"},
    {"ScenelearnFedPipe", "scenelearn", {"1", "5", kStream}, kExits, 0,
     "Capture from file stream.avi\nstartcapture = 1\nendcapture = 5\n", "", "short.avi"},
    {"ScenelearnPipeClosedUnwritten", "scenelearn", {"1", "5", kStream}, kExits, 255,
     "Capture from file stream.avi\nCouldn't open stream.avi\n", "", kEmptyFeed},
    {"ScenelearnPausesAtFrameFifty", "scenelearn", {"1", "30", "clip.avi"}, kWaits, 0,
     "Capture from file clip.avi\nstartcapture = 1\nendcapture = 30\n\n . . . wait for it . . .\n\n\n"
     "Video paused for your convienience at frame 50"},

    // VisageFind: no arguments; it reads its cascade from the folder it
    // starts in. Any cascade it cannot use gives its message box (which
    // waits for the user), a pipe of that name is never opened.
    {"VisageFindWithCascade", "VisageFind", {}, kWaits, 0, "", "vf-cascade"},
    {"VisageFindNoCascade", "VisageFind", {}, kWaits, 0, "", "vf-none"},
    {"VisageFindCascadeEmpty", "VisageFind", {}, kWaits, 0, "", "vf-empty"},
    {"VisageFindCascadeText", "VisageFind", {}, kWaits, 0, "", "vf-text"},
    {"VisageFindCascadeCut", "VisageFind", {}, kWaits, 0, "", "vf-cut"},
    {"VisageFindCascadeFolder", "VisageFind", {}, kWaits, 0, "", "vf-folder"},
    {"VisageFindCascadePipe", "VisageFind", {}, kWaits, 0, "", "vf-pipe"},
    {"VisageFindIgnoresArguments", "VisageFind", {kManyArguments}, kWaits, 0, "", "vf-none"},

    // Hostile files and names met since: FFmpeg's voice on a mistyped
    // picture-sequence pattern, a sequence whose pictures change size,
    // headers claiming far more pixels than their bytes hold, a large
    // picture that fits, and scenescore's sequences with files that are
    // not what they should be.
    {"StillmodelMistypedPattern", "stillmodel", {"nofile%06d.png"}, kExits, 0, ""},
    {"TrailsenseMistypedPattern", "trailsense", {"nofile%06d.png"}, kExits, 0, kTrailFailed},
    {"ScenelearnMistypedPattern", "scenelearn", {"1", "30", "nofile%06d.png"}, kExits, 255,
     "Capture from file nofile%06d.png\nCouldn't open nofile%06d.png\n"},
    {"StillmodelDamagedMjpegClip", "stillmodel", {"damaged-mjpg.avi"}, kExits, 0, ""},
    {"TrailsenseDamagedMjpegClip", "trailsense", {"damaged-mjpg.avi"}, kExits, 0, kTrailHelp},
    {"StillmodelSequenceChangesSize", "stillmodel", {"resized/f%06d.png"}, kExits, 0,
     "Frame size changed from 64x48 to 32x24; stopping\n"},
    {"TrailsenseSequenceChangesSize", "trailsense", {"resized/f%06d.png"}, kExits, 0, kTrailHelp},
    {"ScenelearnSequenceChangesSize", "scenelearn", {"1", "2", "resized/f%06d.png"}, kExits, 0,
     "Capture from file resized/f%06d.png\nstartcapture = 1\nendcapture = 2\n"},
    {"HuepatchJpegClaimingMore", "huepatch", {"colour.png", "claims.jpg"}, kExits, 255,
     "Patch = 0, type = 0\nError on reading image 2: claims.jpg\n"},
    {"HuepatchPngClaimingMore", "huepatch", {"claims.png", "colour.png"}, kExits, 255,
     "Patch = 0, type = 0\nError on reading image 1: claims.png\n"},
    {"HuepatchLargePictureThatFits", "huepatch", {"large.png", "large.png"}, kWaits, 0, kHuePixel},
    {"OverlaymixJpegClaimingMore", "overlaymix", {"claims.jpg", "colour.png", "0", "0", "8", "8", "1", "1"}, kExits,
     0, ""},
    {"OverlaymixBmpClaimingMore", "overlaymix", {"colour.png", "claims.bmp", "0", "0", "8", "8", "1", "1"}, kExits,
     0, ""},
    {"ScenescoreRangeFileIsAPipe", "scenescore", {"1", "30", "seq-range-pipe"}, kExits, 2, "", "", kNoFeed, -1,
     "scenescore: seq-range-pipe/temporalROI.txt: cannot be read (not a regular file)"},
    {"ScenescoreRangeFileHugeAndSparse", "scenescore", {"1", "30", "seq-range-huge"}, kExits, 2, "", "", kNoFeed, -1,
     "scenescore: seq-range-huge/temporalROI.txt: malformed, expected two frame numbers"},
    {"ScenescoreFrameClaimingMore", "scenescore", {"1", "30", "seq-frame-claims"}, kExits, 2, "", "", kNoFeed, -1,
     "scenescore: seq-frame-claims/input/in000033.png: cannot be read as a picture (its header claims 30000 x 30000"},
    {"ScenescoreTruthClaimingMore", "scenescore", {"1", "30", "seq-truth-claims"}, kExits, 2, "", "", kNoFeed, -1,
     "scenescore: seq-truth-claims/groundtruth/gt000032.png: cannot be read as a picture (its header claims "
     "30000 x 30000"},
    {"ScenescoreTruthIsAFolder", "scenescore", {"1", "30", "seq-truth-folder"}, kExits, 2, "", "", kNoFeed, -1,
     "scenescore: seq-truth-folder/groundtruth/gt000032.png: not a regular file"},
    {"ScenescoreRoiIsAPipe", "scenescore", {"1", "30", "seq-roi-pipe"}, kExits, 2, "", "", kNoFeed, -1,
     "scenescore: seq-roi-pipe/ROI.bmp: not a regular file"},
    {"ScenescoreRoiLinkToNothing", "scenescore", {"1", "30", "seq-roi-dangling"}, kExits, 2, "", "", kNoFeed, -1,
     "scenescore: seq-roi-dangling/ROI.bmp: a link to nothing (gone.bmp)"},
    {"ScenescoreGapInTheInput", "scenescore", {"1", "30", "seq-gap"}, kExits, 2, "", "", kNoFeed, -1,
     "scenescore: seq-gap/input/in000032.png: missing, a gap after frame 31 of the sequence"},
    {"ScenescoreStrayJpegBesidePngs", "scenescore", {"1", "30", "seq-stray-jpeg"}, kExits, 2, "", "", kNoFeed, -1,
     "scenescore: seq-stray-jpeg/input: pictures of two types, in000001.jpg and in000001.png; a sequence is all "
     ".jpg or all .png"},

    // makeclip: a bad argument is named on standard error (status 2), a
    // write that fails names its file, leaves nothing and ends with status
    // 1; never a library's line, never an abort or a huge allocation.
    {"MakeclipFramesNotANumber", "makeclip", {"made.avi", "--frames", "abc"}, kExits, 2, "", "", kNoFeed, -1,
     "makeclip: --frames \"abc\" is not a whole number from 1 to 1000000\n"
     "makeclip: run makeclip without arguments for its usage"},
    {"MakeclipSizeOverflowingAnInt", "makeclip", {"made.avi", "--size", "46342x46342"}, kExits, 2, "", "", kNoFeed, -1,
     "makeclip: --size 46342x46342: width and height must be from 2 to 8192\n"
     "makeclip: run makeclip without arguments for its usage"},
    {"MakeclipSizeHuge", "makeclip", {"made.avi", "--size", "100000x100000"}, kExits, 2, "", "", kNoFeed, -1,
     "makeclip: --size 100000x100000: width and height must be from 2 to 8192\n"
     "makeclip: run makeclip without arguments for its usage"},
    {"MakeclipObjectsHuge", "makeclip", {"made.avi", "--objects", "2147483647"}, kExits, 2, "", "", kNoFeed, -1,
     "makeclip: --objects \"2147483647\" is not a whole number from 0 to 100\n"
     "makeclip: run makeclip without arguments for its usage"},
    {"MakeclipPictureName", "makeclip", {"made.png", "--frames", "3"}, kExits, 2, "", "", kNoFeed, -1,
     "makeclip: cannot write made.png: a clip is written as .avi or .mkv\n"
     "makeclip: run makeclip without arguments for its usage"},
    {"MakeclipQuickTimeName", "makeclip", {"made.mov", "--frames", "3"}, kExits, 2, "", "", kNoFeed, -1,
     "makeclip: cannot write made.mov: a clip is written as .avi or .mkv\n"
     "makeclip: run makeclip without arguments for its usage"},
    {"MakeclipSequenceFolderNotEmpty", "makeclip", {"--sequence", "vf-cascade", "--frames", "31"}, kExits, 2, "", "",
     kNoFeed, -1,
     "makeclip: --sequence vf-cascade: the folder is not empty; give a new or empty folder\n"
     "makeclip: run makeclip without arguments for its usage"},
    {"MakeclipPastTheFileSizeLimit", "/bin/bash",
     {"-c", "trap '' XFSZ; ulimit -f 100; exec \"$0\" \"$@\"", testkit::programPath("makeclip"), "made.avi",
      "--frames", "40"},
     kExits, 1, "", "", kNoFeed, -1, "makeclip: could not write made.avi: File too large (at frame 1 of 40)"},
    {"MakeclipSequencePastTheFileSizeLimit", "/bin/bash",
     {"-c", "trap '' XFSZ; ulimit -f 100; exec \"$0\" \"$@\"", testkit::programPath("makeclip"), "--sequence",
      "made-seq", "--frames", "31"},
     kExits, 1, "", "", kNoFeed, -1,
     "makeclip: could not write the sequence made-seq: cannot write made-seq/input/in000001.png: File too large"},
    {"MakeclipSmallClip", "makeclip", {"made.mkv", "--frames", "3", "--size", "64x48", "--codec", "MJPG"}, kExits, 0,
     "makeclip: wrote made.mkv: 3 frames of 64x48, MJPG, "},

    // A cascade whose first node names feature 99999999: refused (its box)
    // before the library's detector would read far outside its features.
    {"VisageFindCascadePlanted", "VisageFind", {}, kWaits, 0, "", "vf-planted"},

    // scenescore's extreme numbers, unused arguments, plots that cannot be
    // written and benchmark roots without videos.
    {"ScenescoreLargestNumbers", "scenescore", {"2147483647", "2147483647", "seq"}, kExits, 0, "model ", "", kNoFeed,
     -1, "scenescore: note: frames 31 to 34 are counted before the models segment (endcapture = 2147483647)"},
    {"ScenescoreStrayFolder", "scenescore", {"1", "30", "seq", "seq-gap"}, kExits, 0, "model ", "", kNoFeed, -1,
     "scenescore: note: argument 'seq-gap' not used (a number starts with a digit)"},
    {"ScenescorePlotInAMissingFolder", "scenescore", {"1", "30", "seq", "--sweep", "--plot", "nowhere/p.png"}, kExits,
     2, "", "", kNoFeed, -1, "scenescore: nowhere/p.png: cannot write the plot: No such file or directory"},
    {"ScenescoreDatasetWithoutVideos", "scenescore", {"--dataset", "folder.png"}, kExits, 2, "", "", kNoFeed, -1,
     "scenescore: folder.png: no videos (a video is a folder ROOT/CATEGORY/VIDEO holding input/)"},
    {"ScenescoreDatasetOfAFile", "scenescore", {"--dataset", "text.png", "--jobs", "2"}, kExits, 2, "", "", kNoFeed,
     -1, "scenescore: text.png: no such folder"},
    {"ScenescoreStandardOutputFull", "/bin/bash",
     {"-c", "exec \"$0\" \"$@\" >/dev/full", testkit::programPath("scenescore"), "1", "30", "seq"}, kExits, 2, "", "",
     kNoFeed, -1, "scenescore: standard output: No space left on device"},
    {"ScenescoreStandardOutputClosed", "/bin/bash",
     {"-c", "exec \"$0\" \"$@\" >&-", testkit::programPath("scenescore"), "1", "30", "seq"}, kExits, 2, "", "",
     kNoFeed, -1, "scenescore: standard output: Bad file descriptor"},
    {"ScenescoreReaderGoneWithSigpipeIgnored", "/bin/bash",
     {"-c", "trap '' PIPE; \"$0\" \"$@\" | true; exit ${PIPESTATUS[0]}", testkit::programPath("scenescore"), "1",
      "30", "seq"},
     kExits, 2, "", "", kNoFeed, -1, "scenescore: standard output: Broken pipe"},
};

// ---------------------------------------------------------------- the corpus

const char* const kCascadeName = "haarcascade_frontalface_alt2.xml";

std::vector<char> fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeBytes(const std::string& path, const char* data, size_t size) {
  std::ofstream out(path, std::ios::binary);
  out.write(data, static_cast<std::streamsize>(size));
  if (!out) throw std::runtime_error("could not write " + path);
}

// The first `fraction` of a file, as a file cut off in transfer.
void writeCut(const std::string& from, const std::string& to, double fraction) {
  const std::vector<char> bytes = fileBytes(from);
  writeBytes(to, bytes.data(), static_cast<size_t>(static_cast<double>(bytes.size()) * fraction));
}

// A valid PNG with an extra text chunk whose checksum is wrong: libpng
// reads the picture and warns about the chunk on standard error.
void writePngWithWarning(const std::string& path, const cv::Mat& picture) {
  std::vector<uchar> png;
  cv::imencode(".png", picture, png);
  const std::string text("Comment\0bad checksum", 20);
  std::vector<uchar> chunk = {0, 0, 0, static_cast<uchar>(text.size()), 't', 'E', 'X', 't'};
  chunk.insert(chunk.end(), text.begin(), text.end());
  chunk.insert(chunk.end(), {0, 0, 0, 0});
  // After the signature (8 bytes) and the header chunk (25 bytes).
  png.insert(png.begin() + 33, chunk.begin(), chunk.end());
  writeBytes(path, reinterpret_cast<const char*>(png.data()), png.size());
}

void makeFifo(const std::string& path) {
  if (mkfifo(path.c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed for " + path);
}

void makeSocketFile(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) throw std::runtime_error("socket path too long: " + path);
  std::strcpy(address.sun_path, path.c_str());
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd < 0 || bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    throw std::runtime_error("could not bind " + path);
  }
  close(fd);
}

void writeClip(const std::string& path, int frames, cv::Size size, int objects) {
  clipgen::ClipSettings settings;
  settings.frames = frames;
  settings.width = size.width;
  settings.height = size.height;
  settings.seed = 11;
  settings.objects = objects;
  settings.firstEntry = 2;
  if (!clipgen::writeClip(path, settings)) throw std::runtime_error("could not write " + path);
}

void writeCorpus(const testkit::TempDir& dir) {
  const cv::Mat colour = testkit::colourfulPicture(cv::Size(80, 64), 5);
  testkit::writePicture(dir.file("colour.png"), colour);
  testkit::writePicture(dir.file("colour.jpg"), colour);
  writeCut(dir.file("colour.png"), dir.file("cut.png"), 0.5);
  writeCut(dir.file("colour.jpg"), dir.file("cut.jpg"), 0.6);
  writePngWithWarning(dir.file("warned.png"), colour);
  testkit::writePicture(dir.file("one.png"), cv::Mat(1, 1, CV_8UC3, cv::Scalar(20, 140, 230)));
  testkit::writePicture(dir.file("odd.png"), testkit::colourfulPicture(cv::Size(61, 61), 6));
  testkit::writePicture(dir.file("sliver.png"), testkit::colourfulPicture(cv::Size(97, 1), 7));
  cv::Mat grey, grey16, deep, alpha;
  cv::cvtColor(colour, grey, cv::COLOR_BGR2GRAY);
  grey.convertTo(grey16, CV_16U, 257);
  colour.convertTo(deep, CV_16U, 257);
  cv::cvtColor(colour, alpha, cv::COLOR_BGR2BGRA);
  testkit::writePicture(dir.file("grey.png"), grey);
  testkit::writePicture(dir.file("grey16.png"), grey16);
  testkit::writePicture(dir.file("deep.png"), deep);
  testkit::writePicture(dir.file("alpha.png"), alpha);
  testkit::writeOversizedPng(dir.file("huge.png"));

  writeClip(dir.file("clip.avi"), 104, cv::Size(64, 48), 2);
  writeClip(dir.file("short.avi"), 12, cv::Size(64, 48), 2);
  writeClip(dir.file("tiny.avi"), 5, cv::Size(2, 2), 0);
  writeCut(dir.file("short.avi"), dir.file("cut.avi"), 0.5);

  for (const char* name : {"empty.png", "empty.avi"}) writeBytes(dir.file(name), "", 0);
  for (const char* name : {"text.png", "text.avi"}) std::ofstream(dir.file(name)) << "not a picture\n";
  for (const char* name : {"folder.png", "folder.avi"}) fs::create_directory(dir.file(name));
  makeFifo(dir.file("pipe.png"));
  makeSocketFile(dir.file("socket.png"));

  // VisageFind's start folders, each with something else under the
  // cascade's name.
  const std::string cascade = testkit::programPath(kCascadeName);
  for (const char* folder :
       {"vf-cascade", "vf-none", "vf-empty", "vf-text", "vf-cut", "vf-folder", "vf-pipe", "vf-planted"}) {
    fs::create_directory(dir.file(folder));
  }
  fs::copy_file(cascade, dir.file(std::string("vf-cascade/") + kCascadeName));
  writeBytes(dir.file(std::string("vf-empty/") + kCascadeName), "", 0);
  std::ofstream(dir.file(std::string("vf-text/") + kCascadeName)) << "not a cascade\n";
  writeCut(cascade, dir.file(std::string("vf-cut/") + kCascadeName), 0.3);
  fs::create_directory(dir.file(std::string("vf-folder/") + kCascadeName));
  makeFifo(dir.file(std::string("vf-pipe/") + kCascadeName));
  {
    std::string xml = testkit::fileText(cascade);
    const std::string firstNode = "<internalNodes>\n            0 1 0 ";
    const auto at = xml.find(firstNode);
    if (at == std::string::npos) throw std::runtime_error("the cascade has no first node to plant in");
    xml.replace(at, firstNode.size(), "<internalNodes>\n            0 1 99999999 ");
    writeBytes(dir.file(std::string("vf-planted/") + kCascadeName), xml.data(), xml.size());
  }

  // Pictures whose headers claim 30000 x 30000 pixels in a few hundred
  // bytes, and a large picture that is what it claims.
  for (const char* name : {"claims.png", "claims.jpg", "claims.bmp"}) {
    testkit::writePictureClaiming(dir.file(name), cv::Size(30000, 30000));
  }
  testkit::writePicture(dir.file("large.png"), testkit::colourfulPicture(cv::Size(3000, 2000), 8));

  // A motion-JPEG clip with stretches of its frames overwritten: FFmpeg's
  // decoder complains about every damaged frame ("[mjpeg @ 0x...] error
  // count: 70"), the programs play on.
  {
    clipgen::ClipSettings mjpeg;
    mjpeg.frames = 110;
    mjpeg.width = 64;
    mjpeg.height = 48;
    mjpeg.seed = 13;
    mjpeg.objects = 2;
    mjpeg.codec = "MJPG";
    if (!clipgen::writeClip(dir.file("mjpg.avi"), mjpeg)) throw std::runtime_error("could not write mjpg.avi");
    std::vector<char> bytes = fileBytes(dir.file("mjpg.avi"));
    unsigned state = 7;
    for (size_t k = 2; k < 22; ++k) {
      const size_t start = bytes.size() * k / 25;
      for (size_t i = start; i < start + 300 && i < bytes.size(); ++i) {
        state = state * 1103515245u + 12345u;
        bytes[i] = static_cast<char>(state >> 16);
      }
    }
    writeBytes(dir.file("damaged-mjpg.avi"), bytes.data(), bytes.size());
  }

  // A picture sequence whose fourth picture is smaller.
  fs::create_directory(dir.file("resized"));
  for (int i = 1; i <= 6; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "resized/f%06d.png", i);
    testkit::writePicture(dir.file(name), testkit::colourfulPicture(i < 4 ? cv::Size(64, 48) : cv::Size(32, 24), 9));
  }

  // scenescore's sequences, each a copy of one good sequence with one fault.
  clipgen::ClipSettings sequence;
  sequence.width = 32;
  sequence.height = 24;
  sequence.frames = 34;
  sequence.seed = 12;
  std::string error;
  if (!clipgen::writeSequence(dir.file("seq"), sequence, error)) throw std::runtime_error(error);
  const auto faulty = [&](const std::string& name) {
    fs::copy(dir.file("seq"), dir.file(name), fs::copy_options::recursive);
    return dir.file(name);
  };
  fs::remove(faulty("seq-range-pipe") + "/temporalROI.txt");
  makeFifo(dir.file("seq-range-pipe/temporalROI.txt"));
  fs::resize_file(faulty("seq-range-huge") + "/temporalROI.txt", 2ull << 30);
  testkit::writePictureClaiming(faulty("seq-frame-claims") + "/input/in000033.png", cv::Size(30000, 30000));
  testkit::writePictureClaiming(faulty("seq-truth-claims") + "/groundtruth/gt000032.png", cv::Size(30000, 30000));
  fs::remove(faulty("seq-truth-folder") + "/groundtruth/gt000032.png");
  fs::create_directory(dir.file("seq-truth-folder/groundtruth/gt000032.png"));
  makeFifo(faulty("seq-roi-pipe") + "/ROI.bmp");
  fs::create_symlink("gone.bmp", faulty("seq-roi-dangling") + "/ROI.bmp");
  fs::remove(faulty("seq-gap") + "/input/in000032.png");
  testkit::writePicture(faulty("seq-stray-jpeg") + "/input/in000001.jpg", cv::Mat::zeros(24, 32, CV_8UC3));

  // A private runtime folder for Qt, which complains when it has none.
  fs::create_directory(dir.file("runtime"));
  fs::permissions(dir.file("runtime"), fs::perms::owner_all, fs::perm_options::replace);
}

// ---------------------------------------------------------------- running

void pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Writes one file into a named pipe once a reader has opened it, as
// `cat file > pipe` does, without ever blocking the test: the open is
// retried while there is no reader, and the writes wait in short polls.
class PipeWriter {
 public:
  PipeWriter(const std::string& pipePath, std::vector<char> bytes)
      : thread_([this, pipePath, data = std::move(bytes)] { feed(pipePath, data); }) {}
  ~PipeWriter() {
    stop_ = true;
    thread_.join();
  }
  PipeWriter(const PipeWriter&) = delete;
  PipeWriter& operator=(const PipeWriter&) = delete;

 private:
  void feed(const std::string& pipePath, const std::vector<char>& data) {
    int fd = -1;
    while (!stop_ && fd < 0) {
      fd = open(pipePath.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd < 0 && errno != ENXIO) return;
      if (fd < 0) pause(10);
    }
    size_t done = 0;
    while (!stop_ && fd >= 0 && done < data.size()) {
      pollfd p{fd, POLLOUT, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      const ssize_t n = write(fd, data.data() + done, data.size() - done);
      if (n < 0 && errno != EAGAIN && errno != EINTR) break;  // the reader has gone
      if (n > 0) done += static_cast<size_t>(n);
    }
    if (fd >= 0) close(fd);
  }

  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// Processor time the process has used so far, in clock ticks; -1 when gone.
long cpuTicks(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto close = stat.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream fields(stat.substr(close + 2));
  std::string field;
  long utime = 0, stime = 0;
  // Fields from the third (state) on: user time is the 14th, system the 15th.
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) utime = std::stol(field);
    if (i == 15) stime = std::stol(field);
  }
  return utime + stime;
}

// The offscreen platform plugin is loaded when the program's first window
// (or the dialog, or a message box) is made.
bool hasWindows(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/maps");
  std::string line;
  while (std::getline(in, line)) {
    if (line.find("libqoffscreen.so") != std::string::npos) return true;
  }
  return false;
}

bool startsWith(const std::string& text, const std::string& start) { return text.compare(0, start.size(), start) == 0; }

// Time allowed for a run to end, or to reach its key wait. Generous, since
// the sanitizer build is slow and the tests share the machine; an input
// that makes a program hang is the only thing that uses it all.
constexpr double kTimeLimitSeconds = 90.0;

// Waits until the program has printed `output`, made its windows and gone
// quiet (little processor time over half a second, as in a key wait that
// polls every few milliseconds). Quiet is a courtesy for slow machines, not
// a condition: after a few seconds of work the check goes on regardless.
// Returns what is wrong, or "" once the program is waiting.
std::string awaitKeyWait(testkit::ProgramRun& run, const std::string& output) {
  const auto start = Clock::now();
  while (!(startsWith(run.standardOutput(), output) && hasWindows(run.pid()))) {
    if (!run.running()) return "ended (" + run.wait(0).ending() + ") instead of waiting for a key";
    if (secondsSince(start) > kTimeLimitSeconds) return "neither printed its lines nor showed a window in time";
    pause(50);
  }
  const auto quietStart = Clock::now();
  long before = cpuTicks(run.pid());
  int quietSamples = 0;
  while (quietSamples < 2 && secondsSince(quietStart) < 15.0) {
    pause(250);
    const long now = cpuTicks(run.pid());
    quietSamples = (now >= 0 && now - before <= 10) ? quietSamples + 1 : 0;
    before = now;
  }
  pause(300);
  if (!run.running()) return "ended (" + run.wait(0).ending() + ") instead of waiting for a key";
  return "";
}

std::vector<std::string> expandedArguments(const std::vector<std::string>& args) {
  std::vector<std::string> out;
  for (const std::string& a : args) {
    if (a == kManyArguments) {
      out.insert(out.end(), 1000, "1");
    } else if (a == kLongArgument) {
      out.emplace_back(100 * 1024, 'a');
    } else {
      out.push_back(a);
    }
  }
  return out;
}

// Lines of standard error that are neither empty nor, for VisageFind, the
// lines (beginning with its name) naming where it looked for its cascade.
std::vector<std::string> foreignLines(const std::string& err, const std::string& program) {
  std::vector<std::string> lines;
  std::istringstream in(err);
  std::string line;
  while (std::getline(in, line)) {
    const bool known = line.empty() || (program == "VisageFind" && startsWith(line, "VisageFind: "));
    if (!known) lines.push_back(line);
  }
  return lines;
}

std::string shortened(const std::string& text) {
  return text.size() <= 2000 ? text : text.substr(0, 2000) + "... (" + std::to_string(text.size()) + " bytes)";
}

bool isFifo(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISFIFO(info.st_mode);
}

// True when some process has the named pipe open for reading (or is
// waiting in its open): only then can a writer open it without blocking.
bool pipeHasReader(const std::string& path) {
  const int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd >= 0) close(fd);
  return fd >= 0;
}

// ---------------------------------------------------------------- the test

class BadInputCorpus : public ::testing::TestWithParam<CorpusCase> {
 protected:
  static void SetUpTestSuite() {
    std::signal(SIGPIPE, SIG_IGN);  // a reader that goes away must not end the test
    corpus_ = new testkit::TempDir;
    writeCorpus(*corpus_);
  }
  static void TearDownTestSuite() {
    delete corpus_;
    corpus_ = nullptr;
  }

  static testkit::TempDir* corpus_;
};

testkit::TempDir* BadInputCorpus::corpus_ = nullptr;

TEST_P(BadInputCorpus, EndsAsExpectedWithOnlyItsOwnLines) {
  const CorpusCase& c = GetParam();
  if (c.absentCamera >= 0 && fs::exists("/dev/video" + std::to_string(c.absentCamera))) {
    GTEST_SKIP() << "this machine has camera " << c.absentCamera;
  }
  const std::string workdir = corpus_->file(c.workdir);
  const std::string stream = corpus_->file(kStream);
  std::unique_ptr<PipeWriter> writer;
  if (c.feed != kNoFeed) {
    fs::remove(stream);
    makeFifo(stream);
    const std::string feed = c.feed;
    writer = std::make_unique<PipeWriter>(stream, feed.empty() ? std::vector<char>() : fileBytes(corpus_->file(feed)));
  }
  // Named pipes the program is given without a writer: it must never open
  // them (an open would block for ever).
  std::vector<std::string> unwrittenPipes;
  for (const std::string& arg : c.args) {
    const std::string path = corpus_->file(arg);
    if (path != stream && isFifo(path)) unwrittenPipes.push_back(path);
  }
  if (isFifo(workdir + "/" + kCascadeName)) unwrittenPipes.push_back(workdir + "/" + kCascadeName);

  // A row that needs a shell (a resource limit set before the program
  // starts) names it by its full path.
  const std::string program = c.program[0] == '/' ? std::string(c.program) : testkit::programPath(c.program);
  testkit::ProgramOptions options;
  options.workdir = workdir;
  options.env = {"QT_QPA_PLATFORM=offscreen", "XDG_RUNTIME_DIR=" + corpus_->file("runtime")};
  options.separateStreams = true;
  testkit::ProgramRun run(program, expandedArguments(c.args), options);

  if (c.ending == Ending::Exits) {
    const testkit::ProgramResult result = run.wait(kTimeLimitSeconds);
    ASSERT_FALSE(result.timedOut) << "still running after " << kTimeLimitSeconds << " s; output:\n"
                                  << shortened(result.standardOutput) << "\nstandard error:\n"
                                  << shortened(result.standardError);
    EXPECT_TRUE(result.exited && result.status == c.status)
        << result.ending() << ", expected exit status " << c.status << "; standard error:\n"
        << shortened(result.standardError);
  } else {
    const std::string problem = awaitKeyWait(run, c.output);
    EXPECT_EQ(problem, "") << "output:\n" << shortened(run.standardOutput()) << "\nstandard error:\n"
                           << shortened(run.standardError());
    for (const std::string& pipePath : unwrittenPipes) {
      EXPECT_FALSE(pipeHasReader(pipePath)) << "the program opened the pipe " << pipePath;
    }
    run.stop();
  }
  writer.reset();

  const std::string out = run.standardOutput();
  if (*c.output == '\0') {
    EXPECT_EQ(shortened(out), "") << "the program should print nothing";
  } else {
    EXPECT_TRUE(startsWith(out, c.output)) << "output begins:\n"
                                           << shortened(out) << "\nexpected it to begin:\n"
                                           << c.output;
  }
  std::vector<std::string> own;
  std::istringstream expected(c.errors);
  for (std::string line; std::getline(expected, line);) own.push_back(line);
  std::vector<std::string> foreign;
  std::vector<bool> seen(own.size(), false);
  for (const std::string& line : foreignLines(run.standardError(), c.program)) {
    bool ours = false;
    for (size_t i = 0; i < own.size() && !ours; ++i) {
      if (startsWith(line, own[i])) ours = seen[i] = true;
    }
    if (!ours) foreign.push_back(line);
  }
  EXPECT_EQ(foreign, std::vector<std::string>()) << "standard error:\n" << shortened(run.standardError());
  for (size_t i = 0; i < own.size(); ++i) {
    EXPECT_TRUE(seen[i]) << "standard error lacks the line beginning: " << own[i] << "\nstandard error:\n"
                         << shortened(run.standardError());
  }
}

INSTANTIATE_TEST_SUITE_P(Corpus, BadInputCorpus, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
