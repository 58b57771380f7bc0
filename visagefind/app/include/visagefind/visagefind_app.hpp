#pragma once
// The VisageFind application object: it starts the toolkit and runs the main
// dialog modally; and the two seams through which the dialog reaches the
// user (the file chooser and the message box), so that tests can answer
// them.
//
// Message map of CVisageFindApp, and what became of it here:
//   WM_COMMAND ID_HELP (0xE146) -> the default help handler:  F1 on the main
//                                  dialog, connected to OnHelp (there is no
//                                  help file on this platform: it does nothing)

#include "suite/display_check.hpp"

#include <QMessageBox>
#include <QStringList>

#include <string>

class QDialog;
class QWidget;

namespace visagefind {

// What the Open button asks of a file chooser.
struct OpenRequest {
  QWidget* owner = nullptr;
  unsigned flags = 0;       // OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT (6) from the dialog
  std::string filter;       // "Name|patterns|...||"
  QStringList nameFilters;  // the same in the toolkit's form
};

class FileChooser {
 public:
  virtual ~FileChooser() = default;
  // True with the chosen file's full path; false when cancelled.
  virtual bool choose(const OpenRequest& request, std::string* path) = 0;
};

class MessageBoxes {
 public:
  virtual ~MessageBoxes() = default;
  // Shows one box with an OK button ("확인") and returns when it is dismissed.
  virtual void show(QWidget* owner, const std::string& caption, const std::string& text, QMessageBox::Icon icon) = 0;
};

// The toolkit's file dialog, in the folder the program was started in, and
// the toolkit's message box.
FileChooser& toolkitFileChooser();
MessageBoxes& toolkitMessageBoxes();

// "Name (a; b)|a; b|...||" to the toolkit's "Name (a b)": patterns split at
// ';' and trimmed, the name's own "(...)" replaced by them, "*.*" as "*".
QStringList toNameFilters(const std::string& filter);

// The toolkit's own texts (file dialog, message boxes) in Korean, as the
// system's dialogs would speak it: Qt's qtbase_ko translation, and Korean
// as the default locale. Needs a running toolkit; false when the
// translation is not installed (the texts then stay English).
bool installToolkitTranslation();

// The toolkit's file dialog keeps history and last folder in the user's
// "QtProject" settings; the program keeps nothing between runs, so the
// settings folders point where no file can be made. Call before any
// settings are used.
void keepNoToolkitSettings();

// Why no window can be opened, in the program's words; "" for none.
std::string displayProblemText(suite::DisplayFault fault, const suite::DisplayRequest& request);

}  // namespace visagefind

class CVisageFindApp {
 public:
  CVisageFindApp();
  ~CVisageFindApp();
  CVisageFindApp(const CVisageFindApp&) = delete;
  CVisageFindApp& operator=(const CVisageFindApp&) = delete;

  // The program's entry: checks the display (without one it prints
  // "VisageFind: 화면을 열 수 없습니다: REASON" on standard error), starts the
  // toolkit in Korean, runs InitInstance and returns ExitInstance().
  int Run(int argc, char** argv);
  // Runs the main dialog and returns false, so the program ends with it.
  bool InitInstance();
  void OnHelp() {}
  int ExitInstance() { return 0; }  // every ending is status 0

  void SetRegistryKey(const char* key) { m_registryKey = key; }
  const std::string& registryKey() const { return m_registryKey; }
  // The executable's name: no application name is given.
  std::string appTitle() const;

  // A message box titled with appTitle(), owned by the main window while
  // that is on screen.
  void MessageBox(const char* text, QMessageBox::Icon icon = QMessageBox::NoIcon);

  QDialog* m_pMainWnd = nullptr;  // the running main dialog
  visagefind::FileChooser* m_fileChooser;
  visagefind::MessageBoxes* m_messageBoxes;

 private:
  std::string m_registryKey;
  std::string m_executableName;
};

extern CVisageFindApp theApp;
