#include "runtime/ui/window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>
#include <optional>
#include <utility>

#include "runtime/dw/render/qt_text.h"
#include "runtime/ui/controls.h"
#include "runtime/ui/dialogs.h"
#include "runtime/ui/menu.h"
#include "runtime/ui/open.h"
#include "runtime/ui/stock.h"
#include "runtime/value/units.h"

namespace rt {

namespace {

enum Geo { GX, GY, GW, GH };

}  // namespace

// What the windows put off until the runtime's events under it have returned (see WindowHold).
class PutOff {
public:
    // Deletes `o` (a closed window, a sheet's MDI window) from the event loop once nothing runs for
    // it or for anything in it.
    static void delete_when_free(QObject* o) {
        if (!busy(*o)) {
            o->deleteLater();
            return;
        }
        hook();
        deletions().emplace_back(o);
    }
    // Carries out the close of `w`, held by jobs the first of which began at event-loop level
    // `level`, once it is due.
    static void close_when_due(Window* w, int level) {
        hook();
        closes().push_back({w, level});
        wake();
    }

private:
    struct Due {
        QPointer<Window> w;
        int level;
    };
    static std::vector<Due>& closes() {
        static std::vector<Due> list;
        return list;
    }
    static std::vector<QPointer<QObject>>& deletions() {
        static std::vector<QPointer<QObject>> list;
        return list;
    }

    // Whether something of the runtime runs for `o` or for an object in it.
    static bool busy(const QObject& o) {
        return RunningEvent::running_for([&o](QObject* on) {
            for (QObject* at = on; at; at = at->parent())
                if (at == &o) return true;
            return false;
        });
    }
    static void hook() {
        static const bool set = [] {
            RunningEvent::on_end(&PutOff::event_ended);
            return true;
        }();
        (void)set;
    }

    // An event has returned: what was deleted for it goes now (the code that ran it is still on the
    // stack: deleteLater waits for it to return to its loop); the closes are looked at from the
    // event loop.
    static void event_ended() {
        delete_free();
        if (!closes().empty()) wake();
    }
    static void delete_free() {
        std::erase_if(deletions(), [](const QPointer<QObject>& o) {
            if (!o) return true;
            if (busy(*o)) return false;
            o->deleteLater();
            return true;
        });
    }

    // Looks at the closes from the event loop, once however many asked meanwhile; and a while
    // later again as long as any waits (an event loop that ends tells nothing itself), never at
    // once again: a close waiting for a message box to be answered must not keep the loop busy.
    static void wake() {
        static bool posted = false;
        if (posted) return;
        posted = true;
        QTimer::singleShot(0, [] {
            posted = false;
            run_due();
        });
    }
    static void recheck_later() {
        static QTimer* later = [] {
            auto* t = new QTimer;
            t->setSingleShot(true);
            t->setInterval(kRecheckMs);
            QObject::connect(t, &QTimer::timeout, [] { run_due(); });
            return t;
        }();
        if (!later->isActive()) later->start();
    }
    static constexpr int kRecheckMs = 200;

