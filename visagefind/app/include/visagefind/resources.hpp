#pragma once
// VisageFind's resources in one place: identifiers, the two dialogs (texts,
// positions and sizes in dialog units), the string table, the version and
// the application icon. Language Korean (0x0412), code page 949; the texts
// are kept in UTF-8.

#include <QFont>
#include <QIcon>
#include <QImage>
#include <QRect>

#include <array>
#include <vector>

// Identifiers.
constexpr int IDOK = 1;                        // the OK command and button
constexpr int IDCANCEL = 2;                    // the Cancel command and button
constexpr int IDC_STATIC = -1;                 // controls nobody addresses
constexpr unsigned IDM_ABOUTBOX = 0x0010;      // system-menu command of the About box
constexpr int IDD_ABOUTBOX = 100;              // the About box
constexpr int IDS_ABOUTBOX = 101;              // its system-menu item text
constexpr int IDD_VISAGEFIND_DIALOG = 102;     // the main dialog
constexpr int IDR_MAINFRAME = 128;             // the application icon
constexpr int IDC_OPEN = 1000;                 // the Open button
constexpr int IDC_FRAME = 1001;                // the picture frame

namespace visagefind {

// One control: its identifier, its text (none for the frame and the icon)
// and its place in dialog units (x, y, width, height).
struct ControlResource {
  int id;
  const char* text;
  QRect units;
};

struct DialogResource {
  int id;
  const char* caption;
  QSize units;                            // client area, at 0,0
  std::vector<ControlResource> controls;  // in tab order; the first is the default button's
};

// Dialog 102: OK (the default button), Cancel, Open, the picture frame.
extern const DialogResource kMainDialog;
// Dialog 100: the icon, the version text, OK (the default button).
extern const DialogResource kAboutDialog;

// The string table: string `id`, "" when there is none.
const char* LoadString(int id);

// Both dialogs' font: the template's "MS 셸 대화 상자", 9 points, which this
// platform lacks; NanumGothic stands in for it.
QFont dialogFont();

// Dialog base units of a font: the average width of the 52 Latin letters
// and the line height, in pixels.
struct BaseUnits {
  int x = 0;
  int y = 0;
};
BaseUnits baseUnitsOf(const QFont& font);
// Dialog units to pixels: x / 4 and y / 8 of the base units, each value
// rounded on its own (halves away from zero), as the dialog manager does.
QRect dialogUnitsToPixels(BaseUnits units, const QRect& dialogUnits);

// The application icon at `size` pixels (16, 32 and 48 are the sizes the
// program shows and installs): a face in a blue ring on a dark tile, fully
// opaque or fully transparent at each pixel. Needs a running toolkit.
QImage iconImage(int size);
QIcon applicationIcon();  // the three sizes

struct VersionResource {
  std::array<int, 4> fileVersion;
  std::array<int, 4> productVersion;
  int language;
  int codePage;
  std::vector<std::pair<const char*, const char*>> strings;  // name, UTF-8 value
};
extern const VersionResource kVersion;

// The key the class library's profile settings would go under; nothing is
// read or written there.
inline constexpr const char* kProfileKey = "로컬 응용 프로그램 마법사에서 생성된 응용 프로그램";
// The file-open dialog's filter.
inline constexpr const char* kOpenFilter =
    "Image Files (*.bmp; *.jpg; *.png; *.tif)|*.bmp; *.jpg; *.png; *.tif|All Files (*.*)|*.*||";
// Shown when the cascade cannot be loaded; the program then ends.
inline constexpr const char* kMissingCascadeMessage = "haarcascade_frontalface_alt2.xml 파일을 로드할 수 없습니다.";
// Shown when the chosen file cannot be read as a picture.
inline constexpr const char* kUnreadablePictureMessage = "선택한 파일을 이미지로 읽을 수 없습니다.";
// Shown when faces could not be searched on a picture that was read (the
// detection failed, for want of memory or otherwise).
inline constexpr const char* kDetectionFailedMessage = "사진에서 얼굴을 찾는 중 오류가 발생했습니다.";

}  // namespace visagefind
