/*
 * Checks how code books learn, classify and drop stale elements, for single pixels and for whole
 * images. The small tests follow hand-computed numbers through one book. The randomized ones feed
 * the same pixel stream to cbUpdate, to the per-channel kernel and, in part, to a reference model,
 * and compare the books field by field or byte by byte. The image tests run the same passes on one
 * thread and on many and require equal books and masks, with SeenRanges held to the masks of
 * cbForegroundImage. The cv::RNG streams have fixed seeds, so a failing case can be repeated.
 */
#include "scenelearn/codebook.hpp"
#include "scenelearn/seen_ranges.hpp"

// The kernels behind cbUpdate, for comparing the vector path with the
// per-channel loop.
#include "../src/codebook_kernels.hpp"

#include "reference/codebook_model.hpp"
#include "testkit/images.hpp"
#include "testkit/thread_count.hpp"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <array>
#include <cstdint>
#include <climits>
#include <cstring>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

using scenelearn::cbClearStale;
using scenelearn::cbCountForeground;
using scenelearn::cbForeground;
using scenelearn::cbUpdate;
using scenelearn::CodeBook;
using scenelearn::CodeBookArray;
using scenelearn::CodeBookSides;
using scenelearn::CodeElement;
using scenelearn_reference::ModelBook;
using scenelearn_reference::modelClearStale;
using scenelearn_reference::modelForeground;
using scenelearn_reference::modelUpdate;

using Pixel = std::array<std::uint8_t, 3>;
using Triple = std::array<int, 3>;

// With a bound of 10 a new element's box runs from the value minus 10 to the value plus 10. The
// expected edges in the hand-written tests are worked out from this.
const int kBounds[3] = {10, 10, 10};

// Widened to int so that the edges compare with Triple literals in one check and a failure prints
// them as numbers.
Triple highOf(const CodeElement& e) { return {e.boxHigh[0], e.boxHigh[1], e.boxHigh[2]}; }
Triple lowOf(const CodeElement& e) { return {e.boxLow[0], e.boxLow[1], e.boxLow[2]}; }
Triple seenHighOf(const CodeElement& e) { return {e.seenHigh[0], e.seenHigh[1], e.seenHigh[2]}; }
Triple seenLowOf(const CodeElement& e) { return {e.seenLow[0], e.seenLow[1], e.seenLow[2]}; }

// Returns the index of the element that took the pixel, whether it matched or was just appended.
int update(CodeBook& book, Pixel p, int channels = 3) { return cbUpdate(p.data(), book, kBounds, channels); }

// ---- Learning ------------------------------------------------------------

TEST(CodebookUpdate, FirstUpdateMakesOneElementAroundThePixel) {
  CodeBook book;
  EXPECT_EQ(update(book, {100, 128, 128}), 0);
  ASSERT_EQ(book.size(), 1u);
  const CodeElement& e = book[0];
  EXPECT_EQ(highOf(e), (Triple{110, 138, 138}));
  EXPECT_EQ(lowOf(e), (Triple{90, 118, 118}));
  EXPECT_EQ(seenHighOf(e), (Triple{100, 128, 128}));
  EXPECT_EQ(seenLowOf(e), (Triple{100, 128, 128}));
  // Updates count from 1, so the first pixel stamps its element with 1, the same number
  // updateCount holds afterwards.
  EXPECT_EQ(e.lastMatch, 1);
  EXPECT_EQ(e.longestMiss, 0);
  EXPECT_EQ(book.updateCount, 1);
}

TEST(CodebookUpdate, SecondUpdateGrowsTheBoxOneStepTowardsThePixel) {
  CodeBook book;
  update(book, {100, 128, 128});
  EXPECT_EQ(update(book, {105, 128, 128}), 0);
  ASSERT_EQ(book.size(), 1u);
  const CodeElement& e = book[0];
  // 105 lies inside the box 90..110, and 105 + 10 = 115 reaches past its high edge, so that edge
  // moves by one to 111 and not straight to 115. On the low side 105 - 10 = 95 is still above 90,
  // so nothing moves.
  EXPECT_EQ(highOf(e), (Triple{111, 138, 138}));
  EXPECT_EQ(lowOf(e), (Triple{90, 118, 118}));
  EXPECT_EQ(seenHighOf(e), (Triple{105, 128, 128}));
  EXPECT_EQ(seenLowOf(e), (Triple{100, 128, 128}));
  EXPECT_EQ(e.lastMatch, 2);
  EXPECT_EQ(book.updateCount, 2);
}

TEST(CodebookUpdate, LowerValueWidensTheSeenRangeDownAndTheBoxOneStep) {
  CodeBook book;
  update(book, {100, 128, 128});
  update(book, {93, 120, 128});
  const CodeElement& e = book[0];
  // Channel 0 reaches down to 83 and channel 1 to 110, below the edges 90 and 118, so each edge
  // drops by one. Channel 2 reaches exactly 118 and stays. The seen range has no such step: it
  // takes 93 and 120 at once.
  EXPECT_EQ(lowOf(e), (Triple{89, 117, 118}));
  EXPECT_EQ(highOf(e), (Triple{110, 138, 138}));
  EXPECT_EQ(seenLowOf(e), (Triple{93, 120, 128}));
  EXPECT_EQ(seenHighOf(e), (Triple{100, 128, 128}));
}

struct ClampCase {
  std::string name;
  Pixel pixel;
  Triple high, low;
};

// gtest prints a parameter through this operator, so a failing case shows its name instead of a
// dump of the struct's bytes.
std::ostream& operator<<(std::ostream& os, const ClampCase& c) { return os << c.name; }

