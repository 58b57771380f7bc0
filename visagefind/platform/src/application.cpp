#include "dialogkit/application.hpp"

#include <QApplication>
#include <QDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

#include <stdexcept>

namespace dialogkit {
namespace {

Application* g_application = nullptr;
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
  return "";
}

void Application::OnHelp() {}

int runApplication(int argc, char** argv) {
  QApplication toolkit(argc, argv);
  Application* app = Application::current();
  if (app == nullptr) return 1;
  try {
    const VersionInfo& version = resources().version;
    QCoreApplication::setApplicationVersion(QString::fromStdString(version.value("ProductVersion")));
  } catch (const std::logic_error&) {
    // A program without resources still runs.
  }
  QGuiApplication::setApplicationDisplayName(QString::fromStdString(app->appTitle()));
  if (!app->InitInstance()) return app->ExitInstance();
  QApplication::exec();
  return app->ExitInstance();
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
