#include "dialogkit/application.hpp"

#include "dialogkit/display_check.hpp"
#include "dialogkit/resources.hpp"

#include <QApplication>
#include <QDialog>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTranslator>

#include <cstdio>
#include <stdexcept>

namespace dialogkit {
namespace {

Application* g_application = nullptr;
// The program's name as it was started, for a title before the toolkit runs.
QString g_executableName;
MessageBoxPresenter* g_presenter = nullptr;

// The toolkit's message box, with the Korean OK button of the platform.
class ToolkitMessageBox : public MessageBoxPresenter {
 public:
  int show(QWidget* owner, const std::string& text, const std::string& caption, unsigned type) override {
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    switch (type & 0xF0u) {
      case kMbIconError:
        icon = QMessageBox::Critical;
        break;
      case kMbIconWarning:
        icon = QMessageBox::Warning;
        break;
      case kMbIconInformation:
        icon = QMessageBox::Information;
        break;
      default:
        break;
    }
    QMessageBox box(icon, QString::fromStdString(caption), QString::fromStdString(text), QMessageBox::NoButton, owner);
    QPushButton* ok = box.addButton(QStringLiteral("확인"), QMessageBox::AcceptRole);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    box.exec();
    return static_cast<int>(kIdOk);
  }
};

// Qt's translations of its own texts, by the primary language of a
// resource language identifier (its low ten bits).
struct ToolkitLanguage {
  int primaryLanguage;
  QLocale::Language language;
  QLocale::Country country;
  const char* translation;  // file name in Qt's translations folder
};
constexpr ToolkitLanguage kToolkitLanguages[] = {
    {0x12, QLocale::Korean, QLocale::SouthKorea, "qtbase_ko"},
};

}  // namespace

Application::Application(const char* appName) : name_(appName != nullptr ? appName : "") {
  if (g_application != nullptr) throw std::logic_error("dialogkit: a program has one application object");
  g_application = this;
}

Application::~Application() {
  if (g_application == this) g_application = nullptr;
}

Application* Application::current() { return g_application; }

bool Application::InitInstance() { return true; }

int Application::ExitInstance() { return 0; }

void Application::EnableControlContainer(void*) { containerSupport_ = true; }

void Application::SetRegistryKey(const std::string& key) { registryKey_ = key; }

std::string Application::appTitle() const {
  if (!name_.empty()) return name_;
  if (QCoreApplication::instance() != nullptr) {
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName().toStdString();
  }
  return g_executableName.toStdString();
}

void Application::OnHelp() {}

int runApplication(int argc, char** argv) {
  Application* app = Application::current();
  if (app == nullptr) return 1;
  if (argc > 0 && argv[0] != nullptr) g_executableName = QFileInfo(QString::fromLocal8Bit(argv[0])).completeBaseName();
  // Before the toolkit starts: it aborts the process when it cannot reach
  // its display.
  if (const std::string problem = displayProblem(displayRequestOf(argc, argv)); !problem.empty()) {
    std::fprintf(stderr, "%s: 화면을 열 수 없습니다: %s\n", app->appTitle().c_str(), problem.c_str());
    // The program ends as it does when its start-up fails.
    return app->ExitInstance();
  }
  keepNoToolkitSettings();
  // No application display name is set: the toolkit would append it to
  // every window title, and the titles are the resources' own.
  QApplication toolkit(argc, argv);
  installToolkitTranslation();  // without Qt's translation files its texts stay English
  try {
    const VersionInfo& version = resources().version;
    QCoreApplication::setApplicationVersion(QString::fromStdString(version.value("ProductVersion")));
  } catch (const std::logic_error&) {
    // A program without resources still runs.
  }
  if (!app->InitInstance()) return app->ExitInstance();
  QApplication::exec();
  return app->ExitInstance();
}

// /dev/null is not a folder: nothing is read from "there" and every write
// fails quietly.
void keepNoToolkitSettings() {
  const QString nowhere = QStringLiteral("/dev/null");
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, nowhere);
  QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, nowhere);
}

bool installToolkitTranslation() {
  if (QCoreApplication::instance() == nullptr) return false;
  int language = 0;
  try {
    language = resources().language;
  } catch (const std::logic_error&) {
    return false;  // a program without resources
  }
  for (const ToolkitLanguage& l : kToolkitLanguages) {
    if (l.primaryLanguage != (language & 0x3FF)) continue;
    QLocale::setDefault(QLocale(l.language, l.country));
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (translator->load(QString::fromLatin1(l.translation), QLibraryInfo::location(QLibraryInfo::TranslationsPath)) &&
        QCoreApplication::installTranslator(translator)) {
      return true;
    }
    delete translator;
    return false;
  }
  return false;
}

bool InitCommonControlsEx(const CommonControlsInit& init) { return init.size == sizeof(CommonControlsInit); }

void setMessageBoxPresenter(MessageBoxPresenter* presenter) { g_presenter = presenter; }

int AppMessageBox(const std::string& text, unsigned type) {
  static ToolkitMessageBox toolkitBox;
  MessageBoxPresenter* presenter = g_presenter != nullptr ? g_presenter : &toolkitBox;
  Application* app = Application::current();
  QWidget* owner = nullptr;
  if (app != nullptr && app->mainWindow() != nullptr && app->mainWindow()->widget() != nullptr &&
      app->mainWindow()->widget()->isVisible()) {
    owner = app->mainWindow()->widget();
  }
  return presenter->show(owner, text, app != nullptr ? app->appTitle() : std::string(), type);
}

}  // namespace dialogkit
