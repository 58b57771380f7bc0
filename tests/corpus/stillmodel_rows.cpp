// The bad-input corpus rows of stillmodel.

#include "corpus_case.hpp"

namespace corpus {
namespace {

const CorpusCase kStillmodelRows[] = {
    // stillmodel: a missing file name or a video it cannot open is named in
    // one line on standard error, status -1; a video that opens plays to its
    // end (status 0), and the one line on standard output comes at frame
    // 100 of a clip long enough.
    Row("StillmodelNoArguments")
        .runs("stillmodel", {})
        .exits(255)
        .reports("stillmodel: no video file given (usage: stillmodel VIDEO_FILE)"),
    Row("StillmodelMissing")
        .runs("stillmodel", {"missing.avi"})
        .exits(255)
        .reports("stillmodel: cannot open the video file missing.avi"),
    Row("StillmodelEmpty")
        .runs("stillmodel", {"empty.avi"})
        .exits(255)
        .reports("stillmodel: cannot open the video file empty.avi"),
    Row("StillmodelText")
        .runs("stillmodel", {"text.avi"})
        .exits(255)
        .reports("stillmodel: cannot open the video file text.avi"),
    Row("StillmodelFolder")
        .runs("stillmodel", {"folder.avi"})
        .exits(255)
        .reports("stillmodel: cannot open the video file folder.avi"),
    Row("StillmodelDevice")
        .runs("stillmodel", {"/dev/null"})
        .exits(255)
        .reports("stillmodel: cannot open the video file /dev/null"),
    Row("StillmodelLongName")
        .runs("stillmodel", {kLongArgument})
        .exits(255)
        .reports("stillmodel: cannot open the video file aaaaaaaa"),
    Row("StillmodelManyArguments")
        .runs("stillmodel", {kManyArguments})
        .exits(255)
        .reports("stillmodel: cannot open the video file 1"),
    Row("StillmodelCutClip").runs("stillmodel", {"cut.avi"}).exits(0),
    Row("StillmodelTinyClip").runs("stillmodel", {"tiny.avi"}).exits(0),
    Row("StillmodelClip").runs("stillmodel", {"clip.avi"}).exits(0).prints("Background model is created!\n"),
    Row("StillmodelFedPipe")
        .runs("stillmodel", {kStream})
        .exits(0)
        .prints("Background model is created!\n")
        .fedFrom("clip.avi"),
    Row("StillmodelPipeClosedUnwritten")
        .runs("stillmodel", {kStream})
        .exits(255)
        .reports("stillmodel: cannot open the video file stream.avi")
        .fedFrom(kEmptyFeed),

    // FFmpeg's voice on a mistyped picture-sequence pattern, a damaged
    // motion-JPEG clip and a sequence whose pictures change size.
    Row("StillmodelMistypedPattern")
        .runs("stillmodel", {"nofile%06d.png"})
        .exits(255)
        .reports("stillmodel: cannot open the video file nofile%06d.png"),
    Row("StillmodelDamagedMjpegClip").runs("stillmodel", {"damaged-mjpg.avi"}).exits(0),
    Row("StillmodelSequenceChangesSize")
        .runs("stillmodel", {"resized/f%06d.png"})
        .exits(0)
        .prints("Frame size changed from 64x48 to 32x24; stopping\n"),
};

INSTANTIATE_TEST_SUITE_P(Stillmodel, BadInputCorpus, ::testing::ValuesIn(kStillmodelRows), rowName);

}  // namespace
}  // namespace corpus
