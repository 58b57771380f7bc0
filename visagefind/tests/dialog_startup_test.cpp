// The dialog in-process: start-up with and without a usable cascade, and the
// toolkit's own dialogs in Korean.
#include "dialog_fixture.hpp"

namespace {

using namespace dialogtest;

// ---------------------------------------------------------------- start-up

// The real cascade with the first node's feature index replaced.
std::string plantedCascade(const fs::path& realCascade) {
  std::ifstream in(realCascade);
  std::string xml((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The search text has to match the file's line break and indentation exactly. find() stops at
  // the first match, so only one node changes, from "0 1 0 " to "0 1 99999999 ". Without a match
  // the text comes back as it was read.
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
    // A relative name, so the file lands in the working folder, while the real cascade is read
    // from home_. Each case overwrites the file of the one before, and the stream is closed before
    // the program looks.
    std::ofstream(visagefind::kFaceCascadeFile) << c.content;
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(theApp.InitInstance());
    const std::string err = ::testing::internal::GetCapturedStderr();
    ASSERT_EQ(boxes_.shown.size(), 1u);
    EXPECT_EQ(boxes_.shown[0].text, "haarcascade_frontalface_alt2.xml 파일을 로드할 수 없습니다.");
    EXPECT_EQ(boxes_.shown[0].caption, theApp.appTitle());
    EXPECT_EQ(boxes_.shown[0].icon, QMessageBox::NoIcon);
    const std::string place = (fs::path(dir_.path()) / visagefind::kFaceCascadeFile).string();
    // Comparing with 0 rather than npos requires standard error to begin with this line, with
    // nothing printed before it.
    EXPECT_EQ(err.find(theApp.appTitle() + ": haarcascade_frontalface_alt2.xml 파일을 로드할 수 없습니다. 찾아본 곳:\n"),
              0u)
        << err;
    EXPECT_NE(err.find(place + ": "), std::string::npos) << err;
    EXPECT_NE(err.find(c.reason), std::string::npos) << err;
    EXPECT_TRUE(chooser_.requests.empty());
    EXPECT_EQ(theApp.registryKey(), "로컬 응용 프로그램 마법사에서 생성된 응용 프로그램");
    // No main window remains, and with the empty chooser above this shows that the run stopped at
    // the message.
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
    // Clears the file left by the previous pass, so the second case can only find the cascade in
    // the data folder. Removing a file that is not there is no error.
    fs::remove(visagefind::kFaceCascadeFile);
    if (c.copyHere) fs::copy_file(home_ / visagefind::kFaceCascadeFile, visagefind::kFaceCascadeFile);
    bool sawDialog = false;
    // InitInstance blocks while the dialog runs, so the check is queued first and fires inside the
    // dialog's event loop.
    QTimer::singleShot(0, [&] {
      auto* dialog = dynamic_cast<CVisageFindDlg*>(theApp.m_pMainWnd);
      ASSERT_NE(dialog, nullptr);
      sawDialog = dialog->isVisible() && dialog->hasCascade();
      // Escape ends the dialog, which lets InitInstance return.
      QTest::keyClick(dialog, Qt::Key_Escape);
    });
    ::testing::internal::CaptureStderr();
    // The result is false after a good run too, the same as after a failed start. Only sawDialog,
    // the empty standard error and the absence of boxes tell the two apart.
    EXPECT_FALSE(theApp.InitInstance());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(sawDialog);
    EXPECT_TRUE(boxes_.shown.empty());
    EXPECT_EQ(theApp.m_pMainWnd, nullptr);
  }
}

// ---------------------------------------------------------------- the toolkit's own dialogs

QStringList sorted(QStringList texts) {
  // Sorting both sides makes the comparison independent of the order in which the toolkit creates
  // its widgets. The list is passed by value, so the caller's stays as it was.
  texts.sort();
  return texts;
}

QStringList buttonTexts(const QWidget* box) {
  QStringList texts;
  for (const QPushButton* b : box->findChildren<QPushButton*>()) {
    // findChildren searches all levels and returns hidden widgets too, so only what a user would
    // see is collected.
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
  ASSERT_TRUE(visagefind::installToolkitTranslation()) << "Qt's Korean translation (qttranslations5-l10n) is missing";
  CVisageFindDlg dialog;
  runModal(dialog, [&] {
    // Replaces the scripted chooser and boxes, so the click and the message below go through the
    // toolkit's real dialogs.
    theApp.m_fileChooser = &visagefind::toolkitFileChooser();
    theApp.m_messageBoxes = &visagefind::toolkitMessageBoxes();
    bool sawFiles = false;
    QTimer::singleShot(0, [&] {
      auto* files = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(files, nullptr) << "Open showed no file dialog";
      sawFiles = true;
      EXPECT_EQ(files->windowTitle(), QStringLiteral("열기"));
      EXPECT_EQ(buttonTexts(files), sorted({QStringLiteral("열기(&O)"), QStringLiteral("취소")}));
      EXPECT_EQ(labelTexts(files), sorted({QStringLiteral("다음에서 찾기:"), QStringLiteral("파일 이름(&N):"),
                                           QStringLiteral("파일 형식:")}));
      // Canonical paths resolve symbolic links, so a temporary folder reached through a link still
      // compares equal.
      EXPECT_EQ(files->directory().canonicalPath(), QDir(QString::fromStdString(dir_.path())).canonicalPath());
      EXPECT_EQ(files->nameFilters(), visagefind::toNameFilters(visagefind::kOpenFilter));
      // Rejecting counts as a cancelled choice, so the dialog is expected to hold no picture
      // afterwards.
      files->reject();
    });
    // The click returns only when the file dialog has closed, hence the timer queued above it.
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
      // Closes the box, without which the MessageBox call below would keep waiting.
      box->buttons().front()->click();
    });
    theApp.MessageBox(visagefind::kUnreadablePictureMessage);
    EXPECT_TRUE(sawBox);
  });
  // The toolkit's standard buttons, which any of its boxes may show.
  QMessageBox standard(QMessageBox::NoIcon, "", "",
                       QMessageBox::Ok | QMessageBox::Cancel | QMessageBox::Yes | QMessageBox::No);
  QStringList texts;
  // This box is never shown, so buttonTexts(), which skips hidden buttons, would find nothing. The
  // buttons are asked for by role instead, in a fixed order.
  for (auto which : {QMessageBox::Ok, QMessageBox::Cancel, QMessageBox::Yes, QMessageBox::No}) {
    texts << standard.button(which)->text();
  }
  EXPECT_EQ(texts, (QStringList{QStringLiteral("확인"), QStringLiteral("취소"), QStringLiteral("예(&Y)"),
                                QStringLiteral("아니요(&N)")}));
}

}  // namespace
