// Which display a run asks for, and why a window could not be opened there
// (the shared check, in VisageFind's words).
#include "suite/display_check.hpp"
#include "visagefind/visagefind_app.hpp"

#include "testkit/desktop.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

using suite::DisplayRequest;

// Sets or clears one environment variable for a test, and puts it back.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const char* value) : name_(name) {
    // The old value is copied into a string, because setenv may invalidate the pointer that getenv
    // returned. If the variable was unset, old_ stays empty, so the destructor can tell unset from
    // set to "".
    if (const char* old = std::getenv(name); old != nullptr) old_ = old;
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedVariable() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  // A copy would put the variable back a second time, possibly over a later change.
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  // Only the pointer is kept, so the name has to outlive the object; the tests pass string
  // literals.
  const char* name_;
  std::optional<std::string> old_;
};

TEST(DisplayRequestTest, CommandLineOverEnvironmentOverTheDefault) {
  struct Case {
    const char* what;
    const char* platformVariable;  // QT_QPA_PLATFORM; null: unset
    const char* displayVariable;   // DISPLAY; null: unset
    std::vector<std::string> args;
    std::string platform;
    std::optional<std::string> display;
  };
  const Case cases[] = {
      {"nothing set", nullptr, nullptr, {}, "xcb", std::nullopt},
      {"empty platform variable", "", ":3", {}, "xcb", ":3"},
      {"offscreen", "offscreen", nullptr, {}, "offscreen", std::nullopt},
      {"platform options cut off", "xcb:nomitshm", ":1", {}, "xcb", ":1"},
      {"first of the fallbacks", "wayland;xcb", ":1", {}, "wayland", ":1"},
      {"empty DISPLAY is kept", nullptr, "", {}, "xcb", ""},
      {"-platform wins", "xcb", ":1", {"-platform", "offscreen"}, "offscreen", ":1"},
      {"--platform as well", nullptr, ":1", {"--platform", "offscreen"}, "offscreen", ":1"},
      {"-display wins", nullptr, ":1", {"-display", ":7"}, "xcb", ":7"},
      {"an option without its value", "offscreen", ":1", {"-platform"}, "offscreen", ":1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both guards end with the pass, so each case starts from the environment the test run was
    // given.
    const ScopedVariable platform("QT_QPA_PLATFORM", c.platformVariable);
    const ScopedVariable display("DISPLAY", c.displayVariable);
    std::vector<std::string> store = {"VisageFind"};
    store.insert(store.end(), c.args.begin(), c.args.end());
    std::vector<char*> argv;
    // argv points into the strings of `store`, so `store` must not change from here on.
    for (std::string& a : store) argv.push_back(a.data());
    // Ends the array as main's argv does, but is not counted: for {"-platform", "offscreen"} the
    // count passed is 3, while argv holds 4 entries.
    argv.push_back(nullptr);
    const DisplayRequest request = suite::displayRequestOf(static_cast<int>(store.size()), argv.data());
    EXPECT_EQ(request.platform, c.platform);
    // An optional keeps two cases apart: DISPLAY unset gives nullopt, DISPLAY empty gives "".
    EXPECT_EQ(request.display, c.display);
  }
}

TEST(DisplayProblemTest, OnlyAnXDisplayThatIsMissingOrUnreachableIsAProblem) {
  struct Case {
    const char* what;
    DisplayRequest request;
    std::string problem;
  };
  // No server listens on this display number.
  const std::string unreachable = testkit::unusedDisplay();
  ASSERT_FALSE(unreachable.empty()) << "no free display number (SUITE_XVFB_DISPLAYS)";
  const Case cases[] = {
      {"DISPLAY unset", {"xcb", std::nullopt}, "DISPLAY가 설정되어 있지 않습니다"},
      {"DISPLAY empty", {"xcb", ""}, "DISPLAY가 설정되어 있지 않습니다"},
      {"nobody there", {"xcb", unreachable}, "디스플레이 \"" + unreachable + "\"에 연결할 수 없습니다"},
      {"not a display name", {"xcb", "screen"}, "디스플레이 \"screen\"에 연결할 수 없습니다"},
      {"offscreen needs no display", {"offscreen", std::nullopt}, ""},
      {"other platforms are the toolkit's", {"wayland", std::nullopt}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // checkDisplay finds the kind of fault and displayProblemText words it, taking the display's
    // name from the request. Platforms other than xcb give an empty text even with no display set.
    EXPECT_EQ(visagefind::displayProblemText(suite::checkDisplay(c.request), c.request), c.problem);
  }
}

TEST(DisplayProblemTest, ReachableDisplayIsNone) {
  const char* display = std::getenv("DISPLAY");
  // The null test has to come first, since the second one reads the first character.
  if (display == nullptr || *display == '\0') GTEST_SKIP() << "needs an X display (run under scripts/with-xvfb.sh)";
  EXPECT_EQ(suite::checkDisplay({"xcb", std::string(display)}), suite::DisplayFault::None);
  // The request built from the run's own settings has to pass as well, not just the one put
  // together by hand.
  EXPECT_EQ(suite::checkDisplay(suite::displayRequestOf()), suite::DisplayFault::None);
}

}  // namespace
