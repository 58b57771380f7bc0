#pragma once
// Resources of a dialog program: dialog templates in dialog units, a string
// table, icon groups and the version block. A program hands its module to
// the layer with setResourceProvider(); the layer builds windows from it.

#include <QImage>

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace dialogkit {

// Window and control style bits, with the values the templates are written in.
namespace style {
constexpr std::uint32_t kPopup = 0x80000000u;
constexpr std::uint32_t kVisible = 0x10000000u;
constexpr std::uint32_t kCaption = 0x00C00000u;
constexpr std::uint32_t kSysMenu = 0x00080000u;
constexpr std::uint32_t kGroup = 0x00020000u;
constexpr std::uint32_t kTabStop = 0x00010000u;
// Dialog styles.
constexpr std::uint32_t kModalFrame = 0x80u;
constexpr std::uint32_t kSetFont = 0x40u;
constexpr std::uint32_t kFixedSys = 0x08u;
// Button styles (low four bits are the button type).
constexpr std::uint32_t kPushButton = 0x0u;
constexpr std::uint32_t kDefPushButton = 0x1u;
// Static styles (low five bits are the static type).
constexpr std::uint32_t kStaticLeft = 0x0u;
constexpr std::uint32_t kStaticIcon = 0x3u;
constexpr std::uint32_t kStaticBlackFrame = 0x7u;
constexpr std::uint32_t kStaticNoPrefix = 0x80u;
// Extended window styles.
constexpr std::uint32_t kExAppWindow = 0x00040000u;
}  // namespace style

// Identifier of controls that nobody addresses.
constexpr int kStaticId = -1;

enum class ControlClass { Button, Static };

// One control of a dialog template. Position and size in dialog units.
struct ControlTemplate {
  ControlClass cls = ControlClass::Static;
  int id = kStaticId;
  std::string text;  // UTF-8
  int iconId = 0;    // icon resource shown by an icon static
  int x = 0, y = 0, cx = 0, cy = 0;
  std::uint32_t style = 0;
};

struct DialogTemplate {
  std::string caption;  // UTF-8
  int x = 0, y = 0, cx = 0, cy = 0;  // dialog units
  std::uint32_t style = 0;
  std::uint32_t exStyle = 0;
  std::string fontName;  // as written in the template; see substituteFont()
  int fontPoints = 9;
  int charset = 1;  // the default character set
  std::vector<ControlTemplate> controls;
};

// One image of an icon group. The colour image is Indexed8 with 16 or 256
// table entries for 4 and 8 bits per pixel, RGB888 for 24 bits; the mask is
// Format_Mono, 1 where the icon is transparent.
struct IconImage {
  int size = 0;  // width = height, pixels
  int bitsPerPixel = 0;
  QImage colour;
  QImage mask;
  // The image with the mask applied, as ARGB32.
  QImage composed() const;
};

struct IconGroup {
  std::vector<IconImage> images;
  // The image of exactly `size` pixels with the most colours; null if none.
  const IconImage* best(int size) const;
};

struct VersionInfo {
  std::array<int, 4> fileVersion{};
  std::array<int, 4> productVersion{};
  int language = 0;
  int codePage = 0;
  std::vector<std::pair<std::string, std::string>> strings;  // name, UTF-8 value
  std::string value(const std::string& name) const;         // "" when absent
};

struct ResourceModule {
  int language = 0;
  std::map<int, DialogTemplate> dialogs;
  std::map<int, std::string> strings;  // UTF-8
  std::map<int, IconGroup> icons;
  VersionInfo version;
};

// The module is built by the provider on first use (after the toolkit has
// started, since icons are drawn with it).
using ResourceProvider = const ResourceModule& (*)();
void setResourceProvider(ResourceProvider provider);
// The program's module; throws std::logic_error when none was set.
const ResourceModule& resources();

// String `id` of the table; "" when absent.
std::string LoadString(int id);

// The stand-in for a template font this platform lacks: the Korean shell
// dialog font maps to NanumGothic; other names are kept.
std::string substituteFont(const std::string& templateFont);

}  // namespace dialogkit
