// The host's document sheet browsed by document number. The module's toolbars pass it a direction
// word ("first", "back", "next", "last") through wf_sheet_scroll. The stand-in has no documents of
// its own to browse: a descendant that shows documents overrides wf_sheet_scroll.
#pragma once

#include <string_view>

#include "runtime/ui/window.h"

class pub_w_sheetno_input : public rt::Sheet {
public:
    static constexpr std::string_view rt_class = "pub_w_sheetno_input";
    std::string_view ClassName() const override { return rt_class; }

    // Moves to the first, previous, next or last document; 1 when the word is one of the four (the
    // stand-in then stays where it is), -1 otherwise.
    virtual int wf_sheet_scroll(const rt::String& as_flag);
};
