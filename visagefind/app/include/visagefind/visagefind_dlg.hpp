#pragma once
// VisageFind's dialogs: the main dialog with its picture frame and the
// About box.

#include "dialogkit/window.hpp"
#include "visagefind/resource_ids.hpp"

#include <opencv2/core.hpp>
#include <opencv2/objdetect.hpp>

#include <memory>

// The About box, opened from the system menu.
class CAboutDlg : public dialogkit::Dialog {
 public:
  enum { IDD = IDD_ABOUTBOX };
  CAboutDlg();
  ~CAboutDlg() override;

 protected:
  const dialogkit::MessageMap& GetMessageMap() const override;
  void DoDataExchange(dialogkit::DataExchange* exchange) override;
};

// The main dialog: Open loads a picture, circles its faces and shows it
// stretched over the frame.
class CVisageFindDlg : public dialogkit::Dialog {
 public:
  enum { IDD = IDD_VISAGEFIND_DIALOG };
  explicit CVisageFindDlg(dialogkit::Dialog* parent = nullptr);
  ~CVisageFindDlg() override;

  // The current picture with its circles; empty while there is none.
  const cv::Mat& picture() const { return m_image; }
  bool hasCascade() const { return m_cascade != nullptr; }

 protected:
  const dialogkit::MessageMap& GetMessageMap() const override;
  void DoDataExchange(dialogkit::DataExchange* exchange) override;
  bool OnInitDialog() override;

  void OnSysCommand(unsigned id, std::intptr_t lParam);
  void OnPaint();
  dialogkit::IconHandle OnQueryDragIcon();
  void OnBnClickedOpen();

 private:
  cv::Mat m_image;                                    // empty: no picture
  std::unique_ptr<cv::CascadeClassifier> m_cascade;  // null until loaded
  dialogkit::IconHandle m_icon;                       // not released: a resource
};

namespace visagefind {
// Shown when the chosen file cannot be read as a picture.
inline constexpr const char* kUnreadablePictureMessage = "선택한 파일을 이미지로 읽을 수 없습니다.";
// Shown when the cascade cannot be loaded; the program then ends.
inline constexpr const char* kMissingCascadeMessage = "haarcascade_frontalface_alt2.xml 파일을 로드할 수 없습니다.";
// The file-open dialog's filter.
inline constexpr const char* kOpenFilter =
    "Image Files (*.bmp; *.jpg; *.png; *.tif)|*.bmp; *.jpg; *.png; *.tif|All Files (*.*)|*.*||";
}  // namespace visagefind
