#pragma once
// VisageFind's dialogs: the main dialog with its picture frame, and the
// About box. Both are fixed-size QDialogs laid out from their resources in
// dialog units; OK ends them with IDOK, Cancel, Escape and the close box
// with IDCANCEL.

#include "visagefind/resources.hpp"

#include <QDialog>
#include <QIcon>

#include <opencv2/core.hpp>
#include <opencv2/objdetect.hpp>

#include <memory>
#include <vector>

class QMenu;

// The About box, opened from the system menu; centred over its owner.
//
// Its message map is empty; the default OK and Cancel processing became
// accept() and reject().
class CAboutDlg : public QDialog {
 public:
  enum { IDD = IDD_ABOUTBOX };
  explicit CAboutDlg(QWidget* parent);
  void reject() override { done(IDCANCEL); }
};

// The main dialog: Open loads a picture, circles its faces and shows it
// stretched over the frame.
//
// Message map of CVisageFindDlg, and what became of each row here:
//   WM_SYSCOMMAND     -> OnSysCommand, from the items of the system-menu
//                        stand-in (Alt+Space, or a right click on the
//                        dialog: the window manager owns the title bar)
//   WM_PAINT          -> paintEvent(), which calls OnPaint
//   WM_QUERYDRAGICON  -> none: an X window manager draws a minimised
//                        window itself and asks the program for nothing
//   BN_CLICKED IDC_OPEN -> the Open button's clicked signal, OnBnClickedOpen
//   IDOK / IDCANCEL (default processing) -> accept() / reject(), which end
//                        the dialog with IDOK / IDCANCEL; Escape and the
//                        close box reach reject() too
class CVisageFindDlg : public QDialog {
 public:
  enum { IDD = IDD_VISAGEFIND_DIALOG };
  explicit CVisageFindDlg(QWidget* parent = nullptr);

  // Runs OnInitDialog, then the dialog modally; returns IDOK or IDCANCEL.
  int DoModal();

  bool OnInitDialog();
  void OnSysCommand(unsigned id);
  void OnPaint();
  void OnBnClickedOpen();

  // The current picture with its circles; empty while there is none.
  const cv::Mat& picture() const { return m_image; }
  bool hasCascade() const { return m_cascade != nullptr; }
  // The control `id` of the resources; null when there is none.
  QWidget* GetDlgItem(int id) const;
  visagefind::BaseUnits baseUnits() const { return m_units; }

  void accept() override { done(IDOK); }
  void reject() override { done(IDCANCEL); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void openSystemMenu(const QPoint& globalPosition);

  cv::Mat m_image;                                    // empty: no picture
  std::unique_ptr<cv::CascadeClassifier> m_cascade;  // null until loaded
  QIcon m_icon;
  visagefind::BaseUnits m_units;
  std::vector<std::pair<int, QWidget*>> m_controls;  // owned by the dialog
  QMenu* m_systemMenu;                               // owned by the dialog
};
