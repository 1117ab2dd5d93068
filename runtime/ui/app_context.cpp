/*
 * Holds the per-application state that scripts reach through the current context: dataobject
 * libraries, open windows, the application directory, dialogs, the class registry and the live key
 * and mouse-button state. Contexts join one process-wide list on construction and leave it on
 * destruction, and the last entry is current. make_current moves a context to the end of the list.
 * CurrentContext switches contexts for a scope and restores the previous one if it still lives.
 * app, FindClassDefinition and KeyDown all go through current(), so a context must exist when they
 * are called.
 */
#include "runtime/ui/app_context.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QMouseEvent>
#include <algorithm>
#include <cassert>
#include <memory>
#include <string>

#include "runtime/print/job_progress.h"
#include "runtime/ui/dialogs.h"
#include "runtime/value/strings.h"

namespace rt {

namespace {

// The living contexts; the last one is current.
std::vector<AppContext*>& living() {
    // A function-local static, so the list exists before the first context registers in it.
    static std::vector<AppContext*> all;
    return all;
}

// The print layer's jobs show their progress in the current context's cancel dialog.
void install_job_progress() {
    // The lambda runs once per process: the first context installs the maker, and later ones do
    // not.
    static const bool installed = [] {
        set_job_progress_maker(
            [](const std::string& title, const std::string& text, int total) -> std::unique_ptr<JobProgress> {
                // Without a context a job gets no progress dialog. With one, it uses the dialogs
                // of whichever context is current when the job begins.
                if (!AppContext::has_current()) return nullptr;
                return AppContext::current().dialogs().begin_job(title, text, total);
            });
        return true;
    }();
    (void)installed;
}

}  // namespace

void Message::set(const Parm& p) {
    // Fills only the field matching the Parm's alternative and leaves the other two as they were.
    if (auto s = std::get_if<String>(&p))
        StringParm = *s;
    else if (auto d = std::get_if<double>(&p))
        DoubleParm = *d;
    else
        PowerObjectParm = std::get<PowerObjectRef>(p);
}

bool PowerObjectRef::is_null() const {
    // An empty reference, a QObject that has since been destroyed, and a null structure pointer
    // all count as null.
    if (std::holds_alternative<std::monostate>(v_)) return true;
    if (auto p = std::get_if<QPointer<QObject>>(&v_)) return p->isNull();
    return std::get<std::shared_ptr<Structure>>(v_) == nullptr;
}

// Return and Enter both give Enter; any key not mapped gives None and is not tracked.
KeyCode key_from_qt(int k) {
    switch (k) {
        case Qt::Key_Escape: return KeyCode::Escape;
        case Qt::Key_Return:
        case Qt::Key_Enter: return KeyCode::Enter;
        case Qt::Key_Tab: return KeyCode::Tab;
        case Qt::Key_Backspace: return KeyCode::Back;
        case Qt::Key_Shift: return KeyCode::Shift;
        case Qt::Key_Control: return KeyCode::Control;
        case Qt::Key_Alt: return KeyCode::Alt;
        case Qt::Key_Space: return KeyCode::Space;
        case Qt::Key_PageUp: return KeyCode::PageUp;
        case Qt::Key_PageDown: return KeyCode::PageDown;
        case Qt::Key_End: return KeyCode::End;
        case Qt::Key_Home: return KeyCode::Home;
        case Qt::Key_Left: return KeyCode::LeftArrow;
        case Qt::Key_Up: return KeyCode::UpArrow;
        case Qt::Key_Right: return KeyCode::RightArrow;
        case Qt::Key_Down: return KeyCode::DownArrow;
        case Qt::Key_Insert: return KeyCode::Insert;
        case Qt::Key_Delete: return KeyCode::Delete;
        default: break;
    }
    // Function keys are numbered from 112 in order, so F1 gives 112 and F5 gives 116.
    if (k >= Qt::Key_F1 && k <= Qt::Key_F12) return static_cast<KeyCode>(112 + (k - Qt::Key_F1));
    // Letters and digits keep the Qt key value itself, which for these keys is their uppercase
    // ASCII code.
    if ((k >= Qt::Key_A && k <= Qt::Key_Z) || (k >= Qt::Key_0 && k <= Qt::Key_9))
        return static_cast<KeyCode>(k);
    return KeyCode::None;
}

bool KeyState::KeyDown(KeyCode k) const {
    return down_.count(static_cast<int>(k)) != 0;
}

// Sees every key and mouse event of the application. Auto-repeats are skipped, so holding a key
// records one press, and only the left and right buttons are tracked. Deactivation clears all
// state, since releases made in another application never arrive. The event is always passed on.
bool KeyState::eventFilter(QObject* watched, QEvent* e) {
    switch (e->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            auto* ke = static_cast<QKeyEvent*>(e);
            if (ke->isAutoRepeat()) break;
            const KeyCode k = key_from_qt(ke->key());
            if (k == KeyCode::None) break;
            if (e->type() == QEvent::KeyPress)
                press(k);
            else
                release(k);
            break;
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease: {
            auto* me = static_cast<QMouseEvent*>(e);
            const KeyCode k = me->button() == Qt::LeftButton    ? KeyCode::LeftButton
                              : me->button() == Qt::RightButton ? KeyCode::RightButton
                                                                : KeyCode::None;
            if (k == KeyCode::None) break;
            if (e->type() == QEvent::MouseButtonPress)
                press(k);
            else
                release(k);
            break;
        }
        case QEvent::ApplicationDeactivate: clear(); break;
        default: break;
    }
    return QObject::eventFilter(watched, e);
}

void ClassRegistry::add(ClassDefinition def) {
    // Names and ancestors are stored lower-case so every lookup ignores case; adding an existing
    // name replaces its definition.
    def.name = ascii_lower(def.name);
    def.ancestor = ascii_lower(def.ancestor);
    auto it = std::find_if(defs_.begin(), defs_.end(), [&](const auto& d) { return d.name == def.name; });
    if (it != defs_.end())
        *it = std::move(def);
    else
        defs_.push_back(std::move(def));
}

const ClassDefinition* ClassRegistry::find(std::string_view name) const {
    const std::string n = ascii_lower(name);
    for (const auto& d : defs_)
        if (d.name == n) return &d;
    return nullptr;
}

// Walks up the ancestor chain. If w_a's ancestor is w_base and w_base's is window, is_a("w_a",
// "window") is true on the third step. A name equal to the ancestor is true even when
// unregistered. An unregistered class or an empty ancestor ends the walk with false.
bool ClassRegistry::is_a(std::string_view name, std::string_view ancestor) const {
    const std::string want = ascii_lower(ancestor);
    std::string n = ascii_lower(name);
    // The chain is finite unless two classes name each other; the bound guards that mistake.
    for (int depth = 0; depth < 64 && !n.empty(); ++depth) {
        if (n == want) return true;
        const ClassDefinition* d = find(n);
        if (!d) return false;
        n = d->ancestor;
    }
    return false;
}

ClassRegistry& classes() {
    static ClassRegistry r;
    return r;
}

AppContext::AppContext(Dialogs& dialogs, ClassRegistry& registry) : dialogs_(&dialogs), registry_(&registry) {
    // Relative paths resolve against the working directory as it was when the context was built.
    app_dir = QDir::currentPath();
    // Without a QApplication no key state is collected.
    if (qApp) qApp->installEventFilter(&keys_);
    living().push_back(this);
    install_job_progress();
}

AppContext::~AppContext() {
    // Leaving the list makes the previous context current again when this one was last.
    std::erase(living(), this);
}

void AppContext::add_library(dw::Library library) {
    libraries_.push_back(std::move(library));
}

std::optional<std::string> AppContext::find_dataobject(std::string_view name) const {
    for (const dw::Library& l : libraries_)
        if (auto text = l.find(name)) return text;
    return std::nullopt;
}

bool AppContext::has_current() {
    return !living().empty();
}

void AppContext::make_current() {
    // Erased first so the context appears only once, at the end.
    std::erase(living(), this);
    living().push_back(this);
}

AppContext& AppContext::current() {
    // Callers that may run without any context check has_current first, as the print progress
    // maker does.
    assert(!living().empty() && "no runtime context");
    return *living().back();
}

CurrentContext::CurrentContext(AppContext& ctx)
    : previous_(AppContext::has_current() ? &AppContext::current() : nullptr) {
    ctx.make_current();
}

CurrentContext::~CurrentContext() {
    if (previous_ && std::find(living().begin(), living().end(), previous_) != living().end())
        previous_->make_current();
}

QString AppContext::resolve_path(const std::string& path) const {
    QString p = QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size()));
    // Backslashes become slashes first, so "data\\a.txt" works on every platform. An empty or
    // absolute path is returned as it is, and a relative one is joined to app_dir.
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (p.isEmpty() || QDir::isAbsolutePath(p)) return p;
    return QDir(app_dir).filePath(p);
}

std::vector<Window*> AppContext::open_windows() const {
    // Returns a copy, so callers may close windows while walking it.
    return windows_;
}
void AppContext::window_opened(Window* w) {
    windows_.push_back(w);
}
void AppContext::window_closed(Window* w) {
    std::erase(windows_, w);
}

AppContext& app() {
    return AppContext::current();
}
const ClassDefinition* FindClassDefinition(std::string_view name) {
    return app().registry().find(name);
}
bool KeyDown(KeyCode k) {
    return app().keys().KeyDown(k);
}

}  // namespace rt
