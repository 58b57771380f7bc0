/*
 * Builds in code the resource module from which the dialog layer makes windows: two dialog
 * templates, a string, an icon group and a version block. visageFindResources() fills it from
 * small builders that return by value, so the finished static module is the one object that
 * outlives a call. The icon takes the longest path: drawMark() paints a picture for a size,
 * iconImage() splits it into colour and mask at one depth, and applicationIcon() collects the
 * results.
 */
#include "visagefind/visagefind_resources.hpp"

#include "visagefind/resource_ids.hpp"

#include <QPainter>
#include <QVector>

namespace visagefind {
namespace {

using dialogkit::ControlClass;
using dialogkit::ControlTemplate;
using dialogkit::DialogTemplate;
using dialogkit::IconGroup;
using dialogkit::IconImage;
namespace st = dialogkit::style;

constexpr int kKorean = 0x0412;
constexpr int kKoreanCodePage = 949;

// The application's picture: a face in a blue ring on a dark rounded tile.
QImage drawMark(int size) {
  QImage image(size, size, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing, size >= 32);
  const qreal s = size;
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(24, 48, 72));
  p.drawRoundedRect(QRectF(0.5, 0.5, s - 1, s - 1), s / 6, s / 6);
  p.setBrush(QColor(240, 200, 160));
  p.drawEllipse(QPointF(s / 2, s / 2), s * 0.28, s * 0.32);
  p.setBrush(QColor(40, 24, 16));
  // The floor of one pixel keeps small features from fading out: the mouth's pen, s / 24, is 2 at
  // size 48 but would be 0.67 at 16, where it becomes 1.
  const qreal eye = qMax<qreal>(1.0, s / 16);
  p.drawEllipse(QPointF(s * 0.40, s * 0.44), eye, eye);
  p.drawEllipse(QPointF(s * 0.60, s * 0.44), eye, eye);
  p.setPen(QPen(QColor(160, 40, 40), qMax<qreal>(1.0, s / 24)));
  p.setBrush(Qt::NoBrush);
  // Angles are in sixteenths of a degree, counter-clockwise from three o'clock: the arc runs from
  // 200 to 340 degrees through 270 at the bottom, so the mouth curves into a smile.
  p.drawArc(QRectF(s * 0.38, s * 0.48, s * 0.24, s * 0.16), 200 * 16, 140 * 16);
  p.setPen(QPen(QColor(0, 0, 255), qMax<qreal>(1.0, s / 12)));
  p.drawEllipse(QPointF(s / 2, s / 2), s * 0.42, s * 0.42);
  return image;
}

QVector<QRgb> sixteenColours() {
  return {qRgb(0, 0, 0),       qRgb(128, 0, 0),   qRgb(0, 128, 0),   qRgb(128, 128, 0),
          qRgb(0, 0, 128),     qRgb(128, 0, 128), qRgb(0, 128, 128), qRgb(192, 192, 192),
          qRgb(128, 128, 128), qRgb(255, 0, 0),   qRgb(0, 255, 0),   qRgb(255, 255, 0),
          qRgb(0, 0, 255),     qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(255, 255, 255)};
}

QVector<QRgb> twoHundredFiftySixColours() {
  QVector<QRgb> table;
  for (int r = 0; r < 6; ++r) {
    for (int g = 0; g < 6; ++g) {
      for (int b = 0; b < 6; ++b) table.push_back(qRgb(r * 51, g * 51, b * 51));
    }
  }
  // The colour cube gives 6 * 6 * 6 = 216 entries, so this adds 40 greys, from 8 to 8 + 39 * 6 =
  // 242, and the table ends at exactly 256.
  for (int i = 0; table.size() < 256; ++i) table.push_back(qRgb(8 + i * 6, 8 + i * 6, 8 + i * 6));
  return table;
}

IconImage iconImage(int size, int bitsPerPixel) {
  const QImage mark = drawMark(size);
  IconImage icon;
  icon.size = size;
  icon.bitsPerPixel = bitsPerPixel;
  icon.mask = QImage(size, size, QImage::Format_Mono);
  // Where the mask is set the colour is black, as icon images store it.
  QImage solid(size, size, QImage::Format_RGB888);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const QRgb px = mark.pixel(x, y);
      // The mask holds one bit per pixel, so a partly covered edge pixel must go one way: alpha
      // 127 becomes transparent, 128 becomes opaque with its colour unblended.
      const bool transparent = qAlpha(px) < 128;
      icon.mask.setPixel(x, y, transparent ? 1 : 0);
      solid.setPixel(x, y, transparent ? qRgb(0, 0, 0) : qRgb(qRed(px), qGreen(px), qBlue(px)));
    }
  }
  // Each pixel takes a close table colour by itself; dithering would speckle the flat areas.
  const Qt::ImageConversionFlags nearest = Qt::ThresholdDither | Qt::AvoidDither;
  if (bitsPerPixel == 4) {
    icon.colour = solid.convertToFormat(QImage::Format_Indexed8, sixteenColours(), nearest);
  } else if (bitsPerPixel == 8) {
    icon.colour = solid.convertToFormat(QImage::Format_Indexed8, twoHundredFiftySixColours(), nearest);
  } else {
    icon.colour = solid;
  }
  return icon;
}

