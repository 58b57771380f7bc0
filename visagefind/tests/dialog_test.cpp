// The dialog application in-process on Qt's offscreen platform: the file
// choice and the message boxes are scripted through the program's seams and
// the dialog is rendered to check what its frame shows.
#include "testkit/images.hpp"
#include "testkit/sample_photo.hpp"
#include "testkit/temp_dir.hpp"
#include "visagefind/face_detection.hpp"
#include "visagefind/resources.hpp"
#include "visagefind/visagefind_app.hpp"
#include "visagefind/visagefind_dlg.hpp"

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

namespace {

namespace fs = std::filesystem;
using visagefind::BaseUnits;

// One QApplication for the whole binary, on the offscreen platform.
class QtEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    // QApplication picks its platform plugin while it is constructed, so the variable has to be
    // set before that. The last argument makes it replace a value from the tester's shell.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // The real file dialog runs here too: it must not write into the
    // tester's settings.
    visagefind::keepNoToolkitSettings();
    // QApplication keeps a reference to argc and uses argv for as long as it lives, so these are
    // static and not locals of SetUp.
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
// The variable exists to run the registration during static initialisation, before the tests
// start. Googletest takes ownership of the environment and deletes it, so nothing here does.
const auto* const kQtEnvironment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

// Answers file dialogs from a script: a path, or nullopt for Cancel.
class ScriptedChooser : public visagefind::FileChooser {
 public:
  // The request is recorded before the answer is looked at, so cancelled choices are counted too.
  // An empty script also answers Cancel, which keeps an unplanned file dialog from waiting for
  // input.
  bool choose(const visagefind::OpenRequest& request, std::string* path) override {
    requests.push_back(request);
    if (answers.empty() || !answers.front().has_value()) {
      if (!answers.empty()) answers.pop_front();
      return false;
    }
    *path = *answers.front();
    answers.pop_front();
    return true;
  }
  std::deque<std::optional<std::string>> answers;
  std::vector<visagefind::OpenRequest> requests;
};

struct ShownBox {
  std::string text;
  std::string caption;
  QMessageBox::Icon icon;
};

class RecordingMessageBox : public visagefind::MessageBoxes {
 public:
  // Returns at once instead of running a modal loop, so a test can inspect the recorded box
  // straight after the action that caused it.
  void show(QWidget*, const std::string& caption, const std::string& text, QMessageBox::Icon icon) override {
    shown.push_back({text, caption, icon});
  }
  std::vector<ShownBox> shown;
};

// OpenCV stores blue first and Qt's helper takes red first: the BGR pixel {0, 0, 200} becomes
// qRgb(200, 0, 0).
QRgb rgbOf(const cv::Vec3b& bgr) { return qRgb(bgr[2], bgr[1], bgr[0]); }

// A picture of four flat quadrants, wider than tall.
const cv::Vec3b kQuadrants[4] = {{0, 0, 200}, {0, 200, 0}, {200, 0, 0}, {0, 200, 200}};  // TL TR BL BR
cv::Mat quadrantPicture() {
  cv::Mat picture(20, 40, CV_8UC3);
  for (int y = 0; y < picture.rows; ++y) {
    for (int x = 0; x < picture.cols; ++x) {
      // The row half adds 2 and the column half adds 1. The pixel at x 25, y 12 therefore gets
      // index 2 + 1 = 3, the bottom right colour.
      picture.at<cv::Vec3b>(y, x) = kQuadrants[(y >= 10 ? 2 : 0) + (x >= 20 ? 1 : 0)];
    }
  }
  return picture;
}

class DialogTest : public ::testing::Test {
 protected:
  // theApp is shared by the whole test binary, so these pointers outlast the fixture unless they
  // are put back. TearDown does that before chooser_ and boxes_ are destroyed.
  void SetUp() override {
    theApp.m_fileChooser = &chooser_;
    theApp.m_messageBoxes = &boxes_;
  }
  void TearDown() override {
    theApp.m_fileChooser = &visagefind::toolkitFileChooser();
    theApp.m_messageBoxes = &visagefind::toolkitMessageBoxes();
  }

  // Runs the dialog modally; `script` runs inside its event loop, then the
  // dialog is cancelled unless the script ended it.
  int runModal(CVisageFindDlg& dialog, const std::function<void()>& script) {
    // The timer is queued before DoModal blocks and fires once the dialog's event loop runs.
    // Capturing by reference works because runModal does not return until that loop has ended.
    QTimer::singleShot(0, [&] {
      // Keys and shortcuts reach the active window only.
      QApplication::setActiveWindow(&dialog);
      EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog, 2000));
      script();
      // A failed ASSERT inside the script leaves the script alone and not this lambda, so the
      // dialog is still closed here and the test cannot hang in DoModal.
      if (dialog.isVisible()) dialog.done(IDCANCEL);
    });
    return dialog.DoModal();
  }

  std::string writePicture(const std::string& name, const cv::Mat& picture) {
    const std::string path = dir_.file(name);
    testkit::writePicture(path, picture);
    return path;
  }

  // Chooses `path` in the next file dialog and clicks Open.
  void open(CVisageFindDlg& dialog, std::optional<std::string> path) {
    // The answer goes in before the click, because the click's handler asks the chooser before
    // mouseClick returns.
    chooser_.answers.push_back(std::move(path));
    QTest::mouseClick(buttonOf(dialog, IDC_OPEN), Qt::LeftButton);
  }

  static QPushButton* buttonOf(CVisageFindDlg& dialog, int id) {
    // Gives null when the control is missing or is not a push button.
    return dynamic_cast<QPushButton*>(dialog.GetDlgItem(id));
  }

  // Format_RGB32 makes each pixel opaque, so it can be compared directly with a qRgb value, whose
  // alpha is 255.
  static QImage render(QWidget& dialog) { return dialog.grab().toImage().convertToFormat(QImage::Format_RGB32); }

  static QRect frameOf(CVisageFindDlg& dialog) { return dialog.GetDlgItem(IDC_FRAME)->geometry(); }

  testkit::TempDir dir_;
  ScriptedChooser chooser_;
  RecordingMessageBox boxes_;
};

