#pragma once
// Public-domain photographs that Debian ships in python3-skimage, under
// skimage/data/ (e.g. astronaut.png, 512 x 512, one frontal face;
// motorcycle_left.png, 741 x 500, a colourful street scene). They are fetched
// at run time with `apt-get download` and unpacked with `dpkg -x` into a
// caller's folder; nothing is installed. The first fetch of a picture in a
// build folder keeps a copy there (test-data/NAME), which later calls return.

#include <string>

namespace testkit {

struct FetchedPhoto {
  std::string path;   // the picture file, when fetched
  std::string error;  // why not, otherwise (with the tools' output)
};

// `name` is a file name in skimage/data/; `folder` an empty scratch folder.
FetchedPhoto fetchSamplePhoto(const std::string& folder, const std::string& name);

inline FetchedPhoto fetchAstronaut(const std::string& folder) { return fetchSamplePhoto(folder, "astronaut.png"); }

// Rough place of the face in the 512 x 512 astronaut photograph, found by
// eye: the eyes and the mouth. A ring that surrounds the face contains all
// three.
struct PhotoPoint {
  int x;
  int y;
};
inline constexpr PhotoPoint kAstronautFacePoints[] = {{198, 100}, {246, 100}, {222, 146}};

}  // namespace testkit
