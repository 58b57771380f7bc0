// The dialog in-process: the application icon and the resources' texts.
#include "dialog_fixture.hpp"

namespace {

using namespace dialogtest;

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
        // Each pixel must be fully opaque or exactly zero in all four channels, so a transparent
        // pixel that still carries colour fails as well.
        EXPECT_TRUE(qAlpha(px) == 255 || px == 0u) << x << "," << y;
        blue = blue || px == qRgb(0, 0, 255);  // the ring
        clear = clear || px == 0u;             // the tile's rounded corners
      }
    }
    EXPECT_TRUE(blue);
    EXPECT_TRUE(clear);
  }
  // The list comparison is ordered: the sizes must come back from largest to smallest.
  EXPECT_EQ(visagefind::applicationIcon().availableSizes(), (QList<QSize>{{48, 48}, {32, 32}, {16, 16}}));
}

TEST_F(DialogTest, DialogCarriesTheApplicationIconAndShowsItMinimised) {
  CVisageFindDlg dialog;
  runModal(dialog, [&] {
    EXPECT_EQ(dialog.windowIcon().availableSizes(), visagefind::applicationIcon().availableSizes());

    // Minimised, the client area shows the icon centred.
    dialog.setWindowState(Qt::WindowMinimized);
    // A failed assertion here leaves only the lambda; runModal then cancels the dialog if it is
    // still visible, so the modal loop ends.
    ASSERT_TRUE(dialog.isMinimized());
    const QImage shot = render(dialog);
    const QImage expected = visagefind::iconImage(32);
    // Adding 1 before halving rounds an odd margin up: a width of 667 leaves 635, so the icon
    // starts at 318, not 317.
    const int x0 = (shot.width() - 32 + 1) / 2, y0 = (shot.height() - 32 + 1) / 2;
    int differing = 0;
    for (int y = 0; y < 32; ++y) {
      for (int x = 0; x < 32; ++x) {
        const QRgb want = expected.pixel(x, y);
        // Transparent icon pixels are skipped, because the dialog's background shows there.
        // Mismatches are counted, so a misplaced icon gives one failure and not hundreds.
        if (qAlpha(want) == 255 && shot.pixel(x0 + x, y0 + y) != want) ++differing;
      }
    }
    EXPECT_EQ(differing, 0);
    dialog.setWindowState(Qt::WindowNoState);
  });
}

TEST(ResourcesTest, CarryTheTextsAndVersion) {
  EXPECT_STREQ(visagefind::LoadString(IDS_ABOUTBOX), "VisageFind 정보(&A)...");
  // An unknown identifier must give an empty string; a null pointer would fail this comparison
  // too.
  EXPECT_STREQ(visagefind::LoadString(999), "");
  EXPECT_STREQ(visagefind::kMainDialog.caption, "VisageFind");
  EXPECT_STREQ(visagefind::kAboutDialog.caption, "VisageFind 정보");
  const visagefind::VersionResource& v = visagefind::kVersion;
  EXPECT_EQ(v.fileVersion, (std::array<int, 4>{1, 0, 0, 1}));
  EXPECT_EQ(v.productVersion, (std::array<int, 4>{1, 0, 0, 1}));
  EXPECT_EQ(v.language, 0x0412);
  EXPECT_EQ(v.codePage, 949);
  // A missing key gives an empty string, so it shows up as a failed comparison below.
  const auto value = [&](const std::string& name) {
    for (const auto& [key, text] : v.strings) {
      if (name == key) return std::string(text);
    }
    return std::string();
  };
  EXPECT_EQ(value("InternalName"), "VisageFind.exe");
  EXPECT_EQ(value("OriginalFilename"), "VisageFind.exe");
  EXPECT_EQ(value("FileVersion"), "1.0.0.1");
}

}  // namespace