class CodebookClamp : public ::testing::TestWithParam<ClampCase> {};

TEST_P(CodebookClamp, NewBoxStaysInsideTheByteRange) {
  const ClampCase& c = GetParam();
  CodeBook book;
  update(book, c.pixel);
  // The box must hold right after the first update, where both edges are computed from the pixel,
  // and also after the growth steps below, which are a separate way past the range.
  EXPECT_EQ(highOf(book[0]), c.high);
  EXPECT_EQ(lowOf(book[0]), c.low);
  // Later updates at the same value do not push the edges past the range.
  for (int i = 0; i < 5; ++i) update(book, c.pixel);
  EXPECT_EQ(highOf(book[0]), c.high);
  EXPECT_EQ(lowOf(book[0]), c.low);
}

// High250 would reach 260 and is cut to 255; Low5 would reach -5 and is cut to 0. Extremes puts
// both ends in one pixel, and its 10 - 10 lands on 0 without any cut. The case names become part
// of the test names, so they must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(Values, CodebookClamp,
                         ::testing::Values(ClampCase{"High250", {250, 128, 128}, {255, 138, 138}, {240, 118, 118}},
                                           ClampCase{"Low5", {5, 128, 128}, {15, 138, 138}, {0, 118, 118}},
                                           ClampCase{"Extremes", {0, 255, 10}, {10, 255, 20}, {0, 245, 0}}),
                         [](const ::testing::TestParamInfo<ClampCase>& info) { return info.param.name; });

class CodebookMisses : public ::testing::TestWithParam<int> {};

TEST_P(CodebookMisses, PixelOutsideEveryBoxAppendsAndStalenessGrows) {
  const int misses = GetParam();
  CodeBook book;
  update(book, {100, 128, 128});
  EXPECT_EQ(update(book, {200, 50, 50}), 1);  // appended at the end
  // 201 falls into the box 190..210 made by 200, so these updates match element 1 and add nothing.
  // The loop starts at 1 because the append above already was the first miss of element 0.
  for (int i = 1; i < misses; ++i) EXPECT_EQ(update(book, {201, 50, 50}), 1);
  ASSERT_EQ(book.size(), 2u);
  // With misses = 3, updates 2, 3 and 4 go to element 1. Element 0 was last matched at update 1,
  // so its gap is 4 - 1 = 3, while element 1 carries the stamp 4.
  EXPECT_EQ(book[0].longestMiss, misses);
  EXPECT_EQ(book[0].lastMatch, 1);
  EXPECT_EQ(book[1].longestMiss, 0);
  EXPECT_EQ(book[1].lastMatch, misses + 1);
  // With a single miss the loop does not run and 201 is never learned, so the seen high is still
  // 200.
  EXPECT_EQ(seenHighOf(book[1])[0], misses > 1 ? 201 : 200);

  // Coming back to element 0 keeps the longest miss seen so far.
  EXPECT_EQ(update(book, {100, 128, 128}), 0);
  EXPECT_EQ(book[0].longestMiss, misses);
  // Element 1 was matched one update ago, so its first miss counts 1. Element 0 does not fall back
  // to a smaller gap, because longestMiss is a running maximum.
  EXPECT_EQ(book[1].longestMiss, 1);
}

INSTANTIATE_TEST_SUITE_P(Runs, CodebookMisses, ::testing::Values(1, 3, 40));

TEST(CodebookUpdate, FirstMatchingElementInCreationOrderWins) {
  CodeBook book;
  update(book, {100, 100, 100});  // box 90..110
  update(book, {125, 100, 100});  // outside: new element, box 115..135
  // Grow element 0's box upwards until the two overlap at 111..115.
  for (int i = 0; i < 6; ++i) update(book, {110, 100, 100});
  ASSERT_EQ(book.size(), 2u);
  // Each 110 reaches to 120, so the high edge climbs one step per update, from 110 to 116 after
  // six. The precondition is asserted because without an overlap the last check would say nothing
  // about order.
  ASSERT_GE(book[0].boxHigh[0], 115);
  // 115 lies in both boxes, at the low edge of element 1. The lower index has to win, since
  // matching stops at the first element that fits.
  EXPECT_EQ(update(book, {115, 100, 100}), 0);
}

TEST(CodebookUpdate, OnlyTheGivenChannelsCount) {
  CodeBook book;
  EXPECT_EQ(update(book, {100, 0, 0}, 1), 0);
  // Channels 1 and 2 differ wildly but are not looked at.
  EXPECT_EQ(update(book, {104, 255, 255}, 1), 0);
  ASSERT_EQ(book.size(), 1u);
  EXPECT_EQ(book[0].seenHigh[0], 104);
  // 104 + 10 = 114 reaches past 110, so one step to 111. The second pixel was therefore learned by
  // the same element.
  EXPECT_EQ(book[0].boxHigh[0], 111);
}

TEST(CodebookUpdate, EmptyBookRestartsTheUpdateCount) {
  CodeBook book;
  // A count left over on a book without elements must not carry on: a stamp of 18 on the first
  // element would make the ages start from updates it never took part in.
  book.updateCount = 17;
  update(book, {1, 2, 3});
  EXPECT_EQ(book.updateCount, 1);
  EXPECT_EQ(book[0].lastMatch, 1);
}

