// What the module calls on the host's MDI frame. The launcher opens the module's own frame in
// place of the host's, so these work on the frame that is open in the application: its sheet count
// and its toolbar.
#pragma once

#include <string_view>

#include "runtime/ui/window.h"

class sys_w_main_frame {
public:
    // `app`: the runtime context whose open frame these functions work on.
    explicit sys_w_main_frame(rt::AppContext& app) : app_(app) {}

    // Adds `delta` to the count of open sheets and answers the new count (never below 0).
    int wf_sheetcount(int delta);
    int sheet_count() const { return count_; }
    // Rebuilds the toolbar (and menu bar) of the open frame; 1, or -1 when no frame is open.
    int wf_init_toolbar();

private:
    rt::AppContext& app_;
    int count_ = 0;
};

// The host's document window class: the document windows named in sys_t_sheet_no descend from it
// and are opened as sheets through a reference of this class.
class w_master : public rt::Sheet {
public:
    static constexpr std::string_view rt_class = "w_master";
    std::string_view ClassName() const override { return rt_class; }
};