    static void run_due() {
        delete_free();
        const int level = QThread::currentThread()->loopLevel();
        std::vector<QPointer<Window>> now;
        std::erase_if(closes(), [&](const Due& d) {
            if (!d.w) return true;
            // Held again (a job begun since): waits for that job too.
            if (d.w->holds_ > 0 || level > d.level || RunningEvent::running_from(d.level)) return false;
            now.push_back(d.w);
            return true;
        });
        for (const QPointer<Window>& w : now)
            if (w && w->is_open()) Close(w.data());
        if (!closes().empty()) recheck_later();
    }
};

Window::Window(WindowType type)
    : QWidget(nullptr),
      Title([this] { return title_; },
            [this](const String& s) {
                title_ = s;
                setWindowTitle(qs(s));
                if (sheet_frame_) sheet_frame_->refresh_menu();
            }),
      X([this] { return geometry_value(GX); }, [this](const long& v) { set_geometry_value(GX, v); }),
      Y([this] { return geometry_value(GY); }, [this](const long& v) { set_geometry_value(GY, v); }),
      Width([this] { return geometry_value(GW); }, [this](const long& v) { set_geometry_value(GW, v); }),
      Height([this] { return geometry_value(GH); }, [this](const long& v) { set_geometry_value(GH, v); }),
      WindowState(
          [this] {
              if (state_ != Life::Open) return designed_state_;
              const QWidget* o = const_cast<Window*>(this)->outer();
              if (o->isMaximized()) return rt::WindowState::Maximized;
              if (o->isMinimized()) return rt::WindowState::Minimized;
              return rt::WindowState::Normal;
          },
          [this](const rt::WindowState& s) {
              designed_state_ = s;
              if (state_ != Life::Open) return;
              QWidget* o = outer();
              if (s == rt::WindowState::Maximized)
                  o->showMaximized();
              else if (s == rt::WindowState::Minimized)
                  o->showMinimized();
              else
                  o->showNormal();
          }),
      BackColor([this] { return back_color_; },
                [this](const long& c) {
                    back_color_ = c;
                    QPalette p = client_->palette();
                    p.setColor(QPalette::Window, ui_color(c));
                    client_->setPalette(p);
                    client_->setAutoFillBackground(true);
                }),
      Visible(
          [this] { return state_ == Life::Open ? const_cast<Window*>(this)->outer()->isVisible() : true; },
          [this](const bool& v) {
              if (state_ == Life::Open) outer()->setVisible(v);
          }),
      Enabled([this] { return isEnabled(); }, [this](const bool& v) { setEnabled(v); }),
      type_(type),
      ctx_(&app()) {
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    menubar_ = new QMenuBar(this);
    menubar_->setNativeMenuBar(false);
    menubar_->hide();
    layout_->addWidget(menubar_);
    toolbar_area_ = new QWidget(this);
    toolbar_layout_ = new QHBoxLayout(toolbar_area_);
    toolbar_layout_->setContentsMargins(0, 0, 0, 0);
    toolbar_layout_->setSpacing(0);
    toolbar_area_->hide();
    layout_->addWidget(toolbar_area_);
    client_ = new QWidget(this);
    layout_->addWidget(client_, 1);

    declare_event("create", [this] { return create(); });
    declare_event("open", [this] { return open(); });
    declare_event("close", [this] { return close(); });
    declare_event("closequery", [this] { return closequery(); });
    declare_event("destroy", [this] { return destroy(); });
    declare_event("resize", [this] {
        if (resize_args_) return resize(resize_args_->sizetype, resize_args_->width, resize_args_->height);
        return resize(0, Width, Height);
    });
    declare_event("key", [this] {
        if (key_args_) return key(key_args_->key, key_args_->flags);
        return key(KeyCode::None, 0);
    });
    declare_event("activate", [this] { return activate(); });
}

Window::~Window() {
    // A closed window has left its context already (which may be gone by the time a deferred
    // deletion runs); one deleted while open (with its Qt parent) leaves it now.
    if (state_ == Life::Open || state_ == Life::Closing) ctx_->window_closed(this);
    // Toolbars of the menu may sit in a frame's layout: the menu removes them.
    menu_.reset();
}

Response::Response() : Window(WindowType::Response) {
    MinBox = false;
    MaxBox = false;
    Resizable = false;
}

long Window::resize(unsigned long, long, long) {
    return 0;
}
long Window::key(KeyCode, unsigned) {
    return 0;
}

QWidget* Window::outer() {
    if (subwindow_) return subwindow_;
    return this;
}

long Window::geometry_value(int which) const {
    if (state_ != Life::Open) return designed_[which];
    const QRect r = const_cast<Window*>(this)->outer()->geometry();
    const int px = which == GX ? r.x() : which == GY ? r.y() : which == GW ? r.width() : r.height();
    const bool horizontal = which == GX || which == GW;
    // What was set while the screen still shows it; else what the screen shows (the user moved
    // or sized the window).
    const long set = designed_[which];
    if (px == (horizontal ? Units().px_x_round(set) : Units().px_y_round(set))) return set;
    return horizontal ? Units().units_x_round(px) : Units().units_y_round(px);
}

void Window::set_geometry_value(int which, long v) {
    designed_[which] = v;
    if (state_ != Life::Open) return;
    QWidget* o = outer();
    QRect r = o->geometry();
    switch (which) {
        case GX: o->move(Units().px_x_round(v), r.y()); break;
        case GY: o->move(r.x(), Units().px_y_round(v)); break;
        case GW: r.setWidth(Units().px_x_round(v)); break;
        default: r.setHeight(Units().px_y_round(v)); break;
    }
    if (which == GW || which == GH) {
        if (Resizable)
            o->QWidget::resize(r.size());
        else
            o->setFixedSize(r.size());
    }
}

long Window::PointerX() const {
    return Units().units_x_round(mapFromGlobal(QCursor::pos()).x());
}
long Window::PointerY() const {
    return Units().units_y_round(mapFromGlobal(QCursor::pos()).y());
}

void Window::set_client_area(QWidget* w) {
    delete layout_->replaceWidget(client_, w);  // the old item is ours to delete
    delete client_;
    client_ = w;
    layout_->setStretchFactor(w, 1);
}

void Window::set_menu(std::unique_ptr<Menu> m) {
    if (shown_menu_ == menu_.get()) show_menu(nullptr);
    menu_ = std::move(m);
    if (menu_) menu_->attach(this);
    if (state_ == Life::Open) {
        if (sheet_frame_)
            sheet_frame_->refresh_menu();
        else
            show_menu(menu_.get());
    }
}

void Window::show_menu(Menu* m) {
    menubar_->clear();
    while (QLayoutItem* it = toolbar_layout_->takeAt(0)) {
        if (QWidget* tw = it->widget()) {
            tw->hide();
            tw->setParent(nullptr);
        }
        delete it;
    }
    shown_menu_ = m;
    if (!m) {
        menubar_->hide();
        toolbar_area_->hide();
        return;
    }
    for (MenuItem* top : m->Item()) menubar_->addAction(top->action());
    menubar_->setVisible(!m->Item().empty());
    const auto bars = m->toolbars();
    for (QToolBar* tb : bars) {
        toolbar_layout_->addWidget(tb);
        tb->show();
    }
    toolbar_layout_->addStretch(1);
    toolbar_area_->setVisible(!bars.empty());
}

void Window::set_tracking_limits(long min_w, long min_h, long max_w, long max_h) {
    limits_[0] = min_w;
    limits_[1] = min_h;
    limits_[2] = max_w;
    limits_[3] = max_h;
    apply_tracking();
}

void Window::apply_tracking() {
    QWidget* o = outer();
    // A window without a resizable border keeps the size it is given.
    if (!Resizable) {
        o->setFixedSize(o->size());
        return;
    }
    const int minw = limits_[0] > 0 ? Units().px_x_round(limits_[0]) : 0;
    const int minh = limits_[1] > 0 ? Units().px_y_round(limits_[1]) : 0;
    const int maxw = limits_[2] > 0 ? Units().px_x_round(limits_[2]) : QWIDGETSIZE_MAX;
    const int maxh = limits_[3] > 0 ? Units().px_y_round(limits_[3]) : QWIDGETSIZE_MAX;
    o->setMinimumSize(minw, minh);
    o->setMaximumSize(maxw, maxh);
}

void Window::center() {
    QWidget* o = outer();
    QRect area;
    if (sheet_frame_) {
        area = QRect(QPoint(0, 0), sheet_frame_->mdi_client()->viewport()->size());
    } else {
        Window* p = parent_window_;
        while (p && !dynamic_cast<Frame*>(p)) p = p->is_sheet() ? p->sheet_frame() : p->ParentWindow();
        if (auto* f = dynamic_cast<Frame*>(p)) {
            QWidget* client = f->mdi_client();
            area = QRect(client->mapToGlobal(QPoint(0, 0)), client->size());
        } else if (QScreen* s = QGuiApplication::primaryScreen()) {
            area = s->availableGeometry();
        }
    }
    const QSize sz = o->frameGeometry().size().isEmpty() ? o->size() : o->frameGeometry().size();
    const QPoint tl = area.center() - QPoint(sz.width() / 2, sz.height() / 2);
    o->move(std::max(tl.x(), area.left()), std::max(tl.y(), area.top()));
    if (state_ != Life::Open) {
        designed_[GX] = Units().units_x_round(o->x());
        designed_[GY] = Units().units_y_round(o->y());
    }
}

void Window::apply_style() {
    Qt::WindowFlags f;
    switch (type_) {
        case WindowType::Response: f = Qt::Dialog; break;
        case WindowType::Popup: f = Qt::Window | Qt::Tool; break;
        case WindowType::Child: f = Qt::SubWindow; break;
        default: f = Qt::Window; break;
    }
    if (type_ != WindowType::Child) {
        f |= Qt::CustomizeWindowHint;
        if (TitleBar) f |= Qt::WindowTitleHint;
        if (ControlMenu) f |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        if (MinBox) f |= Qt::WindowMinimizeButtonHint;
        if (MaxBox) f |= Qt::WindowMaximizeButtonHint;
    }
    if (!is_sheet()) setWindowFlags(f);
    setWindowTitle(qs(title_));
    if (!Icon.is_null() && !Icon.str().empty()) setWindowIcon(picture_icon(Icon.str(), *ctx_));
}

void Window::closeEvent(QCloseEvent* e) {
    if (state_ == Life::Open) {
        // A close asked for by the user or the system goes through the events.
        e->ignore();
        rt::Close(this);
        return;
    }
    e->accept();
}

bool Window::click_button(bool cancel) {
    std::vector<Container*> todo{this};
    while (!todo.empty()) {
        Container* c = todo.back();
        todo.pop_back();
        for (Control* ctl : c->controls()) {
            if (auto* b = dynamic_cast<ButtonBase*>(ctl)) {
                const bool flag = cancel ? b->Cancel : b->Default;
                if (flag && ctl->widget()->isVisible() && ctl->widget()->isEnabled()) {
                    b->click();
                    return true;
                }
            }
            if (auto* inner = dynamic_cast<Container*>(ctl)) todo.push_back(inner);
        }
    }
    return false;
}

void Window::keyPressEvent(QKeyEvent* e) {
    const KeyCode k = key_from_qt(e->key());
    if (k == KeyCode::Escape && click_button(true)) return;
    if (k == KeyCode::Enter && click_button(false)) return;
    unsigned flags = 0;
    if (e->modifiers() & Qt::ShiftModifier) flags |= 1;
    if (e->modifiers() & Qt::ControlModifier) flags |= 2;
    raise_key(k, flags);
}

void Window::raise_key(KeyCode k, unsigned flags) {
    const std::optional<KeyArgs> outer_args = key_args_;
    key_args_ = KeyArgs{k, flags};
    TriggerEvent("key");
    key_args_ = outer_args;
}

void Window::raise_resize(unsigned long sizetype, long width, long height) {
    const std::optional<ResizeArgs> outer_args = resize_args_;
    resize_args_ = ResizeArgs{sizetype, width, height};
    TriggerEvent("resize");
    resize_args_ = outer_args;
}

void Window::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    if (state_ != Life::Open) return;
    const unsigned long kind = outer()->isMaximized() ? 2 : outer()->isMinimized() ? 1 : 0;
    raise_resize(kind, Units().units_x_round(client_->width()), Units().units_y_round(client_->height()));
}

