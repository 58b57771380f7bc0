#include "visagefind/visagefind_dlg.hpp"

#include "suite/picture_file.hpp"
#include "visagefind/face_detection.hpp"
#include "visagefind/visagefind_app.hpp"

#include <opencv2/imgproc.hpp>

#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <exception>

namespace {

using visagefind::BaseUnits;
using visagefind::ControlResource;
using visagefind::DialogResource;

// What both dialogs share: a fixed frame with a title, the system menu and
// a close box (no help button, and no maximise: the size is fixed), the
// caption, the font, and the client size from the resource.
BaseUnits setUpDialog(QDialog& dialog, const DialogResource& resource) {
  dialog.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                        Qt::WindowCloseButtonHint);
  dialog.setWindowTitle(QString::fromUtf8(resource.caption));
  dialog.setFont(visagefind::dialogFont());
  const BaseUnits units = visagefind::baseUnitsOf(dialog.font());
  dialog.setFixedSize(visagefind::dialogUnitsToPixels(units, QRect(QPoint(0, 0), resource.units)).size());
  return units;
}

// A push button of the resource: every button is an automatic default
// (Enter presses the focused one), the first of a dialog also the default.
QPushButton* makeButton(QDialog& dialog, const ControlResource& control, BaseUnits units, bool isDefault) {
  auto* button = new QPushButton(QString::fromUtf8(control.text), &dialog);
  button->setGeometry(visagefind::dialogUnitsToPixels(units, control.units));
  button->setAutoDefault(true);
  button->setDefault(isDefault);
  button->setFocusPolicy(Qt::StrongFocus);
  // A right click on a button is not a click on the dialog's background.
  button->setContextMenuPolicy(Qt::PreventContextMenu);
  return button;
}

// Centred over the owner, frame and all (the dialog's frame taken to be as
// wide as the owner's), and kept on the owner's screen.
void centreOver(QDialog& dialog, const QWidget& owner) {
  const QRect ownerFrame = owner.frameGeometry();
  const QSize frameSize = dialog.size() + (ownerFrame.size() - owner.size());
  QPoint topLeft = ownerFrame.topLeft() + QPoint((ownerFrame.width() - frameSize.width()) / 2,
                                                 (ownerFrame.height() - frameSize.height()) / 2);
  if (const QScreen* screen = owner.screen(); screen != nullptr) {
    const QRect usable = screen->availableGeometry();
    topLeft.setX(std::max(usable.left(), std::min(topLeft.x(), usable.right() + 1 - frameSize.width())));
    topLeft.setY(std::max(usable.top(), std::min(topLeft.y(), usable.bottom() + 1 - frameSize.height())));
  }
  dialog.move(topLeft);
}

}  // namespace

// ---------------------------------------------------------------- About box

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
  const DialogResource& r = visagefind::kAboutDialog;
  const BaseUnits units = setUpDialog(*this, r);
  // An icon control takes the size of its icon.
  auto* icon = new QLabel(this);
  icon->setPixmap(QPixmap::fromImage(visagefind::iconImage(32)));
  icon->setGeometry(QRect(visagefind::dialogUnitsToPixels(units, r.controls[0].units).topLeft(), QSize(32, 32)));
  auto* text = new QLabel(QString::fromUtf8(r.controls[1].text), this);
  text->setTextFormat(Qt::PlainText);  // no '&' mnemonics
  text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  text->setWordWrap(true);
  text->setGeometry(visagefind::dialogUnitsToPixels(units, r.controls[1].units));
  QPushButton* ok = makeButton(*this, r.controls[2], units, true);
  connect(ok, &QPushButton::clicked, this, [this] { done(IDOK); });
  ok->setFocus();
  if (parent != nullptr) {
    centreOver(*this, *parent);
  } else {
    move(0, 0);  // the template's position, from the screen's corner
  }
}

// ---------------------------------------------------------------- main dialog

CVisageFindDlg::CVisageFindDlg(QWidget* parent)
    : QDialog(parent), m_icon(visagefind::applicationIcon()), m_systemMenu(new QMenu(this)) {
  const DialogResource& r = visagefind::kMainDialog;
  m_units = setUpDialog(*this, r);
  move(0, 0);  // the template's position, from the screen's corner
  for (const ControlResource& control : r.controls) {
    QWidget* widget = nullptr;
    if (control.id == IDC_FRAME) {
      // The frame draws nothing itself: OnPaint draws its black border and
      // the picture over it.
      widget = new QWidget(this);
      widget->setGeometry(visagefind::dialogUnitsToPixels(m_units, control.units));
      widget->setFocusPolicy(Qt::NoFocus);
    } else {
      QPushButton* button = makeButton(*this, control, m_units, control.id == IDOK);
      connect(button, &QPushButton::clicked, this, [this, id = control.id] {
        if (id == IDOK) accept();
        if (id == IDCANCEL) reject();
        if (id == IDC_OPEN) OnBnClickedOpen();
      });
      widget = button;
    }
    m_controls.emplace_back(control.id, widget);
  }
  m_systemMenu->setSeparatorsCollapsible(false);
  auto* systemMenuKey = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Space), this);
  connect(systemMenuKey, &QShortcut::activated, this, [this] { openSystemMenu(mapToGlobal(QPoint(0, 0))); });
  auto* helpKey = new QShortcut(QKeySequence(Qt::Key_F1), this);
  connect(helpKey, &QShortcut::activated, this, [] { theApp.OnHelp(); });
}

