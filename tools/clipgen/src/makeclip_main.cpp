// makeclip: writes a synthetic demo clip (FFV1 in AVI unless --codec says
// otherwise), or the same frames as a scored sequence with ground truth.
//   makeclip OUT.avi [--frames N] [--size WxH] [--seed S] [--noise SIGMA] [--objects N] [--codec FOURCC]
//   makeclip --sequence DIR [the same options but --codec] [--pictures png|jpg[:QUALITY]]

#include "clipgen/clipgen.hpp"

#include "suite/output_file.hpp"
#include "suite/quiet_library_log.hpp"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace {

void usage() {
  std::fprintf(stderr,
               "usage: makeclip OUT.avi [--frames N] [--size WxH] [--seed S] [--noise SIGMA] [--objects N] [--codec FOURCC]\n"
               "       makeclip --sequence DIR [--frames N] [--size WxH] [--seed S] [--noise SIGMA] [--objects N]\n"
               "                [--pictures png|jpg[:QUALITY]]\n"
               "Writes a still textured scene with noise and objects that enter, move and stop.\n"
               "The clip is .avi or .mkv; width and height must be even. The codec is FFV1\n"
               "(lossless, large: about 3 MB a frame at 1920x1080) unless --codec names FFV1,\n"
               "MJPG (small, lossy), XVID, I420 or IYUV.\n"
               "--sequence writes DIR/input/in000001.png ..., DIR/groundtruth/gt000001.png ...\n"
               "(255 where an object is, 0 elsewhere) and DIR/temporalROI.txt (frames 31 to N\n"
               "are counted) into a new or empty folder; it needs at least 31 frames.\n"
               "--pictures jpg writes the input pictures as JPEG (in000001.jpg ..., quality 95,\n"
               "or jpg:QUALITY from 1 to 100), as the change-detection benchmark's are.\n");
}

// An argument error: one line naming it, and where the usage is; status 2.
int badArgument(const std::string& message) {
  std::fprintf(stderr, "makeclip: %s\nmakeclip: run makeclip without arguments for its usage\n", message.c_str());
  return 2;
}

std::string quoted(const char* text) { return std::string("\"") + text + "\""; }

// A whole number in [low, high], digits only (no sign, no blanks, nothing
// after); nothing when the text is not one.
std::optional<long long> wholeNumber(const char* text, long long low, long long high) {
  if (*text == '\0' || std::strlen(text) > 18) return std::nullopt;
  for (const char* p = text; *p != '\0'; ++p) {
    if (!std::isdigit(static_cast<unsigned char>(*p))) return std::nullopt;
  }
  const long long value = std::strtoll(text, nullptr, 10);
  if (value < low || value > high) return std::nullopt;
  return value;
}

// A finite decimal number in [low, high].
std::optional<double> decimalNumber(const char* text, double low, double high) {
  if (*text == '\0' || std::isspace(static_cast<unsigned char>(*text))) return std::nullopt;
  char* end = nullptr;
  errno = 0;
  const double value = std::strtod(text, &end);
  if (*end != '\0' || errno != 0 || !std::isfinite(value) || value < low || value > high) return std::nullopt;
  return value;
}

// "png" (0), "jpg" or "jpeg" (the default quality), or "jpg:Q" / "jpeg:Q"
// with Q from 1 to 100: the JPEG quality of a sequence's input pictures, 0
// for PNG. Nothing when the text is none of these.
std::optional<int> pictureFormat(const std::string& text) {
  if (text == "png") return 0;
  const size_t colon = text.find(':');
  const std::string format = text.substr(0, colon);
  if (format != "jpg" && format != "jpeg") return std::nullopt;
  if (colon == std::string::npos) return clipgen::kDefaultJpegQuality;
  const auto quality = wholeNumber(text.c_str() + colon + 1, 1, 100);
  if (!quality) return std::nullopt;
  return static_cast<int>(*quality);
}

// "WxH" with both sides in range; `why` says what is wrong otherwise.
bool frameSize(const char* text, bool clip, int& width, int& height, std::string& why) {
  const char* cross = std::strchr(text, 'x');
  const std::string w = cross ? std::string(text, cross) : std::string();
  const auto wValue = wholeNumber(w.c_str(), 0, 999999999);
  const auto hValue = cross ? wholeNumber(cross + 1, 0, 999999999) : std::nullopt;
  if (!wValue || !hValue) {
    why = "--size " + quoted(text) + " is not WIDTHxHEIGHT in pixels (such as 640x480)";
    return false;
  }
  const int low = clip ? 2 : 1;
  if (*wValue < low || *hValue < low || *wValue > clipgen::kMaxSide || *hValue > clipgen::kMaxSide) {
    why = "--size " + std::string(text) + ": width and height must be from " + std::to_string(low) + " to " +
          std::to_string(clipgen::kMaxSide);
    return false;
  }
  if (*wValue * *hValue > clipgen::kMaxPixels) {
    why = "--size " + std::string(text) + ": more than " + std::to_string(clipgen::kMaxPixels) +
          " pixels (7680x4320) a frame";
    return false;
  }
  if (clip && (*wValue % 2 != 0 || *hValue % 2 != 0)) {
    why = "--size " + std::string(text) + ": a clip's width and height must be even";
    return false;
  }
  width = static_cast<int>(*wValue);
  height = static_cast<int>(*hValue);
  return true;
}

