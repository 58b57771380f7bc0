// The toolkit's informational notes (no runtime folder without a desktop
// session, size hints on the offscreen platform) are dropped; every other
// toolkit message still reaches standard error.

#include "clipgen/clipgen.hpp"
#include "suite/program.hpp"
#include "testkit/captured_stderr.hpp"
#include "testkit/program_run.hpp"
#include "testkit/temp_dir.hpp"

#include <gtest/gtest.h>

#include <QtGlobal>

#include <ostream>
#include <string>
#include <vector>

namespace {

struct NoteCase {
  const char* name;
  const char* message;
  bool dropped;
};

void PrintTo(const NoteCase& c, std::ostream* os) { *os << c.name; }

class ToolkitNote : public ::testing::TestWithParam<NoteCase> {};

TEST_P(ToolkitNote, OnlyTheTwoNotesAreDropped) {
  EXPECT_EQ(suite::isDroppedToolkitNote(GetParam().message), GetParam().dropped);
}

INSTANTIATE_TEST_SUITE_P(
    Messages, ToolkitNote,
    ::testing::Values(
        NoteCase{"RuntimeFolderNotSet", "QStandardPaths: XDG_RUNTIME_DIR not set, defaulting to '/tmp/runtime-root'",
                 true},
        NoteCase{"SizeHints", "This plugin does not support propagateSizeHints()", true},
        NoteCase{"RuntimeFolderWrongPermissions",
                 "QStandardPaths: wrong permissions on runtime directory /tmp/x, 0755 instead of 0700", false},
        NoteCase{"RuntimeFolderNotOwned",
                 "QStandardPaths: runtime directory '/tmp/x' is not owned by UID 0, but a directory permissions 0700 "
                 "owned by UID 1000 GID 1000",
                 false},
        NoteCase{"OtherPluginLimit", "This plugin does not support setParent!", false},
        NoteCase{"SizeHintsWithMore", "This plugin does not support propagateSizeHints() and more", false},
        NoteCase{"NoteInsideAnother", "error: QStandardPaths: XDG_RUNTIME_DIR not set, defaulting to '/tmp/r'", false},
        NoteCase{"PlatformPlugin", "qt.qpa.plugin: Could not find the Qt platform plugin \"nosuch\" in \"\"", false},
        NoteCase{"Empty", "", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ToolkitNotes, HandlerDropsTheNotesAndPassesTheRestOn) {
  testkit::TempDir dir;
  suite::quietToolkitNotes();
  suite::quietToolkitNotes();  // a second call changes nothing
  testkit::CapturedStderr captured(dir.file("stderr.txt"));
  qWarning("QStandardPaths: XDG_RUNTIME_DIR not set, defaulting to '/tmp/runtime-test'");
  qWarning("This plugin does not support propagateSizeHints()");
  qWarning("a warning of the toolkit that matters");
  qInfo("This plugin does not support setParent!");
  const std::string text = captured.text();
  EXPECT_EQ(text, "a warning of the toolkit that matters\nThis plugin does not support setParent!\n");
}

// The real programs on the offscreen platform without a runtime folder, as
// root without a desktop session runs them: nothing of either note.
struct ProgramCase {
  const char* program;
  std::vector<std::string> args;  // "clip.avi" is a short clip in the test's folder
};

void PrintTo(const ProgramCase& c, std::ostream* os) { *os << c.program; }

class ToolkitNotesOfPrograms : public ::testing::TestWithParam<ProgramCase> {};

TEST_P(ToolkitNotesOfPrograms, StandardErrorHasNeitherNote) {
  testkit::TempDir dir;
  clipgen::ClipSettings settings;
  settings.frames = 8;
  settings.width = 64;
  settings.height = 48;
  ASSERT_TRUE(clipgen::writeClip(dir.file("clip.avi"), settings));
  std::vector<std::string> args;
  for (const std::string& a : GetParam().args) args.push_back(a == "clip.avi" ? dir.file(a) : a);
  testkit::ProgramOptions options;
  options.workdir = dir.path();
  options.env = {"XDG_RUNTIME_DIR", "DISPLAY", "QT_QPA_PLATFORM=offscreen"};
  options.separateStreams = true;
  testkit::ProgramRun run(testkit::programPath(GetParam().program), args, options);
  const testkit::ProgramResult result = run.wait(60);
  ASSERT_TRUE(result.exited) << result.ending() << "\n" << result.output;
  EXPECT_EQ(result.status, 0) << result.output;
  EXPECT_EQ(result.standardError.find("XDG_RUNTIME_DIR"), std::string::npos) << result.standardError;
  EXPECT_EQ(result.standardError.find("propagateSizeHints"), std::string::npos) << result.standardError;
}

// The three that play a clip to its end and so show their windows and end
// by themselves; the two picture tools start the same way.
INSTANTIATE_TEST_SUITE_P(VideoPrograms, ToolkitNotesOfPrograms,
                         ::testing::Values(ProgramCase{"scenelearn", {"1", "3", "clip.avi"}},
                                           ProgramCase{"stillmodel", {"clip.avi"}},
                                           ProgramCase{"trailsense", {"clip.avi"}}),
                         [](const auto& info) { return std::string(info.param.program); });

// VisageFind starts its toolkit itself and waits in its dialog: the notes
// would come while it starts and shows the dialog, so a few seconds of it
// tell.
TEST(ToolkitNotesOfVisageFind, StandardErrorHasNeitherNoteWhileTheDialogShows) {
  testkit::ProgramOptions options;
  options.workdir = testkit::programPath("");  // where the build keeps the cascade
  options.env = {"XDG_RUNTIME_DIR", "DISPLAY", "QT_QPA_PLATFORM=offscreen"};
  options.separateStreams = true;
  testkit::ProgramRun run(testkit::programPath("VisageFind"), {}, options);
  const testkit::ProgramResult result = run.wait(3);
  EXPECT_TRUE(result.timedOut) << "it should still wait in its dialog; " << result.ending() << "\n" << result.output;
  EXPECT_EQ(result.standardError, "");
}

}  // namespace