TEST(CodebookUpdate, ManyElementsKeepCreationOrderThroughCopiesAndMoves) {
  CodeBook book;
  // Neighbouring values are 21 apart and a box reaches only 10 to either side, so every value
  // appends and returns its own index. The largest, 11 * 21 = 231, still fits a byte.
  for (int v = 0; v < 12; ++v) EXPECT_EQ(update(book, {static_cast<std::uint8_t>(v * 21), 0, 0}), v);
  ASSERT_EQ(book.size(), 12u);
  for (int v = 0; v < 12; ++v) EXPECT_EQ(book[v].seenLow[0], v * 21);

  // The copy has to be made before the move, which leaves the source empty, as the check on book
  // below requires.
  CodeBook copy(book);
  CodeBook moved(std::move(book));
  EXPECT_TRUE(book.empty());
  for (const CodeBook* b : {&copy, &moved}) {
    ASSERT_EQ(b->size(), 12u);
    int v = 0;
    // v counts along inside the expression, so the element at position v must hold 21 * v. This
    // walks the iterators, where the loop above used the index operator.
    for (const CodeElement& e : *b) EXPECT_EQ(e.seenLow[0], 21 * v++);
    EXPECT_EQ(b->updateCount, 12);
  }
  // The copy is independent of the original.
  update(copy, {0, 0, 0});
  // The extra update is the copy's thirteenth and stamps only the copy's element 0. If the two
  // books shared their heap storage, moved[0] would show 13 as well.
  EXPECT_EQ(copy[0].lastMatch, 13);
  EXPECT_EQ(moved[0].lastMatch, 1);

  // Assignment in both directions between a spilled and an inline book.
  CodeBook small;
  update(small, {9, 9, 9});
  small = moved;
  EXPECT_EQ(small.size(), 12u);
  moved = CodeBook();
  EXPECT_TRUE(moved.empty());
}

// The three-channel update runs on byte vectors where the machine has them;
// it must agree field by field with the per-channel loop it replaces.
struct AgreementCase {
  std::string name;
  Triple bounds;
  int spread;  // pixel values wander over base +- spread
};

std::ostream& operator<<(std::ostream& os, const AgreementCase& c) { return os << c.name; }

class CodebookFastPath : public ::testing::TestWithParam<AgreementCase> {};

// Two books learn the same values, one through cbUpdate and one through updateN<3>. The returned
// index is compared at every update, the contents once at the end of each stream.
TEST_P(CodebookFastPath, AgreesWithThePerChannelLoop) {
  const AgreementCase& c = GetParam();
  cv::RNG rng(7);
  for (int book = 0; book < 200; ++book) {
    CodeBook fast, plain;
    int base[3];
    for (int& b : base) b = rng.uniform(0, 256);
    const int updates = rng.uniform(1, 80);
    for (int u = 0; u < updates; ++u) {
      Pixel p;
      // The upper limit of uniform is exclusive, hence the + 1 to make the noise symmetric.
      // Saturating piles values up at 0 and 255, so the clamped ends get visited too.
      for (int k = 0; k < 3; ++k) p[k] = cv::saturate_cast<std::uint8_t>(base[k] + rng.uniform(-c.spread, c.spread + 1));
      // Streams of more than 40 updates are cleared on the way. Both books then go on with
      // surviving elements whose counters are zero, a state that plain learning does not produce.
      if (u == 40) cbClearStale(fast), cbClearStale(plain);
      ASSERT_EQ(cbUpdate(p.data(), fast, c.bounds.data(), 3),
                scenelearn::kernels::updateN<3>(p.data(), plain, c.bounds.data()));
    }
    ASSERT_EQ(fast.size(), plain.size());
    EXPECT_EQ(fast.updateCount, plain.updateCount);
    for (std::size_t i = 0; i < fast.size(); ++i) {
      EXPECT_EQ(highOf(fast[i]), highOf(plain[i]));
      EXPECT_EQ(lowOf(fast[i]), lowOf(plain[i]));
      EXPECT_EQ(seenHighOf(fast[i]), seenHighOf(plain[i]));
      EXPECT_EQ(seenLowOf(fast[i]), seenLowOf(plain[i]));
      EXPECT_EQ(fast[i].lastMatch, plain[i].lastMatch);
      EXPECT_EQ(fast[i].longestMiss, plain[i].longestMiss);
    }
  }
}

// The bounds run from 0, where a new box is a single value, to 300, which does not fit in a byte.
// Noisy pairs small bounds with a wide spread, so its books collect many elements and the search
// for a match runs longer.
INSTANTIATE_TEST_SUITE_P(Bounds, CodebookFastPath,
                         ::testing::Values(AgreementCase{"Workbench", {10, 10, 10}, 30},
                                           AgreementCase{"Narrow", {0, 1, 2}, 4},
                                           AgreementCase{"Mixed", {3, 40, 200}, 120},
                                           AgreementCase{"Widest", {255, 255, 255}, 128},
                                           AgreementCase{"BeyondAByte", {300, 10, 10}, 60},
                                           AgreementCase{"Noisy", {10, 10, 10}, 128}),
                         [](const ::testing::TestParamInfo<AgreementCase>& info) { return info.param.name; });

TEST(CodebookFastPath, HandMadeElementsUpdateLikeThePerChannelLoop) {
  // Elements whose seen low lies above the seen high, or whose box edges sit
  // at 0 and 255, follow the same rules on either path.
  CodeElement odd{};
  const std::uint8_t bytes[12] = {255, 40, 128, 0, 30, 120, 50, 35, 125, 90, 36, 126};
  // Relies on the twelve range bytes lying at the front of CodeElement. The counters behind them
  // stay zero from the initialization above.
  std::memcpy(&odd, bytes, sizeof bytes);
  for (const Pixel p : {Pixel{60, 35, 125}, Pixel{40, 36, 121}, Pixel{100, 40, 128}, Pixel{0, 30, 120}}) {
    CodeBook fast, plain;
    fast.append(odd);
    plain.append(odd);
    // The element's lastMatch is 0, so a count of 4 gives it some age before the update. That way
    // the miss bookkeeping is exercised along with the ranges.
    fast.updateCount = plain.updateCount = 4;
    ASSERT_EQ(cbUpdate(p.data(), fast, kBounds, 3), scenelearn::kernels::updateN<3>(p.data(), plain, kBounds));
    ASSERT_EQ(fast.size(), plain.size());
    // Comparing the raw bytes covers the ranges and both counters in one check.
    for (std::size_t i = 0; i < fast.size(); ++i) EXPECT_EQ(0, std::memcmp(&fast[i], &plain[i], sizeof(CodeElement)));
  }
}

