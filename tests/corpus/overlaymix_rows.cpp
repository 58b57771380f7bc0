// The bad-input corpus rows of overlaymix.

#include "corpus_case.hpp"

namespace corpus {
namespace {

// Rows without prints() expect an empty standard output, and rows without reports() no line of
// overlaymix's own on standard error; for warned.png that leaves libpng's warning aside. The
// 1000-argument placeholder follows two pictures, hence "not 1002". The bad picture is first in
// some rows and second in others, so both reads are covered. The rectangles use both ends of the
// int range, where negating -2147483648 or adding to 2147483647 would overflow. The weight -1e300
// fits a double but not a float, and "nan" and "-inf" are accepted as well. The 80 x 64 rectangle
// spans the whole of both 16-bit pictures.
const CorpusCase kOverlaymixRows[] = {
    // overlaymix: nothing on standard output; a wrong count of arguments or
    // a picture it cannot read is named in one line on standard error and
    // ends it at once with status -1; any rectangle and any weights are
    // shown.
    Row("OverlaymixNoArguments")
        .runs("overlaymix", {})
        .exits(255)
        .reports(
            "overlaymix: takes 8 arguments, not 0 (usage: overlaymix PICTURE1 PICTURE2 X Y WIDTH HEIGHT ALPHA BETA)"),
    Row("OverlaymixSevenArguments")
        .runs("overlaymix", {"colour.png", "colour.png", "0", "0", "8", "8", "1"})
        .exits(255)
        .reports(
            "overlaymix: takes 8 arguments, not 7 (usage: overlaymix PICTURE1 PICTURE2 X Y WIDTH HEIGHT ALPHA BETA)"),
    Row("OverlaymixManyArguments")
        .runs("overlaymix", {"colour.png", "colour.png", kManyArguments})
        .exits(255)
        .reports("overlaymix: takes 8 arguments, not 1002 (usage: overlaymix PICTURE1 PICTURE2 X Y WIDTH HEIGHT ALPHA "
                 "BETA)"),
    Row("OverlaymixMissing")
        .runs("overlaymix", {"missing.png", "colour.png", "0", "0", "8", "8", "1", "1"})
        .exits(255)
        .reports("overlaymix: cannot read the picture missing.png"),
    Row("OverlaymixEmpty")
        .runs("overlaymix", {"colour.png", "empty.png", "0", "0", "8", "8", "1", "1"})
        .exits(255)
        .reports("overlaymix: cannot read the picture empty.png"),
    Row("OverlaymixText")
        .runs("overlaymix", {"text.png", "colour.png", "0", "0", "8", "8", "1", "1"})
        .exits(255)
        .reports("overlaymix: cannot read the picture text.png"),
    Row("OverlaymixCutPng")
        .runs("overlaymix", {"colour.png", "cut.png", "0", "0", "8", "8", "1", "1"})
        .exits(255)
        .reports("overlaymix: cannot read the picture cut.png"),
    Row("OverlaymixOversizedHeader")
        .runs("overlaymix", {"huge.png", "colour.png", "0", "0", "8", "8", "1", "1"})
        .exits(255)
        .reports("overlaymix: cannot read the picture huge.png"),
    Row("OverlaymixFolder")
        .runs("overlaymix", {"colour.png", "folder.png", "0", "0", "8", "8", "1", "1"})
        .exits(255)
        .reports("overlaymix: cannot read the picture folder.png"),
    Row("OverlaymixPipeWithoutWriter")
        .runs("overlaymix", {"pipe.png", "colour.png", "0", "0", "8", "8", "1", "1"})
        .exits(255)
        .reports("overlaymix: cannot read the picture pipe.png"),
    Row("OverlaymixDevice")
        .runs("overlaymix", {"colour.png", "/dev/null", "0", "0", "8", "8", "1", "1"})
        .exits(255)
        .reports("overlaymix: cannot read the picture /dev/null"),
    Row("OverlaymixLongName")
        .runs("overlaymix", {"colour.png", kLongArgument, "0", "0", "8", "8", "1", "1"})
        .exits(255)
        .reports("overlaymix: cannot read the picture aaaaaaaa"),
    Row("OverlaymixCutJpeg").runs("overlaymix", {"cut.jpg", "colour.png", "0", "0", "8", "8", "1", "1"}).waitsForKey(),
    Row("OverlaymixPngWithWarning")
        .runs("overlaymix", {"colour.png", "warned.png", "0", "0", "8", "8", "0.5", "0.5"})
        .waitsForKey(),
    Row("OverlaymixGreyOnAlpha")
        .runs("overlaymix", {"alpha.png", "grey.png", "3", "3", "20", "20", "0.5", "0.5"})
        .waitsForKey(),
    Row("OverlaymixSixteenBit")
        .runs("overlaymix", {"deep.png", "grey16.png", "0", "0", "80", "64", "1", "1"})
        .waitsForKey(),
    Row("OverlaymixOnePixel")
        .runs("overlaymix", {"one.png", "one.png", "0", "0", "1", "1", "0.5", "0.5"})
        .waitsForKey(),
    Row("OverlaymixHugeWeights")
        .runs("overlaymix", {"colour.png", "odd.png", "5", "5", "50", "50", "1e9", "-1e300"})
        .waitsForKey(),
    Row("OverlaymixWeightsNotNumbers")
        .runs("overlaymix", {"colour.png", "odd.png", "5", "5", "50", "50", "nan", "-inf"})
        .waitsForKey(),
    Row("OverlaymixHostileRectangle")
        .runs("overlaymix",
              {"colour.png", "odd.png", "-2147483648", "2147483647", "2147483647", "-2147483648", "1", "1"})
        .waitsForKey(),
    Row("OverlaymixRectangleCoveringAll")
        .runs("overlaymix",
              {"sliver.png", "colour.png", "-2147483648", "-2147483648", "2147483647", "2147483647", "2", "2"})
        .waitsForKey(),

    // Headers claiming far more pixels than their bytes hold.
    Row("OverlaymixJpegClaimingMore")
        .runs("overlaymix", {"claims.jpg", "colour.png", "0", "0", "8", "8", "1", "1"})
        .exits(255)
        .reports("overlaymix: cannot read the picture claims.jpg"),
    Row("OverlaymixBmpClaimingMore")
        .runs("overlaymix", {"colour.png", "claims.bmp", "0", "0", "8", "8", "1", "1"})
        .exits(255)
        .reports("overlaymix: cannot read the picture claims.bmp"),
};

INSTANTIATE_TEST_SUITE_P(Overlaymix, BadInputCorpus, ::testing::ValuesIn(kOverlaymixRows), rowName);

}  // namespace
}  // namespace corpus
