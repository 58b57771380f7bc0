#pragma once
// Application start of the dialog layer: the one application object, the
// program's entry, the application message box and the common controls.

#include "dialogkit/window.hpp"

#include <cstdint>
#include <string>

class QWidget;

namespace dialogkit {

// The one application object of a program, constructed as a global before
// the entry runs. runApplication() starts the toolkit and calls
// InitInstance(); returning false from it ends the program at once.
class Application : public CommandTarget {
 public:
  // Without a name the title is the executable's name.
  explicit Application(const char* appName = nullptr);
  ~Application() override;
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  virtual bool InitInstance();  // base application start: true
  virtual int ExitInstance();   // the exit status: 0

  // Support for hosted controls. Nothing here needs a container manager.
  void EnableControlContainer(void* manager = nullptr);
  // Names the key the profile settings belong to. Nothing is read or
  // written under it by the layer.
  void SetRegistryKey(const std::string& key);
  const std::string& registryKey() const { return registryKey_; }

  // The title boxes and windows of the program carry.
  std::string appTitle() const;

  Dialog* mainWindow() const { return mainWindow_; }
  void setMainWindow(Dialog* dialog) { mainWindow_ = dialog; }

  static Application* current();

  // The standard help command's default handler: there is no help file on
  // this platform, so it does nothing.
  void OnHelp();

 private:
  std::string name_;
  std::string registryKey_;
  Dialog* mainWindow_ = nullptr;
  bool containerSupport_ = false;
};

// The program's entry: starts the toolkit, runs the application object's
// InitInstance and, when it returns true, the toolkit's event loop; returns
// ExitInstance()'s status. When no window can be opened (no X display, or
// one that cannot be reached) it prints "TITLE: 화면을 열 수 없습니다: REASON"
// on standard error instead and returns ExitInstance()'s status without
// starting the toolkit. The toolkit speaks the resources' language (Qt's
// own translation) and keeps none of its settings files.
int runApplication(int argc, char** argv);

// The toolkit's own texts (file dialog, message boxes) in the language of
// the program's resources, as the system's own dialogs would speak it: Qt's
// translation from its translations folder (qtbase_ko for Korean), and that
// language as the default locale. Needs a running toolkit; false when no
// translation was installed (the texts then stay English).
bool installToolkitTranslation();

// The toolkit's file dialog keeps its history, last folder and column
// widths in the user's "QtProject" settings and reads them back next time.
// The programs keep no state between runs, so this points the toolkit's
// settings folders where no file can be made. Call before any settings are
// used (runApplication does).
void keepNoToolkitSettings();

// Registration of the common control classes; the toolkit has them all, so
// this only checks the structure's size.
struct CommonControlsInit {
  std::uint32_t size = 0;
  std::uint32_t classes = 0;
};
constexpr std::uint32_t kIccWin95Classes = 0xFF;
bool InitCommonControlsEx(const CommonControlsInit& init);

// ---------------------------------------------------------------- message box

constexpr unsigned kMbOk = 0x0;
constexpr unsigned kMbIconError = 0x10;
constexpr unsigned kMbIconWarning = 0x30;
constexpr unsigned kMbIconInformation = 0x40;

// Shows message boxes; replaceable so that tests can answer them.
class MessageBoxPresenter {
 public:
  virtual ~MessageBoxPresenter() = default;
  // Returns the button pressed (kIdOk for an OK box).
  virtual int show(QWidget* owner, const std::string& text, const std::string& caption, unsigned type) = 0;
};
// Null puts the toolkit's message box back.
void setMessageBoxPresenter(MessageBoxPresenter* presenter);

// A message box titled with the application's title, owned by the main
// window when that is on screen; returns the button pressed.
int AppMessageBox(const std::string& text, unsigned type = kMbOk);

}  // namespace dialogkit
