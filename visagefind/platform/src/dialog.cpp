/*
 * Runs modal dialogs on toolkit widgets: a template in dialog units becomes a window with child
 * widgets, and clicks, menu choices and paints come back as messages. SendMessage is the hub: it
 * tries the message map, then DefaultProcessing, which turns commands into OnOK, OnCancel or a
 * call on the application's map. DoModal sets the order: createWindow, OnInitDialog, the event
 * loop, destroyWindow. The widget, controls and system menu exist between the first and last of
 * these, so methods that need the window test widget_ first. Drawing goes through device contexts
 * that either borrow the paint event's painter or own one on an image.
 */
#include "dialogkit/window.hpp"

#include "dialogkit/application.hpp"

#include "dialog_widget.hpp"

#include <QApplication>
#include <QFontMetrics>
#include <QIcon>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

namespace dialogkit {

// ---------------------------------------------------------------- messages

CommandTarget::~CommandTarget() = default;

const MessageMap& CommandTarget::GetMessageMap() const {
  static const MessageMap none;
  return none;
}

// The first matching entry wins, so order matters among duplicates. The return value says whether
// a handler ran, separately from the handler's own result, which may well be 0; `result` may be
// null and stays untouched when nothing matches.
bool CommandTarget::dispatchToMap(const Message& message, std::intptr_t* result) {
  for (const MapEntry& entry : GetMessageMap()) {
    if (entry.msg != message.msg) continue;
    // Commands must match on both halves of wParam: 0x10005 is control 5 with notification 1, and
    // an entry for control 5 with code 0 does not take it.
    if (message.msg == Msg::Command) {
      const unsigned id = static_cast<unsigned>(message.wParam & 0xFFFFu);
      const unsigned code = static_cast<unsigned>((message.wParam >> 16) & 0xFFFFu);
      if (entry.id != id || entry.code != code) continue;
    }
    const std::intptr_t value = entry.call(*this, message);
    if (result != nullptr) *result = value;
    return true;
  }
  return false;
}

// ---------------------------------------------------------------- geometry

BaseUnits baseUnitsOf(const QFont& font) {
  const QFontMetrics metrics(font);
  const int letters = metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  // Dividing by 26 gives twice the average width of the 52 letters, and the +1 before halving
  // rounds it: 338 pixels give 13, then 14 / 2 = 7 for an average of 6.5.
  return {(letters / 26 + 1) / 2, metrics.height()};
}

// The product is formed in 64 bits so that it cannot overflow before the division. Rounding works
// on absolute values and the sign is put back afterwards: -7 * 6 / 4 is -10.5, computed as -((42 +
// 2) / 4) = -11. `c` must not be zero.
int mulDiv(int a, int b, int c) {
  const long long product = static_cast<long long>(a) * b;
  const long long half = std::llabs(static_cast<long long>(c)) / 2;
  const long long rounded = (product >= 0) == (c > 0) ? (std::llabs(product) + half) / std::llabs(c)
                                                      : -((std::llabs(product) + half) / std::llabs(c));
  return static_cast<int>(rounded);
}

Rect dialogUnitsToPixels(BaseUnits units, int x, int y, int cx, int cy) {
  Rect r;
  r.left = mulDiv(x, units.x, 4);
  r.top = mulDiv(y, units.y, 8);
  // The width is converted by itself and added to the rounded left edge, so equal template widths
  // give equal pixel widths wherever they stand. With a base unit of 7, x = 5 and cx = 50 give 9 +
  // 88 = 97, while converting the edge 55 directly would give 96.
  r.right = r.left + mulDiv(cx, units.x, 4);
  r.bottom = r.top + mulDiv(cy, units.y, 8);
  return r;
}

QFont templateFont(const DialogTemplate& dialog) {
  QFont font(QString::fromStdString(substituteFont(dialog.fontName)));
  font.setPointSize(dialog.fontPoints);
  return font;
}

int GetSystemMetrics(int index) { return index == kSmCxIcon || index == kSmCyIcon ? 32 : 0; }

IconHandle LoadIcon(int id) {
  const auto& icons = resources().icons;
  const auto it = icons.find(id);
  // The handle points into the resources' own map; callers must not delete it.
  return it == icons.end() ? nullptr : &it->second;
}

// ---------------------------------------------------------------- device contexts

DeviceContext::~DeviceContext() {
  // Ends a painter this context made while its target still exists: scratch_ is declared after
  // owned_ and so is destroyed before it. A painter borrowed from the paint event is not in owned_
  // and stays open for the toolkit.
  if (owned_ && owned_->isActive()) owned_->end();
}

PaintDC::PaintDC(Dialog& dialog) {
  if (dialog.paintPainter_ != nullptr) {
    // Inside the paint message: the toolkit allows one painter per widget,
    // so the context draws through the one the paint event opened.
    painter_ = dialog.paintPainter_;
    return;
  }
  // Outside a paint there is nothing to paint on.
  scratch_ = QImage(1, 1, QImage::Format_ARGB32_Premultiplied);
  // A one-pixel image gives painter() something valid to return; whatever is drawn there is
  // dropped with the context.
  owned_ = std::make_unique<QPainter>(&scratch_);
  painter_ = owned_.get();
}

ClientDC::ClientDC(Control& control) {
  const QSize size = control.widget_ != nullptr ? control.widget_->size() : QSize(1, 1);
  // An image of the right size is kept, so several contexts in a row add to the same drawing. A
  // new one must be filled, because QImage leaves its pixels uninitialised.
  if (control.clientDrawing_.size() != size) {
    control.clientDrawing_ = QImage(size, QImage::Format_ARGB32_Premultiplied);
    control.clientDrawing_.fill(Qt::transparent);
  }
  owned_ = std::make_unique<QPainter>(&control.clientDrawing_);
  painter_ = owned_.get();
}

bool DrawIcon(DeviceContext& dc, int x, int y, IconHandle icon) {
  if (icon == nullptr) return false;
  const IconImage* image = icon->best(32);
  if (image == nullptr) return false;
  dc.painter().drawImage(QPoint(x, y), image->composed());
  return true;
}

// ---------------------------------------------------------------- controls and menus

Rect Control::GetClientRect() const {
  Rect r;
  if (widget_ != nullptr) {
    r.right = widget_->width();
    r.bottom = widget_->height();
  }
  return r;
}

bool Menu::AppendMenu(unsigned flags, std::uintptr_t id, const std::string& text) {
  if (menu_ == nullptr) return false;
  // The separator flag takes precedence; `id` and `text` are then ignored.
  if (flags & kMfSeparator) {
    menu_->addSeparator();
    return true;
  }
  QAction* action = menu_->addAction(QString::fromStdString(text));
  Dialog* owner = owner_;
  // The lambda copies the owner pointer and the id, so it does not rely on this Menu object. With
  // menu_ as context, the connection ends when the toolkit menu is destroyed.
  QObject::connect(action, &QAction::triggered, menu_, [owner, id] { owner->SendMessage(Msg::SysCommand, id); });
  return true;
}

// Separators count as items; -1 means there is no toolkit menu.
int Menu::GetMenuItemCount() const { return menu_ == nullptr ? -1 : menu_->actions().size(); }

// ---------------------------------------------------------------- dialogs

namespace {

// Where a dialog of client size `size` goes on the screen: at its
// template's position (in pixels) from the screen's corner without an
// owner, or from the owner's client area with one.
QPoint dialogPosition(const QWidget* owner, QPoint templatePosition, QSize size) {
  if (owner == nullptr) return templatePosition;
  // isNull() is true when both coordinates are 0, so (0, 0) means centring, while (0, 5) is an
  // offset from the owner's client area.
  if (!templatePosition.isNull()) return owner->mapToGlobal(QPoint(0, 0)) + templatePosition;
  // A template that gives no position of its own: centred over the owner,
  // frame and all (the dialog's frame is taken to be as wide as the
  // owner's), and kept on the owner's screen.
  const QRect ownerFrame = owner->frameGeometry();
  // The owner's frame minus its client size is the border allowance. An owner of 400 x 300 in a
  // frame of 400 x 330 makes a 200 x 100 dialog count as 200 x 130, placed 100 right of and 100
  // below the frame's corner.
  const QSize frameSize = size + (ownerFrame.size() - owner->size());
  QPoint topLeft = ownerFrame.topLeft() + QPoint((ownerFrame.width() - frameSize.width()) / 2,
                                                 (ownerFrame.height() - frameSize.height()) / 2);
  if (const QScreen* screen = owner->screen(); screen != nullptr) {
    const QRect usable = screen->availableGeometry();
    // QRect::right() is the last pixel inside, hence the + 1: on a screen covering 0 to 1919 a
    // 300-pixel frame starts at 1620 at the latest. The lower bound is applied last, so a dialog
    // larger than the screen keeps its top-left corner visible.
    topLeft.setX(std::max(usable.left(), std::min(topLeft.x(), usable.right() + 1 - frameSize.width())));
    topLeft.setY(std::max(usable.top(), std::min(topLeft.y(), usable.bottom() + 1 - frameSize.height())));
  }
  return topLeft;
}

}  // namespace

Dialog::Dialog(int templateId, Dialog* parent) : templateId_(templateId), parent_(parent) {}

// Clears the application's main window pointer if it is this dialog, since ownerWidget() and
// AppMessageBox() would otherwise follow it to a destroyed object.
Dialog::~Dialog() {
  destroyWindow();
  if (Application* app = Application::current(); app != nullptr && app->mainWindow() == this) {
    app->setMainWindow(nullptr);
  }
}

// Throws std::logic_error for an unknown id, which createWindow() passes on to the caller of
// DoModal().
const DialogTemplate& Dialog::dialogTemplate() const {
  const auto& dialogs = resources().dialogs;
  const auto it = dialogs.find(templateId_);
  if (it == dialogs.end()) throw std::logic_error("dialogkit: no dialog template " + std::to_string(templateId_));
  return it->second;
}

QDialog* Dialog::widget() const { return widget_; }

// The font comes first because units_ is measured from it, and every position and size below is
// converted with units_.
void Dialog::createWindow() {
  const DialogTemplate& tpl = dialogTemplate();
  QWidget* owner = ownerWidget();
  widget_ = new DialogWidget(this, owner);
  widget_->setWindowTitle(QString::fromStdString(tpl.caption));
  const QFont font = templateFont(tpl);
  widget_->setFont(font);
  units_ = baseUnitsOf(font);
  const Rect frame = dialogUnitsToPixels(units_, tpl.x, tpl.y, tpl.cx, tpl.cy);
  widget_->setFixedSize(frame.width(), frame.height());
  widget_->move(dialogPosition(owner, QPoint(frame.left, frame.top), widget_->size()));

  for (const ControlTemplate& ct : tpl.controls) {
    // Each control has its own heap allocation, so the pointers given to StaticWidget and returned
    // by GetDlgItem() stay valid while the vector grows.
    auto control = std::make_unique<Control>();
    control->template_ = ct;
    const Rect r = dialogUnitsToPixels(units_, ct.x, ct.y, ct.cx, ct.cy);
    QWidget* w = nullptr;
    if (ct.cls == ControlClass::Button) {
      auto* button = new QPushButton(QString::fromStdString(ct.text), widget_);
      button->setAutoDefault(true);
      button->setDefault((ct.style & 0xFu) == style::kDefPushButton);
      // A right click on a button is not a click on the dialog's background.
      button->setContextMenuPolicy(Qt::PreventContextMenu);
      const unsigned id = static_cast<unsigned>(ct.id);
      // Clicks take the same route as any other command, so a map entry for this id and
      // kButtonClicked runs before the default OK and Cancel handling.
      QObject::connect(button, &QPushButton::clicked, widget_,
                       [this, id] { SendMessage(Msg::Command, commandParam(id, kButtonClicked)); });
      w = button;
    } else {
      w = new StaticWidget(control.get(), widget_);
    }
    w->setFocusPolicy((ct.style & style::kTabStop) ? Qt::StrongFocus : Qt::NoFocus);
    w->setGeometry(r.left, r.top, r.width(), r.height());
    if (ct.cls == ControlClass::Static && (ct.style & 0x1Fu) == style::kStaticIcon) {
      // An icon static takes the size of its icon.
      w->resize(GetSystemMetrics(kSmCxIcon), GetSystemMetrics(kSmCyIcon));
    }
    control->widget_ = w;
    controls_.push_back(std::move(control));
  }
  if (tpl.style & style::kSysMenu) {
    systemMenu_ = std::make_unique<Menu>();
    systemMenu_->menu_ = new QMenu(widget_);
    // Without this QMenu would hide leading, trailing and repeated separators.
    systemMenu_->menu_->setSeparatorsCollapsible(false);
    systemMenu_->owner_ = this;
  }
}

QWidget* Dialog::ownerWidget() const {
  // A parent that is not running yields null here; the main window is not tried in its place.
  if (parent_ != nullptr) return parent_->widget();
  // Without a parent of its own a dialog belongs to the application's main
  // window while that is on screen, as the class library's dialogs do.
  Application* app = Application::current();
  if (app == nullptr || app->mainWindow() == nullptr || app->mainWindow() == this) return nullptr;
  QWidget* main = app->mainWindow()->widget();
  return main != nullptr && main->isVisible() ? main : nullptr;
}

// The Menu and Control objects hold plain pointers to toolkit objects; deleting widget_ frees
// those, as they are its children. A second call does nothing, which the destructor relies on
// after DoModal() has already cleaned up.
void Dialog::destroyWindow() {
  systemMenu_.reset();
  controls_.clear();
  delete widget_;
  widget_ = nullptr;
}

std::intptr_t Dialog::DoModal() {
  // Resetting both lets the same object be run again. A result of -1 remains if the loop ends
  // without EndDialog().
  ended_ = false;
  result_ = -1;
  createWindow();
  const bool setDefaultFocus = OnInitDialog();
  // OnInitDialog() may already have called EndDialog(); the window is then never run, and its
  // result is returned directly.
  if (!ended_) {
    // False from OnInitDialog() means it has placed the focus itself. Otherwise the first control
    // in template order that accepts focus gets it.
    if (setDefaultFocus) {
      for (const auto& control : controls_) {
        if (control->widget_->focusPolicy() != Qt::NoFocus) {
          control->widget_->setFocus();
          break;
        }
      }
    }
    widget_->exec();
  }
  // Controls are gone once DoModal() returns, so values from them must be copied out earlier, for
  // instance in OnOK().
  destroyWindow();
  return result_;
}

// The result is recorded before the window is told to end, and the window is not deleted here:
// handlers further up the call stack may still be using it until DoModal() destroys it.
void Dialog::EndDialog(int result) {
  result_ = result;
  ended_ = true;
  if (widget_ != nullptr) widget_->endModal(result);
}

bool Dialog::OnInitDialog() {
  UpdateData(false);
  return true;
}

void Dialog::OnOK() {
  if (UpdateData(true)) EndDialog(static_cast<int>(kIdOk));
}

void Dialog::OnCancel() { EndDialog(static_cast<int>(kIdCancel)); }

void Dialog::DoDataExchange(DataExchange*) {}

bool Dialog::UpdateData(bool saveAndValidate) {
  DataExchange exchange;
  exchange.saveAndValidate = saveAndValidate;
  DoDataExchange(&exchange);
  return true;
}

// Runs synchronously. A mapped handler suppresses the default processing even when it returns 0;
// to keep the default, it must call the base handler itself.
std::intptr_t Dialog::SendMessage(Msg msg, std::uintptr_t wParam, std::intptr_t lParam) {
  const Message message{msg, wParam, lParam};
  std::intptr_t result = 0;
  if (dispatchToMap(message, &result)) return result;
  return DefaultProcessing(message);
}

void Dialog::PostMessage(Msg msg, std::uintptr_t wParam, std::intptr_t lParam) {
  if (widget_ == nullptr) return;
  // The zero timer fires from the event loop, after the current handler has returned. With widget_
  // as context, messages still pending when the window is destroyed are dropped. A pointer passed
  // in a parameter must stay valid until then.
  QTimer::singleShot(0, widget_, [this, msg, wParam, lParam] { SendMessage(msg, wParam, lParam); });
}

std::intptr_t Dialog::DefaultProcessing(const Message& message) {
  switch (message.msg) {
    case Msg::Command: {
      const unsigned id = static_cast<unsigned>(message.wParam & 0xFFFFu);
      // The notification code is not looked at here, so any unmapped command with id 1 or 2
      // reaches the virtual OnOK() or OnCancel().
      if (id == kIdOk) {
        OnOK();
      } else if (id == kIdCancel) {
        OnCancel();
      } else if (Application* app = Application::current(); app != nullptr) {
        // Commands the dialog does not handle go on to the application.
        std::intptr_t ignored = 0;
        app->dispatchToMap(message, &ignored);
      }
      return 0;
    }
    case Msg::SysCommand:
      OnSysCommand(static_cast<unsigned>(message.wParam), message.lParam);
      return 0;
    case Msg::Close:
      // A dialog closes as its Cancel button would.
      SendMessage(Msg::Command, commandParam(kIdCancel, kButtonClicked));
      return 0;
    case Msg::IconEraseBkgnd: {
      auto* dc = reinterpret_cast<DeviceContext*>(message.wParam);
      if (dc != nullptr && widget_ != nullptr) {
        dc->painter().fillRect(widget_->rect(), widget_->palette().window());
      }
      return 1;
    }
    case Msg::QueryDragIcon:
    case Msg::Paint:
      return 0;
  }
  return 0;
}

void Dialog::OnSysCommand(unsigned id, std::intptr_t) {
  if (widget_ == nullptr) return;
  // The low four bits are masked off before comparing, so 0xF063 still counts as kScClose. Ids
  // that match no case, such as a program's own menu items, are ignored.
  switch (id & 0xFFF0u) {
    case kScClose:
      SendMessage(Msg::Close);
      break;
    case kScMinimize:
      widget_->showMinimized();
      break;
    case kScRestore:
      widget_->showNormal();
      break;
    default:
      break;
  }
}

void Dialog::OnPaint() {}

void Dialog::paintFromToolkit(QPainter* painter) {
  // Old client drawings are wiped before the handler runs, so what it draws through ClientDC
  // starts on a transparent image and survives until the next paint.
  for (const auto& control : controls_) {
    if (!control->clientDrawing_.isNull()) control->clientDrawing_.fill(Qt::transparent);
  }
  // Valid just for the synchronous call below; PaintDC picks it up there and falls back to its
  // scratch image at other times.
  paintPainter_ = painter;
  SendMessage(Msg::Paint);
  paintPainter_ = nullptr;
}

// Returns the first control in template order when ids repeat. The pointer is owned by the dialog
// and dies with its window.
Control* Dialog::GetDlgItem(int id) {
  for (const auto& control : controls_) {
    if (control->id() == id) return control.get();
  }
  return nullptr;
}

Menu* Dialog::GetSystemMenu(bool revert) {
  if (!systemMenu_) return nullptr;
  if (revert) {
    systemMenu_->menu_->clear();
    return nullptr;
  }
  return systemMenu_.get();
}

void Dialog::openSystemMenu(const QPoint& globalPosition) {
  // An empty menu is not opened. popup() returns at once, and the chosen item arrives later as a
  // SysCommand message.
  if (systemMenu_ && !systemMenu_->menu_->actions().isEmpty()) systemMenu_->menu_->popup(globalPosition);
}

IconHandle Dialog::SetIcon(IconHandle icon, bool big) {
  IconHandle& slot = big ? bigIcon_ : smallIcon_;
  const IconHandle previous = slot;
  slot = icon;
  applyIcons();
  return previous;
}

IconHandle Dialog::GetIcon(bool big) const { return big ? bigIcon_ : smallIcon_; }

void Dialog::applyIcons() {
  if (widget_ == nullptr) return;
  // The window icon is rebuilt from both groups on each change, so a replaced icon leaves no
  // images behind. Only 24-bit images are used, and with none the window icon becomes empty.
  QIcon icon;
  for (IconHandle group : {bigIcon_, smallIcon_}) {
    if (group == nullptr) continue;
    for (const IconImage& image : group->images) {
      if (image.bitsPerPixel == 24) icon.addPixmap(QPixmap::fromImage(image.composed()));
    }
  }
  widget_->setWindowIcon(icon);
}

bool Dialog::IsIconic() const { return widget_ != nullptr && widget_->isMinimized(); }

Rect Dialog::GetClientRect() const {
  Rect r;
  if (widget_ != nullptr) {
    r.right = widget_->width();
    r.bottom = widget_->height();
  }
  return r;
}

void Dialog::InvalidateRect(const Rect* rect, bool) {
  if (widget_ == nullptr) return;
  if (rect == nullptr) {
    // update() merely queues a repaint, and the toolkit may merge several into one paint; null
    // stands for the whole client area.
    widget_->update();
  } else {
    widget_->update(rect->left, rect->top, rect->width(), rect->height());
  }
}

}  // namespace dialogkit
