// Build-time tool: writes VisageFind's application icon as PNG files for
// the desktop's icon theme, from the same images the program shows.
//   visagefind_icon_export THEME_DIR SIZE...
// writes THEME_DIR/SIZExSIZE/apps/visagefind.png for every SIZE.

#include "visagefind/resources.hpp"

#include <QDir>
#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: visagefind_icon_export THEME_DIR SIZE...\n");
    return 2;
  }
  const QString themeDir = QString::fromLocal8Bit(argv[1]);
  // The icon is drawn with the toolkit, which has to be running.
  QGuiApplication app(argc, argv);
  for (int i = 2; i < argc; ++i) {
    const int size = std::atoi(argv[i]);
    const QString dir = QStringLiteral("%1/%2x%2/apps").arg(themeDir).arg(size);
    const QString file = dir + QStringLiteral("/visagefind.png");
    if (size <= 0 || !QDir().mkpath(dir) || !visagefind::iconImage(size).save(file, "PNG")) {
      std::fprintf(stderr, "visagefind_icon_export: cannot write %s\n", file.toLocal8Bit().constData());
      return 1;
    }
  }
  return 0;
}