// ---------------------------------------------------------------- layout

struct UnitsCase {
  // x and width scale by a quarter of the horizontal base unit, y and height by an eighth of the
  // vertical one. With base units 8 by 15, x 324 gives 324 * 8 / 4 = 648 and y 7 gives 7 * 15 / 8
  // = 13.125, rounded to 13.
  BaseUnits units;
  QRect dialogUnits;
  QRect pixels;  // x, y, width, height
};

TEST(DialogUnitsTest, ConvertThroughTheBaseUnitsRounded) {
  const UnitsCase cases[] = {
      {{8, 15}, {324, 7, 50, 16}, {648, 13, 100, 30}},   // 13.125 -> 13, 30
      {{6, 13}, {7, 7, 310, 195}, {11, 11, 465, 317}},   // 10.5 rounds away from zero; 316.875 -> 317
      {{7, 16}, {0, 0, 381, 209}, {0, 0, 667, 418}},     // 666.75 -> 667
      {{6, 12}, {40, 10, 119, 8}, {60, 15, 179, 12}},    // 15 exact, 178.5 -> 179
  };
  for (const UnitsCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.dialogUnits.x() << "," << c.dialogUnits.y() << " "
                                      << c.dialogUnits.width() << "x" << c.dialogUnits.height());
    EXPECT_EQ(visagefind::dialogUnitsToPixels(c.units, c.dialogUnits), c.pixels);
  }
}

struct ControlCase {
  int id;
  const char* text;
  // Position and size in dialog units, converted with the running dialog's base units before they
  // are compared.
  int x, y, cx, cy;
  bool isDefault;
};

TEST_F(DialogTest, MainDialogIsLaidOutFromDialogUnitsInTheKoreanFont) {
  const ControlCase buttons[] = {
      {1, "확인", 324, 7, 50, 16, true},
      {2, "취소", 324, 25, 50, 16, false},
      {IDC_OPEN, "열기", 324, 45, 50, 14, false},
  };
  CVisageFindDlg dialog;
  runModal(dialog, [&] {
    QDialog* w = &dialog;
    EXPECT_EQ(w->windowTitle(), QStringLiteral("VisageFind"));
    EXPECT_EQ(w->font().family(), QStringLiteral("NanumGothic"));
    EXPECT_EQ(w->font().pointSize(), 9);
    const BaseUnits units = dialog.baseUnits();
    // The expected base units are measured from the font the dialog really got, so the layout
    // checks do not depend on one machine's glyph sizes.
    const BaseUnits expectedUnits = visagefind::baseUnitsOf(w->font());
    EXPECT_GT(units.x, 0);
    EXPECT_EQ(units.x, expectedUnits.x);
    EXPECT_EQ(units.y, expectedUnits.y);
    EXPECT_EQ(w->size(), visagefind::dialogUnitsToPixels(units, {0, 0, 381, 209}).size());
    // A fixed size, and no maximise button to offer.
    EXPECT_EQ(w->minimumSize(), w->maximumSize());
    EXPECT_FALSE(w->windowFlags() & Qt::WindowMaximizeButtonHint);

    for (const ControlCase& c : buttons) {
      SCOPED_TRACE(c.text);
      QPushButton* button = buttonOf(dialog, c.id);
      // The check must stop the script here, since the next lines dereference the button; runModal
      // then still closes the dialog.
      ASSERT_NE(button, nullptr);
      EXPECT_EQ(button->geometry(), visagefind::dialogUnitsToPixels(units, {c.x, c.y, c.cx, c.cy}));
      EXPECT_EQ(button->text(), QString::fromUtf8(c.text));
      EXPECT_EQ(button->isDefault(), c.isDefault);
      EXPECT_EQ(button->focusPolicy(), Qt::StrongFocus);
    }
    EXPECT_EQ(frameOf(dialog), visagefind::dialogUnitsToPixels(units, {7, 7, 310, 195}));
    EXPECT_EQ(dialog.GetDlgItem(IDC_FRAME)->focusPolicy(), Qt::NoFocus);
    // The dialog manager puts the focus on the first tab stop.
    EXPECT_EQ(QApplication::focusWidget(), buttonOf(dialog, 1));
  });
}

// ---------------------------------------------------------------- ending the dialog

struct EndCase {
  const char* name;
  std::function<void(CVisageFindDlg&)> act;
  int result;
};

TEST_F(DialogTest, OkAndCancelEndTheDialogWithTheirResults) {
  const EndCase cases[] = {
      {"click OK", [](CVisageFindDlg& d) { QTest::mouseClick(buttonOf(d, 1), Qt::LeftButton); }, IDOK},
      {"click Cancel", [](CVisageFindDlg& d) { QTest::mouseClick(buttonOf(d, 2), Qt::LeftButton); }, IDCANCEL},
      {"Return on the default button", [](CVisageFindDlg& d) { QTest::keyClick(&d, Qt::Key_Return); }, IDOK},
      {"Escape", [](CVisageFindDlg& d) { QTest::keyClick(&d, Qt::Key_Escape); }, IDCANCEL},
      {"close box", [](CVisageFindDlg& d) { d.close(); }, IDCANCEL},
  };
  for (const EndCase& c : cases) {
    SCOPED_TRACE(c.name);
    CVisageFindDlg dialog;
    bool ended = false;
    const int result = runModal(dialog, [&] {
      c.act(dialog);
      // Read before runModal's fallback can close the dialog. That fallback also returns IDCANCEL,
      // so without this flag the cases expecting IDCANCEL would pass even if their action did
      // nothing.
      ended = !dialog.isVisible();
    });
    EXPECT_TRUE(ended);
    EXPECT_EQ(result, c.result);
  }
}