IconGroup applicationIcon() {
  IconGroup group;
  for (int size : {48, 32, 16}) {
    for (int bits : {4, 8, 24}) group.images.push_back(iconImage(size, bits));
  }
  return group;
}

ControlTemplate button(int id, const char* text, int x, int y, int cx, int cy, std::uint32_t style) {
  ControlTemplate c;
  c.cls = ControlClass::Button;
  c.id = id;
  c.text = text;
  c.x = x;
  c.y = y;
  c.cx = cx;
  c.cy = cy;
  c.style = style;
  return c;
}

ControlTemplate staticControl(int id, const char* text, int iconId, int x, int y, int cx, int cy,
                              std::uint32_t style) {
  ControlTemplate c = button(id, text, x, y, cx, cy, style);
  c.cls = ControlClass::Static;
  c.iconId = iconId;
  return c;
}

DialogTemplate mainDialog() {
  DialogTemplate d;
  d.caption = "VisageFind";
  d.x = 0;
  d.y = 0;
  d.cx = 381;
  d.cy = 209;
  d.style = st::kPopup | st::kVisible | st::kCaption | st::kSysMenu | st::kModalFrame | st::kSetFont;
  d.exStyle = st::kExAppWindow;
  d.fontName = "MS 셸 대화 상자";
  d.fontPoints = 9;
  // The layout keeps gaps of 7 units: the frame ends at 7 + 310 = 317, the buttons run from 324 to
  // 374 of 381, and the frame's bottom is at 202 of 209.
  d.controls = {
      button(1, "확인", 324, 7, 50, 16, st::kDefPushButton | st::kTabStop),
      button(2, "취소", 324, 25, 50, 16, st::kPushButton | st::kTabStop),
      button(IDC_OPEN, "열기", 324, 45, 50, 14, st::kPushButton | st::kTabStop),
      staticControl(IDC_FRAME, "", 0, 7, 7, 310, 195, st::kStaticBlackFrame),
  };
  return d;
}

DialogTemplate aboutDialog() {
  DialogTemplate d;
  d.caption = "VisageFind 정보";
  d.x = 0;
  d.y = 0;
  d.cx = 235;
  d.cy = 55;
  d.style = st::kPopup | st::kCaption | st::kSysMenu | st::kModalFrame | st::kSetFont | st::kFixedSys;
  d.fontName = "MS 셸 대화 상자";
  d.fontPoints = 9;
  // The first static refers to its icon by identifier, so visageFindResources() has to file a
  // group under IDR_MAINFRAME.
  d.controls = {
      staticControl(dialogkit::kStaticId, "", IDR_MAINFRAME, 11, 17, 20, 20, st::kStaticIcon),
      staticControl(dialogkit::kStaticId, "VisageFind 버전 1.0", 0, 40, 10, 119, 8,
                    st::kStaticLeft | st::kStaticNoPrefix | st::kGroup),
      button(1, "확인", 178, 7, 50, 16, st::kDefPushButton | st::kGroup | st::kTabStop),
  };
  return d;
}

dialogkit::VersionInfo version() {
  dialogkit::VersionInfo v;
  // These numbers and the strings below are separate literals, so a version change has to be made
  // in both, and in the about dialog's text.
  v.fileVersion = {1, 0, 0, 1};
  v.productVersion = {1, 0, 0, 1};
  v.language = kKorean;
  v.codePage = kKoreanCodePage;
  v.strings = {
      {"CompanyName", "VisageFind"},
      {"FileDescription", "VisageFind 얼굴 찾기"},
      {"FileVersion", "1.0.0.1"},
      {"InternalName", "VisageFind.exe"},
      {"LegalCopyright", "VisageFind"},
      {"OriginalFilename", "VisageFind.exe"},
      {"ProductName", "VisageFind"},
      {"ProductVersion", "1.0.0.1"},
  };
  return v;
}

}  // namespace

const dialogkit::ResourceModule& visageFindResources() {
  // Built once, on the first call, which must come after the toolkit has started because the icons
  // are painted here; later calls return the same object.
  static const dialogkit::ResourceModule module = [] {
    dialogkit::ResourceModule m;
    m.language = kKorean;
    m.dialogs[IDD_ABOUTBOX] = aboutDialog();
    m.dialogs[IDD_VISAGEFIND_DIALOG] = mainDialog();
    m.strings[IDS_ABOUTBOX] = "VisageFind 정보(&A)...";
    m.icons[IDR_MAINFRAME] = applicationIcon();
    m.version = version();
    return m;
  }();
  return module;
}

}  // namespace visagefind
