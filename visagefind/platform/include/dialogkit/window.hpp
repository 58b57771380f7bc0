#pragma once
// Windows of the dialog layer: messages and message maps, modal dialogs
// built from templates in dialog units, their controls, the system-menu
// stand-in, device contexts and icons. Everything runs on the toolkit's
// one user-interface thread.

#include "dialogkit/resources.hpp"

#include <QFont>
#include <QImage>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QDialog;
class QMenu;
class QPainter;
class QWidget;

namespace dialogkit {

class Dialog;
class DialogWidget;

// ---------------------------------------------------------------- messages

enum class Msg {
  Command,          // wParam: control id | notification code << 16
  SysCommand,       // wParam: system command id
  Paint,            //
  QueryDragIcon,    // result: the IconHandle
  IconEraseBkgnd,   // wParam: the DeviceContext* to erase into
  Close,            //
};

// Notification and command values.
constexpr unsigned kButtonClicked = 0;  // notification of a push-button click
constexpr unsigned kIdOk = 1;
constexpr unsigned kIdCancel = 2;
constexpr unsigned kIdHelp = 0xE146;    // the standard help command
constexpr unsigned kScMinimize = 0xF020;
constexpr unsigned kScClose = 0xF060;
constexpr unsigned kScRestore = 0xF120;

struct Message {
  Msg msg;
  std::uintptr_t wParam = 0;
  std::intptr_t lParam = 0;
};

inline std::uintptr_t commandParam(unsigned id, unsigned code) {
  return static_cast<std::uintptr_t>(id & 0xFFFFu) | (static_cast<std::uintptr_t>(code & 0xFFFFu) << 16);
}

class CommandTarget;

// One entry of a message map: the message, for commands also the control
// and notification, and the handler it calls.
struct MapEntry {
  Msg msg;
  unsigned id = 0;
  unsigned code = 0;
  std::intptr_t (*call)(CommandTarget& target, const Message& message) = nullptr;
};
using MessageMap = std::vector<MapEntry>;

// Something messages are dispatched to through its message map.
class CommandTarget {
 public:
  virtual ~CommandTarget();
  // Calls the handler that the map names for `message`; false when none.
  bool dispatchToMap(const Message& message, std::intptr_t* result);

 protected:
  // The class's message map; the base has none.
  virtual const MessageMap& GetMessageMap() const;
};

using IconHandle = const IconGroup*;

// Map entries with the handler shapes of their messages.
template <class T, void (T::*Handler)(unsigned, std::intptr_t)>
MapEntry onSysCommand() {
  return {Msg::SysCommand, 0, 0, [](CommandTarget& t, const Message& m) -> std::intptr_t {
            (static_cast<T&>(t).*Handler)(static_cast<unsigned>(m.wParam), m.lParam);
            return 0;
          }};
}
template <class T, void (T::*Handler)()>
MapEntry onPaint() {
  return {Msg::Paint, 0, 0, [](CommandTarget& t, const Message&) -> std::intptr_t {
            (static_cast<T&>(t).*Handler)();
            return 0;
          }};
}
template <class T, IconHandle (T::*Handler)()>
MapEntry onQueryDragIcon() {
  return {Msg::QueryDragIcon, 0, 0, [](CommandTarget& t, const Message&) -> std::intptr_t {
            return reinterpret_cast<std::intptr_t>((static_cast<T&>(t).*Handler)());
          }};
}
template <class T, void (T::*Handler)()>
MapEntry onCommand(unsigned id, unsigned code) {
  return {Msg::Command, id, code, [](CommandTarget& t, const Message&) -> std::intptr_t {
            (static_cast<T&>(t).*Handler)();
            return 0;
          }};
}
template <class T, void (T::*Handler)()>
MapEntry onButtonClicked(unsigned id) {
  return onCommand<T, Handler>(id, kButtonClicked);
}

// ---------------------------------------------------------------- geometry

struct Rect {
  int left = 0, top = 0, right = 0, bottom = 0;
  int width() const { return right - left; }
  int height() const { return bottom - top; }
};

// Dialog base units of a font: the average width of the 52 Latin letters
// and the line height, in pixels.
struct BaseUnits {
  int x = 0;
  int y = 0;
};
BaseUnits baseUnitsOf(const QFont& font);

// Rounded a * b / c, halves away from zero.
int mulDiv(int a, int b, int c);

// A template rectangle in dialog units to pixels: x / 4 and y / 8 of the
// base units.
Rect dialogUnitsToPixels(BaseUnits units, int x, int y, int cx, int cy);

// The font a template asks for, with substituteFont() applied.
QFont templateFont(const DialogTemplate& dialog);

// System metrics asked for by the programs.
constexpr int kSmCxIcon = 11;
constexpr int kSmCyIcon = 12;
int GetSystemMetrics(int index);  // 32 for both icon metrics, else 0

// The icon group `id` of the program's resources; null when absent.
IconHandle LoadIcon(int id);

// ---------------------------------------------------------------- device contexts

// A surface to draw on, through a QPainter.
class DeviceContext {
 public:
  virtual ~DeviceContext();
  DeviceContext(const DeviceContext&) = delete;
  DeviceContext& operator=(const DeviceContext&) = delete;
  QPainter& painter() { return *painter_; }

