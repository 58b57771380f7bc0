/*
 * Stands in for a real screen by logging each window call as text and answering waits from a key
 * source or a script. The text log is also what showOrder() parses, so the wording of its entries
 * matters.
 */
#include "testkit/scripted_screen.hpp"

namespace testkit {

ScriptedScreen::ScriptedScreen(std::vector<int> keys, int afterScript)
    : keys_(std::move(keys)), afterScript_(afterScript) {}

void ScriptedScreen::createWindow(const std::string& title, int flags) {
  log_.push_back("create " + title + " " + std::to_string(flags));
  created_.push_back(title);
}

void ScriptedScreen::showImage(const std::string& title, const cv::Mat& image) {
  log_.push_back("show " + title);
  auto& list = images_[title];
  if (!keepAll_) list.clear();
  // Cloned because the caller may draw into the same pixels again after this call.
  list.push_back(image.clone());
}

int ScriptedScreen::waitKey(int delayMs) {
  const int index = waits_++;
  delays_.push_back(delayMs);
  log_.push_back("wait " + std::to_string(delayMs));
  // A key source replaces the script entirely; with keys {27} and no source, wait 0 returns 27 and
  // wait 1 returns afterScript_.
  if (keySource_) return keySource_(index);
  if (static_cast<size_t>(index) < keys_.size()) return keys_[static_cast<size_t>(index)];
  return afterScript_;
}

void ScriptedScreen::destroyWindow(const std::string& title) {
  log_.push_back("destroy " + title);
  destroyed_.push_back(title);
}

void ScriptedScreen::preparePicture(const std::string& title, const cv::Mat& image,
                                    suite::PreparedPicture& out) const {
  Screen::preparePicture(title, image, out);
  if (std::this_thread::get_id() != owner_) ++preparedElsewhere_;
}

const std::vector<cv::Mat>& ScriptedScreen::shown(const std::string& title) const {
  // Static, so the returned reference stays valid for a window that was never shown.
  static const std::vector<cv::Mat> kNone;
  const auto it = images_.find(title);
  return it == images_.end() ? kNone : it->second;
}

std::vector<std::string> ScriptedScreen::showOrder() const {
  std::vector<std::string> order;
  for (const std::string& entry : log_) {
    if (entry.rfind("show ", 0) == 0) order.push_back(entry.substr(5));
  }
  return order;
}

}  // namespace testkit