QWidget* CVisageFindDlg::GetDlgItem(int id) const {
  for (const auto& [controlId, widget] : m_controls) {
    if (controlId == id) return widget;
  }
  return nullptr;
}

int CVisageFindDlg::DoModal() {
  if (OnInitDialog()) GetDlgItem(IDOK)->setFocus();  // the first tab stop
  return exec();
}

bool CVisageFindDlg::OnInitDialog() {
  // The About item at the end of the system menu.
  static_assert((IDM_ABOUTBOX & 0xFFF0) == IDM_ABOUTBOX, "system commands keep the low four bits free");
  if (const QString aboutText = QString::fromUtf8(visagefind::LoadString(IDS_ABOUTBOX)); !aboutText.isEmpty()) {
    m_systemMenu->addSeparator();
    connect(m_systemMenu->addAction(aboutText), &QAction::triggered, this, [this] { OnSysCommand(IDM_ABOUTBOX); });
  }

  setWindowIcon(m_icon);  // big and small alike

  std::vector<std::string> looked;
  m_cascade = visagefind::LoadFaceCascade(&looked);
  if (m_cascade == nullptr) {
    const std::string name = theApp.appTitle();
    std::fprintf(stderr, "%s: %s 찾아본 곳:\n", name.c_str(), visagefind::kMissingCascadeMessage);
    for (const std::string& place : looked) std::fprintf(stderr, "%s:   %s\n", name.c_str(), place.c_str());
    theApp.MessageBox(visagefind::kMissingCascadeMessage);
    // After the box: closed as the close box closes it, which ends the
    // dialog as Cancel does.
    QTimer::singleShot(0, this, [this] { close(); });
    return false;
  }
  return true;
}

void CVisageFindDlg::openSystemMenu(const QPoint& globalPosition) {
  if (!m_systemMenu->actions().isEmpty()) m_systemMenu->popup(globalPosition);
}

// Right clicks that reach the dialog itself (buttons keep theirs; the frame
// passes them on) open the system-menu stand-in.
void CVisageFindDlg::contextMenuEvent(QContextMenuEvent* event) {
  openSystemMenu(event->globalPos());
  event->accept();
}

void CVisageFindDlg::OnSysCommand(unsigned id) {
  // The window manager carries out its own commands (move, minimise,
  // close); only the dialog's own items arrive here.
  if ((id & 0xFFF0u) == IDM_ABOUTBOX) {
    CAboutDlg about(isVisible() ? this : nullptr);
    about.exec();
  }
}

void CVisageFindDlg::changeEvent(QEvent* event) {
  if (event->type() == QEvent::WindowStateChange) update();
  QDialog::changeEvent(event);
}

void CVisageFindDlg::paintEvent(QPaintEvent*) { OnPaint(); }

void CVisageFindDlg::OnPaint() {
  QPainter painter(this);
  if (isMinimized()) {
    // The application icon, centred in the client area.
    painter.fillRect(rect(), palette().window());
    constexpr int kIconSide = 32;
    painter.drawPixmap((width() - kIconSide + 1) / 2, (height() - kIconSide + 1) / 2, m_icon.pixmap(kIconSide));
    return;
  }
  const QRect frame = GetDlgItem(IDC_FRAME)->geometry();
  painter.setPen(QPen(Qt::black, 1));
  painter.drawRect(frame.adjusted(0, 0, -1, -1));
  if (m_image.empty()) return;
  // The picture as three channels, stretched over the frame's whole client
  // area in each direction (nearest pixel), its border included.
  cv::Mat rgb;
  cv::cvtColor(m_image, rgb, m_image.channels() == 1 ? cv::COLOR_GRAY2RGB : cv::COLOR_BGR2RGB);
  const QImage image(rgb.data, rgb.cols, rgb.rows, static_cast<int>(rgb.step), QImage::Format_RGB888);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  painter.drawImage(frame, image);
}

void CVisageFindDlg::OnBnClickedOpen() {
  visagefind::OpenRequest request;
  request.owner = this;
  request.flags = 0x4 | 0x2;  // OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT
  request.filter = visagefind::kOpenFilter;
  request.nameFilters = visagefind::toNameFilters(request.filter);
  std::string path;
  if (!theApp.m_fileChooser->choose(request, &path)) return;

  m_image.release();
  // Nothing that goes wrong in here may cross the toolkit's event handling:
  // any failure ends in a message box. The shared reader already turns a
  // file the loader throws on into an unreadable one.
  const char* failure = nullptr;
  try {
    m_image = suite::readColourPicture(path);
    if (m_image.empty()) {
      failure = visagefind::kUnreadablePictureMessage;
    } else if (m_cascade != nullptr) {  // never a detection without one
      visagefind::DetectAndMarkFaces(m_image, *m_cascade);
    }
  } catch (const std::exception&) {
    failure = m_image.empty() ? visagefind::kUnreadablePictureMessage : visagefind::kDetectionFailedMessage;
  }
  if (failure != nullptr) {
    // No picture, and the frame emptied before the user is told.
    m_image.release();
    update();
    theApp.MessageBox(failure, QMessageBox::Warning);
    return;
  }
  update();
}