// ---- Classification ------------------------------------------------------

// The element learned from (100, 128, 128) then (105, 128, 128): seen range
// 100..105 on channel 0 and 128 on channels 1 and 2.
CodeBook learnedBook() {
  CodeBook book;
  update(book, {100, 128, 128});
  update(book, {105, 128, 128});
  return book;
}

struct ClassifyCase {
  std::string name;
  Pixel pixel;
  Triple lowSide, highSide;
  int channels;
  // The mask value: 0 for background, 255 for foreground.
  int expected;
};

std::ostream& operator<<(std::ostream& os, const ClassifyCase& c) { return os << c.name; }

class CodebookClassify : public ::testing::TestWithParam<ClassifyCase> {};

TEST_P(CodebookClassify, AgainstTheWidenedSeenRange) {
  const ClassifyCase& c = GetParam();
  const CodeBook book = learnedBook();
  EXPECT_EQ(cbForeground(c.pixel.data(), book, c.channels, CodeBookSides{c.lowSide, c.highSide}), c.expected);
}

// Together with learnedBook these sides accept 100 - 10 = 90 to 105 + 3 = 108 on channel 0, and
// 127 to 129 on channels 1 and 2.
const Triple kLow{10, 1, 1};
const Triple kHigh{3, 1, 1};

// Both edges belong to the range: 90 and 108 are background, 89 and 110 are not. A negative side
// narrows it. On channel 1, which has seen only 128, a low side of -1 moves the low edge to 129,
// so no value fits; on channel 0, sides of -1 leave 101..104, which still holds 102.
INSTANTIATE_TEST_SUITE_P(
    Samples, CodebookClassify,
    ::testing::Values(ClassifyCase{"InsideSidesIsBackground", {95, 127, 129}, kLow, kHigh, 3, 0},
                      ClassifyCase{"AboveHighSideIsForeground", {110, 128, 128}, kLow, kHigh, 3, 255},
                      ClassifyCase{"AtHighEdgeIsBackground", {108, 128, 128}, kLow, kHigh, 3, 0},
                      ClassifyCase{"AtLowEdgeIsBackground", {90, 128, 128}, kLow, kHigh, 3, 0},
                      ClassifyCase{"BelowLowEdgeIsForeground", {89, 128, 128}, kLow, kHigh, 3, 255},
                      ClassifyCase{"SecondChannelOffIsForeground", {100, 130, 128}, kLow, kHigh, 3, 255},
                      ClassifyCase{"ThirdChannelOffIsForeground", {100, 128, 126}, kLow, kHigh, 3, 255},
                      ClassifyCase{"ThirdChannelIgnoredWithTwo", {100, 128, 0}, kLow, kHigh, 2, 0},
                      ClassifyCase{"OneChannelOnlyLooksAtLuma", {104, 0, 255}, kLow, kHigh, 1, 0},
                      ClassifyCase{"ZeroSidesUseTheSeenRange", {105, 128, 128}, {0, 0, 0}, {0, 0, 0}, 3, 0},
                      ClassifyCase{"ZeroSidesJustOutside", {106, 128, 128}, {0, 0, 0}, {0, 0, 0}, 3, 255},
                      // Sides widen past 0 and 255 in int without clamping.
                      ClassifyCase{"WideSidesReachTheByteEnds", {0, 255, 0}, {100, 0, 128}, {0, 127, 0}, 3, 0},
                      // A negative side on a single-valued range rejects even that value.
                      ClassifyCase{"MinusOneLowSideOnSingleValue", {100, 128, 128}, {10, -1, 1}, {3, 1, 1}, 3, 255},
                      ClassifyCase{"MinusOneHighSideOnSingleValue", {100, 128, 128}, {10, 1, 1}, {3, 1, -1}, 3,
                                   255},
                      ClassifyCase{"MinusOneSidesInsideWiderRange", {102, 128, 128}, {-1, 0, 0}, {-1, 0, 0}, 3, 0}),
    [](const ::testing::TestParamInfo<ClassifyCase>& info) { return info.param.name; });

TEST(CodebookClassifyEmpty, EmptyBookIsForeground) {
  const CodeBook book;
  const Pixel p{100, 128, 128};
  EXPECT_EQ(cbForeground(p.data(), book, 3, CodeBookSides{kLow, kHigh}), 255);
}

TEST(CodebookClassifyEmpty, AnyElementThatHoldsMakesBackground) {
  CodeBook book;
  update(book, {50, 50, 50});
  update(book, {200, 200, 200});
  update(book, {120, 10, 240});
  for (const Pixel p : {Pixel{50, 50, 50}, Pixel{200, 200, 200}, Pixel{120, 10, 240}})
    EXPECT_EQ(cbForeground(p.data(), book, 3, CodeBookSides{kLow, kHigh}), 0);
  // Each value here was seen, but in a different element: 50 in the first, 200 in the second, 240
  // in the third. One element has to hold in all channels, so the mixture is foreground.
  const Pixel mixed{50, 200, 240};
  EXPECT_EQ(cbForeground(mixed.data(), book, 3, CodeBookSides{kLow, kHigh}), 255);
}

