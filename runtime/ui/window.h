// Windows of the runtime: a window is a QWidget whose events are reached by name, whose
// controls live in its client area, and whose geometry is read and written in layout units.
#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "runtime/ui/app_context.h"
#include "runtime/ui/events.h"
#include "runtime/value/value.h"

class QMdiArea;
class QMdiSubWindow;
class QMenuBar;
class QStatusBar;
class QVBoxLayout;
class QHBoxLayout;

namespace rt {

class Control;
class Frame;
class Menu;
class PutOff;
class Window;

enum class WindowType { Main, MDI, MDIHelp, Response, Popup, Child };
enum class WindowState { Normal, Maximized, Minimized };

// Something controls are placed on: a window, a user object or a tab page. Controls are kept in
// creation order (the `Control` array of the scripts).
class Container {
public:
    // Controls outlive their container's C++ part (Qt deletes child widgets last): they are
    // told here that it is gone.
    virtual ~Container();
    // The widget the controls' widgets are children of.
    virtual QWidget* client_area() = 0;
    // The window the container is on (itself for a window).
    virtual Window* window_of() = 0;
    const std::vector<Control*>& controls() const { return controls_; }

private:
    friend class Control;
    std::vector<Control*> controls_;
};

class Window : public QWidget, public EventTarget, public Container {
public:
    static constexpr std::string_view rt_class = "window";
    explicit Window(WindowType type = WindowType::Main);
    ~Window() override;

    virtual std::string_view ClassName() const { return rt_class; }
    WindowType type() const { return type_; }

    // Designed and run-time properties. Geometry in layout units: X and Y relative to the
    // screen, or to the frame's client area for a sheet.
    Prop<String> Title;
    String Tag;
    Prop<long> X, Y, Width, Height;
    Prop<rt::WindowState> WindowState;
    Prop<long> BackColor;  // colour number
    Prop<bool> Visible, Enabled;
    // Style, applied when the window opens.
    bool Center = false;
    bool TitleBar = true;
    bool ControlMenu = true;
    bool MinBox = true;
    bool MaxBox = true;
    bool Resizable = true;
    String Icon;  // stock picture name or file

    // The window this one was opened from (the frame for a sheet), or nullptr.
    Window* ParentWindow() const { return parent_window_; }
    // The mouse position in this window, layout units.
    long PointerX() const;
    long PointerY() const;

    // The window's own menu (one instance per window), shown on its menu bar, or for a sheet on
    // the frame's menu bar while the sheet is active.
    void set_menu(std::unique_ptr<Menu> m);
    Menu* menu() const { return menu_.get(); }

    // Smallest and largest size the user can give the window, layout units; 0 or less is no
    // limit. Applied at once and whenever they change.
    void set_tracking_limits(long min_w, long min_h, long max_w, long max_h);
    // Centres the window in its frame's client area (a sheet, or a window opened from a frame
    // or its sheet), else on the screen.
    void center();
    // Shows the window above the others (activates a sheet in its frame).
    void bring_to_front();

    bool is_open() const { return state_ == Life::Open; }
    // Its close has begun (the close or destroy event may be running) or is over.
    bool is_closing() const { return state_ == Life::Closing || state_ == Life::Closed; }
    // A control was created or given a tab order: while the window is open its Tab round is
    // made again once the running event has returned.
    void tab_order_changed();
    bool is_sheet() const { return sheet_frame_ != nullptr; }
    Frame* sheet_frame() const { return sheet_frame_; }
    AppContext& context() const { return *ctx_; }
    // The widget that carries the window's geometry (the MDI sub-window of a sheet).
    QWidget* outer();
    QMenuBar* menu_bar() const { return menubar_; }
    // Runs `f` once the window has closed (used by modal loops).
    void on_closed(std::function<void()> f) { closed_callbacks_.push_back(std::move(f)); }

    QWidget* client_area() override { return client_; }
    Window* window_of() override { return this; }

    // System events, declared under their names. A descendant extends an event by calling the
    // base member first, or replaces it by not calling it.
    virtual long create() { return 0; }
    virtual long open() { return 0; }
    virtual long close() { return 0; }
    // Return 1 to refuse the close.
    virtual long closequery() { return 0; }
    virtual long destroy() { return 0; }
    virtual long resize(unsigned long sizetype, long newwidth, long newheight);
    virtual long key(KeyCode key, unsigned keyflags);
    virtual long activate() { return 0; }

protected:
    // Replaces the client area (the frame puts its MDI client there).
    void set_client_area(QWidget* w);
    QVBoxLayout* outer_layout() const { return layout_; }
    QWidget* toolbar_area() const { return toolbar_area_; }
    // Shows `m`'s menu bar and toolbars on this window (a frame shows its active sheet's).
    void show_menu(Menu* m);

    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;
    // Tab and Shift+Tab follow the controls' tab orders.
    bool focusNextPrevChild(bool next) override;
    bool takes_posted_events() const override { return state_ == Life::Open; }
    QObject* event_object() override { return this; }

private:
    friend int open_window(Window* w, Window* parent, Frame* frame, int position);
    friend int Close(Window* w);
    friend class Frame;
    friend class WindowHold;
    friend class PutOff;
    enum class Life { Designed, Open, Closing, Closed };

