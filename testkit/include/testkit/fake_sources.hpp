#pragma once
// Stand-ins for cameras: a source over frames held in memory, and an opener
// that serves scripted cameras and opens files for real (tests write clips).

#include "suite/video_source.hpp"

#include <map>
#include <string>
#include <vector>

namespace testkit {

class FrameListSource final : public suite::VideoSource {
 public:
  explicit FrameListSource(std::vector<cv::Mat> frames);
  bool grab() override;
  bool retrieve(cv::Mat& frame) override;
  int grabs() const { return next_; }

 private:
  std::vector<cv::Mat> frames_;
  int next_ = 0;
};

class FakeSourceOpener final : public suite::SourceOpener {
 public:
  // Camera `index` opens and delivers these frames; unknown cameras fail.
  void addCamera(int index, std::vector<cv::Mat> frames);

  std::unique_ptr<suite::VideoSource> openCamera(int index) override;
  // Opens the file with the library's capture, as the programs do.
  std::unique_ptr<suite::VideoSource> openFile(const std::string& path) override;

  const std::vector<int>& openedCameras() const { return cameras_; }
  const std::vector<std::string>& openedFiles() const { return files_; }

 private:
  std::map<int, std::vector<cv::Mat>> available_;
  std::vector<int> cameras_;
  std::vector<std::string> files_;
  suite::CaptureOpener real_;
};

}  // namespace testkit
