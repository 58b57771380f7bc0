// Finding, checking and loading the frontal-face cascade.
#include "visagefind/face_detection.hpp"

#include "suite/picture_file.hpp"
#include "suite/quiet_library_log.hpp"

#include <filesystem>
#include <system_error>

namespace visagefind {
namespace {

namespace fs = std::filesystem;

// Bounds on what a cascade may hold, set by what real ones need so that a
// file cannot make loading or detection take minutes. The library's Haar
// cascades (opencv-data 4.6) are 0.05 to 2.7 MB, the frontal-face ones
// 0.5 to 0.9 MB except the tree variant at 2.7 MB; the largest has 8,468
// features, 47 stages and 8,468 tree nodes in all (a window that passes
// every stage costs one evaluation per node, so the node count bounds the
// work per window). The caps leave room above that and keep parsing and
// checking well under a second. A file beyond the size cap is not parsed.
constexpr std::uintmax_t kMaxCascadeBytes = 4u << 20;
constexpr std::size_t kMaxFeatures = 10000;
constexpr std::size_t kMaxStages = 100;
constexpr std::size_t kMaxTreeNodes = 10000;
// Detection windows of the library's cascades are 12 to 80 pixels a side.
constexpr int kMaxWindowSide = 1000;

std::string at(const char* what, int index) { return std::string(what) + " " + std::to_string(index); }

bool isNumber(const cv::FileNode& n) { return n.isInt() || n.isReal(); }

// Haar feature rectangles are "x y width height weight"; a tilted one is
// turned 45 degrees about its top corner and reaches from x - height to
// x + width and from y to y + width + height.
std::string rectanglesProblem(const cv::FileNode& feature, int index, cv::Size window) {
  const cv::FileNode rects = feature["rects"];
  if (!rects.isSeq() || rects.size() < 1 || rects.size() > 3) return at("특징", index) + "의 사각형 수가 1-3이 아닙니다";
  const bool tilted = static_cast<int>(feature["tilted"]) != 0;
  int r = 0;
  for (const cv::FileNode& rect : rects) {
    bool numbers = rect.isSeq() && rect.size() == 5;
    for (int i = 0; numbers && i < 5; ++i) numbers = i < 4 ? rect[i].isInt() : isNumber(rect[i]);
    if (!numbers) return at("특징", index) + "의 " + at("사각형", r) + "이 \"x y 너비 높이 가중치\"가 아닙니다";
    const int x = rect[0], y = rect[1], w = rect[2], h = rect[3];
    const bool inside = w > 0 && h > 0 && x >= 0 && y >= 0 &&
                        (tilted ? x - h >= 0 && x + w <= window.width && y + w + h <= window.height
                                : x + w <= window.width && y + h <= window.height);
    if (!inside) return at("특징", index) + "의 " + at("사각형", r) + "이 검출 창 밖에 있습니다";
    ++r;
  }
  return "";
}

// The lowest value a weak classifier can add to its stage's sum: its
// lowest leaf (a lower bound when some leaf cannot be reached).
double lowestLeaf(const cv::FileNode& weak) {
  double lowest = 0;
  bool first = true;
  for (const cv::FileNode& leaf : weak["leafValues"]) {
    const double value = static_cast<double>(leaf);
    if (first || value < lowest) lowest = value;
    first = false;
  }
  return lowest;
}

// One weak classifier: nodes of "left right featureIndex threshold", a
// child > 0 being a later node of the same tree and <= 0 the leaf -child,
// and one leaf value more than there are nodes.
std::string treeProblem(const cv::FileNode& weak, const std::string& where, int featureCount) {
  const cv::FileNode nodes = weak["internalNodes"], leaves = weak["leafValues"];
  if (!nodes.isSeq() || !leaves.isSeq() || nodes.size() == 0 || nodes.size() % 4 != 0 ||
      leaves.size() != nodes.size() / 4 + 1) {
    return where + ": internalNodes와 leafValues의 수가 맞지 않습니다";
  }
  for (const cv::FileNode& leaf : leaves) {
    if (!isNumber(leaf)) return where + ": leafValues에 숫자가 아닌 값이 있습니다";
  }
  const int count = static_cast<int>(nodes.size() / 4);
  for (int n = 0; n < count; ++n) {
    const std::string node = where + " " + at("노드", n);
    if (!nodes[4 * n].isInt() || !nodes[4 * n + 1].isInt() || !nodes[4 * n + 2].isInt() || !isNumber(nodes[4 * n + 3])) {
      return node + ": 정수가 있어야 할 곳에 다른 값이 있습니다";
    }
    const int feature = nodes[4 * n + 2];
    if (feature < 0 || feature >= featureCount) {
      return node + ": 특징 번호 " + std::to_string(feature) + "이 특징 목록(0-" + std::to_string(featureCount - 1) +
             ") 밖입니다";
    }
    for (int side = 0; side < 2; ++side) {
      const int child = nodes[4 * n + side];
      // A child that is not a later node could send the detector round in
      // a loop; a leaf past the list reads outside it.
      if (child > 0 ? child <= n || child >= count : -child > count) {
        return node + ": 자식 번호 " + std::to_string(child) + "이 나무 밖입니다";
      }
    }
  }
  return "";
}

}  // namespace

std::string cascadeStructureProblem(const cv::FileNode& cascade) {
  if (static_cast<std::string>(cascade["stageType"]) != "BOOST") return "stageType이 BOOST가 아닙니다";
  if (static_cast<std::string>(cascade["featureType"]) != "HAAR") return "featureType이 HAAR가 아닙니다";
  if (!cascade["width"].isInt() || !cascade["height"].isInt()) return "검출 창의 크기가 없습니다";
  const cv::Size window(cascade["width"], cascade["height"]);
  if (window.width < 1 || window.height < 1 || window.width > kMaxWindowSide || window.height > kMaxWindowSide) {
    return "검출 창의 크기가 1-1000이 아닙니다";
  }
  // Haar features are ordered; categories would send the detector down a
  // path of subsets this check does not look at.
  const cv::FileNode params = cascade["featureParams"];
  if (params.empty() || static_cast<int>(params["maxCatCount"]) != 0) return "maxCatCount가 0이 아닙니다";

  const cv::FileNode features = cascade["features"];
  if (!features.isSeq() || features.size() == 0) return "features가 비어 있거나 목록이 아닙니다";
  if (features.size() > kMaxFeatures) {
    return "특징이 " + std::to_string(features.size()) + "개로 " + std::to_string(kMaxFeatures) + "개를 넘습니다";
  }
  int index = 0;
  for (const cv::FileNode& feature : features) {
    if (std::string problem = rectanglesProblem(feature, index++, window); !problem.empty()) return problem;
  }
  const int featureCount = static_cast<int>(features.size());

  const cv::FileNode stages = cascade["stages"];
  if (!stages.isSeq() || stages.size() == 0) return "stages가 비어 있거나 목록이 아닙니다";
  if (stages.size() > kMaxStages) {
    return "단계가 " + std::to_string(stages.size()) + "개로 " + std::to_string(kMaxStages) + "개를 넘습니다";
  }
  std::size_t nodes = 0;
  bool anyStageRejects = false;
  int firstOpenStage = -1;  // the first stage that passes every window
  int s = 0;
  for (const cv::FileNode& stage : stages) {
    const cv::FileNode weaks = stage["weakClassifiers"];
    if (!isNumber(stage["stageThreshold"]) || !weaks.isSeq() || weaks.size() == 0) {
      return at("단계", s) + "에 stageThreshold나 weakClassifiers가 없습니다";
    }
    int w = 0;
    double lowestSum = 0;
    for (const cv::FileNode& weak : weaks) {
      if (std::string problem = treeProblem(weak, at("단계", s) + " " + at("분류기", w++), featureCount);
          !problem.empty()) {
        return problem;
      }
      nodes += weak["internalNodes"].size() / 4;
      lowestSum += lowestLeaf(weak);
    }
    if (nodes > kMaxTreeNodes) return "나무의 노드가 " + std::to_string(kMaxTreeNodes) + "개를 넘습니다";
    // The detector rejects a window whose stage sum falls below the stage's
    // threshold; a threshold at or below the lowest sum passes every window.
    // The library's body cascades end with a few such switched-off stages,
    // so they are allowed there; before a stage that rejects, or making up
    // the whole cascade (every window a face), they are refused.
    if (static_cast<double>(stage["stageThreshold"]) > lowestSum) {
      if (firstOpenStage >= 0) return at("단계", firstOpenStage) + "은 어떤 창도 거부할 수 없습니다";
      anyStageRejects = true;
    } else if (firstOpenStage < 0) {
      firstOpenStage = s;
    }
    ++s;
  }
  if (!anyStageRejects) return "어느 단계도 창을 거부할 수 없습니다 (모든 창이 얼굴이 됩니다)";
  return "";
}

std::vector<std::string> cascadeFolders() { return {"", VISAGEFIND_CASCADE_DIR}; }

std::unique_ptr<cv::CascadeClassifier> loadFaceCascadeFrom(const std::vector<std::string>& folders,
                                                           std::vector<std::string>* looked) {
  for (const std::string& folder : folders) {
    std::error_code error;
    const fs::path path = folder.empty() ? fs::path(kFaceCascadeFile) : fs::path(folder) / kFaceCascadeFile;
    fs::path shown = fs::absolute(path, error);
    if (error) shown = path;
    const auto note = [&](const std::string& what) {
      if (looked != nullptr) looked->push_back(shown.string() + (what.empty() ? "" : ": " + what));
    };
    if (!fs::exists(fs::status(path, error))) {
      note("파일이 없습니다");
      continue;
    }
    // From here on this folder decides. A named pipe with no writer would
    // block the start for ever, so only a regular file is ever opened.
    if (!suite::isRegularFile(path.string())) {
      note("일반 파일이 아닙니다");
      return nullptr;
    }
    if (fs::file_size(path, error) > kMaxCascadeBytes || error) {
      note("캐스케이드 파일이라기에는 너무 큽니다");
      return nullptr;
    }
    auto cascade = std::make_unique<cv::CascadeClassifier>();
    std::string problem;
    {
      const suite::QuietLibraryLog quiet;
      try {
        cv::FileStorage storage(path.string(), cv::FileStorage::READ);
        const cv::FileNode root = storage.isOpened() ? storage.getFirstTopLevelNode() : cv::FileNode();
        if (root.empty() || !root.isMap()) {
          problem = "캐스케이드 파일로 읽을 수 없습니다";
        } else if (problem = cascadeStructureProblem(root); !problem.empty()) {
          problem = "캐스케이드의 구조가 잘못되었습니다: " + problem;
        } else if (!cascade->read(root) || cascade->empty()) {
          problem = "캐스케이드 파일로 읽을 수 없습니다";
        }
      } catch (const cv::Exception&) {
        // The parser throws on a file that is not in the storage format.
        problem = "캐스케이드 파일로 읽을 수 없습니다";
      }
    }
    note(problem);
    if (!problem.empty()) return nullptr;
    return cascade;
  }
  return nullptr;
}

std::unique_ptr<cv::CascadeClassifier> LoadFaceCascade(std::vector<std::string>* looked) {
  return loadFaceCascadeFrom(cascadeFolders(), looked);
}

}  // namespace visagefind
