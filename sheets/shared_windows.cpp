#include "sheets/shared_windows.h"

#include <map>
#include <string>

#include "runtime/ui/app_context.h"
#include "runtime/ui/open.h"
#include "runtime/ui/window.h"

namespace sheets {
namespace {

std::map<std::string, QPointer<rt::Window>, std::less<>>& instances() {
    static std::map<std::string, QPointer<rt::Window>, std::less<>> map;
    return map;
}

}  // namespace

rt::Window* open_shared_window(std::string_view class_name, const rt::String& parm, rt::Window* parent) {
    QPointer<rt::Window>& w = instances()[std::string(class_name)];
    if (rt::IsValid(w)) {
        // The open instance is asked to show `parm`; one that does not take the event keeps what
        // it shows.
        rt::message().StringParm = parm;
        w->TriggerEvent("ue_reopen");
        if (rt::IsValid(w)) w->bring_to_front();
        return w;
    }
    if (rt::OpenWithParm(w, parm, class_name, parent) != 1) return nullptr;
    return w;
}

rt::Window* shared_window(std::string_view class_name) {
    auto it = instances().find(class_name);
    if (it == instances().end() || !rt::IsValid(it->second)) return nullptr;
    return it->second;
}

}  // namespace sheets
