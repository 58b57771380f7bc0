// Build-time tool: writes VisageFind's application icon as PNG files for
// the desktop's icon theme, from the same images the program draws for its
// window (the 24-bit image of each size, its mask applied).
//   visagefind_icon_export THEME_DIR SIZE...
// writes THEME_DIR/SIZExSIZE/apps/visagefind.png for every SIZE. A size the
// icon has no image of is an error, so the build's list of sizes cannot
// drift from the drawn icon unnoticed.

#include "visagefind/resource_ids.hpp"
#include "visagefind/visagefind_resources.hpp"

#include <QDir>
#include <QGuiApplication>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: visagefind_icon_export THEME_DIR SIZE...\n");
    return 2;
  }
  const std::vector<std::string> args(argv + 1, argv + argc);
  // The icons are drawn with the toolkit, which has to be running.
  QGuiApplication app(argc, argv);

  const auto& icons = visagefind::visageFindResources().icons;
  const auto group = icons.find(IDR_MAINFRAME);
  if (group == icons.end()) {
    std::fprintf(stderr, "visagefind_icon_export: the program has no application icon\n");
    return 1;
  }
  const QString themeDir = QString::fromStdString(args[0]);
  for (std::size_t i = 1; i < args.size(); ++i) {
    const int size = std::atoi(args[i].c_str());
    const dialogkit::IconImage* image = group->second.best(size);
    if (image == nullptr) {
      std::fprintf(stderr, "visagefind_icon_export: the icon has no %s x %s image\n", args[i].c_str(),
                   args[i].c_str());
      return 1;
    }
    const QString dir = QStringLiteral("%1/%2x%2/apps").arg(themeDir).arg(size);
    const QString file = dir + QStringLiteral("/visagefind.png");
    if (!QDir().mkpath(dir) || !image->composed().save(file, "PNG")) {
      std::fprintf(stderr, "visagefind_icon_export: cannot write %s\n", file.toLocal8Bit().constData());
      return 1;
    }
  }
  return 0;
}
