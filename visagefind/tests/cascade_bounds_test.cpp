// Cascades that pass the structure check and would still stall the dialog:
// stages that pass every window (every window a face) and files, feature
// lists, stage lists or trees far beyond what real cascades need. Each is
// made at run time by editing the library's frontal-face cascade and must
// be refused as a missing cascade is; every cascade of the library in the
// program's format must load.

#include "visagefind/face_detection.hpp"

#include "testkit/temp_dir.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

namespace visagefind {
namespace {

namespace fs = std::filesystem;

std::string fileText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

fs::path libraryCascade() { return fs::path(cascadeFolders().at(1)) / kFaceCascadeFile; }

// Every "<tag>VALUE</tag>" with VALUE replaced by `value`; `onlyFirst`
// stops after the first.
std::string withEvery(std::string xml, const std::string& tag, const std::string& value, bool onlyFirst = false) {
  const std::string open = "<" + tag + ">", close = "</" + tag + ">";
  for (std::size_t at = xml.find(open); at != std::string::npos; at = xml.find(open, at + 1)) {
    const std::size_t start = at + open.size();
    const std::size_t end = xml.find(close, start);
    xml.replace(start, end - start, value);
    if (onlyFirst) break;
  }
  return xml;
}

// The items of the list "<tag>...</tag>" repeated `times` times in all.
std::string repeatedList(std::string xml, const std::string& tag, int times) {
  const std::string open = "<" + tag + ">", close = "</" + tag + ">";
  const std::size_t start = xml.find(open) + open.size();
  const std::size_t end = xml.find(close, start);
  const std::string items = xml.substr(start, end - start);
  std::string repeated;
  for (int i = 0; i < times; ++i) repeated += items;
  return xml.replace(start, end - start, repeated);
}

struct HostileCascade {
  const char* name;
  std::string (*make)(const std::string& real);
  const char* problem;  // part of the line that names what is wrong
};

void PrintTo(const HostileCascade& c, std::ostream* os) { *os << c.name; }

const HostileCascade hostileCascades[] = {
    {"EveryStagePassesEveryWindow", [](const std::string& x) { return withEvery(x, "stageThreshold", "-1e30"); },
     "어느 단계도 창을 거부할 수 없습니다"},
    {"FirstStagePassesEveryWindow",
     [](const std::string& x) { return withEvery(x, "stageThreshold", "-1e30", true); },
     "단계 0은 어떤 창도 거부할 수 없습니다"},
    {"FileBeyondTheSizeCap",
     [](const std::string& x) {
       std::string padded = x;
       padded.insert(padded.rfind("</opencv_storage>"), "<!--" + std::string(5 << 20, ' ') + "-->\n");
       return padded;
     },
     "너무 큽니다"},
    {"TooManyFeatures", [](const std::string& x) { return repeatedList(x, "features", 5); },
     "특징이 10470개로 10000개를 넘습니다"},
    {"TooManyStages", [](const std::string& x) { return repeatedList(x, "stages", 6); },
     "단계가 120개로 100개를 넘습니다"},
    {"TooManyTreeNodes", [](const std::string& x) { return repeatedList(x, "stages", 5); },
     "나무의 노드가 10000개를 넘습니다"},
};

// Each case in a fresh working folder, where the program looks first.
class CascadeInWorkingFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = fs::current_path();
    fs::current_path(dir_.path());
  }
  void TearDown() override { fs::current_path(home_); }
  // Loads `xml` as the working folder's cascade; the line said of it.
  std::string load(const std::string& xml, bool& loaded) {
    std::ofstream(kFaceCascadeFile, std::ios::binary) << xml;
    std::vector<std::string> looked;
    loaded = loadFaceCascadeFrom({""}, &looked) != nullptr;
    return looked.size() == 1 ? looked[0] : "";
  }

 private:
  testkit::TempDir dir_;
  fs::path home_;
};

class HostileCascadeTest : public CascadeInWorkingFolder, public ::testing::WithParamInterface<HostileCascade> {};

TEST_P(HostileCascadeTest, IsRefusedAsAMissingOne) {
  const std::string xml = GetParam().make(fileText(libraryCascade()));
  bool loaded = true;
  const std::string line = load(xml, loaded);
  EXPECT_FALSE(loaded);
  EXPECT_NE(line.find(GetParam().problem), std::string::npos) << line;
}

INSTANTIATE_TEST_SUITE_P(Edits, HostileCascadeTest, ::testing::ValuesIn(hostileCascades),
                         [](const auto& info) { return std::string(info.param.name); });

// The library's own cascades: every one in the program's format (a Haar
// cascade of boosted stages) loads, with the stages some of them switch
// off at their end; the others are refused for their format only.
TEST_F(CascadeInWorkingFolder, EveryLibraryCascadeOfItsFormatLoads) {
  const fs::path data = fs::path(cascadeFolders().at(1)).parent_path();
  std::vector<fs::path> files;
  for (const char* folder : {"haarcascades", "lbpcascades"}) {
    for (const auto& entry : fs::directory_iterator(data / folder)) {
      if (entry.path().extension() == ".xml") files.push_back(entry.path());
    }
  }
  std::sort(files.begin(), files.end());
  int loadedCount = 0;
  for (const fs::path& file : files) {
    SCOPED_TRACE(file.string());
    const std::string xml = fileText(file);
    const bool programsFormat = xml.find("<featureType>HAAR</featureType>") != std::string::npos &&
                                xml.find("<stageType>BOOST</stageType>") != std::string::npos;
    bool loaded = false;
    const std::string line = load(xml, loaded);
    EXPECT_EQ(loaded, programsFormat) << line;
    if (!programsFormat) {
      EXPECT_TRUE(line.find("featureType이 HAAR가 아닙니다") != std::string::npos ||
                  line.find("stageType이 BOOST가 아닙니다") != std::string::npos)
          << line;
    }
    loadedCount += loaded ? 1 : 0;
  }
  // Debian's opencv-data 4.6 has 16 of them, the four frontal-face ones
  // among them.
  EXPECT_GE(loadedCount, 16);
}

}  // namespace
}  // namespace visagefind
