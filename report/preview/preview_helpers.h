// Small text helpers the preview's source files share.
#pragma once

#include <string>
#include <vector>

#include "host/host_context.h"
#include "runtime/dw/expr/expression.h"
#include "runtime/ini/ini.h"
#include "runtime/value/strings.h"
#include "runtime/value/value.h"

namespace preview::detail {

// The names of a tab-separated object list ("a<TAB>b<TAB>c"); an empty list gives one empty name.
inline std::vector<std::string> object_names(const std::string& list) {
    std::vector<std::string> out;
    std::string rest = list + "\t";
    std::size_t tab;
    while ((tab = rest.find('\t')) != std::string::npos) {
        out.push_back(rest.substr(0, tab));
        rest.erase(0, tab + 1);
    }
    return out;
}

// The text of a string, a null one as empty.
inline const std::string& text(const rt::String& s) {
    static const std::string empty;
    return s.is_null() ? empty : s.str();
}

// A string as a quoted Modify value; a null one as an empty text.
inline std::string quoted(const rt::String& s) {
    return rt::dw::escape_text(text(s));
}

// A value of the [app_env] section of the window's INI file.
inline rt::String app_env(const rt::Window& w, const char* key, const char* fallback = "") {
    return rt::ProfileString(gvar(w).initfile, rt::String("app_env"), rt::String(key), rt::String(fallback));
}

// Whether `what` occurs in `in`: an empty or null `what` never does.
inline bool has(const rt::String& in, const rt::String& what) {
    const auto at = rt::fn::Pos(in, what);
    return at && *at > 0;
}

}  // namespace preview::detail
