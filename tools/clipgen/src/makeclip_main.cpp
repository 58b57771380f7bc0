// makeclip: writes a synthetic demo clip (FFV1 in AVI unless --codec says
// otherwise).
//   makeclip OUT.avi [--frames N] [--size WxH] [--seed S] [--noise SIGMA] [--objects N] [--codec FOURCC]

#include "clipgen/clipgen.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void usage() {
  std::fprintf(stderr,
               "usage: makeclip OUT.avi [--frames N] [--size WxH] [--seed S] [--noise SIGMA] [--objects N] [--codec FOURCC]\n"
               "Writes a still textured scene with noise and objects that enter, move and stop.\n"
               "Width and height must be even. The codec is FFV1 (lossless) unless --codec names\n"
               "another four-character code, such as MJPG.\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argv[1][0] == '-') {
    usage();
    return 2;
  }
  clipgen::ClipSettings settings;
  for (int i = 2; i < argc; ++i) {
    const std::string opt = argv[i];
    if (i + 1 >= argc) {
      usage();
      return 2;
    }
    const char* value = argv[++i];
    if (opt == "--frames") {
      settings.frames = std::atoi(value);
    } else if (opt == "--size") {
      if (std::sscanf(value, "%dx%d", &settings.width, &settings.height) != 2) {
        usage();
        return 2;
      }
    } else if (opt == "--seed") {
      settings.seed = static_cast<std::uint32_t>(std::strtoul(value, nullptr, 10));
    } else if (opt == "--noise") {
      settings.noiseSigma = std::atof(value);
    } else if (opt == "--objects") {
      settings.objects = std::atoi(value);
    } else if (opt == "--codec") {
      settings.codec = value;
    } else {
      usage();
      return 2;
    }
  }
  if (!clipgen::writeClip(argv[1], settings)) {
    std::fprintf(stderr, "makeclip: could not write %s (sizes must be positive and even, the codec four characters)\n", argv[1]);
    return 1;
  }
  return 0;
}
