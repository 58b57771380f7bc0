#include "scenelearn/settings.hpp"

#include <cctype>
#include <cstdlib>

namespace scenelearn {

bool isWorkbenchNumber(const std::string& arg) {
  return !arg.empty() && std::isdigit(static_cast<unsigned char>(arg[0]));
}

namespace {

// A numeric argument counts only when it is a number by the rule above.
bool readNumber(const std::string& arg, int& value) {
  if (!isWorkbenchNumber(arg)) return false;
  value = std::atoi(arg.c_str());
  return true;
}

}  // namespace

WorkbenchArguments readWorkbenchArguments(const std::vector<std::string>& args) {
  WorkbenchArguments read;
  const std::size_t argCount = args.size() < kWorkbenchArgumentCount ? args.size() : kWorkbenchArgumentCount;
  if (argCount < 2) return read;

  WorkbenchSettings& s = read.settings;
  read.enough = true;
  s.fromCamera = argCount == 2;
  if (!s.fromCamera) s.file = args[2];
  read.startCaptureGiven = readNumber(args[0], s.startCapture);
  read.endCaptureGiven = readNumber(args[1], s.endCapture);
  // Positions 4 to 11: the two average factors, then high and low side per
  // channel.
  int* const sides[] = {&s.highSide[0], &s.lowSide[0], &s.highSide[1],
                        &s.lowSide[1],  &s.highSide[2], &s.lowSide[2]};
  for (std::size_t i = 3; i < argCount; ++i) {
    int value = 0;
    if (!readNumber(args[i], value)) continue;
    if (i == 3) {
      s.scaleHigh = static_cast<float>(value);
    } else if (i == 4) {
      s.scaleLow = static_cast<float>(value);
    } else {
      *sides[i - 5] = value;
    }
  }
  return read;
}

}  // namespace scenelearn
