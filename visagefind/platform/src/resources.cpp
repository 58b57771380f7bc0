/*
 * Looks up strings, icons and version texts in the resource module that the program supplies
 * through a provider function. The provider must be set before the first lookup, since resources()
 * throws without one.
 */
#include "dialogkit/resources.hpp"

#include <QPainter>

#include <stdexcept>

namespace dialogkit {
namespace {

ResourceProvider g_provider = nullptr;

}  // namespace

QImage IconImage::composed() const {
  QImage out = colour.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < out.height(); ++y) {
    for (int x = 0; x < out.width(); ++x) {
      // Mask index 1 marks a transparent pixel, which becomes zero in colour and alpha alike;
      // without a mask the colours stay as converted.
      if (!mask.isNull() && mask.pixelIndex(x, y) == 1) out.setPixel(x, y, 0);
    }
  }
  return out;
}

const IconImage* IconGroup::best(int size) const {
  const IconImage* found = nullptr;
  for (const IconImage& image : images) {
    // The size must match exactly. Among equal sizes the deepest image wins, and on a tie the
    // earlier one stays; null means no such size.
    if (image.size == size && (found == nullptr || image.bitsPerPixel > found->bitsPerPixel)) found = &image;
  }
  return found;
}

std::string VersionInfo::value(const std::string& name) const {
  for (const auto& [key, text] : strings) {
    if (key == name) return text;
  }
  return "";
}

void setResourceProvider(ResourceProvider provider) { g_provider = provider; }

const ResourceModule& resources() {
  if (g_provider == nullptr) throw std::logic_error("dialogkit: the program set no resource module");
  return g_provider();
}

std::string LoadString(int id) {
  const auto& strings = resources().strings;
  const auto it = strings.find(id);
  // An unknown id gives an empty string, not an error.
  return it == strings.end() ? std::string() : it->second;
}

std::string substituteFont(const std::string& templateFont) {
  // The Korean name of the shell dialog font, and its English names.
  if (templateFont == "MS 셸 대화 상자" || templateFont == "MS Shell Dlg" || templateFont == "MS Shell Dlg 2") {
    return "NanumGothic";
  }
  return templateFont;
}

}  // namespace dialogkit
