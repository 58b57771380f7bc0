// makeclip: writes a synthetic demo clip (FFV1 in AVI unless --codec says
// otherwise), or the same frames as a scored sequence with ground truth.
//   makeclip OUT.avi [--frames N] [--size WxH] [--seed S] [--noise SIGMA] [--objects N] [--codec FOURCC]
//   makeclip --sequence DIR [the same options but --codec]

#include "clipgen/clipgen.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void usage() {
  std::fprintf(stderr,
               "usage: makeclip OUT.avi [--frames N] [--size WxH] [--seed S] [--noise SIGMA] [--objects N] [--codec FOURCC]\n"
               "       makeclip --sequence DIR [--frames N] [--size WxH] [--seed S] [--noise SIGMA] [--objects N]\n"
               "Writes a still textured scene with noise and objects that enter, move and stop.\n"
               "Width and height must be even. The codec is FFV1 (lossless) unless --codec names\n"
               "another four-character code, such as MJPG.\n"
               "--sequence writes DIR/input/in000001.png ..., DIR/groundtruth/gt000001.png ...\n"
               "(255 where an object is, 0 elsewhere) and DIR/temporalROI.txt (frames 31 to N\n"
               "are counted); it needs at least 31 frames.\n");
}

}  // namespace

int main(int argc, char** argv) {
  std::string sequenceDir;
  int firstOption = 2;
  if (argc >= 3 && std::strcmp(argv[1], "--sequence") == 0) {
    sequenceDir = argv[2];
    firstOption = 3;
  }
  if (argc < 2 || (sequenceDir.empty() && argv[1][0] == '-')) {
    usage();
    return 2;
  }
  clipgen::ClipSettings settings;
  for (int i = firstOption; i < argc; ++i) {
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
    } else if (opt == "--codec" && sequenceDir.empty()) {
      settings.codec = value;
    } else {
      usage();
      return 2;
    }
  }
  if (!sequenceDir.empty()) {
    std::string error;
    if (!clipgen::writeSequence(sequenceDir, settings, error)) {
      std::fprintf(stderr, "makeclip: could not write the sequence %s: %s\n", sequenceDir.c_str(), error.c_str());
      return 1;
    }
    return 0;
  }
  if (!clipgen::writeClip(argv[1], settings)) {
    std::fprintf(stderr, "makeclip: could not write %s (sizes must be positive and even, the codec four characters)\n", argv[1]);
    return 1;
  }
  return 0;
}