 protected:
  DeviceContext() = default;
  QPainter* painter_ = nullptr;
  std::unique_ptr<QPainter> owned_;  // when the context made its own painter
  QImage scratch_;                   // target when there is nothing to draw on
};

// The dialog's own surface inside its paint handler.
class PaintDC : public DeviceContext {
 public:
  explicit PaintDC(Dialog& dialog);
};

class Control;

// The client area of a control (origin 0,0 at its top-left). What is drawn
// stays on the control until the dialog's next paint, and is shown over
// the control's own drawing.
class ClientDC : public DeviceContext {
 public:
  explicit ClientDC(Control& control);
};

// Draws an icon's 32-pixel image with its top-left at (x, y).
bool DrawIcon(DeviceContext& dc, int x, int y, IconHandle icon);

// ---------------------------------------------------------------- controls and menus

class Control {
 public:
  int id() const { return template_.id; }
  const ControlTemplate& controlTemplate() const { return template_; }
  QWidget* widget() const { return widget_; }
  Rect GetClientRect() const;  // origin 0,0, size of the client area
  const QImage& clientDrawing() const { return clientDrawing_; }

 private:
  friend class Dialog;
  friend class ClientDC;
  ControlTemplate template_;
  QWidget* widget_ = nullptr;  // owned by the dialog widget
  QImage clientDrawing_;       // what ClientDC drew since the dialog's last paint
};

constexpr unsigned kMfString = 0x0;
constexpr unsigned kMfSeparator = 0x800;

// The system-menu stand-in: the window manager owns the title bar here, so
// the menu opens on the dialog with Alt+Space or a right click on the
// dialog's background. Its items send system commands to the dialog.
class Menu {
 public:
  bool AppendMenu(unsigned flags, std::uintptr_t id = 0, const std::string& text = "");
  int GetMenuItemCount() const;
  QMenu* menu() const { return menu_; }

 private:
  friend class Dialog;
  QMenu* menu_ = nullptr;  // owned by the dialog widget
  Dialog* owner_ = nullptr;
};

// ---------------------------------------------------------------- dialogs

// Data exchange between controls and members; the layer's dialogs bind none.
struct DataExchange {
  bool saveAndValidate = false;
};

// A modal dialog made from template `templateId` of the resources.
class Dialog : public CommandTarget {
 public:
  explicit Dialog(int templateId, Dialog* parent = nullptr);
  ~Dialog() override;
  Dialog(const Dialog&) = delete;
  Dialog& operator=(const Dialog&) = delete;

  // Builds the window, runs OnInitDialog, shows it and returns when the
  // dialog ends, with the value given to EndDialog.
  virtual std::intptr_t DoModal();
  void EndDialog(int result);

  virtual bool OnInitDialog();  // base: data exchange; true
  virtual void OnOK();          // ends with kIdOk
  virtual void OnCancel();      // ends with kIdCancel
  virtual void DoDataExchange(DataExchange* exchange);
  bool UpdateData(bool saveAndValidate);

  // Sends a message: the message map first, then the default processing.
  std::intptr_t SendMessage(Msg msg, std::uintptr_t wParam = 0, std::intptr_t lParam = 0);
  // Queues a message for the dialog's event loop.
  void PostMessage(Msg msg, std::uintptr_t wParam = 0, std::intptr_t lParam = 0);

  Control* GetDlgItem(int id);
  // The system menu; null when the template has no system menu or after a
  // revert (which empties it).
  Menu* GetSystemMenu(bool revert);
  IconHandle SetIcon(IconHandle icon, bool big);  // returns the previous one
  IconHandle GetIcon(bool big) const;
  bool IsIconic() const;
  Rect GetClientRect() const;
  // Schedules a paint of the client area (the toolkit always erases).
  void InvalidateRect(const Rect* rect, bool erase);

  int templateId() const { return templateId_; }
  const DialogTemplate& dialogTemplate() const;
  BaseUnits baseUnits() const { return units_; }
  // The running window; null outside DoModal.
  QDialog* widget() const;
  // Controls in template order.
  const std::vector<std::unique_ptr<Control>>& controls() const { return controls_; }

 protected:
  // Default handlers that derived handlers fall back to.
  void OnSysCommand(unsigned id, std::intptr_t lParam);
  void OnPaint();
  // The default processing of a message no map entry handled.
  std::intptr_t DefaultProcessing(const Message& message);

 private:
  friend class DialogWidget;
  friend class PaintDC;
  void createWindow();
  // The window the dialog belongs to: its parent's, else the main window's
  // while that is on screen; null for none.
  QWidget* ownerWidget() const;
  void destroyWindow();
  void paintFromToolkit(QPainter* painter);
  void openSystemMenu(const QPoint& globalPosition);
  void applyIcons();

  int templateId_;
  Dialog* parent_;
  BaseUnits units_;
  DialogWidget* widget_ = nullptr;
  std::vector<std::unique_ptr<Control>> controls_;
  std::unique_ptr<Menu> systemMenu_;
  IconHandle bigIcon_ = nullptr;
  IconHandle smallIcon_ = nullptr;
  QPainter* paintPainter_ = nullptr;  // set while a paint message runs
  bool ended_ = false;
  int result_ = -1;
};

}  // namespace dialogkit