// ---------------------------------------------------------------- opening pictures

TEST(FileFilterTest, TranslatesNamePatternPairs) {
  struct Case {
    const char* filter;
    QStringList expected;
  };
  const Case cases[] = {
      {visagefind::kOpenFilter, {"Image Files (*.bmp *.jpg *.png *.tif)", "All Files (*)"}},
      {"Text|*.txt||", {"Text (*.txt)"}},
      {"Pictures (*.png;*.gif)|*.png;*.gif|", {"Pictures (*.png *.gif)"}},
      {"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.filter);
    EXPECT_EQ(visagefind::toNameFilters(c.filter), c.expected);
  }
}

TEST_F(DialogTest, OpenShowsThePictureStretchedOverTheWholeFrame) {
  const std::string path = writePicture("quadrants.png", quadrantPicture());
  CVisageFindDlg dialog;
  runModal(dialog, [&] {
    open(dialog, path);
    // The request is read from the recording chooser, so this checks what the dialog asked for,
    // apart from what it did with the answer. The ASSERT guards the index below.
    ASSERT_EQ(chooser_.requests.size(), 1u);
    const visagefind::OpenRequest& request = chooser_.requests[0];
    EXPECT_EQ(request.flags, 6u);
    EXPECT_EQ(request.filter, visagefind::kOpenFilter);
    EXPECT_EQ(request.nameFilters, visagefind::toNameFilters(visagefind::kOpenFilter));
    EXPECT_EQ(request.owner, &dialog);

    // PNG is lossless and the flat quadrants must gain no face mark, so the kept picture has to
    // equal the written one pixel for pixel.
    EXPECT_TRUE(testkit::sameImage(quadrantPicture(), dialog.picture()));
    const QImage shot = render(dialog);
    const QRect f = frameOf(dialog);
    // Each quadrant fills its quarter of the frame, to the frame's edges:
    // no aspect kept, nothing centred, the frame's border painted over.
    struct Probe {
      int x, y, quadrant;
    };
    const int w = f.width(), h = f.height();
    // The corners catch a kept aspect ratio: with base units 6 by 13 the frame is 465 by 317,
    // where a 2:1 picture would leave bands above and below. The last four probes sit just beside
    // the middle lines and catch a shifted picture or colours blended between quadrants.
    const Probe probes[] = {{0, 0, 0},         {w / 4, h / 4, 0},     {w - 1, 0, 1},     {3 * w / 4, h / 4, 1},
                            {0, h - 1, 2},     {w / 4, 3 * h / 4, 2}, {w - 1, h - 1, 3}, {3 * w / 4, 3 * h / 4, 3},
                            {w / 2 - 2, 2, 0}, {w / 2 + 1, 2, 1},     {2, h / 2 - 2, 0}, {2, h / 2 + 1, 2}};
    for (const Probe& p : probes) {
      SCOPED_TRACE(::testing::Message() << "frame pixel " << p.x << "," << p.y);
      EXPECT_EQ(shot.pixel(f.left() + p.x, f.top() + p.y), rgbOf(kQuadrants[p.quadrant]));
    }
    // Outside the frame the dialog's background stays.
    EXPECT_NE(shot.pixel(f.right() + 3, f.bottom()), rgbOf(kQuadrants[3]));
  });
}

TEST_F(DialogTest, OpenMarksTheFaceOfTheOpenedPhotograph) {
  const testkit::FetchedPhoto photo = testkit::fetchAstronaut(dir_.path());
  ASSERT_TRUE(photo.error.empty()) << photo.error;
  auto cascade = visagefind::LoadFaceCascade();
  ASSERT_NE(cascade, nullptr) << "tests run in the build's bin folder, next to the cascade";
  cv::Mat expected = cv::imread(photo.path, cv::IMREAD_COLOR);
  // The expected picture goes through the program's own detection function. The test therefore
  // shows that the dialog loads, marks and keeps the picture in the same way, not that the
  // detection finds the right place.
  visagefind::DetectAndMarkFaces(expected, *cascade);

  CVisageFindDlg dialog;
  runModal(dialog, [&] {
    open(dialog, photo.path);
    EXPECT_TRUE(testkit::sameImage(expected, dialog.picture()));
    // The blue ring shows in the frame.
    const QImage frame = render(dialog).copy(frameOf(dialog));
    // Counts pixels of exactly pure blue. The bound of 100 is a loose minimum, since the number
    // depends on how the picture is scaled to the frame, which follows the font.
    int blue = 0;
    for (int y = 0; y < frame.height(); ++y) {
      for (int x = 0; x < frame.width(); ++x) blue += frame.pixel(x, y) == qRgb(0, 0, 255) ? 1 : 0;
    }
    EXPECT_GT(blue, 100);
  });
  // Opening the same file again marks a fresh copy: one ring, not two.
  CVisageFindDlg again;
  runModal(again, [&] {
    open(again, photo.path);
    open(again, photo.path);
    EXPECT_TRUE(testkit::sameImage(expected, again.picture()));
  });
}

TEST_F(DialogTest, CancelledChoiceChangesNothing) {
  const std::string path = writePicture("quadrants.png", quadrantPicture());
  CVisageFindDlg dialog;
  runModal(dialog, [&] {
    open(dialog, path);
    // Taken after the first picture is on show, so the comparison would notice the frame being
    // cleared or redrawn differently by the cancelled choice.
    const QImage before = render(dialog);
    open(dialog, std::nullopt);
    // Two requests prove that the second click did reach the chooser; otherwise an ignored click
    // would pass as a cancelled one.
    EXPECT_EQ(chooser_.requests.size(), 2u);
    EXPECT_TRUE(testkit::sameImage(quadrantPicture(), dialog.picture()));
    EXPECT_EQ(render(dialog), before);
    EXPECT_TRUE(boxes_.shown.empty());
  });
}

TEST_F(DialogTest, SecondPictureReplacesTheFirst) {
  const std::string first = writePicture("quadrants.png", quadrantPicture());
  // A square, single-colour picture differs from the 40 by 20 quadrants in size and in colour, so
  // remains of the first picture would show at the probes.
  const cv::Mat green(30, 30, CV_8UC3, cv::Scalar(40, 180, 60));
  const std::string second = writePicture("green.png", green);
  CVisageFindDlg dialog;
  runModal(dialog, [&] {
    open(dialog, first);
    open(dialog, second);
    EXPECT_TRUE(testkit::sameImage(green, dialog.picture()));
    const QImage frame = render(dialog).copy(frameOf(dialog));
    for (const QPoint& p : {QPoint(0, 0), QPoint(frame.width() / 4, frame.height() / 4),
                            QPoint(frame.width() - 1, frame.height() - 1), QPoint(frame.width() * 3 / 4, 5)}) {
      // The scalar above is in BGR order, 40, 180, 60, hence 60, 180, 40 here.
      EXPECT_EQ(frame.pixel(p), qRgb(60, 180, 40)) << p.x() << "," << p.y();
    }
  });
}

// The frame with no picture: its black border on the dialog's background.
void expectEmptyFrame(const QImage& shot, const QRect& frame, QRgb background) {
  // QRect's bottomRight is the last pixel inside the rectangle, so both corners lie on the
  // one-pixel border. The probe three pixels in must already be background, which also limits the
  // border's thickness.
  EXPECT_EQ(shot.pixel(frame.topLeft()), qRgb(0, 0, 0));
  EXPECT_EQ(shot.pixel(frame.bottomRight()), qRgb(0, 0, 0));
  EXPECT_EQ(shot.pixel(frame.center()), background);
  EXPECT_EQ(shot.pixel(frame.left() + 3, frame.top() + 3), background);
}

TEST_F(DialogTest, UnreadableFileLeavesNoPictureAndSaysSo) {
  const std::string picture = writePicture("quadrants.png", quadrantPicture());
  const std::string text = dir_.file("notes.png");
  // The temporary stream is closed at the end of this statement, so the text is on disk before the
  // dialog opens the file.
  std::ofstream(text) << "this is not a picture\n";
  CVisageFindDlg dialog;
  runModal(dialog, [&] {
    const QRgb background = dialog.palette().window().color().rgb();
    expectEmptyFrame(render(dialog), frameOf(dialog), background);
    // A good picture is opened first, so that the failed load has something to clear. Starting
    // from an empty frame would not show whether the old picture is dropped.
    open(dialog, picture);
    open(dialog, text);
    EXPECT_TRUE(dialog.picture().empty());
    ASSERT_EQ(boxes_.shown.size(), 1u);
    EXPECT_EQ(boxes_.shown[0].text, "선택한 파일을 이미지로 읽을 수 없습니다.");
    EXPECT_EQ(boxes_.shown[0].icon, QMessageBox::Warning);
    expectEmptyFrame(render(dialog), frameOf(dialog), background);
  });
}

// Files a user may pick that the loader chokes on, or that are pictures of
// extreme sizes. None may bring the program down: a picture is shown over
// the whole frame, anything else leaves the frame empty with the message.
TEST_F(DialogTest, HostileFilesNeverBringTheDialogDown) {
  const cv::Vec3b colour(30, 90, 210);
  // cv::Mat takes rows before columns, so height comes first: flat(20000, 1) is one row of 20000
  // pixels.
  const auto flat = [&](int width, int height) { return cv::Mat(height, width, CV_8UC3, cv::Scalar(colour)); };
  const auto writeBytes = [&](const std::string& name, const std::string& bytes) {
    const std::string path = dir_.file(name);
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  };
  // Encodes in memory, with the format taken from the name's extension, and writes just the
  // leading part given by keep. With keep 0.5, a file of 12000 bytes would be cut to 6000.
  const auto truncated = [&](const std::string& name, const cv::Mat& picture, double keep) {
    std::vector<uchar> encoded;
    cv::imencode(fs::path(name).extension().string(), picture, encoded);
    return writeBytes(name, std::string(encoded.begin(), encoded.begin() + static_cast<long>(encoded.size() * keep)));
  };
  cv::Mat noisy(64, 64, CV_8UC3);
  // Random noise compresses poorly, so the encoded file stays large and the cut falls within its
  // pixel data.
  cv::randu(noisy, 0, 256);
  struct Case {
    const char* what;
    std::string path;
    cv::Size shown;  // the picture's size; empty when it cannot be read
    bool flat;       // shown: all of it in `colour`
  };
  const Case cases[] = {
      {"one pixel", writePicture("one.png", flat(1, 1)), {1, 1}, true},
      {"one pixel row, very wide", writePicture("wide.png", flat(20000, 1)), {20000, 1}, true},
      {"one pixel column, very tall", writePicture("tall.png", flat(1, 20000)), {1, 20000}, true},
      {"empty file", writeBytes("empty.png", ""), {}, false},
      {"truncated PNG", truncated("cut.png", noisy, 0.5), {}, false},
      // The JPEG decoder makes up the missing rows: a picture, if a damaged one.
      {"truncated JPEG", truncated("cut.jpg", noisy, 0.3), {64, 64}, false},
      {"size past the loader's limits", writeBytes("vast.ppm", "P6\n2000000 2000000\n255\n"), {}, false},
      {"large size, no pixel data", writeBytes("hollow.ppm", "P6\n20000 20000\n255\nabc"), {}, false},
      {"a folder", dir_.file("folder.png"), {}, false},
      {"a file that is gone", dir_.file("gone.png"), {}, false},
  };
  // The table above holds just the path, so the folder can be made here, as long as it exists
  // before the loop opens it.
  fs::create_directory(dir_.file("folder.png"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The recorder belongs to the fixture and is shared by the cases; without clearing it, the
    // count of one box would fail from the second unreadable file on.
    boxes_.shown.clear();
    CVisageFindDlg dialog;
    runModal(dialog, [&] {
      const QRgb background = dialog.palette().window().color().rgb();
      open(dialog, c.path);
      ASSERT_TRUE(dialog.isVisible());
      const QImage shot = render(dialog);
      const QRect f = frameOf(dialog);
      // A default cv::Size is 0 by 0 and counts as empty, which is how the table marks files that
      // must be refused.
      if (c.shown.empty()) {
        EXPECT_TRUE(dialog.picture().empty());
        ASSERT_EQ(boxes_.shown.size(), 1u);
        EXPECT_EQ(boxes_.shown[0].text, visagefind::kUnreadablePictureMessage);
        expectEmptyFrame(shot, f, background);
      } else {
        EXPECT_EQ(dialog.picture().size(), c.shown);
        EXPECT_TRUE(boxes_.shown.empty());
        // The damaged JPEG has no predictable colours, so just its size and the absence of a
        // message are checked.
        if (c.flat) {
          for (const QPoint& p : {f.topLeft(), f.center(), f.bottomRight()}) {
            EXPECT_EQ(shot.pixel(p), rgbOf(colour)) << p.x() << "," << p.y();
          }
        }
      }
    });
  }
}

// ---------------------------------------------------------------- start-up

// Runs a test in a folder of its own and goes back afterwards.
class StartUpTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    // The working folder belongs to the whole process. It is remembered here to find the real
    // cascade and to go back in TearDown, before the temporary folder is removed with the
    // fixture's members.
    home_ = fs::current_path();
    fs::current_path(dir_.path());
  }
  void TearDown() override {
    fs::current_path(home_);
    DialogTest::TearDown();
  }
  fs::path home_;
};