bool Window::focusNextPrevChild(bool next) {
    QWidget* to = next_in_tab_round(this, QApplication::focusWidget(), next);
    if (!to) return QWidget::focusNextPrevChild(next);
    to->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void Window::tab_order_changed() {
    if (state_ != Life::Open || tab_order_pending_) return;
    tab_order_pending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            tab_order_pending_ = false;
            if (state_ == Life::Open) apply_tab_order(this);
        },
        Qt::QueuedConnection);
}

void Window::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    if (e->type() == QEvent::ActivationChange && isActiveWindow() && opened_ && state_ == Life::Open &&
        !is_sheet())
        TriggerEvent("activate");
}

void Window::bring_to_front() {
    if (sheet_frame_) {
        sheet_frame_->mdi_client()->setActiveSubWindow(subwindow_);
        return;
    }
    outer()->show();
    outer()->raise();
    outer()->activateWindow();
}

// ---- Frame ----

Frame::Frame() : Window(WindowType::MDI) {
    mdi_ = new QMdiArea(this);
    mdi_->setObjectName(QStringLiteral("mdi_1"));
    set_client_area(mdi_);
    status_ = new QStatusBar(this);
    outer_layout()->addWidget(status_);
    QObject::connect(mdi_, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* sw) {
        refresh_menu();
        if (!sw) return;
        if (auto* w = dynamic_cast<Window*>(sw->widget()); w && w->is_open() && w->opened_)
            w->TriggerEvent("activate");
    });
}

