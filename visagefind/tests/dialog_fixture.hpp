#pragma once
// What the dialog's in-process tests share: the scripted file choice and
// message boxes, a picture of four quadrants, and the fixtures that run the
// dialog modally (in a folder of its own for the start-up tests). The one
// QApplication on Qt's offscreen platform is made in dialog_fixture.cpp.

#include "testkit/images.hpp"
#include "testkit/sample_photo.hpp"
#include "testkit/temp_dir.hpp"
#include "visagefind/face_detection.hpp"
#include "visagefind/resources.hpp"
#include "visagefind/visagefind_app.hpp"
#include "visagefind/visagefind_dlg.hpp"

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

namespace dialogtest {

namespace fs = std::filesystem;
using visagefind::BaseUnits;


// Answers file dialogs from a script: a path, or nullopt for Cancel.
class ScriptedChooser : public visagefind::FileChooser {
 public:
  bool choose(const visagefind::OpenRequest& request, std::string* path) override {
    requests.push_back(request);
    if (answers.empty() || !answers.front().has_value()) {
      if (!answers.empty()) answers.pop_front();
      return false;
    }
    *path = *answers.front();
    answers.pop_front();
    return true;
  }
  std::deque<std::optional<std::string>> answers;
  std::vector<visagefind::OpenRequest> requests;
};

struct ShownBox {
  std::string text;
  std::string caption;
  QMessageBox::Icon icon;
};

class RecordingMessageBox : public visagefind::MessageBoxes {
 public:
  void show(QWidget*, const std::string& caption, const std::string& text, QMessageBox::Icon icon) override {
    shown.push_back({text, caption, icon});
  }
  std::vector<ShownBox> shown;
};

inline QRgb rgbOf(const cv::Vec3b& bgr) { return qRgb(bgr[2], bgr[1], bgr[0]); }

// A picture of four flat quadrants, wider than tall.
inline const cv::Vec3b kQuadrants[4] = {{0, 0, 200}, {0, 200, 0}, {200, 0, 0}, {0, 200, 200}};  // TL TR BL BR
inline cv::Mat quadrantPicture() {
  cv::Mat picture(20, 40, CV_8UC3);
  for (int y = 0; y < picture.rows; ++y) {
    for (int x = 0; x < picture.cols; ++x) {
      picture.at<cv::Vec3b>(y, x) = kQuadrants[(y >= 10 ? 2 : 0) + (x >= 20 ? 1 : 0)];
    }
  }
  return picture;
}

class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    theApp.m_fileChooser = &chooser_;
    theApp.m_messageBoxes = &boxes_;
  }
  void TearDown() override {
    theApp.m_fileChooser = &visagefind::toolkitFileChooser();
    theApp.m_messageBoxes = &visagefind::toolkitMessageBoxes();
  }

  // Runs the dialog modally; `script` runs inside its event loop, then the
  // dialog is cancelled unless the script ended it.
  int runModal(CVisageFindDlg& dialog, const std::function<void()>& script) {
    QTimer::singleShot(0, [&] {
      // Keys and shortcuts reach the active window only.
      QApplication::setActiveWindow(&dialog);
      EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog, 2000));
      script();
      if (dialog.isVisible()) dialog.done(IDCANCEL);
    });
    return dialog.DoModal();
  }

  std::string writePicture(const std::string& name, const cv::Mat& picture) {
    const std::string path = dir_.file(name);
    testkit::writePicture(path, picture);
    return path;
  }

  // Chooses `path` in the next file dialog and clicks Open.
  void open(CVisageFindDlg& dialog, std::optional<std::string> path) {
    chooser_.answers.push_back(std::move(path));
    QTest::mouseClick(buttonOf(dialog, IDC_OPEN), Qt::LeftButton);
  }

  static QPushButton* buttonOf(CVisageFindDlg& dialog, int id) {
    return dynamic_cast<QPushButton*>(dialog.GetDlgItem(id));
  }

  static QImage render(QWidget& dialog) { return dialog.grab().toImage().convertToFormat(QImage::Format_RGB32); }

  static QRect frameOf(CVisageFindDlg& dialog) { return dialog.GetDlgItem(IDC_FRAME)->geometry(); }

  testkit::TempDir dir_;
  ScriptedChooser chooser_;
  RecordingMessageBox boxes_;
};


// Runs a test in a folder of its own and goes back afterwards.
class StartUpTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    home_ = fs::current_path();
    fs::current_path(dir_.path());
  }
  void TearDown() override {
    fs::current_path(home_);
    DialogTest::TearDown();
  }
  fs::path home_;
};

}  // namespace dialogtest
