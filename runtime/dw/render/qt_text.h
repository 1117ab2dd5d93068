// The runtime's text (UTF-8) as Qt's. Every window, control, menu, dialog and painter hands its
// texts to Qt through here.
#pragma once

#include <QString>
#include <string>
#include <string_view>

#include "runtime/value/value.h"

namespace rt {

inline QString qs(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}
inline QString qs(const std::string& s) {
    return qs(std::string_view(s));
}
inline QString qs(const char* s) {
    return qs(std::string_view(s));
}
inline QString qs(const String& s) {
    return qs(std::string_view(s.str()));
}

}  // namespace rt