Window* Frame::GetActiveSheet() const {
    QMdiSubWindow* sw = mdi_->currentSubWindow();
    if (!sw) sw = mdi_->activeSubWindow();
    auto* w = sw ? dynamic_cast<Window*>(sw->widget()) : nullptr;
    if (w && w->is_open()) return w;
    return nullptr;
}

std::vector<Window*> Frame::sheets() const {
    return sheets_;
}

void Frame::SetMicroHelp(const String& text) {
    status_->showMessage(qs(text));
}

void Frame::add_sheet(Window* w, int position) {
    sheets_.push_back(w);
    if (position >= 0) list_position_ = position;
    QMdiSubWindow* sw = mdi_->addSubWindow(w);
    sw->setAttribute(Qt::WA_DeleteOnClose, false);
    w->subwindow_ = sw;
}

void Frame::remove_sheet(Window* w) {
    std::erase(sheets_, w);
    if (w->subwindow_) {
        QMdiSubWindow* sw = w->subwindow_;
        mdi_->removeSubWindow(sw);
        // Out of the MDI area, still the frame's (hidden): the frame is not deleted before it.
        sw->setParent(this);
        PutOff::delete_when_free(sw);
    }
    refresh_menu();
}

void Frame::refresh_menu() {
    if (!is_open()) return;
    for (auto& a : list_actions_) delete a.data();
    list_actions_.clear();
    Window* active = GetActiveSheet();
    Menu* m = active && active->menu() ? active->menu() : menu();
    show_menu(m);
    if (!m || list_position_ < 0 || sheets_.empty()) return;
    std::vector<MenuItem*> tops;
    for (MenuItem* it : m->Item())
        if (it->Visible) tops.push_back(it);
    if (tops.empty()) return;
    // Position 0: the next-to-last drop-down; n: the n-th drop-down (the last when fewer).
    MenuItem* target = list_position_ == 0
                           ? (tops.size() >= 2 ? tops[tops.size() - 2] : tops.back())
                           : tops[std::min(tops.size(), static_cast<size_t>(list_position_)) - 1];
    QMenu* dd = target->submenu();
    if (!dd) return;
    list_actions_.push_back(dd->addSeparator());
    for (Window* s : sheets_) {
        QAction* a = dd->addAction(qs(s->Title()));
        a->setCheckable(true);
        a->setChecked(s == active);
        QPointer<Window> guard(s);
        QObject::connect(a, &QAction::triggered, this, [this, guard] {
            if (IsValid(guard.data())) mdi_->setActiveSubWindow(guard->subwindow_);
        });
        list_actions_.push_back(a);
    }
}

