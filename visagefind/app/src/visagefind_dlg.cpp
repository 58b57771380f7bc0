#include "visagefind/visagefind_dlg.hpp"

#include "dialogkit/application.hpp"
#include "dialogkit/file_dialog.hpp"
#include "dialogkit/picture.hpp"
#include "suite/picture_file.hpp"
#include "visagefind/face_detection.hpp"

#include <string>

// ---------------------------------------------------------------- About box

CAboutDlg::CAboutDlg() : dialogkit::Dialog(IDD) {}

CAboutDlg::~CAboutDlg() = default;

const dialogkit::MessageMap& CAboutDlg::GetMessageMap() const {
  static const dialogkit::MessageMap none;
  return none;
}

void CAboutDlg::DoDataExchange(dialogkit::DataExchange* exchange) { dialogkit::Dialog::DoDataExchange(exchange); }

// ---------------------------------------------------------------- main dialog

CVisageFindDlg::CVisageFindDlg(dialogkit::Dialog* parent)
    : dialogkit::Dialog(IDD, parent), m_icon(dialogkit::LoadIcon(IDR_MAINFRAME)) {}

CVisageFindDlg::~CVisageFindDlg() {
  m_image.release();
  m_cascade.reset();
}

const dialogkit::MessageMap& CVisageFindDlg::GetMessageMap() const {
  using Self = CVisageFindDlg;
  static const dialogkit::MessageMap map = {
      dialogkit::onSysCommand<Self, &Self::OnSysCommand>(),
      dialogkit::onPaint<Self, &Self::OnPaint>(),
      dialogkit::onQueryDragIcon<Self, &Self::OnQueryDragIcon>(),
      dialogkit::onButtonClicked<Self, &Self::OnBnClickedOpen>(IDC_OPEN),
  };
  return map;
}

void CVisageFindDlg::DoDataExchange(dialogkit::DataExchange* exchange) { dialogkit::Dialog::DoDataExchange(exchange); }

bool CVisageFindDlg::OnInitDialog() {
  dialogkit::Dialog::OnInitDialog();

  // The About item at the end of the system menu.
  static_assert((IDM_ABOUTBOX & 0xFFF0) == IDM_ABOUTBOX, "system commands keep the low four bits free");
  if (dialogkit::Menu* systemMenu = GetSystemMenu(false); systemMenu != nullptr) {
    const std::string aboutText = dialogkit::LoadString(IDS_ABOUTBOX);
    if (!aboutText.empty()) {
      systemMenu->AppendMenu(dialogkit::kMfSeparator);
      systemMenu->AppendMenu(dialogkit::kMfString, IDM_ABOUTBOX, aboutText);
    }
  }

  SetIcon(m_icon, true);
  SetIcon(m_icon, false);

  m_cascade = visagefind::LoadFaceCascade();
  if (m_cascade == nullptr) {
    dialogkit::AppMessageBox(visagefind::kMissingCascadeMessage, dialogkit::kMbOk);
    PostMessage(dialogkit::Msg::Close);
    return false;
  }
  return true;
}

void CVisageFindDlg::OnSysCommand(unsigned id, std::intptr_t lParam) {
  if ((id & 0xFFF0u) == IDM_ABOUTBOX) {
    CAboutDlg about;
    about.DoModal();
  } else {
    dialogkit::Dialog::OnSysCommand(id, lParam);
  }
}

void CVisageFindDlg::OnPaint() {
  if (IsIconic()) {
    dialogkit::PaintDC dc(*this);
    SendMessage(dialogkit::Msg::IconEraseBkgnd, reinterpret_cast<std::uintptr_t>(&dc), 0);
    const int iconWidth = dialogkit::GetSystemMetrics(dialogkit::kSmCxIcon);
    const int iconHeight = dialogkit::GetSystemMetrics(dialogkit::kSmCyIcon);
    const dialogkit::Rect client = GetClientRect();
    const int x = (client.width() - iconWidth + 1) / 2;
    const int y = (client.height() - iconHeight + 1) / 2;
    dialogkit::DrawIcon(dc, x, y, m_icon);
    return;
  }
  dialogkit::Dialog::OnPaint();
  if (m_image.empty()) return;
  dialogkit::Control* frame = GetDlgItem(IDC_FRAME);
  if (frame == nullptr) return;
  auto dc = std::make_unique<dialogkit::ClientDC>(*frame);
  const dialogkit::Rect rect = frame->GetClientRect();
  auto picture = std::make_unique<dialogkit::StretchedPicture>();
  picture->CopyOf(m_image, 1);
  picture->DrawToDC(*dc, rect);
  picture.reset();
  dc.reset();
}

dialogkit::IconHandle CVisageFindDlg::OnQueryDragIcon() { return m_icon; }

void CVisageFindDlg::OnBnClickedOpen() {
  dialogkit::FileDialog dlg(true, nullptr, nullptr, dialogkit::kOfnHideReadOnly | dialogkit::kOfnOverwritePrompt,
                            visagefind::kOpenFilter, this);
  if (dlg.DoModal() != dialogkit::kIdOk) return;

  m_image.release();
  // Never an exception across the toolkit's event handling: the shared
  // reader turns a file the loader throws on into an unreadable one.
  m_image = suite::readColourPicture(dlg.GetPathName());
  if (m_image.empty()) {
    // Not a picture the loader reads: no detection, and the frame is
    // emptied before the user is told.
    InvalidateRect(nullptr, false);
    dialogkit::AppMessageBox(visagefind::kUnreadablePictureMessage, dialogkit::kMbOk | dialogkit::kMbIconWarning);
    return;
  }
  // Never a detection without a cascade (the dialog closes at start-up then).
  if (m_cascade != nullptr) visagefind::DetectAndMarkFaces(m_image, *m_cascade);
  InvalidateRect(nullptr, false);
}