    void apply_style();
    void apply_tracking();
    bool click_button(bool cancel);
    long geometry_value(int which) const;
    // Runs the key or resize event by name with the arguments the input gave.
    void raise_key(KeyCode k, unsigned flags);
    void raise_resize(unsigned long sizetype, long width, long height);
    void set_geometry_value(int which, long v);

    WindowType type_;
    AppContext* ctx_;
    Life state_ = Life::Designed;
    bool opened_ = false;  // the open event has run
    Window* parent_window_ = nullptr;
    Frame* sheet_frame_ = nullptr;
    QPointer<QMdiSubWindow> subwindow_;
    std::unique_ptr<Menu> menu_;
    Menu* shown_menu_ = nullptr;
    QVBoxLayout* layout_ = nullptr;
    QMenuBar* menubar_ = nullptr;
    QWidget* toolbar_area_ = nullptr;
    QHBoxLayout* toolbar_layout_ = nullptr;
    QWidget* client_ = nullptr;
    long designed_[4] = {0, 0, 2000, 1200};  // x, y, width, height before opening
    rt::WindowState designed_state_ = rt::WindowState::Normal;
    String title_;
    long back_color_ = -1;
    long limits_[4] = {0, 0, 0, 0};
    std::vector<std::function<void()>> closed_callbacks_;
    // The arguments of the key and resize events while input raises them by name.
    struct KeyArgs {
        KeyCode key = KeyCode::None;
        unsigned flags = 0;
    };
    struct ResizeArgs {
        unsigned long sizetype = 0;
        long width = 0, height = 0;
    };
    bool tab_order_pending_ = false;
    std::optional<KeyArgs> key_args_;
    std::optional<ResizeArgs> resize_args_;
    int holds_ = 0;             // WindowHolds on it
    int hold_level_ = 0;        // the event-loop level the first of them began at
    bool close_asked_ = false;  // a close came while it was held
};

// Keeps a window, and the windows it lies in (its frame, the window that opened it), from
// closing while a long job runs under it in a nested event loop (pages laid out behind their
// progress display): a close asked for meanwhile is noted. Once the last hold on the window has
// ended, the close is carried out from an event loop no deeper than the one the first hold began in
// (QThread::loopLevel), and only when no event of the runtime that began at that level or deeper
// still runs (RunningEvent): the event that began the job, and any it runs in, has returned to its
// loop. So it never runs inside the job's code, nor inside a box that code shows after the job; a
// job begun in a response window's own loop has its close carried out in that loop.
//
// Windows are deleted the same careful way: a closed window (a sheet's MDI window) is deleted only
// once nothing of the runtime runs for it or for anything in it (its controls, its menu, its
// sheets, the windows it parents).
class WindowHold {
public:
    explicit WindowHold(Window* w);
    // Each of `windows`, as above.
    explicit WindowHold(const std::vector<Window*>& windows);
    ~WindowHold();
    WindowHold(const WindowHold&) = delete;
    WindowHold& operator=(const WindowHold&) = delete;

    // True once a close of one of the held windows was asked for: the job should end.
    bool close_asked() const;

private:
    void hold(Window* w);

    std::vector<QPointer<Window>> held_;
    int level_;  // the event-loop level it began at
};

// A main window, usually opened as a sheet of a frame.
class Sheet : public Window {
public:
    Sheet() : Window(WindowType::Main) {}
};

// A response window: modal, blocks its opener until it closes.
class Response : public Window {
public:
    Response();
};

class Popup : public Window {
public:
    Popup() : Window(WindowType::Popup) {}
};

class ChildWindow : public Window {
public:
    ChildWindow() : Window(WindowType::Child) {}
};

// An MDI frame: menu bar, toolbars, the MDI client `mdi_1` with the sheets, and a status line
// for the menus' micro-help.
class Frame : public Window {
public:
    Frame();

    // The active sheet, or nullptr when no sheet is open.
    Window* GetActiveSheet() const;
    // Open sheets in opening order.
    std::vector<Window*> sheets() const;
    QMdiArea* mdi_client() const { return mdi_; }
    QStatusBar* status_bar() const { return status_; }
    void SetMicroHelp(const String& text);
    // Rebuilds the menu bar: the active sheet's menu (else the frame's own) and the list of
    // sheets at the end of its next-to-last drop-down.
    void refresh_menu();

private:
    friend int open_window(Window* w, Window* parent, Frame* frame, int position);
    friend int Close(Window* w);
    void add_sheet(Window* w, int position);
    void remove_sheet(Window* w);

    QMdiArea* mdi_;
    QStatusBar* status_;
    std::vector<Window*> sheets_;
    int list_position_ = -1;  // menu position of the window list; -1: none
    std::vector<QPointer<QAction>> list_actions_;
};

}  // namespace rt
