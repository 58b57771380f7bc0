// The key filter the key tables read through: characters pass, keys that
// are not characters (X keysyms whose low byte aliases a letter) become -1.

#include "suite/screen.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

struct KeyCase {
  const char* name;
  int code;       // as waitKey delivers it
  int character;  // what characterKey makes of it
};

class CharacterKey : public ::testing::TestWithParam<KeyCase> {};

TEST_P(CharacterKey, KeepsCharactersOnly) { EXPECT_EQ(suite::characterKey(GetParam().code), GetParam().character); }

INSTANTIATE_TEST_SUITE_P(Keys, CharacterKey,
                         ::testing::Values(KeyCase{"NoKey", -1, -1},              //
                                           KeyCase{"Escape", 27, 27},             //
                                           KeyCase{"LowerQ", 'q', 'q'},           //
                                           KeyCase{"UpperQ", 'Q', 'Q'},           //
                                           KeyCase{"Left", 0xff51, -1},           // low byte 'Q'
                                           KeyCase{"Print", 0xff61, -1},          // low byte 'a'
                                           KeyCase{"Find", 0xff68, -1},           // low byte 'h'
                                           KeyCase{"F1", 0xffbe, -1},             //
                                           KeyCase{"Home", 0xff50, -1},           // low byte 'P'
                                           KeyCase{"Byte255", 0xff, 0xff},        //
                                           KeyCase{"ShiftQ", 0x10000 | 'Q', 'Q'},  // modifier bits ignored
                                           KeyCase{"ControlEscape", 0x40000 | 27, 27},
                                           KeyCase{"ShiftLeft", 0x10000 | 0xff51, -1}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
