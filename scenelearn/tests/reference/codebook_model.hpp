#pragma once
// The codebook written out plainly, one step at a time, with none of the
// speed-ups: a vector of elements, ifs instead of selects, 64-bit limits,
// every channel counted, classification stopping at the first failing
// channel and computed in 64 bits. The reference the tests compare the
// codebook with: both update paths and the classification must agree with
// it exactly. Not used by any program.

#include "scenelearn/codebook.hpp"

#include <cstdint>
#include <vector>

namespace scenelearn_reference {

struct ModelBook {
  std::vector<scenelearn::CodeElement> elements;
  int updateCount = 0;
};

// cbUpdate, cbClearStale and cbForeground on a ModelBook.
int modelUpdate(const std::uint8_t* p, ModelBook& c, const int* bounds, int channels);
int modelClearStale(ModelBook& c);
std::uint8_t modelForeground(const std::uint8_t* p, const ModelBook& c, int channels,
                             const scenelearn::CodeBookSides& sides);

}  // namespace scenelearn_reference
