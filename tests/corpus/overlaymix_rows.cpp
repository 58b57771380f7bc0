// The bad-input corpus rows of overlaymix.

#include "corpus_case.hpp"

namespace corpus {
namespace {

const CorpusCase kOverlaymixRows[] = {
    // overlaymix: silent, status 0, ends at once on a picture it cannot
    // read; any rectangle and any weights are shown.
    Row("OverlaymixNoArguments").runs("overlaymix", {}).exits(0),
    Row("OverlaymixSevenArguments").runs("overlaymix", {"colour.png", "colour.png", "0", "0", "8", "8", "1"}).exits(0),
    Row("OverlaymixManyArguments").runs("overlaymix", {"colour.png", "colour.png", kManyArguments}).exits(0),
    Row("OverlaymixMissing").runs("overlaymix", {"missing.png", "colour.png", "0", "0", "8", "8", "1", "1"}).exits(0),
    Row("OverlaymixEmpty").runs("overlaymix", {"colour.png", "empty.png", "0", "0", "8", "8", "1", "1"}).exits(0),
    Row("OverlaymixText").runs("overlaymix", {"text.png", "colour.png", "0", "0", "8", "8", "1", "1"}).exits(0),
    Row("OverlaymixCutPng").runs("overlaymix", {"colour.png", "cut.png", "0", "0", "8", "8", "1", "1"}).exits(0),
    Row("OverlaymixOversizedHeader")
        .runs("overlaymix", {"huge.png", "colour.png", "0", "0", "8", "8", "1", "1"})
        .exits(0),
    Row("OverlaymixFolder").runs("overlaymix", {"colour.png", "folder.png", "0", "0", "8", "8", "1", "1"}).exits(0),
    Row("OverlaymixPipeWithoutWriter")
        .runs("overlaymix", {"pipe.png", "colour.png", "0", "0", "8", "8", "1", "1"})
        .exits(0),
    Row("OverlaymixDevice").runs("overlaymix", {"colour.png", "/dev/null", "0", "0", "8", "8", "1", "1"}).exits(0),
    Row("OverlaymixLongName").runs("overlaymix", {"colour.png", kLongArgument, "0", "0", "8", "8", "1", "1"}).exits(0),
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
        .exits(0),
    Row("OverlaymixBmpClaimingMore")
        .runs("overlaymix", {"colour.png", "claims.bmp", "0", "0", "8", "8", "1", "1"})
        .exits(0),
};

INSTANTIATE_TEST_SUITE_P(Overlaymix, BadInputCorpus, ::testing::ValuesIn(kOverlaymixRows), rowName);

}  // namespace
}  // namespace corpus
