/*
 * Accepts the four direction words without moving to any document.
 */
#include "host/pub_w_sheetno_input.h"

int pub_w_sheetno_input::wf_sheet_scroll(const rt::String& as_flag) {
    const std::string& f = as_flag.str();
    return f == "first" || f == "back" || f == "next" || f == "last" ? 1 : -1;
}
