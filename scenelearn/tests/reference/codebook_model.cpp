/*
 * Keeps one pixel's codebook: a list of elements, each a box of accepted values per channel
 * together with the range actually seen in it. modelUpdate learns a pixel by matching or appending
 * an element, modelClearStale drops elements that went unmatched too long, and modelForeground
 * classifies a pixel against the seen ranges. The first two share updateCount, against which
 * lastMatch and longestMiss are measured. At most three channels fit the fixed arrays.
 */
#include "reference/codebook_model.hpp"

namespace scenelearn_reference {

int modelUpdate(const std::uint8_t* p, ModelBook& c, const int* bounds, int channels) {
  if (c.elements.empty()) c.updateCount = 0;
  c.updateCount += 1;
  int high[3] = {0, 0, 0}, low[3] = {0, 0, 0};
  for (int k = 0; k < channels; ++k) {
    // Widened before adding, so a bound near the ends of int cannot overflow; 250 with a bound of
    // 10 gives 260, cut to 255.
    long long h = p[k] + static_cast<long long>(bounds[k]);
    long long l = p[k] - static_cast<long long>(bounds[k]);
    if (h > 255) h = 255;
    if (l < 0) l = 0;
    high[k] = static_cast<int>(h);
    low[k] = static_cast<int>(l);
  }
  const std::size_t before = c.elements.size();
  std::size_t index = before;
  for (std::size_t i = 0; i < before && index == before; ++i) {
    int holding = 0;
    for (int k = 0; k < channels; ++k)
      if (c.elements[i].boxLow[k] <= p[k] && p[k] <= c.elements[i].boxHigh[k]) ++holding;
    if (holding == channels) index = i;
  }
  if (index < before) {
    scenelearn::CodeElement& e = c.elements[index];
    e.lastMatch = c.updateCount;
    for (int k = 0; k < channels; ++k) {
      if (p[k] > e.seenHigh[k])
        e.seenHigh[k] = p[k];
      else if (p[k] < e.seenLow[k])
        e.seenLow[k] = p[k];
    }
  }
  // An element matched in this call has a gap of 0, so only the others can grow their longestMiss.
  for (std::size_t i = 0; i < before; ++i) {
    const int gap = c.updateCount - c.elements[i].lastMatch;
    if (c.elements[i].longestMiss < gap) c.elements[i].longestMiss = gap;
  }
  if (index == before) {
    scenelearn::CodeElement e{};
    for (int k = 0; k < channels; ++k) {
      e.boxHigh[k] = static_cast<std::uint8_t>(high[k]);
      e.boxLow[k] = static_cast<std::uint8_t>(low[k]);
      e.seenHigh[k] = e.seenLow[k] = p[k];
    }
    e.lastMatch = c.updateCount;
    e.longestMiss = 0;
    c.elements.push_back(e);
  }
  // Applied to the appended element as well: it must leave it unchanged.
  scenelearn::CodeElement& e = c.elements[index];
  // Boxes creep one step per update: with value 100 and bound 10, a boxHigh of 105 becomes 106,
  // not 110.
  for (int k = 0; k < channels; ++k) {
    if (e.boxHigh[k] < high[k]) e.boxHigh[k] = static_cast<std::uint8_t>(e.boxHigh[k] + 1);
    if (e.boxLow[k] > low[k]) e.boxLow[k] = static_cast<std::uint8_t>(e.boxLow[k] - 1);
  }
  return static_cast<int>(index);
}

int modelClearStale(ModelBook& c) {
  // With 9 updates the threshold is 4: a longestMiss of 4 stays, 5 goes.
  const int threshold = c.updateCount >> 1;
  std::vector<scenelearn::CodeElement> kept;
  for (scenelearn::CodeElement e : c.elements) {
    if (e.longestMiss > threshold) continue;
    e.lastMatch = e.longestMiss = 0;
    kept.push_back(e);
  }
  const int dropped = static_cast<int>(c.elements.size() - kept.size());
  c.elements = kept;
  c.updateCount = 0;
  return dropped;
}

std::uint8_t modelForeground(const std::uint8_t* p, const ModelBook& c, int channels,
                             const scenelearn::CodeBookSides& sides) {
  for (const scenelearn::CodeElement& e : c.elements) {
    int k = 0;
    for (; k < channels; ++k) {
      const long long lo = static_cast<long long>(e.seenLow[k]) - sides.low[static_cast<std::size_t>(k)];
      const long long hi = static_cast<long long>(e.seenHigh[k]) + sides.high[static_cast<std::size_t>(k)];
      if (p[k] < lo || p[k] > hi) break;
    }
    if (k == channels) return 0;
  }
  return 255;
}

}  // namespace scenelearn_reference
