// One QApplication for the whole dialog test binary, on the offscreen
// platform.
#include "dialog_fixture.hpp"

namespace {

// One QApplication for the whole binary, on the offscreen platform.
class QtEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // The real file dialog runs here too: it must not write into the
    // tester's settings.
    visagefind::keepNoToolkitSettings();
    static int argc = 1;
    static char name[] = "visagefind_dialog_test";
    static char* argv[] = {name, nullptr};
    app_ = new QApplication(argc, argv);
  }
  void TearDown() override {
    delete app_;
    app_ = nullptr;
  }

 private:
  QApplication* app_ = nullptr;
};
const auto* const kQtEnvironment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

}  // namespace
