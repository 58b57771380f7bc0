/*
 * Holds the dialogs' contents as constant tables and turns them into pixels and pictures. The
 * dialog code measures the dialog font once, then passes the resulting base units with each table
 * rectangle through the conversion, so the layout follows the font's real size. Icons are drawn in
 * code at each requested size, then reduced to fully clear or opaque pixels. Nothing here changes
 * after initialisation.
 */
#include "visagefind/resources.hpp"

#include <QFontMetrics>
#include <QPainter>

#include <cstdlib>

namespace visagefind {

const DialogResource kMainDialog = {IDD_VISAGEFIND_DIALOG,
                                    "VisageFind",
                                    {381, 209},
                                    {
                                        {IDOK, "확인", {324, 7, 50, 16}},
                                        {IDCANCEL, "취소", {324, 25, 50, 16}},
                                        {IDC_OPEN, "열기", {324, 45, 50, 14}},
                                        {IDC_FRAME, nullptr, {7, 7, 310, 195}},
                                    }};

// CAboutDlg picks these controls by position (icon 0, text 1, button 2), so reordering them breaks
// the box.
const DialogResource kAboutDialog = {IDD_ABOUTBOX,
                                     "VisageFind 정보",
                                     {235, 55},
                                     {
                                         {IDC_STATIC, nullptr, {11, 17, 20, 20}},  // the icon
                                         {IDC_STATIC, "VisageFind 버전 1.0", {40, 10, 119, 8}},
                                         {IDOK, "확인", {178, 7, 50, 16}},
                                     }};

// The version stands in both the numbers and the strings; change them together. Run looks up
// "ProductVersion" by name for the application version.
const VersionResource kVersion = {{1, 0, 0, 1},
                                  {1, 0, 0, 1},
                                  0x0412,
                                  949,
                                  {
                                      {"CompanyName", "VisageFind"},
                                      {"FileDescription", "VisageFind 얼굴 찾기"},
                                      {"FileVersion", "1.0.0.1"},
                                      {"InternalName", "VisageFind.exe"},
                                      {"LegalCopyright", "VisageFind"},
                                      {"OriginalFilename", "VisageFind.exe"},
                                      {"ProductName", "VisageFind"},
                                      {"ProductVersion", "1.0.0.1"},
                                  }};

// The caller skips the menu item when it gets the empty string.
const char* LoadString(int id) { return id == IDS_ABOUTBOX ? "VisageFind 정보(&A)..." : ""; }

QFont dialogFont() {
  QFont font(QStringLiteral("NanumGothic"));
  font.setPointSize(9);
  return font;
}

BaseUnits baseUnitsOf(const QFont& font) {
  const QFontMetrics metrics(font);
  const int letters = metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  // Dividing by 26 gives twice the average width, so adding 1 and halving rounds it: 390 gives 15,
  // then 8 for an average of 7.5.
  return {(letters / 26 + 1) / 2, metrics.height()};
}

namespace {
// a * b / c rounded, halves away from zero (c > 0).
int mulDiv(int a, int b, int c) {
  const long long product = static_cast<long long>(a) * b;
  // Rounding the magnitude keeps both signs symmetric: 209 * 15 / 8 gives (3135 + 4) / 8 = 392,
  // and -5 * 2 / 4 gives -3.
  const long long magnitude = (std::llabs(product) + c / 2) / c;
  return static_cast<int>(product < 0 ? -magnitude : magnitude);
}
}  // namespace

QRect dialogUnitsToPixels(BaseUnits units, const QRect& u) {
  return {mulDiv(u.x(), units.x, 4), mulDiv(u.y(), units.y, 8), mulDiv(u.width(), units.x, 4),
          mulDiv(u.height(), units.y, 8)};
}

QImage iconImage(int size) {
  QImage image(size, size, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  {
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, size >= 32);
    const qreal s = size;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(24, 48, 72));
    p.drawRoundedRect(QRectF(0.5, 0.5, s - 1, s - 1), s / 6, s / 6);
    p.setBrush(QColor(240, 200, 160));
    p.drawEllipse(QPointF(s / 2, s / 2), s * 0.28, s * 0.32);
    p.setBrush(QColor(40, 24, 16));
    const qreal eye = qMax<qreal>(1.0, s / 16);
    p.drawEllipse(QPointF(s * 0.40, s * 0.44), eye, eye);
    p.drawEllipse(QPointF(s * 0.60, s * 0.44), eye, eye);
    p.setPen(QPen(QColor(160, 40, 40), qMax<qreal>(1.0, s / 24)));
    p.setBrush(Qt::NoBrush);
    // Angles are in sixteenths of a degree, counterclockwise from three o'clock: 200 to 340
    // degrees is the lower curve, a smile.
    p.drawArc(QRectF(s * 0.38, s * 0.48, s * 0.24, s * 0.16), 200 * 16, 140 * 16);
    p.setPen(QPen(QColor(0, 0, 255), qMax<qreal>(1.0, s / 12)));
    p.drawEllipse(QPointF(s / 2, s / 2), s * 0.42, s * 0.42);
  }
  // Icons have no half-transparent pixels: under half opacity is clear,
  // the rest keeps its colour, opaque.
  for (int y = 0; y < size; ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    // ARGB32 colours are not premultiplied, so raising alpha 128 to 255 leaves the colour
    // undarkened; 127 becomes 0.
    for (int x = 0; x < size; ++x) line[x] = qAlpha(line[x]) < 128 ? 0 : (line[x] | 0xFF000000u);
  }
  return image;
}

QIcon applicationIcon() {
  QIcon icon;
  for (int size : {48, 32, 16}) icon.addPixmap(QPixmap::fromImage(iconImage(size)));
  return icon;
}

}  // namespace visagefind
