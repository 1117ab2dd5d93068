// The runtime context of one application: the message object, the dialog service, the class
// registry, the key-state tracker and the application folder. Windows remember the context
// they were created in; the newest context is the current one (a test may hold two).
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/dw/model/definition.h"
#include "runtime/ui/message.h"

namespace rt {

class Dialogs;
class Window;

// Key codes as the scripts know them (the numbers of the original platform's virtual keys).
enum class KeyCode : int {
    None = 0,
    LeftButton = 1,
    RightButton = 2,
    Back = 8,
    Tab = 9,
    Enter = 13,
    Shift = 16,
    Control = 17,
    Alt = 18,
    Escape = 27,
    Space = 32,
    PageUp = 33,
    PageDown = 34,
    End = 35,
    Home = 36,
    LeftArrow = 37,
    UpArrow = 38,
    RightArrow = 39,
    DownArrow = 40,
    Insert = 45,
    Delete = 46,
    F1 = 112,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
};
// A Qt key as a key code; letters and digits keep their character code.
KeyCode key_from_qt(int qt_key);

// Which keys and mouse buttons are down now; fed by an application-wide event filter.
class KeyState : public QObject {
public:
    bool KeyDown(KeyCode k) const;
    void press(KeyCode k) { down_.insert(static_cast<int>(k)); }
    void release(KeyCode k) { down_.erase(static_cast<int>(k)); }
    void clear() { down_.clear(); }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    std::set<int> down_;
};

struct ClassDefinition {
    std::string name;                        // lower case
    std::string ancestor;                    // lower case; "" for the runtime's own classes
    std::function<Window*()> create_window;  // windows only
};

// Class name → definition. Names compare without regard to Latin letter case.
class ClassRegistry {
public:
    void add(ClassDefinition def);
    const ClassDefinition* find(std::string_view name) const;
    // True when `name` is `ancestor` or descends from it.
    bool is_a(std::string_view name, std::string_view ancestor) const;
    // Every class registered, in the order first registered.
    const std::vector<ClassDefinition>& definitions() const { return defs_; }

private:
    std::vector<ClassDefinition> defs_;
};

// The program's classes, filled by the subsystems' register_classes functions (register_window).
ClassRegistry& classes();

class AppContext {
public:
    explicit AppContext(Dialogs& dialogs, ClassRegistry& registry = classes());
    ~AppContext();
    AppContext(const AppContext&) = delete;
    AppContext& operator=(const AppContext&) = delete;

    Message& message() { return message_; }
    Dialogs& dialogs() { return *dialogs_; }
    ClassRegistry& registry() { return *registry_; }
    KeyState& keys() { return keys_; }

    // Folder against which relative paths of pictures and pointers are resolved.
    QString app_dir;
    // "bitmap\hand.cur" → "<app_dir>/bitmap/hand.cur"; absolute paths stay.
    QString resolve_path(const std::string& path) const;
    // The hour-glass set by SetPointer is showing.
    bool busy_pointer = false;

    // Where this context's DataWindow controls find their data objects: the libraries in the order
    // added, the first that knows a name giving its definition.
    void add_library(dw::Library library);
    std::optional<std::string> find_dataobject(std::string_view name) const;

    // The current context: the one made current last, else the newest, of those not destroyed.
    void make_current();
    static AppContext& current();
    static bool has_current();

    // Windows opened in this context and not yet closed, in opening order.
    std::vector<Window*> open_windows() const;
    void window_opened(Window* w);
    void window_closed(Window* w);

private:
    Message message_;
    Dialogs* dialogs_;
    ClassRegistry* registry_;
    KeyState keys_;
    std::vector<Window*> windows_;
    std::vector<dw::Library> libraries_;
};

// Makes a context current for as long as it lives, then gives the place back to the context that
// was current before (if that one still lives): for code that acts for a context that may not be
// the current one, such as opening a window of its own.
class CurrentContext {
public:
    explicit CurrentContext(AppContext& ctx);
    ~CurrentContext();
    CurrentContext(const CurrentContext&) = delete;
    CurrentContext& operator=(const CurrentContext&) = delete;

private:
    AppContext* previous_;
};

AppContext& app();
inline Message& message() {
    return app().message();
}
const ClassDefinition* FindClassDefinition(std::string_view name);
bool KeyDown(KeyCode k);

}  // namespace rt
