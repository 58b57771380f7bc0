#pragma once
// The toolkit widgets behind a Dialog and its static controls. Internal to
// the layer.

#include "dialogkit/window.hpp"

#include <QDialog>
#include <QWidget>

namespace dialogkit {

// The dialog's window: turns the toolkit's events into the dialog's
// messages.
class DialogWidget : public QDialog {
 public:
  DialogWidget(Dialog* dialog, QWidget* owner);
  // Ends the modal run with `result`, bypassing the message routing.
  void endModal(int result);
  void reject() override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  Dialog* dialog_;
  bool ending_ = false;
};

// A static control: a black frame, an icon or a line of text, with what a
// client-area context drew on it shown on top.
class StaticWidget : public QWidget {
 public:
  StaticWidget(Control* control, QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Control* control_;
};

}  // namespace dialogkit
