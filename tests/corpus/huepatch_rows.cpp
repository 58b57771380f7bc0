// The bad-input corpus rows of huepatch.

#include "corpus_case.hpp"

namespace corpus {
namespace {

// Start of the output when huepatch gets two readable pictures and no third argument. A third
// argument turns the first line into "Patch = 1" with the type it gave, so those rows spell out
// their own text.
const char* const kHuePixel = "Patch = 0, type = 0\nDoing cvCalcBackProject()\n";

// Status -1 reaches the parent as its low eight bits, hence 255. The image number in a message is
// the argument's position, so the bad picture stands first in some rows and second in others.
// Expected output is only a beginning: the long name stops after eight letters, and "ftmp count =
// " leaves the count open. In the third argument "x" counts as type 0, "-1" is refused, and the
// 1000 arguments begin with "1", giving type 1. A cut JPEG is shown where a cut PNG is refused.
// Rows without reports() expect no line of huepatch's own on standard error.
const CorpusCase kHuepatchRows[] = {
    // huepatch: "Error on reading image N: PATH" and status -1 for every
    // picture it cannot read; a picture it reads, however odd, is shown.
    Row("HuepatchNoArguments").runs("huepatch", {}).exits(255).prints("Error: Wrong number of arguments\n"),
    Row("HuepatchMissingModel")
        .runs("huepatch", {"missing.png", "colour.png"})
        .exits(255)
        .prints("Patch = 0, type = 0\nError on reading image 1: missing.png\n"),
    Row("HuepatchEmptyTest")
        .runs("huepatch", {"colour.png", "empty.png"})
        .exits(255)
        .prints("Patch = 0, type = 0\nError on reading image 2: empty.png\n"),
    Row("HuepatchTextModel")
        .runs("huepatch", {"text.png", "colour.png"})
        .exits(255)
        .prints("Patch = 0, type = 0\nError on reading image 1: text.png\n"),
    Row("HuepatchCutPng")
        .runs("huepatch", {"cut.png", "colour.png"})
        .exits(255)
        .prints("Patch = 0, type = 0\nError on reading image 1: cut.png\n"),
    Row("HuepatchOversizedHeader")
        .runs("huepatch", {"colour.png", "huge.png"})
        .exits(255)
        .prints("Patch = 0, type = 0\nError on reading image 2: huge.png\n"),
    Row("HuepatchFolder")
        .runs("huepatch", {"folder.png", "colour.png"})
        .exits(255)
        .prints("Patch = 0, type = 0\nError on reading image 1: folder.png\n"),
    Row("HuepatchPipeWithoutWriter")
        .runs("huepatch", {"colour.png", "pipe.png"})
        .exits(255)
        .prints("Patch = 0, type = 0\nError on reading image 2: pipe.png\n"),
    Row("HuepatchSocket")
        .runs("huepatch", {"socket.png", "colour.png"})
        .exits(255)
        .prints("Patch = 0, type = 0\nError on reading image 1: socket.png\n"),
    Row("HuepatchDevice")
        .runs("huepatch", {"colour.png", "/dev/zero"})
        .exits(255)
        .prints("Patch = 0, type = 0\nError on reading image 2: /dev/zero\n"),
    Row("HuepatchLongName")
        .runs("huepatch", {kLongArgument, "colour.png"})
        .exits(255)
        .prints("Patch = 0, type = 0\nError on reading image 1: aaaaaaaa"),
    Row("HuepatchCutJpeg").runs("huepatch", {"colour.png", "cut.jpg"}).waitsForKey().prints(kHuePixel),
    Row("HuepatchPngWithWarning").runs("huepatch", {"warned.png", "colour.png"}).waitsForKey().prints(kHuePixel),
    Row("HuepatchOnePixel").runs("huepatch", {"one.png", "one.png"}).waitsForKey().prints(kHuePixel),
    Row("HuepatchGreyAndSixteenBitColour").runs("huepatch", {"grey.png", "deep.png"}).waitsForKey().prints(kHuePixel),
    Row("HuepatchSixteenBitGreyAndAlpha").runs("huepatch", {"grey16.png", "alpha.png"}).waitsForKey().prints(kHuePixel),
    Row("HuepatchSliver").runs("huepatch", {"sliver.png", "colour.png"}).waitsForKey().prints(kHuePixel),
    Row("HuepatchPatchOfExactlyOnePatch")
        .runs("huepatch", {"colour.png", "odd.png", "3"})
        .waitsForKey()
        .prints("Patch = 1, type = 3\nDoing cvCalcBackProjectPatch() with type =3\nftmp count = "),
    Row("HuepatchPatchTestTooSmall")
        .runs("huepatch", {"colour.png", "one.png", "1"})
        .exits(255)
        .prints("Patch = 1, type = 1\nError: test image is 1 x 1, smaller than the 61 x 61 patch\n"),
    Row("HuepatchNegativeMethod")
        .runs("huepatch", {"colour.png", "colour.png", "-1"})
        .exits(255)
        .prints("Patch = 1, type = -1\nError: patch_type -1 is not a method of matching; use 0, 1, 2 or 3\n"),
    Row("HuepatchMethodNotANumber")
        .runs("huepatch", {"colour.png", "colour.png", "x"})
        .waitsForKey()
        .prints("Patch = 1, type = 0\nDoing cvCalcBackProjectPatch() with type =0\nftmp count = "),
    Row("HuepatchManyArguments")
        .runs("huepatch", {"colour.png", "colour.png", kManyArguments})
        .waitsForKey()
        .prints("Patch = 1, type = 1\nDoing cvCalcBackProjectPatch() with type =1\nftmp count = "),

    // Headers claiming far more pixels than their bytes hold, and a large
    // picture that fits.
    Row("HuepatchJpegClaimingMore")
        .runs("huepatch", {"colour.png", "claims.jpg"})
        .exits(255)
        .prints("Patch = 0, type = 0\nError on reading image 2: claims.jpg\n"),
    Row("HuepatchPngClaimingMore")
        .runs("huepatch", {"claims.png", "colour.png"})
        .exits(255)
        .prints("Patch = 0, type = 0\nError on reading image 1: claims.png\n"),
    Row("HuepatchLargePictureThatFits").runs("huepatch", {"large.png", "large.png"}).waitsForKey().prints(kHuePixel),
};

// Registers one test per row, with rowName supplying the last part of its name, as in
// Huepatch/BadInputCorpus.<test>/HuepatchSliver. GoogleTest accepts only letters, digits and
// underscores there and stops on a duplicate, so a new row needs a fresh name of that form. The
// prefix must differ from those of the other tables, which all instantiate the same suite.
INSTANTIATE_TEST_SUITE_P(Huepatch, BadInputCorpus, ::testing::ValuesIn(kHuepatchRows), rowName);

}  // namespace
}  // namespace corpus