// ---- Clearing stale elements ---------------------------------------------

CodeElement elementWithMiss(std::uint8_t tag, int longestMiss) {
  CodeElement e{};
  // The tag marks the element, so the test can tell which ones survived and in what order.
  e.seenLow[0] = e.seenHigh[0] = tag;
  e.boxLow[0] = e.boxHigh[0] = tag;
  // Not zero, so that finding 0 after clearing shows that the counter was reset.
  e.lastMatch = 3;
  e.longestMiss = longestMiss;
  return e;
}

struct StaleCase {
  std::string name;
  int updateCount;
  std::vector<int> misses;
  std::vector<int> keptTags;  // tags are the indexes before clearing
};

std::ostream& operator<<(std::ostream& os, const StaleCase& c) { return os << c.name; }

class CodebookStale : public ::testing::TestWithParam<StaleCase> {};

TEST_P(CodebookStale, DropsElementsMissedForMoreThanHalfTheUpdates) {
  const StaleCase& c = GetParam();
  CodeBook book;
  for (std::size_t i = 0; i < c.misses.size(); ++i)
    book.append(elementWithMiss(static_cast<std::uint8_t>(i), c.misses[i]));
  book.updateCount = c.updateCount;

  // The return value is the number of dropped elements, not the number left.
  EXPECT_EQ(cbClearStale(book), static_cast<int>(c.misses.size() - c.keptTags.size()));
  EXPECT_EQ(book.updateCount, 0);
  ASSERT_EQ(book.size(), c.keptTags.size());
  for (std::size_t i = 0; i < book.size(); ++i) {
    EXPECT_EQ(book[i].seenLow[0], c.keptTags[i]);
    EXPECT_EQ(book[i].lastMatch, 0);
    EXPECT_EQ(book[i].longestMiss, 0);
  }
}

// The limit is updateCount / 2 in whole numbers, and only a larger miss is dropped. For 9 updates
// it is 4, so 4 stays and 5 goes; for 100 a miss of 50 still stays. The two Spilled cases start on
// the heap, one shrinking to a single element and one keeping six.
INSTANTIATE_TEST_SUITE_P(
    Books, CodebookStale,
    ::testing::Values(StaleCase{"NineKeepsFourDropsFive", 9, {4, 5, 0, 9, 4, 5}, {0, 2, 4}},
                      StaleCase{"TenKeepsFive", 10, {5, 6}, {0}},
                      StaleCase{"AllStale", 2, {2, 3, 7}, {}},
                      StaleCase{"NoneStale", 100, {0, 1, 50}, {0, 1, 2}},
                      StaleCase{"Empty", 5, {}, {}},
                      StaleCase{"SpilledDownToOne", 20, {11, 0, 11, 12, 20, 15, 11, 13}, {1}},
                      StaleCase{"SpilledStaysSpilled", 20, {0, 0, 0, 0, 11, 0, 0}, {0, 1, 2, 3, 5, 6}}),
    [](const ::testing::TestParamInfo<StaleCase>& info) { return info.param.name; });

TEST(CodebookStaleLearning, ClearedBookLearnsOnFromZero) {
  CodeBook book;
  update(book, {100, 100, 100});
  for (int i = 0; i < 9; ++i) update(book, {200, 200, 200});
  // Element 0 missed 9 of 10 updates: 9 > 10 / 2.
  EXPECT_EQ(cbClearStale(book), 1);
  ASSERT_EQ(book.size(), 1u);
  EXPECT_EQ(book[0].seenLow[0], 200);
  EXPECT_EQ(update(book, {200, 200, 200}), 0);
  // The surviving element was last matched at update 10. Clearing has to reset that stamp together
  // with the count, or the first new update would compute a gap of 1 - 10.
  EXPECT_EQ(book.updateCount, 1);
  EXPECT_EQ(book[0].lastMatch, 1);
  EXPECT_EQ(book[0].longestMiss, 0);
}

// ---- Whole images ---------------------------------------------------------

TEST(CodebookCount, CountsThePixelsThatChanged) {
  cv::Mat scene(6, 8, CV_8UC3);
  cv::randu(scene, 30, 220);
  CodeBookArray books(scene.total());
  for (int y = 0; y < scene.rows; ++y)
    for (int x = 0; x < scene.cols; ++x)
      cbUpdate(scene.ptr<std::uint8_t>(y, x), books[y * scene.cols + x], kBounds, 3);

  // Each book has learned exactly its own pixel, so the unchanged scene lies within every seen
  // range.
  EXPECT_EQ(cbCountForeground(books, scene, 3, CodeBookSides{kLow, kHigh}), 0);
  cv::Mat changed = scene.clone();
  const cv::Point moved[] = {{0, 0}, {7, 5}, {3, 2}, {4, 2}, {0, 5}};
  // Flipping the top bit moves the value by 128 in one direction or the other, far beyond the
  // sides of 10 and 3. Each of the five distinct points therefore counts once.
  for (const cv::Point& p : moved) changed.at<cv::Vec3b>(p)[0] ^= 0x80;
  EXPECT_EQ(cbCountForeground(books, changed, 3, CodeBookSides{kLow, kHigh}), 5);
  // A change in channel 2 is invisible with one channel.
  cv::Mat chroma = scene.clone();
  chroma.at<cv::Vec3b>(1, 1)[2] ^= 0x80;
  EXPECT_EQ(cbCountForeground(books, chroma, 1, CodeBookSides{kLow, kHigh}), 0);
  EXPECT_EQ(cbCountForeground(books, chroma, 3, CodeBookSides{kLow, kHigh}), 1);
  // The rows of a region of interest are walked by their own stride.
  cv::Mat wide(6, 12, CV_8UC3, cv::Scalar::all(0));
  // A row of wide takes 36 bytes, while the view covers only 24 of them. Code that treated the
  // view as one continuous block would drift into the black border and count differently.
  changed.copyTo(wide(cv::Rect(2, 0, 8, 6)));
  EXPECT_EQ(cbCountForeground(books, wide(cv::Rect(2, 0, 8, 6)), 3, CodeBookSides{kLow, kHigh}), 5);
}

