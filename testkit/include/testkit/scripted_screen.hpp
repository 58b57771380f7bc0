#pragma once
// A Screen for tests: hands out a scripted key sequence and records every
// window call and every image shown, per window.

#include "suite/screen.hpp"

#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace testkit {

class ScriptedScreen final : public suite::Screen {
 public:
  // One key per waitKey() call, in order; -1 stands for "no key". When the
  // script is used up, every further wait returns `afterScript`.
  explicit ScriptedScreen(std::vector<int> keys = {}, int afterScript = -1);

  // Optional: decides the key of a wait instead of the script. Receives the
  // 0-based number of the wait; return the key code or -1.
  void setKeySource(std::function<int(int waitIndex)> source) { keySource_ = std::move(source); }
  // With false, only the latest image of each window is kept (long runs).
  void setKeepAllImages(bool keep) { keepAll_ = keep; }

  void createWindow(const std::string& title, int flags) override;
  void showImage(const std::string& title, const cv::Mat& image) override;
  int waitKey(int delayMs) override;
  void destroyWindow(const std::string& title) override;
  // As the base screen does (the picture is shown as given), counting the
  // pictures made ready on another thread than the one that made the screen.
  void preparePicture(const std::string& title, const cv::Mat& image, suite::PreparedPicture& out) const override;

  // "create TITLE FLAGS", "show TITLE", "wait DELAY", "destroy TITLE".
  const std::vector<std::string>& log() const { return log_; }
  // Images shown in a window, oldest first (copies).
  const std::vector<cv::Mat>& shown(const std::string& title) const;
  // Titles in creation order.
  const std::vector<std::string>& created() const { return created_; }
  const std::vector<std::string>& destroyed() const { return destroyed_; }
  int waits() const { return waits_; }
  std::vector<int> waitDelays() const { return delays_; }
  // Titles of the show calls, in call order.
  std::vector<std::string> showOrder() const;
  // Pictures made ready by preparePicture on another thread (a loop's
  // worker) than the one that made the screen.
  int preparedElsewhere() const { return preparedElsewhere_; }

 private:
  std::vector<int> keys_;
  int afterScript_;
  std::function<int(int)> keySource_;
  bool keepAll_ = true;
  int waits_ = 0;
  std::vector<int> delays_;
  std::vector<std::string> log_;
  std::vector<std::string> created_;
  std::vector<std::string> destroyed_;
  std::map<std::string, std::vector<cv::Mat>> images_;
  std::thread::id owner_ = std::this_thread::get_id();
  // Written by a worker only while the owner waits for it (the screen
  // seam's rule), read after.
  mutable int preparedElsewhere_ = 0;
};

}  // namespace testkit
