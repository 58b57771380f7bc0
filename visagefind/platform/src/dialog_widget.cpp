#include "dialog_widget.hpp"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QKeySequence>
#include <QPainter>
#include <QShortcut>

namespace dialogkit {

DialogWidget::DialogWidget(Dialog* dialog, QWidget* owner) : QDialog(owner), dialog_(dialog) {
  // A fixed frame with a title, the system menu and a close box; no help button.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  auto* systemMenuKey = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Space), this);
  QObject::connect(systemMenuKey, &QShortcut::activated, this,
                   [this] { dialog_->openSystemMenu(mapToGlobal(QPoint(0, 0))); });
  auto* helpKey = new QShortcut(QKeySequence(Qt::Key_F1), this);
  QObject::connect(helpKey, &QShortcut::activated, this,
                   [this] { dialog_->SendMessage(Msg::Command, commandParam(kIdHelp, 0)); });
}

void DialogWidget::endModal(int result) {
  ending_ = true;
  QDialog::done(result);
  ending_ = false;
}

// Escape: the Cancel command, as the dialog's Cancel button sends it.
void DialogWidget::reject() { dialog_->SendMessage(Msg::Command, commandParam(kIdCancel, kButtonClicked)); }

void DialogWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  dialog_->paintFromToolkit(&painter);
}

// The close box and the window manager's close: the system close command.
void DialogWidget::closeEvent(QCloseEvent* event) {
  if (ending_ || !isVisible()) {
    event->accept();
    return;
  }
  event->ignore();
  dialog_->SendMessage(Msg::SysCommand, kScClose);
}

// Right clicks that reach the dialog itself (buttons keep theirs; statics
// pass them on) open the system-menu stand-in.
void DialogWidget::contextMenuEvent(QContextMenuEvent* event) {
  dialog_->openSystemMenu(event->globalPos());
  event->accept();
}

void DialogWidget::changeEvent(QEvent* event) {
  if (event->type() == QEvent::WindowStateChange) update();
  QDialog::changeEvent(event);
}

StaticWidget::StaticWidget(Control* control, QWidget* parent) : QWidget(parent), control_(control) {}

void StaticWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const ControlTemplate& ct = control_->controlTemplate();
  const std::uint32_t type = ct.style & 0x1Fu;
  if (type == style::kStaticBlackFrame) {
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(0, 0, width() - 1, height() - 1);
  } else if (type == style::kStaticIcon) {
    IconHandle icon = LoadIcon(ct.iconId);
    if (icon != nullptr) {
      if (const IconImage* image = icon->best(32)) painter.drawImage(QPoint(0, 0), image->composed());
    }
  } else {
    QString text = QString::fromStdString(ct.text);
    if (!(ct.style & style::kStaticNoPrefix)) {
      // '&' marks a mnemonic and "&&" is a literal '&'.
      text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
      text.remove(QLatin1Char('&'));
      text.replace(QStringLiteral("\x01"), QStringLiteral("&"));
    }
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
  }
  const QImage& drawing = control_->clientDrawing();
  if (!drawing.isNull()) painter.drawImage(QPoint(0, 0), drawing);
}

}  // namespace dialogkit
