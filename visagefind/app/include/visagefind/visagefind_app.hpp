#pragma once
// The VisageFind application object: it runs the main dialog modally.

#include "dialogkit/application.hpp"

class CVisageFindApp : public dialogkit::Application {
 public:
  CVisageFindApp();
  ~CVisageFindApp() override;

  // Runs the main dialog and returns false, so the program ends with it.
  bool InitInstance() override;

 protected:
  const dialogkit::MessageMap& GetMessageMap() const override;
};

extern CVisageFindApp theApp;

namespace visagefind {
// The program's entry, for main().
int runVisageFind(int argc, char** argv);
}  // namespace visagefind