// ---- opening and closing ----

int open_window(Window* w, Window* parent, Frame* frame, int position) {
    if (!w || w->state_ != Window::Life::Designed) return -1;
    AppContext& ctx = w->context();
    w->parent_window_ = parent;
    // A response window belongs to the window it is raised from, which gets the focus back when
    // it closes (noted before the response takes the focus).
    std::optional<DialogOwner> owner;
    if (w->type_ == WindowType::Response) owner.emplace();
    w->TriggerEvent("create");
    if (frame) {
        w->sheet_frame_ = frame;
        frame->add_sheet(w, position);
    } else if (parent && (w->type_ == WindowType::Response || w->type_ == WindowType::Popup ||
                          w->type_ == WindowType::Child)) {
        QWidget* host = parent->type_ == WindowType::Child ? parent : parent->window();
        w->setParent(w->type_ == WindowType::Child ? parent->client_area() : host);
    } else if (owner && owner->parent() && owner->parent() != w) {
        w->setParent(owner->parent());
    }
    w->apply_style();
    QWidget* o = w->outer();
    o->setGeometry(Units().px_x_round(w->designed_[0]), Units().px_y_round(w->designed_[1]),
                   Units().px_x_round(w->designed_[2]), Units().px_y_round(w->designed_[3]));
    w->apply_tracking();
    if (w->Center) w->center();
    if (w->type_ == WindowType::Response) w->setWindowModality(Qt::ApplicationModal);
    w->state_ = Window::Life::Open;
    if (w->sheet_frame_ == nullptr) w->show_menu(w->menu());
    // The Tab round before the window shows: its first control takes the focus.
    apply_tab_order(w);
    switch (w->designed_state_) {
        case WindowState::Maximized:
            // Without a window manager (a bare X server) showMaximized() alone leaves a top-level
            // window at its designed size; give it the screen first.
            if (o->isWindow() && o->screen()) o->setGeometry(o->screen()->availableGeometry());
            o->showMaximized();
            break;
        case WindowState::Minimized: o->showMinimized(); break;
        default: o->show(); break;
    }
    // The first control of the Tab round takes the focus (the open event may give it elsewhere).
    if (QWidget* first = next_in_tab_round(w, nullptr, true)) first->setFocus(Qt::TabFocusReason);
    if (frame) {
        frame->mdi_client()->setActiveSubWindow(w->subwindow_);
        frame->refresh_menu();
    }
    ctx.window_opened(w);
    run_constructors(w);
    w->TriggerEvent("open");
    w->opened_ = true;
    if (frame && w->is_open() && frame->GetActiveSheet() == w) w->TriggerEvent("activate");
    if (w->type_ == WindowType::Response && w->is_open()) ctx.dialogs().run_response(*w);
    return 1;
}