// The real cascade with the first node's feature index replaced.
std::string plantedCascade(const fs::path& realCascade) {
  std::ifstream in(realCascade);
  std::string xml((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The match includes the line break and the exact indentation of the cascade file. If it is not
  // found, the text is returned unchanged.
  const std::string first = "<internalNodes>\n            0 1 0 ";
  const auto at = xml.find(first);
  if (at != std::string::npos) xml.replace(at, first.size(), "<internalNodes>\n            0 1 99999999 ");
  return xml;
}

// A cascade the program cannot use, in the folder it starts in: the box,
// the places looked on standard error, and the program ends.
TEST_F(StartUpTest, UnusableCascadeIsReportedAndEndsTheProgram) {
  struct Case {
    const char* what;
    std::string content;
    const char* reason;  // on standard error after the cascade's path
  };
  const Case cases[] = {
      {"not a cascade", "no cascade here\n", "캐스케이드 파일로 읽을 수 없습니다"},
      {"a feature index far outside the list", plantedCascade(home_ / visagefind::kFaceCascadeFile),
       "특징 번호 99999999"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    boxes_.shown.clear();
    // The relative name lands in the temporary working folder, and opening the stream truncates
    // the file left by the previous case.
    std::ofstream(visagefind::kFaceCascadeFile) << c.content;
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(theApp.InitInstance());
    const std::string err = ::testing::internal::GetCapturedStderr();
    ASSERT_EQ(boxes_.shown.size(), 1u);
    EXPECT_EQ(boxes_.shown[0].text, "haarcascade_frontalface_alt2.xml 파일을 로드할 수 없습니다.");
    EXPECT_EQ(boxes_.shown[0].caption, theApp.appTitle());
    EXPECT_EQ(boxes_.shown[0].icon, QMessageBox::NoIcon);
    const std::string place = (fs::path(dir_.path()) / visagefind::kFaceCascadeFile).string();
    // A position of 0 means that standard error starts with this text, so nothing was printed
    // ahead of the heading.
    EXPECT_EQ(err.find(theApp.appTitle() + ": haarcascade_frontalface_alt2.xml 파일을 로드할 수 없습니다. 찾아본 곳:\n"),
              0u)
        << err;
    // The place tried and the reason are searched for separately, so other places may be listed
    // around them in whatever order.
    EXPECT_NE(err.find(place + ": "), std::string::npos) << err;
    EXPECT_NE(err.find(c.reason), std::string::npos) << err;
    EXPECT_TRUE(chooser_.requests.empty());
    EXPECT_EQ(theApp.registryKey(), "로컬 응용 프로그램 마법사에서 생성된 응용 프로그램");
    EXPECT_EQ(theApp.m_pMainWnd, nullptr);
  }
}

TEST_F(StartUpTest, WithTheCascadeTheDialogRunsUntilItEnds) {
  struct Case {
    const char* what;
    bool copyHere;  // else the data folder's
  };
  for (const Case& c : {Case{"in the working folder", true}, Case{"in the library's data folder", false}}) {
    SCOPED_TRACE(c.what);
    // The first case leaves its copy in the working folder. It has to go, or the second case would
    // find it there and never reach the data folder.
    fs::remove(visagefind::kFaceCascadeFile);
    if (c.copyHere) fs::copy_file(home_ / visagefind::kFaceCascadeFile, visagefind::kFaceCascadeFile);
    bool sawDialog = false;
    // Queued before InitInstance, which blocks while the dialog runs. Escape then ends the dialog
    // and lets InitInstance return.
    QTimer::singleShot(0, [&] {
      auto* dialog = dynamic_cast<CVisageFindDlg*>(theApp.m_pMainWnd);
      ASSERT_NE(dialog, nullptr);
      sawDialog = dialog->isVisible() && dialog->hasCascade();
      QTest::keyClick(dialog, Qt::Key_Escape);
    });
    ::testing::internal::CaptureStderr();
    // False is expected here as well as for an unusable cascade, because the dialog's run is the
    // whole program. sawDialog and the empty standard error tell the two outcomes apart.
    EXPECT_FALSE(theApp.InitInstance());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(sawDialog);
    EXPECT_TRUE(boxes_.shown.empty());
    EXPECT_EQ(theApp.m_pMainWnd, nullptr);
  }
}

// ---------------------------------------------------------------- system menu and About box

// Checks the About box that is the active modal window, then presses its OK.
void checkAndCloseAboutBox(bool* seen) {
  auto* about = dynamic_cast<QDialog*>(QApplication::activeModalWidget());
  ASSERT_NE(about, nullptr);
  EXPECT_EQ(about->windowTitle(), QStringLiteral("VisageFind 정보"));
  const BaseUnits units = visagefind::baseUnitsOf(about->font());
  EXPECT_EQ(about->size(), visagefind::dialogUnitsToPixels(units, {0, 0, 235, 55}).size());
  std::vector<QRect> expected;
  for (const QRect& r : {QRect(11, 17, 20, 20), QRect(40, 10, 119, 8), QRect(178, 7, 50, 16)}) {
    expected.push_back(visagefind::dialogUnitsToPixels(units, r));
  }
  expected[0].setSize(QSize(32, 32));  // an icon control takes its icon's size
  std::vector<QRect> actual;
  // Only direct children that are not windows count as controls. The lists are compared in order,
  // so the controls must have been created as icon, text and button.
  for (QWidget* child : about->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    if (!child->isWindow()) actual.push_back(child->geometry());
  }
  EXPECT_EQ(actual, expected);
  const auto buttons = about->findChildren<QPushButton*>();
  ASSERT_EQ(buttons.size(), 1);
  EXPECT_EQ(buttons[0]->text(), QStringLiteral("확인"));
  *seen = true;
  // The click comes last because it ends the box's modal loop, and the checks above need the box
  // alive.
  QTest::mouseClick(buttons[0], Qt::LeftButton);
}

QMenu* openPopup() { return dynamic_cast<QMenu*>(QApplication::activePopupWidget()); }

void rightClick(QWidget* target, QPoint at) {
  // The event carries the point twice: relative to the target for the widget, and in screen
  // coordinates, where the menu is to open. If the target ignores the event, Qt offers it to the
  // parent, which is how a click on the frame reaches the dialog.
  QContextMenuEvent event(QContextMenuEvent::Mouse, at, target->mapToGlobal(at));
  QApplication::sendEvent(target, &event);
}

TEST_F(DialogTest, AboutBoxOpensFromTheSystemMenuItem) {
  CVisageFindDlg dialog;
  runModal(dialog, [&] {
    // The key goes to the OK button and not to the dialog, which shows that the shortcut works
    // while a child control has the focus.
    QTest::keyClick(buttonOf(dialog, 1), Qt::Key_Space, Qt::AltModifier);
    QMenu* menu = openPopup();
    ASSERT_NE(menu, nullptr) << "Alt+Space opened no menu";
    const auto actions = menu->actions();
    ASSERT_EQ(actions.size(), 2);
    EXPECT_TRUE(actions[0]->isSeparator());
    EXPECT_EQ(actions[1]->text(), QStringLiteral("VisageFind 정보(&A)..."));
    bool seen = false;
    // Must be queued before trigger(), which does not return until the About box has closed. The
    // timer fires inside the box's own event loop and presses its OK.
    QTimer::singleShot(0, [&] { checkAndCloseAboutBox(&seen); });
    actions[1]->trigger();
    EXPECT_TRUE(seen);
    menu->close();
    // Back in the main dialog, which is still running.
    EXPECT_EQ(QApplication::activeModalWidget(), &dialog);
  });
}

TEST_F(DialogTest, RightClickOnTheBackgroundOpensTheSystemMenuButNotOnAButton) {
  struct Case {
    const char* where;
    std::function<QWidget*(CVisageFindDlg&)> target;
    bool opens;
  };
  const Case cases[] = {
      {"dialog background", [](CVisageFindDlg& d) { return static_cast<QWidget*>(&d); }, true},
      {"picture frame", [](CVisageFindDlg& d) { return d.GetDlgItem(IDC_FRAME); }, true},
      {"Open button", [](CVisageFindDlg& d) { return d.GetDlgItem(IDC_OPEN); }, false},
      {"OK button", [](CVisageFindDlg& d) { return d.GetDlgItem(1); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    CVisageFindDlg dialog;
    runModal(dialog, [&] {
      rightClick(c.target(dialog), QPoint(2, 2));
      QMenu* menu = openPopup();
      EXPECT_EQ(menu != nullptr, c.opens);
      if (menu != nullptr) {
        EXPECT_EQ(menu->actions().size(), 2);
        // An open popup takes the mouse and keyboard input, so it is closed before the dialog
        // ends.
        menu->close();
      }
    });
  }
}

TEST_F(DialogTest, OnlyTheAboutCommandOpensTheAboutBox) {
  struct Case {
    unsigned command;
    bool opens;
  };
  // The low four bits of a system command are the system's own.
  const Case cases[] = {{IDM_ABOUTBOX, true}, {IDM_ABOUTBOX | 0xF, true}, {0x20, false}, {0xF120, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    CVisageFindDlg dialog;
    runModal(dialog, [&] {
      bool seen = false;
      // If the command opens the About box, this fires inside the box's loop and closes it. If
      // not, it fires in processEvents below, finds the dialog itself as the active modal window
      // and leaves seen false.
      QTimer::singleShot(0, [&] {
        if (QApplication::activeModalWidget() != &dialog) checkAndCloseAboutBox(&seen);
      });
      dialog.OnSysCommand(c.command);
      // Lets a timer that is still pending run now, while the local variables it captured by
      // reference still exist.
      QApplication::processEvents();
      EXPECT_EQ(seen, c.opens);
    });
  }
  // Nor does a click on Open with a cancelled choice, nor a key on the
  // dialog: F1 (help, which does nothing here) or the item's mnemonic.
  struct Other {
    const char* what;
    std::function<void(CVisageFindDlg&)> act;
  };
  const Other others[] = {
      {"Open, cancelled", [this](CVisageFindDlg& d) { open(d, std::nullopt); }},
      {"F1", [](CVisageFindDlg& d) { QTest::keyClick(buttonOf(d, 1), Qt::Key_F1); }},
      {"Alt+A", [](CVisageFindDlg& d) { QTest::keyClick(buttonOf(d, 1), Qt::Key_A, Qt::AltModifier); }},
      {"A", [](CVisageFindDlg& d) { QTest::keyClick(buttonOf(d, 1), Qt::Key_A); }},
  };
  for (const Other& o : others) {
    SCOPED_TRACE(o.what);
    CVisageFindDlg dialog;
    runModal(dialog, [&] {
      bool seen = false;
      QTimer::singleShot(0, [&] {
        if (QApplication::activeModalWidget() != &dialog) checkAndCloseAboutBox(&seen);
      });
      o.act(dialog);
      // Same arrangement as above: a pending timer must fire before seen is checked and goes out
      // of scope.
      QApplication::processEvents();
      EXPECT_FALSE(seen);
      EXPECT_EQ(QApplication::activeModalWidget(), &dialog);
      EXPECT_EQ(openPopup(), nullptr);
    });
  }
}

TEST_F(DialogTest, AboutBoxOpensCentredOverTheDialogAndOnTheScreen) {
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  struct Case {
    const char* where;
    QPoint dialogAt;
    bool centred;  // false: centring would put part of it off the screen
  };
  const Case cases[] = {
      {"dialog near the top left", {40, 30}, true},
      {"dialog hanging off the bottom right", {screen.right() - 100, screen.bottom() - 60}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    CVisageFindDlg dialog;
    theApp.m_pMainWnd = &dialog;  // as the program runs it
    runModal(dialog, [&] {
      dialog.move(c.dialogAt);
      // Read after the move and with the window frame included, since the About box is compared by
      // its outer frame as well.
      const QRect dialogFrame = dialog.frameGeometry();
      QRect aboutFrame;
      const QWidget* aboutOwner = nullptr;
      QTimer::singleShot(0, [&] {
        QWidget* about = QApplication::activeModalWidget();
        ASSERT_NE(about, &dialog) << "no About box";
        // Geometry and owner are copied out while the box is open, as the checks run after it has
        // closed. The owner is compared as an address and not dereferenced.
        aboutFrame = about->frameGeometry();
        aboutOwner = about->parentWidget();
        about->close();
      });
      dialog.OnSysCommand(IDM_ABOUTBOX);
      EXPECT_EQ(aboutOwner, &dialog) << "the About box does not belong to the dialog";
      // Holds for both cases. The second dialog starts 100 pixels from the right edge and 60 from
      // the bottom, so a centred box would stick out and has to be moved back onto the screen.
      EXPECT_TRUE(screen.contains(aboutFrame));
      if (c.centred) {
        const QPoint offset = aboutFrame.center() - dialogFrame.center();
        // One pixel in total is allowed, because centres are whole numbers and halving an odd size
        // difference rounds.
        EXPECT_LE(offset.manhattanLength(), 1) << offset.x() << "," << offset.y();
      }
    });
    // The dialog dies at the end of this iteration, so the shared application object must not keep
    // its address.
    theApp.m_pMainWnd = nullptr;
  }
}

// ---------------------------------------------------------------- the toolkit's own dialogs

QStringList sorted(QStringList texts) {
  // Sorting both the expected and the found texts makes the comparison independent of the order in
  // which Qt lays out or creates its widgets.
  texts.sort();
  return texts;
}

QStringList buttonTexts(const QWidget* box) {
  QStringList texts;
  for (const QPushButton* b : box->findChildren<QPushButton*>()) {
    // Qt's dialogs also hold buttons that are hidden in the current mode; the user sees just the
    // visible ones.
    if (b->isVisible()) texts << b->text();
  }
  return sorted(texts);
}

QStringList labelTexts(const QWidget* box) {
  QStringList texts;
  for (const QLabel* l : box->findChildren<QLabel*>()) {
    if (l->isVisible() && !l->text().isEmpty()) texts << l->text();
  }
  return sorted(texts);
}

// The toolkit's own file dialog and message box, not the scripted ones,
// started in a folder of its own: Korean texts, and the file dialog opens
// in the folder the program was started in.
TEST_F(StartUpTest, ToolkitDialogsSpeakKoreanAndOpenWhereTheProgramStarted) {
  // Comes before the dialogs are built, so that their texts are looked up with the Korean
  // translation in place.
  ASSERT_TRUE(visagefind::installToolkitTranslation()) << "Qt's Korean translation (qttranslations5-l10n) is missing";
  CVisageFindDlg dialog;
  runModal(dialog, [&] {
    // Replaces the scripted seams that the fixture installed, so the click below runs a real modal
    // file dialog.
    theApp.m_fileChooser = &visagefind::toolkitFileChooser();
    theApp.m_messageBoxes = &visagefind::toolkitMessageBoxes();
    bool sawFiles = false;
    // The click on Open blocks until the file dialog closes, so the checks and the closing
    // reject() have to be queued first.
    QTimer::singleShot(0, [&] {
      auto* files = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(files, nullptr) << "Open showed no file dialog";
      sawFiles = true;
      EXPECT_EQ(files->windowTitle(), QStringLiteral("열기"));
      EXPECT_EQ(buttonTexts(files), sorted({QStringLiteral("열기(&O)"), QStringLiteral("취소")}));
      EXPECT_EQ(labelTexts(files), sorted({QStringLiteral("다음에서 찾기:"), QStringLiteral("파일 이름(&N):"),
                                           QStringLiteral("파일 형식:")}));
      // Both sides are resolved to canonical paths, since the temporary folder may be reached
      // through a symbolic link.
      EXPECT_EQ(files->directory().canonicalPath(), QDir(QString::fromStdString(dir_.path())).canonicalPath());
      EXPECT_EQ(files->nameFilters(), visagefind::toNameFilters(visagefind::kOpenFilter));
      files->reject();
    });
    QTest::mouseClick(buttonOf(dialog, IDC_OPEN), Qt::LeftButton);
    EXPECT_TRUE(sawFiles);
    EXPECT_TRUE(dialog.picture().empty());

    bool sawBox = false;
    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      ASSERT_NE(box, nullptr) << "no message box";
      sawBox = true;
      EXPECT_EQ(box->windowTitle().toStdString(), theApp.appTitle());
      EXPECT_EQ(buttonTexts(box), QStringList{QStringLiteral("확인")});
      ASSERT_FALSE(box->buttons().isEmpty());
      // Ends the box's modal loop; MessageBox below returns only after that.
      box->buttons().front()->click();
    });
    theApp.MessageBox(visagefind::kUnreadablePictureMessage);
    EXPECT_TRUE(sawBox);
  });
  // The toolkit's standard buttons, which any of its boxes may show.
  QMessageBox standard(QMessageBox::NoIcon, "", "",
                       QMessageBox::Ok | QMessageBox::Cancel | QMessageBox::Yes | QMessageBox::No);
  QStringList texts;
  for (auto which : {QMessageBox::Ok, QMessageBox::Cancel, QMessageBox::Yes, QMessageBox::No}) {
    texts << standard.button(which)->text();
  }
  EXPECT_EQ(texts, (QStringList{QStringLiteral("확인"), QStringLiteral("취소"), QStringLiteral("예(&Y)"),
                                QStringLiteral("아니요(&N)")}));
}

// ---------------------------------------------------------------- icon and resources

TEST(IconTest, DrawnAtTheThreeSizesShownWithoutHalfTransparentPixels) {
  for (int size : {48, 32, 16}) {
    SCOPED_TRACE(::testing::Message() << size << " px");
    const QImage image = visagefind::iconImage(size);
    ASSERT_EQ(image.size(), QSize(size, size));
    bool blue = false, clear = false;
    for (int y = 0; y < size; ++y) {
      for (int x = 0; x < size; ++x) {
        const QRgb px = image.pixel(x, y);
        // A pixel must be fully opaque or exactly zero. One with alpha 0 but some colour left in
        // it fails too, not just a half-transparent one.
        EXPECT_TRUE(qAlpha(px) == 255 || px == 0u) << x << "," << y;
        blue = blue || px == qRgb(0, 0, 255);  // the ring
        clear = clear || px == 0u;             // the tile's rounded corners
      }
    }
    // These two guard against a blank result: a fully transparent image or a solid tile would pass
    // the alpha check on its own.
    EXPECT_TRUE(blue);
    EXPECT_TRUE(clear);
  }
  EXPECT_EQ(visagefind::applicationIcon().availableSizes(), (QList<QSize>{{48, 48}, {32, 32}, {16, 16}}));
}

TEST_F(DialogTest, DialogCarriesTheApplicationIconAndShowsItMinimised) {
  CVisageFindDlg dialog;
  runModal(dialog, [&] {
    EXPECT_EQ(dialog.windowIcon().availableSizes(), visagefind::applicationIcon().availableSizes());

    // Minimised, the client area shows the icon centred.
    dialog.setWindowState(Qt::WindowMinimized);
    ASSERT_TRUE(dialog.isMinimized());
    const QImage shot = render(dialog);
    const QImage expected = visagefind::iconImage(32);
    // The added 1 rounds an odd remainder up: for a width of 667 the icon starts at (667 - 32 + 1)
    // / 2 = 318, where plain division would give 317.
    const int x0 = (shot.width() - 32 + 1) / 2, y0 = (shot.height() - 32 + 1) / 2;
    int differing = 0;
    for (int y = 0; y < 32; ++y) {
      for (int x = 0; x < 32; ++x) {
        const QRgb want = expected.pixel(x, y);
        // Transparent icon pixels let the dialog's background through, so just the opaque ones
        // have a known colour to compare.
        if (qAlpha(want) == 255 && shot.pixel(x0 + x, y0 + y) != want) ++differing;
      }
    }
    EXPECT_EQ(differing, 0);
    dialog.setWindowState(Qt::WindowNoState);
  });
}

TEST(ResourcesTest, CarryTheTextsAndVersion) {
  EXPECT_STREQ(visagefind::LoadString(IDS_ABOUTBOX), "VisageFind 정보(&A)...");
  // EXPECT_STREQ tells a null pointer from an empty string, so an unknown id must yield a real
  // empty string.
  EXPECT_STREQ(visagefind::LoadString(999), "");
  EXPECT_STREQ(visagefind::kMainDialog.caption, "VisageFind");
  EXPECT_STREQ(visagefind::kAboutDialog.caption, "VisageFind 정보");
  const visagefind::VersionResource& v = visagefind::kVersion;
  // The extra parentheses keep the commas in the braces from being read as separators between
  // macro arguments.
  EXPECT_EQ(v.fileVersion, (std::array<int, 4>{1, 0, 0, 1}));
  EXPECT_EQ(v.productVersion, (std::array<int, 4>{1, 0, 0, 1}));
  EXPECT_EQ(v.language, 0x0412);
  EXPECT_EQ(v.codePage, 949);
  const auto value = [&](const std::string& name) {
    for (const auto& [key, text] : v.strings) {
      if (name == key) return std::string(text);
    }
    // A missing name gives an empty string, which then fails the comparison with the expected text
    // below.
    return std::string();
  };
  EXPECT_EQ(value("InternalName"), "VisageFind.exe");
  EXPECT_EQ(value("OriginalFilename"), "VisageFind.exe");
  EXPECT_EQ(value("FileVersion"), "1.0.0.1");
}

}  // namespace
