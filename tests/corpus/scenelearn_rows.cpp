// The bad-input corpus rows of scenelearn.

#include "corpus_case.hpp"

namespace corpus {
namespace {

// The arguments are first frame, last frame and file; with only two, the camera is used, so that
// row is skipped where camera 0 exists. 4294967297 is 2^32 + 1, whose low 32 bits are 1, and
// 99999999999999999999 exceeds 64 bits: held at the largest 64-bit value, its low 32 bits read as
// -1. Both show in the expected output. With 1000 times "1" the file is also named "1", which does
// not exist. kEmptyFeed differs from no feed at all: the pipe gets a writer that closes without
// sending a byte. The clips of 12 frames or fewer end by themselves; clip.avi reaches the pause at
// frame 50.
const CorpusCase kScenelearnRows[] = {
    // scenelearn: status -1 when its video file or camera does not open or
    // its arguments are too few, else 0.
    Row("ScenelearnNoArguments").runs("scenelearn", {}).exits(255).prints("ERROR: Too few parameters\n"),
    Row("ScenelearnAbsentCamera")
        .runs("scenelearn", {"1", "30"})
        .exits(255)
        .prints(
            "Capture from Camera\nstartcapture = 1\nendcapture = 30\n\n\nDarn, Something wrong with the parameters\n")
        .needsNoCamera(0),
    Row("ScenelearnMissing")
        .runs("scenelearn", {"1", "30", "missing.avi"})
        .exits(255)
        .prints("Capture from file missing.avi\nCouldn't open missing.avi\n"),
    Row("ScenelearnEmpty")
        .runs("scenelearn", {"1", "30", "empty.avi"})
        .exits(255)
        .prints("Capture from file empty.avi\nCouldn't open empty.avi\n"),
    Row("ScenelearnText")
        .runs("scenelearn", {"1", "30", "text.avi"})
        .exits(255)
        .prints("Capture from file text.avi\nCouldn't open text.avi\n"),
    Row("ScenelearnFolder")
        .runs("scenelearn", {"1", "30", "folder.avi"})
        .exits(255)
        .prints("Capture from file folder.avi\nCouldn't open folder.avi\n"),
    Row("ScenelearnDevice")
        .runs("scenelearn", {"1", "30", "/dev/null"})
        .exits(255)
        .prints("Capture from file /dev/null\nCouldn't open /dev/null\n"),
    Row("ScenelearnLongName")
        .runs("scenelearn", {"1", "30", kLongArgument})
        .exits(255)
        .prints("Capture from file aaaaaaaa"),
    Row("ScenelearnManyArguments")
        .runs("scenelearn", {kManyArguments})
        .exits(255)
        .prints("Capture from file 1\nCouldn't open 1\n"),
    Row("ScenelearnHostileNumbers")
        .runs("scenelearn", {"4294967297", "99999999999999999999", "short.avi", "2147483647", "0", "2147483648", "7",
                             "3", "0", "1", "1"})
        .exits(0)
        .prints("Capture from file short.avi\nstartcapture = 1\nendcapture = -1\n"),
    Row("ScenelearnShortClip")
        .runs("scenelearn", {"1", "30", "short.avi"})
        .exits(0)
        .prints("Capture from file short.avi\nstartcapture = 1\nendcapture = 30\n"),
    Row("ScenelearnCutClip")
        .runs("scenelearn", {"2", "4", "cut.avi"})
        .exits(0)
        .prints("Capture from file cut.avi\nstartcapture = 2\nendcapture = 4\n"),
    Row("ScenelearnTinyClip")
        .runs("scenelearn", {"0", "2", "tiny.avi"})
        .exits(0)
        .prints("Capture from file tiny.avi\nstartcapture = 0\nendcapture = 2\n"),
    Row("ScenelearnFedPipe")
        .runs("scenelearn", {"1", "5", kStream})
        .exits(0)
        .prints("Capture from file stream.avi\nstartcapture = 1\nendcapture = 5\n")
        .fedFrom("short.avi"),
    Row("ScenelearnPipeClosedUnwritten")
        .runs("scenelearn", {"1", "5", kStream})
        .exits(255)
        .prints("Capture from file stream.avi\nCouldn't open stream.avi\n")
        .fedFrom(kEmptyFeed),
    Row("ScenelearnPausesAtFrameFifty")
        .runs("scenelearn", {"1", "30", "clip.avi"})
        .waitsForKey()
        .prints("Capture from file clip.avi\nstartcapture = 1\nendcapture = 30\n\n . . . wait for it . . .\n\n\n"
                "Video paused for your convienience at frame 50"),

    // FFmpeg's voice on a mistyped picture-sequence pattern and a sequence
    // whose pictures change size.
    Row("ScenelearnMistypedPattern")
        .runs("scenelearn", {"1", "30", "nofile%06d.png"})
        .exits(255)
        .prints("Capture from file nofile%06d.png\nCouldn't open nofile%06d.png\n"),
    Row("ScenelearnSequenceChangesSize")
        .runs("scenelearn", {"1", "2", "resized/f%06d.png"})
        .exits(0)
        .prints("Capture from file resized/f%06d.png\nstartcapture = 1\nendcapture = 2\n"),
};

// The rows become tests named Scenelearn/BadInputCorpus.<test>/<row name>, and the row is also
// what GoogleTest prints as the parameter, through PrintTo in corpus_case.hpp, in place of a dump
// of the object's bytes. A failure can thus be traced to its row by name alone. As the name is
// taken from the row and not from its position, rows can be added or moved without renaming the
// other tests.
INSTANTIATE_TEST_SUITE_P(Scenelearn, BadInputCorpus, ::testing::ValuesIn(kScenelearnRows), rowName);

}  // namespace
}  // namespace corpus
