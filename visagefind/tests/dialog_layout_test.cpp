// The dialog in-process: its layout in dialog units and how OK and Cancel end it.
#include "dialog_fixture.hpp"

namespace {

using namespace dialogtest;

// ---------------------------------------------------------------- layout

struct UnitsCase {
  BaseUnits units;
  QRect dialogUnits;
  // Horizontal values are units times the base width over 4, vertical ones units times the base
  // height over 8. With base units 6 x 13, x = 7 gives 7 * 6 / 4 = 10.5, so 11, and a height of
  // 195 gives 195 * 13 / 8 = 316.875, so 317.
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
  // The checks run inside the modal loop, after runModal has waited for the window to become
  // active; the focus check at the end depends on that.
  runModal(dialog, [&] {
    QDialog* w = &dialog;
    EXPECT_EQ(w->windowTitle(), QStringLiteral("VisageFind"));
    // QFont::family() returns the family that was asked for, so this holds even where the font is
    // not installed and another is substituted.
    EXPECT_EQ(w->font().family(), QStringLiteral("NanumGothic"));
    EXPECT_EQ(w->font().pointSize(), 9);
    const BaseUnits units = dialog.baseUnits();
    const BaseUnits expectedUnits = visagefind::baseUnitsOf(w->font());
    // Without this check, a width of zero on both sides would satisfy the comparison below.
    EXPECT_GT(units.x, 0);
    EXPECT_EQ(units.x, expectedUnits.x);
    EXPECT_EQ(units.y, expectedUnits.y);
    // The expected geometry is computed from the dialog's own base units, so the test does not
    // depend on the metrics of the font in use.
    EXPECT_EQ(w->size(), visagefind::dialogUnitsToPixels(units, {0, 0, 381, 209}).size());
    // A fixed size, and no maximise button to offer.
    EXPECT_EQ(w->minimumSize(), w->maximumSize());
    EXPECT_FALSE(w->windowFlags() & Qt::WindowMaximizeButtonHint);

    for (const ControlCase& c : buttons) {
      SCOPED_TRACE(c.text);
      QPushButton* button = buttonOf(dialog, c.id);
      // buttonOf gives null when the control is missing or is not a push button; stopping here
      // keeps the lines below from dereferencing it.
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
    // runModal cancels a dialog that the script left open, which also returns IDCANCEL. The result
    // alone could therefore not tell a working Cancel, Escape or close box from one that did
    // nothing.
    bool ended = false;
    const int result = runModal(dialog, [&] {
      c.act(dialog);
      // Read inside the script, before runModal's own cancelling can hide the dialog.
      ended = !dialog.isVisible();
    });
    EXPECT_TRUE(ended);
    EXPECT_EQ(result, c.result);
  }
}

}  // namespace
