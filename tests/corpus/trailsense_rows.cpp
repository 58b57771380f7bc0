// The bad-input corpus rows of trailsense.

#include "corpus_case.hpp"

namespace corpus {
namespace {

const char* const kTrailHelp = "\n\nThis one uses a video camera to demonstrate motion templates in chapter 10.\n";
const char* const kTrailFailed = "\nFailed to open camera or file\n\n\nThis one uses";

const CorpusCase kTrailsenseRows[] = {
    // trailsense: a source that does not open gives its message, the help
    // text and status -1; a clip plays to its end (status 0).
    Row("TrailsenseMissing").runs("trailsense", {"missing.avi"}).exits(255).prints(kTrailFailed),
    Row("TrailsenseEmpty").runs("trailsense", {"empty.avi"}).exits(255).prints(kTrailFailed),
    Row("TrailsenseText").runs("trailsense", {"text.avi"}).exits(255).prints(kTrailFailed),
    Row("TrailsenseFolder").runs("trailsense", {"folder.avi"}).exits(255).prints(kTrailFailed),
    Row("TrailsenseDevice").runs("trailsense", {"/dev/null"}).exits(255).prints(kTrailFailed),
    Row("TrailsenseLongName").runs("trailsense", {kLongArgument}).exits(255).prints(kTrailFailed),
    Row("TrailsenseAbsentCamera").runs("trailsense", {"9"}).exits(255).prints(kTrailFailed).needsNoCamera(9),
    Row("TrailsenseTwoArguments").runs("trailsense", {"clip.avi", "clip.avi"}).exits(255).prints(kTrailFailed),
    Row("TrailsenseManyArguments").runs("trailsense", {kManyArguments}).exits(255).prints(kTrailFailed),
    Row("TrailsenseClip").runs("trailsense", {"clip.avi"}).exits(0).prints(kTrailHelp),
    Row("TrailsenseCutClip").runs("trailsense", {"cut.avi"}).exits(0).prints(kTrailHelp),
    Row("TrailsenseTinyClip").runs("trailsense", {"tiny.avi"}).exits(0).prints(kTrailHelp),
    Row("TrailsensePictureFile").runs("trailsense", {"colour.png"}).exits(0).prints(kTrailHelp),
    Row("TrailsenseFedPipe").runs("trailsense", {kStream}).exits(0).prints(kTrailHelp).fedFrom("clip.avi"),
    Row("TrailsensePipeFedText").runs("trailsense", {kStream}).exits(255).prints(kTrailFailed).fedFrom("text.avi"),
    Row("TrailsensePipeClosedUnwritten")
        .runs("trailsense", {kStream})
        .exits(255)
        .prints(kTrailFailed)
        .fedFrom(kEmptyFeed),

    // FFmpeg's voice on a mistyped picture-sequence pattern, a damaged
    // motion-JPEG clip and a sequence whose pictures change size.
    Row("TrailsenseMistypedPattern").runs("trailsense", {"nofile%06d.png"}).exits(255).prints(kTrailFailed),
    Row("TrailsenseDamagedMjpegClip").runs("trailsense", {"damaged-mjpg.avi"}).exits(0).prints(kTrailHelp),
    Row("TrailsenseSequenceChangesSize").runs("trailsense", {"resized/f%06d.png"}).exits(0).prints(kTrailHelp),
};

INSTANTIATE_TEST_SUITE_P(Trailsense, BadInputCorpus, ::testing::ValuesIn(kTrailsenseRows), rowName);

}  // namespace
}  // namespace corpus
