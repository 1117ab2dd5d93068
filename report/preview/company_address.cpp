/*
 * Builds the store's address text from its trimmed parts, on one line or two.
 */
#include "report/preview/company_address.h"

#include "runtime/value/strings.h"

namespace preview {

namespace {

std::string address_part(const rt::String& s) {
    return s.is_null() ? std::string() : std::string(rt::trim(s.str()));
}

}  // namespace

std::string company_address(const rt::String& address, const rt::String& zip, const rt::String& tel) {
    const std::string where = address_part(address), code = address_part(zip), phone = address_part(tel);
    std::string first;
    if (!where.empty()) first = "地址：" + where + (code.empty() ? "" : "(" + code + ")");
    std::string second;
    if (!phone.empty()) second = "电话：" + phone;
    if (!code.empty()) second += (second.empty() ? "" : " ") + std::string("邮编：") + code;
    // For example, address "X", zip "1" and no tel give "地址：X(1)", then "邮编：1" on a second line;
    // the break is added only when both lines have text.
    if (first.empty() || second.empty()) return first + second;
    return first + "  \r\n" + second;
}

}  // namespace preview