TEST(CodebookCount, EmptyBooksAreAllForeground) {
  const CodeBookArray books(12);
  const cv::Mat image(3, 4, CV_8UC3, cv::Scalar::all(7));
  EXPECT_EQ(cbCountForeground(books, image, 3, CodeBookSides{kLow, kHigh}), 12);
}

TEST(CodebookCount, MismatchedImagesFailWithALibraryError) {
  const CodeBookArray books(12);
  // Each call breaks one condition: 16 pixels for 12 books, one channel instead of three, and an
  // image with no pixels at all.
  EXPECT_THROW(cbCountForeground(books, cv::Mat(4, 4, CV_8UC3), 3, CodeBookSides{kLow, kHigh}), cv::Exception);
  EXPECT_THROW(cbCountForeground(books, cv::Mat(3, 4, CV_8UC1), 3, CodeBookSides{kLow, kHigh}), cv::Exception);
  EXPECT_THROW(cbCountForeground(books, cv::Mat(), 3, CodeBookSides{kLow, kHigh}), cv::Exception);
}

// ---- Against a step-by-step model ----------------------------------------

CodeBookSides sidesOf(const int* low, const int* high) {
  CodeBookSides sides;
  for (int k = 0; k < 3; ++k) {
    sides.low[static_cast<std::size_t>(k)] = low[k];
    sides.high[static_cast<std::size_t>(k)] = high[k];
  }
  return sides;
}

::testing::AssertionResult sameBook(const CodeBook& book, const ModelBook& model) {
  // Reports the first difference in the message, so the failing assertion names the field or
  // element instead of a bare false.
  if (book.updateCount != model.updateCount)
    return ::testing::AssertionFailure() << "updateCount " << book.updateCount << " vs " << model.updateCount;
  if (book.size() != model.elements.size())
    return ::testing::AssertionFailure() << "size " << book.size() << " vs " << model.elements.size();
  // The byte comparison needs the model's elements to have the same layout as CodeElement. A
  // change to that struct has to be matched on the model's side.
  for (std::size_t i = 0; i < book.size(); ++i)
    if (std::memcmp(&book[i], &model.elements[i], sizeof(CodeElement)) != 0)
      return ::testing::AssertionFailure() << "element " << i << " differs";
  return ::testing::AssertionSuccess();
}

struct ModelCase {
  std::string name;
  int channels;
  Triple bounds;
  std::vector<int> bases;  // pixel values start near one of these (empty: anywhere)
  int spread;              // and wander over +- spread, saturated to a byte
};

std::ostream& operator<<(std::ostream& os, const ModelCase& c) { return os << c.name; }

class CodebookModel : public ::testing::TestWithParam<ModelCase> {
 protected:
  // A stream of values for one pixel: noise round a base, now and then a
  // jump to another base (a new element, misses for the old ones).
  std::vector<Pixel> stream(cv::RNG& rng) const {
    const ModelCase& c = GetParam();
    auto base = [&] {
      return c.bases.empty() ? rng.uniform(0, 256) : c.bases[rng.uniform(0, static_cast<int>(c.bases.size()))];
    };
    int centre[3] = {base(), base(), base()};
    // The length is 1 to 119, so some streams end before the clearing at update 60 and others go
    // on learning after it.
    std::vector<Pixel> values(rng.uniform(1, 120));
    for (Pixel& p : values) {
      if (rng.uniform(0, 10) == 0)
        for (int& m : centre) m = base();
      for (int k = 0; k < 3; ++k)
        p[k] = cv::saturate_cast<std::uint8_t>(centre[k] + rng.uniform(-c.spread, c.spread + 1));
    }
    return values;
  }
};

