// The bad-input corpus rows of scenescore.

#include "corpus_case.hpp"
#include "testkit/program_run.hpp"

namespace corpus {
namespace {

// The seq-... folders are copies of a sequence of 34 frames, so with training on 1 to 30 the
// altered files, 31 to 34, fall in the part that is scored. Notes on standard error need reports()
// even when the status is 0. The bash rows make standard output fail: /dev/full refuses every
// write, >&- closes the descriptor, and a reader that quits breaks the pipe. The last cannot use
// exec for a pipeline, so PIPESTATUS[0] passes on scenescore's status instead of that of true;
// ignoring PIPE turns the signal into a write error.
const CorpusCase kScenescoreRows[] = {
    // Sequences with files that are not what they should be.
    Row("ScenescoreRangeFileIsAPipe")
        .runs("scenescore", {"1", "30", "seq-range-pipe"})
        .exits(2)
        .reports("scenescore: seq-range-pipe/temporalROI.txt: cannot be read (not a regular file)"),
    Row("ScenescoreRangeFileHugeAndSparse")
        .runs("scenescore", {"1", "30", "seq-range-huge"})
        .exits(2)
        .reports("scenescore: seq-range-huge/temporalROI.txt: malformed, expected two frame numbers"),
    Row("ScenescoreFrameClaimingMore")
        .runs("scenescore", {"1", "30", "seq-frame-claims"})
        .exits(2)
        .reports("scenescore: seq-frame-claims/input/in000033.png: cannot be read as a picture (its header claims "
                 "30000 x 30000"),
    Row("ScenescoreTruthClaimingMore")
        .runs("scenescore", {"1", "30", "seq-truth-claims"})
        .exits(2)
        .reports(
            "scenescore: seq-truth-claims/groundtruth/gt000032.png: cannot be read as a picture (its header claims "
            "30000 x 30000"),
    Row("ScenescoreTruthIsAFolder")
        .runs("scenescore", {"1", "30", "seq-truth-folder"})
        .exits(2)
        .reports("scenescore: seq-truth-folder/groundtruth/gt000032.png: not a regular file"),
    Row("ScenescoreRoiIsAPipe")
        .runs("scenescore", {"1", "30", "seq-roi-pipe"})
        .exits(2)
        .reports("scenescore: seq-roi-pipe/ROI.bmp: not a regular file"),
    Row("ScenescoreRoiLinkToNothing")
        .runs("scenescore", {"1", "30", "seq-roi-dangling"})
        .exits(2)
        .reports("scenescore: seq-roi-dangling/ROI.bmp: a link to nothing (gone.bmp)"),
    Row("ScenescoreGapInTheInput")
        .runs("scenescore", {"1", "30", "seq-gap"})
        .exits(2)
        .reports("scenescore: seq-gap/input/in000032.png: missing, a gap after frame 31 of the sequence"),
    Row("ScenescoreStrayJpegBesidePngs")
        .runs("scenescore", {"1", "30", "seq-stray-jpeg"})
        .exits(2)
        .reports(
            "scenescore: seq-stray-jpeg/input: pictures of two types, in000001.jpg and in000001.png; a sequence is all "
            ".jpg or all .png"),

    // scenescore's extreme numbers, unused arguments, plots that cannot be
    // written and benchmark roots without videos.
    Row("ScenescoreLargestNumbers")
        .runs("scenescore", {"2147483647", "2147483647", "seq"})
        .exits(0)
        .prints("model ")
        .reports("scenescore: note: frames 31 to 34 are counted before the models segment (endcapture = 2147483647)"),
    Row("ScenescoreStrayFolder")
        .runs("scenescore", {"1", "30", "seq", "seq-gap"})
        .exits(0)
        .prints("model ")
        .reports("scenescore: note: argument 'seq-gap' not used (a number starts with a digit)"),
    Row("ScenescorePlotInAMissingFolder")
        .runs("scenescore", {"1", "30", "seq", "--sweep", "--plot", "nowhere/p.png"})
        .exits(2)
        .reports("scenescore: nowhere/p.png: cannot write the plot: No such file or directory"),
    Row("ScenescoreDatasetWithoutVideos")
        .runs("scenescore", {"--dataset", "folder.png"})
        .exits(2)
        .reports("scenescore: folder.png: no videos (a video is a folder ROOT/CATEGORY/VIDEO holding input/)"),
    Row("ScenescoreDatasetOfAFile")
        .runs("scenescore", {"--dataset", "text.png", "--jobs", "2"})
        .exits(2)
        .reports("scenescore: text.png: no such folder"),
    Row("ScenescoreStandardOutputFull")
        .runs("/bin/bash",
              {"-c", "exec \"$0\" \"$@\" >/dev/full", testkit::programPath("scenescore"), "1", "30", "seq"})
        .exits(2)
        .reports("scenescore: standard output: No space left on device"),
    Row("ScenescoreStandardOutputClosed")
        .runs("/bin/bash", {"-c", "exec \"$0\" \"$@\" >&-", testkit::programPath("scenescore"), "1", "30", "seq"})
        .exits(2)
        .reports("scenescore: standard output: Bad file descriptor"),
    Row("ScenescoreReaderGoneWithSigpipeIgnored")
        .runs("/bin/bash", {"-c", "trap '' PIPE; \"$0\" \"$@\" | true; exit ${PIPESTATUS[0]}",
                            testkit::programPath("scenescore"), "1", "30", "seq"})
        .exits(2)
        .reports("scenescore: standard output: Broken pipe"),
};

// GoogleTest asks for these values when it registers the parameterized tests at its own start-up,
// after the table above has been built. Each test then works on its own copy of a row. The text
// pointers inside a row, such as output and errors, are copied as pointers only, so they must
// refer to string literals or other storage that lasts for the whole run; a temporary
// std::string's c_str() would dangle. Program, name and arguments are std::string and carry their
// own text, which is why programPath's result can be handed over directly.
INSTANTIATE_TEST_SUITE_P(Scenescore, BadInputCorpus, ::testing::ValuesIn(kScenescoreRows), rowName);

}  // namespace
}  // namespace corpus
