// The dialog in-process: the system menu and the About box.
#include "dialog_fixture.hpp"

namespace {

using namespace dialogtest;

// ---------------------------------------------------------------- system menu and About box

// Checks the About box that is the active modal window, then presses its OK.
void checkAndCloseAboutBox(bool* seen) {
  // The cast gives null both when no modal window is up and when it is not a QDialog. ASSERT
  // leaves this function only, so `*seen` then stays false and a caller that expects the box fails
  // on that as well.
  auto* about = dynamic_cast<QDialog*>(QApplication::activeModalWidget());
  ASSERT_NE(about, nullptr);
  EXPECT_EQ(about->windowTitle(), QStringLiteral("VisageFind 정보"));
  // The expected pixels are worked out from the box's own font, so the check does not depend on
  // which font the machine supplies.
  const BaseUnits units = visagefind::baseUnitsOf(about->font());
  EXPECT_EQ(about->size(), visagefind::dialogUnitsToPixels(units, {0, 0, 235, 55}).size());
  std::vector<QRect> expected;
  for (const QRect& r : {QRect(11, 17, 20, 20), QRect(40, 10, 119, 8), QRect(178, 7, 50, 16)}) {
    expected.push_back(visagefind::dialogUnitsToPixels(units, r));
  }
  expected[0].setSize(QSize(32, 32));  // an icon control takes its icon's size
  // Vectors compare element by element, so the children have to match in number and in order as
  // well as in place.
  std::vector<QRect> actual;
  for (QWidget* child : about->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    if (!child->isWindow()) actual.push_back(child->geometry());
  }
  EXPECT_EQ(actual, expected);
  const auto buttons = about->findChildren<QPushButton*>();
  ASSERT_EQ(buttons.size(), 1);
  EXPECT_EQ(buttons[0]->text(), QStringLiteral("확인"));
  *seen = true;
  // The click ends the box's event loop. Without it the call that opened the box would not return
  // to the test.
  QTest::mouseClick(buttons[0], Qt::LeftButton);
}

QMenu* openPopup() { return dynamic_cast<QMenu*>(QApplication::activePopupWidget()); }

void rightClick(QWidget* target, QPoint at) {
  // The event carries the position twice, relative to the target and on the screen. sendEvent
  // delivers it before returning, so a caller can look for the menu straight away.
  QContextMenuEvent event(QContextMenuEvent::Mouse, at, target->mapToGlobal(at));
  QApplication::sendEvent(target, &event);
}

TEST_F(DialogTest, AboutBoxOpensFromTheSystemMenuItem) {
  CVisageFindDlg dialog;
  runModal(dialog, [&] {
    QTest::keyClick(buttonOf(dialog, 1), Qt::Key_Space, Qt::AltModifier);
    QMenu* menu = openPopup();
    ASSERT_NE(menu, nullptr) << "Alt+Space opened no menu";
    const auto actions = menu->actions();
    ASSERT_EQ(actions.size(), 2);
    EXPECT_TRUE(actions[0]->isSeparator());
    EXPECT_EQ(actions[1]->text(), QStringLiteral("VisageFind 정보(&A)..."));
    bool seen = false;
    // The check is queued before trigger(), which has to run the whole life of the box: the timer
    // fires in the box's event loop, and `seen` is read as soon as trigger() returns.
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
    // A new dialog for each case, so a menu left by one case cannot count for the next.
    CVisageFindDlg dialog;
    runModal(dialog, [&] {
      rightClick(c.target(dialog), QPoint(2, 2));
      QMenu* menu = openPopup();
      EXPECT_EQ(menu != nullptr, c.opens);
      if (menu != nullptr) {
        EXPECT_EQ(menu->actions().size(), 2);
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
      QTimer::singleShot(0, [&] {
        // When the command opens nothing, the active modal window is still the dialog. The check
        // is skipped then and `seen` stays false, as the two 0x cases expect.
        if (QApplication::activeModalWidget() != &dialog) checkAndCloseAboutBox(&seen);
      });
      // With its low four bits dropped, IDM_ABOUTBOX | 0xF is the same command as IDM_ABOUTBOX, so
      // both have to open the box.
      dialog.OnSysCommand(c.command);
      // If no box ran an event loop, the timer is still pending. It has to fire here, while the
      // `seen` it refers to exists.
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
      QApplication::processEvents();
      EXPECT_FALSE(seen);
      EXPECT_EQ(QApplication::activeModalWidget(), &dialog);
      // Catches a key that opens the menu without choosing its item, which `seen` alone would
      // miss.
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
    // The box takes its owner from here, which the aboutOwner check below relies on.
    theApp.m_pMainWnd = &dialog;  // as the program runs it
    runModal(dialog, [&] {
      dialog.move(c.dialogAt);
      // Read after the move and with the window frame included, to match the frameGeometry() taken
      // of the box.
      const QRect dialogFrame = dialog.frameGeometry();
      QRect aboutFrame;
      const QWidget* aboutOwner = nullptr;
      QTimer::singleShot(0, [&] {
        QWidget* about = QApplication::activeModalWidget();
        ASSERT_NE(about, &dialog) << "no About box";
        aboutFrame = about->frameGeometry();
        aboutOwner = about->parentWidget();
        // Closing lets OnSysCommand return. The results are copied out first, and the owner is
        // later compared only as an address.
        about->close();
      });
      dialog.OnSysCommand(IDM_ABOUTBOX);
      EXPECT_EQ(aboutOwner, &dialog) << "the About box does not belong to the dialog";
      EXPECT_TRUE(screen.contains(aboutFrame));
      if (c.centred) {
        const QPoint offset = aboutFrame.center() - dialogFrame.center();
        // Centres are whole pixels: a span of 10 pixels from 0 to 9 has its centre at 4, not 4.5.
        // One pixel of difference, over both axes together, is therefore allowed.
        EXPECT_LE(offset.manhattanLength(), 1) << offset.x() << "," << offset.y();
      }
    });
    // The dialog is destroyed at the end of this pass, and the global pointer must not outlive it.
    theApp.m_pMainWnd = nullptr;
  }
}

}  // namespace
