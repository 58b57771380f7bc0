// The bad-input corpus rows of VisageFind.

#include "corpus_case.hpp"

namespace corpus {
namespace {

const CorpusCase kVisageFindRows[] = {
    // VisageFind: no arguments; it reads its cascade from the folder it
    // starts in. Any cascade it cannot use gives its message box (which
    // waits for the user), a pipe of that name is never opened.
    Row("VisageFindWithCascade").runs("VisageFind", {}).waitsForKey().startsIn("vf-cascade"),
    Row("VisageFindNoCascade").runs("VisageFind", {}).waitsForKey().startsIn("vf-none"),
    Row("VisageFindCascadeEmpty").runs("VisageFind", {}).waitsForKey().startsIn("vf-empty"),
    Row("VisageFindCascadeText").runs("VisageFind", {}).waitsForKey().startsIn("vf-text"),
    Row("VisageFindCascadeCut").runs("VisageFind", {}).waitsForKey().startsIn("vf-cut"),
    Row("VisageFindCascadeFolder").runs("VisageFind", {}).waitsForKey().startsIn("vf-folder"),
    Row("VisageFindCascadePipe").runs("VisageFind", {}).waitsForKey().startsIn("vf-pipe"),
    Row("VisageFindIgnoresArguments").runs("VisageFind", {kManyArguments}).waitsForKey().startsIn("vf-none"),

    // A cascade whose first node names feature 99999999: refused (its box)
    // before the library's detector would read far outside its features.
    Row("VisageFindCascadePlanted").runs("VisageFind", {}).waitsForKey().startsIn("vf-planted"),
};

INSTANTIATE_TEST_SUITE_P(VisageFind, BadInputCorpus, ::testing::ValuesIn(kVisageFindRows), rowName);

}  // namespace
}  // namespace corpus