std::string lowerCase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

std::string upperCase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
  return text;
}

// "a, b or c".
std::string joined(const std::vector<std::string>& items) {
  std::string out;
  for (size_t i = 0; i < items.size(); ++i) {
    out += (i == 0 ? "" : i + 1 == items.size() ? " or " : ", ") + items[i];
  }
  return out;
}

// "42.1 MB", "310 KB", "96 bytes".
std::string sizeText(std::uintmax_t bytes) {
  char text[48];
  if (bytes >= 1000000) {
    std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / 1e6);
  } else if (bytes >= 1000) {
    std::snprintf(text, sizeof text, "%.0f KB", static_cast<double>(bytes) / 1e3);
  } else {
    std::snprintf(text, sizeof text, "%ju bytes", bytes);
  }
  return text;
}

// The signal that asked the run to stop (0: none). The writers stop after
// the frame in hand and take away what they wrote; then the signal ends the
// program as it would have.
volatile std::sig_atomic_t stopSignal = 0;

void askToStop(int signal) { stopSignal = signal; }

// "makeclip: frame N of M" on a terminal, rewritten in place and cleared at
// the end; nothing when standard error is not a terminal.
class ProgressLine {
 public:
  ProgressLine() : shown_(isatty(STDERR_FILENO) == 1) {}
  ~ProgressLine() { clear(); }
  // False once the run is asked to stop.
  bool operator()(int done, int total) {
    if (stopSignal != 0) return false;
    if (!shown_) return true;
    std::fprintf(stderr, "\rmakeclip: frame %d of %d", done, total);
    std::fflush(stderr);
    drawn_ = true;
    return true;
  }
  void clear() {
    if (!drawn_) return;
    std::fprintf(stderr, "\r\033[K");
    std::fflush(stderr);
    drawn_ = false;
  }

 private:
  bool shown_;
  bool drawn_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  // The FFmpeg writer's own lines ("[avi @ 0x...] ...") and the library's
  // log stay off the terminal for the whole run: makeclip says what went
  // wrong itself.
  suite::silenceFfmpegLog();
  const suite::QuietLibraryLog quiet;
  // Past a file-size limit a write then fails with "File too large" instead
  // of ending the process.
  std::signal(SIGXFSZ, SIG_IGN);

  if (argc < 2) {
    usage();
    return 2;
  }
  std::string sequenceDir;
  std::string clipPath;
  int firstOption = 2;
  if (std::strcmp(argv[1], "--sequence") == 0) {
    if (argc < 3 || argv[2][0] == '\0') return badArgument("--sequence needs a folder");
    sequenceDir = argv[2];
    firstOption = 3;
  } else if (argv[1][0] == '-') {
    return badArgument("the output file comes first, not " + quoted(argv[1]));
  } else {
    clipPath = argv[1];
  }
  const bool clip = sequenceDir.empty();

