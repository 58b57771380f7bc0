#include "visagefind/visagefind_app.hpp"

#include "visagefind/resources.hpp"
#include "visagefind/visagefind_dlg.hpp"

#include "suite/toolkit_notes.hpp"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QPushButton>
#include <QSettings>
#include <QTranslator>

#include <cstdio>

CVisageFindApp theApp;

namespace visagefind {
namespace {

class ToolkitFileChooser : public FileChooser {
 public:
  bool choose(const OpenRequest& request, std::string* path) override {
    QFileDialog dialog(request.owner);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    // Where the user started the program (the home folder from the menu).
    dialog.setDirectory(QDir::currentPath());
    dialog.setNameFilters(request.nameFilters);
    if (!request.nameFilters.isEmpty()) dialog.selectNameFilter(request.nameFilters.front());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    *path = dialog.selectedFiles().front().toStdString();
    return true;
  }
};

class ToolkitMessageBoxes : public MessageBoxes {
 public:
  void show(QWidget* owner, const std::string& caption, const std::string& text, QMessageBox::Icon icon) override {
    QMessageBox box(icon, QString::fromStdString(caption), QString::fromStdString(text), QMessageBox::NoButton, owner);
    QPushButton* ok = box.addButton(QStringLiteral("확인"), QMessageBox::AcceptRole);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    box.exec();
  }
};

}  // namespace

FileChooser& toolkitFileChooser() {
  static ToolkitFileChooser chooser;
  return chooser;
}

MessageBoxes& toolkitMessageBoxes() {
  static ToolkitMessageBoxes boxes;
  return boxes;
}

QStringList toNameFilters(const std::string& filter) {
  QStringList out;
  const QStringList fields = QString::fromStdString(filter).split(QLatin1Char('|'));
  for (int i = 0; i + 1 < fields.size(); i += 2) {
    QString name = fields[i].trimmed();
    if (name.isEmpty()) break;  // "||" ends the list
    QStringList patterns;
    for (const QString& raw : fields[i + 1].split(QLatin1Char(';'))) {
      const QString pattern = raw.trimmed();
      if (!pattern.isEmpty()) patterns << (pattern == QLatin1String("*.*") ? QStringLiteral("*") : pattern);
    }
    if (name.endsWith(QLatin1Char(')')) && name.contains(QLatin1Char('('))) {
      name = name.left(name.lastIndexOf(QLatin1Char('('))).trimmed();
    }
    out << name + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
  }
  return out;
}

bool installToolkitTranslation() {
  if (QCoreApplication::instance() == nullptr) return false;
  QLocale::setDefault(QLocale(QLocale::Korean, QLocale::SouthKorea));
  auto* translator = new QTranslator(QCoreApplication::instance());
  if (translator->load(QStringLiteral("qtbase_ko"), QLibraryInfo::location(QLibraryInfo::TranslationsPath)) &&
      QCoreApplication::installTranslator(translator)) {
    return true;
  }
  delete translator;
  return false;
}

// /dev/null is not a folder: nothing is read from "there" and every write
// fails quietly.
void keepNoToolkitSettings() {
  const QString nowhere = QStringLiteral("/dev/null");
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, nowhere);
  QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, nowhere);
}

std::string displayProblemText(suite::DisplayFault fault, const suite::DisplayRequest& request) {
  switch (fault) {
    case suite::DisplayFault::NotSet:
      return "DISPLAY가 설정되어 있지 않습니다";
    case suite::DisplayFault::Unreachable:
      return "디스플레이 \"" + request.display.value_or("") + "\"에 연결할 수 없습니다";
    case suite::DisplayFault::None:
      break;
  }
  return "";
}

}  // namespace visagefind

CVisageFindApp::CVisageFindApp()
    : m_fileChooser(&visagefind::toolkitFileChooser()), m_messageBoxes(&visagefind::toolkitMessageBoxes()) {}

CVisageFindApp::~CVisageFindApp() = default;

std::string CVisageFindApp::appTitle() const {
  if (QCoreApplication::instance() != nullptr) {
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName().toStdString();
  }
  return m_executableName;
}

int CVisageFindApp::Run(int argc, char** argv) {
  if (argc > 0 && argv[0] != nullptr) {
    m_executableName = QFileInfo(QString::fromLocal8Bit(argv[0])).completeBaseName().toStdString();
  }
  // Before the toolkit starts: it aborts the process when it cannot reach
  // its display. The program then ends as it does when its start-up fails.
  const suite::DisplayRequest request = suite::displayRequestOf(argc, argv);
  if (const std::string problem = visagefind::displayProblemText(suite::checkDisplay(request), request);
      !problem.empty()) {
    std::fprintf(stderr, "%s: 화면을 열 수 없습니다: %s\n", appTitle().c_str(), problem.c_str());
    return ExitInstance();
  }
  visagefind::keepNoToolkitSettings();
  suite::quietToolkitNotes();
  // No application display name: the toolkit would append it to every
  // window title, and the titles are the resources' own.
  QApplication toolkit(argc, argv);
  visagefind::installToolkitTranslation();
  for (const auto& [name, value] : visagefind::kVersion.strings) {
    if (std::string(name) == "ProductVersion") QCoreApplication::setApplicationVersion(QString::fromUtf8(value));
  }
  if (InitInstance()) QApplication::exec();
  return ExitInstance();
}

bool CVisageFindApp::InitInstance() {
  // The class library's start-up (common controls, control containers) has
  // nothing to do on this toolkit; the profile key is only named.
  SetRegistryKey(visagefind::kProfileKey);
  {
    CVisageFindDlg dlg;
    m_pMainWnd = &dlg;
    dlg.DoModal();  // OK or Cancel: either ends the program
    m_pMainWnd = nullptr;
  }
  // No message loop of our own: the program ends with the dialog.
  return false;
}

void CVisageFindApp::MessageBox(const char* text, QMessageBox::Icon icon) {
  QWidget* owner = m_pMainWnd != nullptr && m_pMainWnd->isVisible() ? m_pMainWnd : nullptr;
  m_messageBoxes->show(owner, appTitle(), text, icon);
}
