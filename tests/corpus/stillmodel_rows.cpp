// The bad-input corpus rows of stillmodel.

#include "corpus_case.hpp"

namespace corpus {
namespace {

const CorpusCase kStillmodelRows[] = {
    // stillmodel: silent and status 0 whatever it is given; the one line
    // comes at frame 100 of a clip long enough.
    Row("StillmodelNoArguments").runs("stillmodel", {}).exits(0),
    Row("StillmodelMissing").runs("stillmodel", {"missing.avi"}).exits(0),
    Row("StillmodelEmpty").runs("stillmodel", {"empty.avi"}).exits(0),
    Row("StillmodelText").runs("stillmodel", {"text.avi"}).exits(0),
    Row("StillmodelFolder").runs("stillmodel", {"folder.avi"}).exits(0),
    Row("StillmodelDevice").runs("stillmodel", {"/dev/null"}).exits(0),
    Row("StillmodelLongName").runs("stillmodel", {kLongArgument}).exits(0),
    Row("StillmodelManyArguments").runs("stillmodel", {kManyArguments}).exits(0),
    Row("StillmodelCutClip").runs("stillmodel", {"cut.avi"}).exits(0),
    Row("StillmodelTinyClip").runs("stillmodel", {"tiny.avi"}).exits(0),
    Row("StillmodelClip").runs("stillmodel", {"clip.avi"}).exits(0).prints("Background model is created!\n"),
    Row("StillmodelFedPipe")
        .runs("stillmodel", {kStream})
        .exits(0)
        .prints("Background model is created!\n")
        .fedFrom("clip.avi"),
    Row("StillmodelPipeClosedUnwritten").runs("stillmodel", {kStream}).exits(0).fedFrom(kEmptyFeed),

    // FFmpeg's voice on a mistyped picture-sequence pattern, a damaged
    // motion-JPEG clip and a sequence whose pictures change size.
    Row("StillmodelMistypedPattern").runs("stillmodel", {"nofile%06d.png"}).exits(0),
    Row("StillmodelDamagedMjpegClip").runs("stillmodel", {"damaged-mjpg.avi"}).exits(0),
    Row("StillmodelSequenceChangesSize")
        .runs("stillmodel", {"resized/f%06d.png"})
        .exits(0)
        .prints("Frame size changed from 64x48 to 32x24; stopping\n"),
};

INSTANTIATE_TEST_SUITE_P(Stillmodel, BadInputCorpus, ::testing::ValuesIn(kStillmodelRows), rowName);

}  // namespace
}  // namespace corpus