  clipgen::ClipSettings settings;
  for (int i = firstOption; i < argc; ++i) {
    const std::string opt = argv[i];
    const bool known = opt == "--frames" || opt == "--size" || opt == "--seed" || opt == "--noise" ||
                       opt == "--objects" || opt == "--codec" || opt == "--pictures";
    if (!known) return badArgument("unknown option " + quoted(argv[i]));
    if (opt == "--codec" && !clip) return badArgument("--codec does not apply to --sequence");
    if (opt == "--pictures" && clip) return badArgument("--pictures applies to --sequence only");
    if (i + 1 >= argc) return badArgument(opt + " needs a value");
    const char* value = argv[++i];
    if (opt == "--frames") {
      const auto frames = wholeNumber(value, 1, clipgen::kMaxFrames);
      if (!frames) {
        return badArgument("--frames " + quoted(value) + " is not a whole number from 1 to " +
                           std::to_string(clipgen::kMaxFrames));
      }
      settings.frames = static_cast<int>(*frames);
    } else if (opt == "--size") {
      std::string why;
      if (!frameSize(value, clip, settings.width, settings.height, why)) return badArgument(why);
    } else if (opt == "--seed") {
      const auto seed = wholeNumber(value, 0, 4294967295LL);
      if (!seed) return badArgument("--seed " + quoted(value) + " is not a whole number from 0 to 4294967295");
      settings.seed = static_cast<std::uint32_t>(*seed);
    } else if (opt == "--noise") {
      const auto noise = decimalNumber(value, 0.0, clipgen::kMaxNoise);
      if (!noise) return badArgument("--noise " + quoted(value) + " is not a number from 0 to 100 (grey levels)");
      settings.noiseSigma = *noise;
    } else if (opt == "--objects") {
      const auto objects = wholeNumber(value, 0, clipgen::kMaxObjects);
      if (!objects) {
        return badArgument("--objects " + quoted(value) + " is not a whole number from 0 to " +
                           std::to_string(clipgen::kMaxObjects));
      }
      settings.objects = static_cast<int>(*objects);
    } else if (opt == "--pictures") {
      const auto quality = pictureFormat(lowerCase(value));
      if (!quality) {
        return badArgument("--pictures " + quoted(value) + " is not png, jpg or jpg:QUALITY (QUALITY from 1 to 100)");
      }
      settings.jpegQuality = *quality;
    } else {
      const std::string codec = upperCase(value);
      const auto& codecs = clipgen::offeredCodecs();
      if (std::find(codecs.begin(), codecs.end(), codec) == codecs.end()) {
        return badArgument("--codec " + quoted(value) + " is not one of " + joined(codecs));
      }
      settings.codec = codec;
    }
  }

  ProgressLine progress;
  const clipgen::Progress report = [&progress](int done, int total) { return progress(done, total); };
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) std::signal(signal, askToStop);
  // Called when a write failed or was stopped: the line, then the status (a
  // stopping signal ends the program by itself, as without the handler).
  const auto failed = [&](const std::string& line) {
    progress.clear();
    if (stopSignal != 0) {
      std::signal(stopSignal, SIG_DFL);
      std::raise(stopSignal);
    }
    std::fprintf(stderr, "%s\n", line.c_str());
    return 1;
  };
  std::uintmax_t bytes = 0;
  std::string error;
  if (!clip) {
    if (settings.frames < clipgen::kFirstCountedFrame) {
      return badArgument("--frames " + std::to_string(settings.frames) + ": a sequence needs at least " +
                         std::to_string(clipgen::kFirstCountedFrame) +
                         " frames (the first counted frame follows the 30-frame learning window)");
    }
    // A sequence is never a mixture of two runs: an old one's frames beyond
    // the new last frame would stay beside the new counted range.
    std::error_code ec;
    const auto status = std::filesystem::status(sequenceDir, ec);
    if (std::filesystem::exists(status)) {
      if (!std::filesystem::is_directory(status)) {
        return badArgument("--sequence " + sequenceDir + ": not a folder");
      }
      if (!std::filesystem::is_empty(sequenceDir, ec) || ec) {
        return badArgument("--sequence " + sequenceDir + ": " +
                           (ec ? ec.message() : std::string("the folder is not empty; give a new or empty folder")));
      }
    }
    const bool written = clipgen::writeSequence(sequenceDir, settings, error, report, &bytes);
    if (!written) return failed("makeclip: could not write the sequence " + sequenceDir + ": " + error);
    progress.clear();
    const std::string pictures =
        settings.jpegQuality > 0 ? " (JPEG pictures, quality " + std::to_string(settings.jpegQuality) + ")" : "";
    std::printf("makeclip: wrote the sequence %s: %d frames of %dx%d%s and their truth, %s\n", sequenceDir.c_str(),
                settings.frames, settings.width, settings.height, pictures.c_str(), sizeText(bytes).c_str());
  } else {
    const std::string extension = lowerCase(std::filesystem::path(clipPath).extension().string());
    const auto& extensions = clipgen::clipExtensions();
    if (std::find(extensions.begin(), extensions.end(), extension) == extensions.end()) {
      return badArgument("cannot write " + clipPath + ": a clip is written as " + joined(extensions));
    }
    const bool written = clipgen::writeClipChecked(clipPath, settings, report, error, bytes);
    if (!written) return failed("makeclip: could not write " + error);
    progress.clear();
    std::printf("makeclip: wrote %s: %d frames of %dx%d, %s, %s\n", clipPath.c_str(), settings.frames,
                settings.width, settings.height, settings.codec.c_str(), sizeText(bytes).c_str());
  }
  if (const auto problem = suite::finishOutput(stdout)) {
    std::fprintf(stderr, "makeclip: standard output: %s\n", problem->c_str());
    return 1;
  }
  return 0;
}
