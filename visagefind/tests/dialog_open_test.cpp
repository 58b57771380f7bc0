// The dialog in-process: opening pictures through the scripted file choice, and what
// the frame shows then.
#include "dialog_fixture.hpp"

namespace {

using namespace dialogtest;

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
    // For the "Pictures" case the pattern inside the name is replaced by the one after the bar,
    // with spaces for semicolons: "*.png;*.gif" becomes "(*.png *.gif)". An empty filter gives an
    // empty list.
    EXPECT_EQ(visagefind::toNameFilters(c.filter), c.expected);
  }
}

TEST_F(DialogTest, OpenShowsThePictureStretchedOverTheWholeFrame) {
  const std::string path = writePicture("quadrants.png", quadrantPicture());
  CVisageFindDlg dialog;
  runModal(dialog, [&] {
    open(dialog, path);
    // ASSERT, not EXPECT, because the next line reads element 0.
    ASSERT_EQ(chooser_.requests.size(), 1u);
    const visagefind::OpenRequest& request = chooser_.requests[0];
    EXPECT_EQ(request.flags, 6u);
    EXPECT_EQ(request.filter, visagefind::kOpenFilter);
    EXPECT_EQ(request.nameFilters, visagefind::toNameFilters(visagefind::kOpenFilter));
    EXPECT_EQ(request.owner, &dialog);

    // The dialog keeps the picture at its own size and unmarked, as it has no face. The stretching
    // shows only in the rendering below.
    EXPECT_TRUE(testkit::sameImage(quadrantPicture(), dialog.picture()));
    const QImage shot = render(dialog);
    const QRect f = frameOf(dialog);
    // Each quadrant fills its quarter of the frame, to the frame's edges:
    // no aspect kept, nothing centred, the frame's border painted over.
    struct Probe {
      int x, y, quadrant;
    };
    const int w = f.width(), h = f.height();
    // Each quadrant is probed at its outer corner and near its middle. The last four probes sit
    // close to the seams but not on them: with w = 100 they use columns 48 and 51, so smoothing
    // right at the seam does not matter.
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
  // The expected picture is made with the program's own loader and detector, so the comparison can
  // be exact without a stored reference. The call draws into `expected` itself.
  visagefind::DetectAndMarkFaces(expected, *cascade);

  CVisageFindDlg dialog;
  runModal(dialog, [&] {
    open(dialog, photo.path);
    EXPECT_TRUE(testkit::sameImage(expected, dialog.picture()));
    // The blue ring shows in the frame.
    const QImage frame = render(dialog).copy(frameOf(dialog));
    // Counts pixels of exactly pure blue. Scaling blends the ring's edges into other colours, so
    // the test asks for a minimum, not an exact number.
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
    const QImage before = render(dialog);
    open(dialog, std::nullopt);
    // Two requests prove that the second choice was really asked for, so the unchanged picture is
    // not just a click that did nothing.
    EXPECT_EQ(chooser_.requests.size(), 2u);
    EXPECT_TRUE(testkit::sameImage(quadrantPicture(), dialog.picture()));
    EXPECT_EQ(render(dialog), before);
    EXPECT_TRUE(boxes_.shown.empty());
  });
}

TEST_F(DialogTest, SecondPictureReplacesTheFirst) {
  const std::string first = writePicture("quadrants.png", quadrantPicture());
  // OpenCV orders channels blue, green, red, so this Scalar(40, 180, 60) is qRgb(60, 180, 40) in
  // the probes below.
  const cv::Mat green(30, 30, CV_8UC3, cv::Scalar(40, 180, 60));
  const std::string second = writePicture("green.png", green);
  CVisageFindDlg dialog;
  runModal(dialog, [&] {
    open(dialog, first);
    open(dialog, second);
    EXPECT_TRUE(testkit::sameImage(green, dialog.picture()));
    // Cropped to the frame, so the probe points count from the frame's corner and not from the
    // dialog's.
    const QImage frame = render(dialog).copy(frameOf(dialog));
    for (const QPoint& p : {QPoint(0, 0), QPoint(frame.width() / 4, frame.height() / 4),
                            QPoint(frame.width() - 1, frame.height() - 1), QPoint(frame.width() * 3 / 4, 5)}) {
      EXPECT_EQ(frame.pixel(p), qRgb(60, 180, 40)) << p.x() << "," << p.y();
    }
  });
}

// The frame with no picture: its black border on the dialog's background.
void expectEmptyFrame(const QImage& shot, const QRect& frame, QRgb background) {
  // QRect's bottomRight() is the last pixel inside the rectangle, so both corners lie on the
  // border. The probe 3 pixels in from the top left has to be past it already.
  EXPECT_EQ(shot.pixel(frame.topLeft()), qRgb(0, 0, 0));
  EXPECT_EQ(shot.pixel(frame.bottomRight()), qRgb(0, 0, 0));
  EXPECT_EQ(shot.pixel(frame.center()), background);
  EXPECT_EQ(shot.pixel(frame.left() + 3, frame.top() + 3), background);
}

TEST_F(DialogTest, UnreadableFileLeavesNoPictureAndSaysSo) {
  const std::string picture = writePicture("quadrants.png", quadrantPicture());
  const std::string text = dir_.file("notes.png");
  // The temporary stream is destroyed at the end of the statement, which flushes and closes the
  // file before the dialog reads it.
  std::ofstream(text) << "this is not a picture\n";
  CVisageFindDlg dialog;
  runModal(dialog, [&] {
    const QRgb background = dialog.palette().window().color().rgb();
    // The same check before and after the failed open: the dialog has to return to the look it
    // started with.
    expectEmptyFrame(render(dialog), frameOf(dialog), background);
    // A good picture goes first, so the test also shows that a failed open clears the previous
    // one.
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
  // cv::Mat takes rows before columns, so the arguments are swapped here. flat(20000, 1) is one
  // row of 20000 pixels, which matches the cv::Size {20000, 1}, width first.
  const auto flat = [&](int width, int height) { return cv::Mat(height, width, CV_8UC3, cv::Scalar(colour)); };
  const auto writeBytes = [&](const std::string& name, const std::string& bytes) {
    const std::string path = dir_.file(name);
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  };
  // Encodes in the format given by the name's extension and keeps the leading fraction `keep` of
  // the bytes, rounded down: 1001 bytes with 0.5 leave 500.
  const auto truncated = [&](const std::string& name, const cv::Mat& picture, double keep) {
    std::vector<uchar> encoded;
    cv::imencode(fs::path(name).extension().string(), picture, encoded);
    return writeBytes(name, std::string(encoded.begin(), encoded.begin() + static_cast<long>(encoded.size() * keep)));
  };
  // Noise compresses badly, so most of the encoded bytes are pixel data and the cut falls among
  // them. randu's upper bound is exclusive, giving values 0 to 255.
  cv::Mat noisy(64, 64, CV_8UC3);
  cv::randu(noisy, 0, 256);
  struct Case {
    const char* what;
    std::string path;
    cv::Size shown;  // the picture's size; empty when it cannot be read
    bool flat;       // shown: all of it in `colour`
  };
  // The files are written while this table is built, so they exist before the first case runs. The
  // last two entries only name a path.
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
  // Makes the folder case real before the loop. gone.png is left uncreated on purpose.
  fs::create_directory(dir_.file("folder.png"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The recorded boxes belong to the fixture and outlast the dialog, so without this a message
    // from an earlier case would spoil the counts below.
    boxes_.shown.clear();
    CVisageFindDlg dialog;
    runModal(dialog, [&] {
      const QRgb background = dialog.palette().window().color().rgb();
      open(dialog, c.path);
      ASSERT_TRUE(dialog.isVisible());
      const QImage shot = render(dialog);
      const QRect f = frameOf(dialog);
      // A default cv::Size is 0 x 0 and counts as empty, which marks the cases that must be
      // refused.
      if (c.shown.empty()) {
        EXPECT_TRUE(dialog.picture().empty());
        ASSERT_EQ(boxes_.shown.size(), 1u);
        EXPECT_EQ(boxes_.shown[0].text, visagefind::kUnreadablePictureMessage);
        expectEmptyFrame(shot, f, background);
      } else {
        EXPECT_EQ(dialog.picture().size(), c.shown);
        EXPECT_TRUE(boxes_.shown.empty());
        // The repaired JPEG is noise with made-up rows, so only its size can be checked. The flat
        // pictures must reach the centre and two opposite corners, even from a single pixel.
        if (c.flat) {
          for (const QPoint& p : {f.topLeft(), f.center(), f.bottomRight()}) {
            EXPECT_EQ(shot.pixel(p), rgbOf(colour)) << p.x() << "," << p.y();
          }
        }
      }
    });
  }
}

}  // namespace