TEST_P(CodebookModel, BothUpdatePathsAndClassificationMatchTheModel) {
  const ModelCase& c = GetParam();
  // Seeding from the case's own numbers makes it independent of the order in which tests run. The
  // two three-channel cases with spread 20 get the same pixel values and differ only in their
  // bounds.
  cv::RNG rng(c.channels * 1000 + c.spread);
  // The ends of int are here because a seen value plus INT_MAX, or minus INT_MIN, does not fit in
  // an int. The expected answer for such sides comes from the model.
  const int sides[][3] = {{10, 1, 1}, {3, 1, 1}, {0, 0, 0}, {-1, -2, 0}, {INT_MAX, 5, INT_MAX}, {INT_MIN, 0, 300},
                          {-300, INT_MAX, INT_MIN}};
  for (int pixel = 0; pixel < 300; ++pixel) {
    CodeBook viaDispatch, viaLoop;
    ModelBook model;
    const std::vector<Pixel> values = stream(rng);
    for (std::size_t u = 0; u < values.size(); ++u) {
      const std::uint8_t* p = values[u].data();
      // All three books are cleared at the same update and must drop the same number of elements,
      // otherwise every later index would be off.
      if (u == 60) {
        const int dropped = modelClearStale(model);
        ASSERT_EQ(cbClearStale(viaDispatch), dropped);
        ASSERT_EQ(cbClearStale(viaLoop), dropped);
      }
      const int index = modelUpdate(p, model, c.bounds.data(), c.channels);
      ASSERT_EQ(cbUpdate(p, viaDispatch, c.bounds.data(), c.channels), index) << "pixel " << pixel << " update " << u;
      int loopIndex = 0;
      // The kernel takes its channel count as a template argument, so the run-time value has to be
      // mapped to one of the three instantiations.
      switch (c.channels) {
        case 1: loopIndex = scenelearn::kernels::updateN<1>(p, viaLoop, c.bounds.data()); break;
        case 2: loopIndex = scenelearn::kernels::updateN<2>(p, viaLoop, c.bounds.data()); break;
        default: loopIndex = scenelearn::kernels::updateN<3>(p, viaLoop, c.bounds.data()); break;
      }
      ASSERT_EQ(loopIndex, index) << "pixel " << pixel << " update " << u;
      // Compared after every update, not just at the end, so a failure points to the first update
      // where the books part.
      ASSERT_TRUE(sameBook(viaDispatch, model)) << "pixel " << pixel << " update " << u;
      ASSERT_TRUE(sameBook(viaLoop, model)) << "pixel " << pixel << " update " << u;
    }
    // Classify the learned values and fresh ones, with ordinary, zero,
    // negative and extreme sides.
    std::vector<Pixel> probes = stream(rng);
    // The learned values probe the inside and the edges of the ranges; the fresh stream mostly
    // supplies values this book has not seen. Each probe is tried with all 7 * 7 pairs of low and
    // high sides.
    probes.insert(probes.end(), values.begin(), values.end());
    for (const Pixel& probe : probes)
      for (const auto& low : sides)
        for (const auto& high : sides)
          ASSERT_EQ(cbForeground(probe.data(), viaDispatch, c.channels, sidesOf(low, high)),
                    modelForeground(probe.data(), model, c.channels, sidesOf(low, high)));
  }
}

// INT_MAX as a bound would overflow when added to a pixel value, and -20 asks for a low edge above
// the high one. With fewer than three channels the trailing bounds are just padding. Bases at 0
// and 255 keep the values near the places where edges are cut.
INSTANTIATE_TEST_SUITE_P(
    Streams, CodebookModel,
    ::testing::Values(ModelCase{"ThreeChannelsWorkbench", 3, {10, 10, 10}, {}, 12},
                      ModelCase{"ThreeChannelsZeroBounds", 3, {0, 0, 0}, {}, 2},
                      ModelCase{"ThreeChannelsNearTheByteEnds", 3, {10, 10, 10}, {0, 3, 252, 255}, 8},
                      ModelCase{"ThreeChannelsZeroBoundsAtTheEnds", 3, {0, 0, 0}, {0, 255}, 1},
                      ModelCase{"ThreeChannelsMixedBounds", 3, {0, 17, 255}, {0, 128, 255}, 40},
                      ModelCase{"ThreeChannelsBoundsBeyondAByte", 3, {INT_MAX, 256, 10}, {}, 20},
                      ModelCase{"ThreeChannelsNegativeBound", 3, {-20, 10, 0}, {}, 20},
                      ModelCase{"TwoChannels", 2, {10, 0, 0}, {0, 128, 255}, 15},
                      ModelCase{"OneChannel", 1, {5, 0, 0}, {}, 10}),
    [](const ::testing::TestParamInfo<ModelCase>& info) { return info.param.name; });

TEST(CodebookAppend, OwnElementSurvivesTheListGrowing) {
  CodeBook book;
  update(book, {7, 8, 9});
  // The book is full (one inline element): appending its own element moves
  // the list to the heap while the argument is read.
  book.append(book[0]);
  ASSERT_EQ(book.size(), 2u);
  EXPECT_EQ(0, std::memcmp(&book[0], &book[1], sizeof(CodeElement)));
  EXPECT_EQ(seenLowOf(book[1]), (Triple{7, 8, 9}));
}

// ---- Whole-image passes: the same results on one thread and on many ------

struct ImageRun {
  CodeBookArray books;
  // Filled with the channel count as the outer loop and the five side cases as the inner one, 15
  // masks in all. Index 7 is two channels with the third side case, in both lists.
  std::vector<cv::Mat> masks;        // cbForegroundImage, per channel count and sides
  std::vector<cv::Mat> packedMasks;  // SeenRanges on the same books, the same order
};

// Sides of the classification: ordinary, zero, negative, wide enough to hold
// every value (only empty books stay foreground), and the ends of int.
const CodeBookSides kSideCases[] = {{{3, 4, 5}, {6, 2, 9}},
                            {{0, 0, 0}, {0, 0, 0}},
                            {{-2, -1, 0}, {-3, 0, 1}},
                            {{255, 255, 255}, {255, 255, 255}},
                            {{INT_MAX, INT_MIN, 255}, {INT_MIN, INT_MAX, -256}}};