namespace {

// Before the active sheet `w` of `frame` goes: the sheet that was active before it comes to the
// front, maximised when `w` was (the sheets of a frame share that state, as in any MDI frame).
// Left to itself the MDI area would bring the first sheet forward and every sheet back to its
// normal size.
void hand_front_on(QMdiArea& mdi, Window* w, QMdiSubWindow* own) {
    if (!own || mdi.activeSubWindow() != own) return;
    const bool maximised = own->isMaximized();
    const QList<QMdiSubWindow*> history = mdi.subWindowList(QMdiArea::ActivationHistoryOrder);
    for (auto it = history.rbegin(); it != history.rend(); ++it) {
        auto* next = dynamic_cast<Window*>((*it)->widget());
        if (!next || next == w || !next->is_open()) continue;
        mdi.setActiveSubWindow(*it);
        if (maximised && !(*it)->isMaximized()) (*it)->showMaximized();
        return;
    }
}

}  // namespace

int Close(Window* w) {
    if (!IsValid(w)) return -1;
    if (w->holds_ > 0) {
        // A job runs under it in a nested event loop: closed once that is over.
        w->close_asked_ = true;
        return 1;
    }
    if (auto* f = dynamic_cast<Frame*>(w)) {
        for (Window* s : f->sheets())
            if (Close(s) != 1) return -1;
    }
    if (w->TriggerEvent("closequery") == 1) return -1;
    w->state_ = Window::Life::Closing;
    w->TriggerEvent("close");
    if (w->sheet_frame_) hand_front_on(*w->sheet_frame_->mdi_, w, w->subwindow_);
    w->outer()->hide();
    w->TriggerEvent("destroy");
    w->state_ = Window::Life::Closed;
    w->context().window_closed(w);
    if (w->sheet_frame_) w->sheet_frame_->remove_sheet(w);
    auto callbacks = std::move(w->closed_callbacks_);
    for (auto& cb : callbacks) cb();
    if (!w->subwindow_) PutOff::delete_when_free(w);
    return 1;
}

WindowHold::WindowHold(Window* w) : level_(QThread::currentThread()->loopLevel()) {
    hold(w);
}

WindowHold::WindowHold(const std::vector<Window*>& windows) : level_(QThread::currentThread()->loopLevel()) {
    for (Window* w : windows) hold(w);
}

void WindowHold::hold(Window* w) {
    for (Window* at = w; at; at = at->sheet_frame_ ? at->sheet_frame_ : at->parent_window_) {
        if (std::find(held_.begin(), held_.end(), at) != held_.end()) break;
        held_.emplace_back(at);
        if (at->holds_++ == 0) at->hold_level_ = level_;
    }
}

WindowHold::~WindowHold() {
    for (const QPointer<Window>& w : held_) {
        if (!w || --w->holds_ > 0 || !std::exchange(w->close_asked_, false)) continue;
        PutOff::close_when_due(w.data(), w->hold_level_);
    }
}

bool WindowHold::close_asked() const {
    return std::any_of(held_.begin(), held_.end(),
                       [](const QPointer<Window>& w) { return w && w->close_asked_; });
}

int CloseWithReturn(Window* w, const Parm& answer) {
    if (!IsValid(w)) return -1;
    AppContext& ctx = w->context();
    const int rc = Close(w);
    if (rc == 1) ctx.message().set(answer);
    return rc;
}

namespace detail {

bool bring_to_front(Window* w) {
    w->bring_to_front();
    return true;
}

Window* create_by_name(std::string_view class_name, std::string_view expected) {
    AppContext& ctx = app();
    const ClassDefinition* def = ctx.registry().find(class_name);
    std::string why;
    if (!def || !def->create_window)
        why = "没有这个窗口：";
    else if (!ctx.registry().is_a(class_name, expected))
        why = "窗口的种类不对，无法这样打开：";
    if (!why.empty()) {
        ctx.dialogs().MessageBox("打开窗口", why + std::string(class_name), Icon::StopSign, Buttons::OK, 1);
        return nullptr;
    }
    return def->create_window();
}

}  // namespace detail

}  // namespace rt
