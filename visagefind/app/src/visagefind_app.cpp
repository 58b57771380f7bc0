#include "visagefind/visagefind_app.hpp"

#include "visagefind/visagefind_dlg.hpp"
#include "visagefind/visagefind_resources.hpp"

CVisageFindApp theApp;

CVisageFindApp::CVisageFindApp() : dialogkit::Application(nullptr) {
  dialogkit::setResourceProvider(&visagefind::visageFindResources);
}

CVisageFindApp::~CVisageFindApp() = default;

const dialogkit::MessageMap& CVisageFindApp::GetMessageMap() const {
  static const dialogkit::MessageMap map = {
      dialogkit::onCommand<dialogkit::Application, &dialogkit::Application::OnHelp>(dialogkit::kIdHelp, 0),
  };
  return map;
}

bool CVisageFindApp::InitInstance() {
  dialogkit::CommonControlsInit controls;
  controls.size = sizeof(controls);
  controls.classes = dialogkit::kIccWin95Classes;
  dialogkit::InitCommonControlsEx(controls);

  dialogkit::Application::InitInstance();
  EnableControlContainer();
  SetRegistryKey(visagefind::kProfileKey);

  {
    CVisageFindDlg dlg;
    setMainWindow(&dlg);
    dlg.DoModal();  // OK or Cancel: either ends the program
  }
  // No message loop of our own: the program ends with the dialog.
  return false;
}

namespace visagefind {
int runVisageFind(int argc, char** argv) { return dialogkit::runApplication(argc, argv); }
}  // namespace visagefind