// Learns noisy frames with a block that moves (so that many books grow past
// their inline element onto the heap, and some drop elements when cleared),
// empties a few books, then classifies, on `threads` threads.
ImageRun runImagePasses(cv::Size size, int threads) {
  testkit::ScopedThreadCount scoped(threads);
  // One generator serves all frames, so a frame depends on how many were drawn before it. Runs can
  // be compared only because they call frameAt in the same order, whatever the thread count.
  cv::RNG rng(23);
  auto frameAt = [&](int i) {
    cv::Mat f(size, CV_8UC3);
    rng.fill(f, cv::RNG::NORMAL, 120, 8);
    // The modulo keeps the block's corner inside the image for any size; what sticks out beyond
    // the border is clipped by cv::rectangle.
    cv::rectangle(f, cv::Rect(i * 3 % size.width, i * 2 % size.height, 5, 7), cv::Scalar(20 * i, 240, 60),
                  cv::FILLED);
    return f;
  };
  ImageRun run;
  run.books.resize(static_cast<std::size_t>(size.area()));
  for (int i = 0; i < 12; ++i) {
    // The first six frames learn all three channels, the rest only two, so books built with one
    // channel count are updated with another.
    scenelearn::cbLearnImage(frameAt(i), run.books, kBounds, i < 6 ? 3 : 2);
    // Nine frames have been learned by now, so elements missed for more than 4 updates go. Three
    // more frames follow, which makes the books learn on after clearing.
    if (i == 8) {
      for (CodeBook& book : run.books) cbClearStale(book);
    }
  }
  // Begins at index 0, so even the one-pixel image has an empty book to classify.
  for (std::size_t k = 0; k < run.books.size(); k += 37) run.books[k] = CodeBook();
  scenelearn::SeenRanges packed;
  // Has to come after all changes to the books, since the packed ranges are copies and would not
  // follow them.
  packed.build(run.books, size);
  for (int channels = 1; channels <= 3; ++channels) {
    for (const CodeBookSides& sides : kSideCases) {
      // The noise moves on with every call, so each side case gets a new frame. It is drawn once
      // per case because both classifiers must see the same pixels.
      const cv::Mat frame = frameAt(20 + channels);
      // 77 is neither of the two mask values, so a pixel that only one pass leaves unwritten shows
      // up in the comparison.
      cv::Mat mask(size, CV_8UC1, cv::Scalar(77));
      scenelearn::cbForegroundImage(frame, run.books, channels, sides, mask);
      // push_back copies only the cv::Mat header and shares the pixels. The mask is therefore
      // created anew in every round; a reused one would overwrite the results already stored.
      run.masks.push_back(mask);
      cv::Mat packedMask(size, CV_8UC1, cv::Scalar(77));
      packed.foregroundImage(frame, channels, sides, packedMask);
      run.packedMasks.push_back(packedMask);
    }
  }
  return run;
}

struct ThreadSizeCase {
  const char* name;
  cv::Size size;
};

std::ostream& operator<<(std::ostream& out, const ThreadSizeCase& c) { return out << c.name; }

class CodebookImageThreads : public ::testing::TestWithParam<ThreadSizeCase> {};

TEST_P(CodebookImageThreads, LearningAndClassificationMatchASingleThread) {
  const cv::Size size = GetParam().size;
  const ImageRun one = runImagePasses(size, 1);
  const ImageRun many = runImagePasses(size, testkit::manyThreads());
  ASSERT_EQ(one.books.size(), many.books.size());
  std::size_t spilled = 0;
  for (std::size_t k = 0; k < one.books.size(); ++k) {
    const CodeBook& a = one.books[k];
    const CodeBook& b = many.books[k];
    ASSERT_EQ(a.updateCount, b.updateCount) << "pixel " << k;
    ASSERT_EQ(a.size(), b.size()) << "pixel " << k;
    for (std::size_t e = 0; e < a.size(); ++e)
      ASSERT_EQ(0, std::memcmp(&a[e], &b[e], sizeof(CodeElement))) << "pixel " << k << " element " << e;
    // Adds 0 or 1, counting the books that needed heap storage.
    spilled += a.size() > CodeBook::kInlineElements;
  }
  // The one-pixel image is left out because its only book is the one runImagePasses empties.
  if (size.area() > 1) {
    EXPECT_GT(spilled, 0u) << "no book grew past its inline element";
  }
  ASSERT_EQ(one.masks.size(), many.masks.size());
  for (std::size_t i = 0; i < one.masks.size(); ++i) {
    // The single-threaded cbForegroundImage mask is the yardstick for all three others, so a
    // failure shows whether threading or the packed form is at odds with it.
    EXPECT_TRUE(testkit::sameImage(one.masks[i], many.masks[i])) << "case " << i;
    EXPECT_TRUE(testkit::sameImage(one.masks[i], one.packedMasks[i])) << "packed ranges, case " << i;
    EXPECT_TRUE(testkit::sameImage(one.masks[i], many.packedMasks[i])) << "packed ranges on many threads, case " << i;
  }
}

TEST(SeenRanges, RejectsAnImageOfAnotherSize) {
  CodeBookArray books(12);
  scenelearn::SeenRanges packed;
  // cv::Size gives width first: 4 columns and 3 rows.
  packed.build(books, {4, 3});
  const CodeBookSides sides{{1, 1, 1}, {1, 1, 1}};
  cv::Mat mask;
  // cv::Mat takes rows first, so this image is 3 wide and 4 high. It has the same 12 pixels, which
  // a check of the pixel count alone would let through.
  EXPECT_THROW(packed.foregroundImage(cv::Mat(4, 3, CV_8UC3, cv::Scalar(0)), 3, sides, mask), cv::Exception);
  // 5 * 3 = 15 pixels do not match 12 books.
  EXPECT_THROW(packed.build(books, {5, 3}), cv::Exception);
}

// Sizes that do not divide evenly into stripes, and ones with fewer rows
// than threads.
INSTANTIATE_TEST_SUITE_P(Sizes, CodebookImageThreads,
                         ::testing::Values(ThreadSizeCase{"Odd641x479", {641, 479}},
                                           ThreadSizeCase{"OnePixel", {1, 1}},
                                           ThreadSizeCase{"Narrow3x97", {3, 97}},
                                           ThreadSizeCase{"Flat97x3", {97, 3}}),
                         [](const ::testing::TestParamInfo<ThreadSizeCase>& info) { return info.param.name; });

}  // namespace
