// The button bar of the module's condition dialogs: Save (hidden), OK, Cancel and Help. A click
// yields a word; uf_triggerevent fires "ue_" plus that word in lower case on the window holding
// the bar, for the six words OK, APPLY, SETUP, CANCEL, SAVE and DELETE (compared after upper-casing,
// blanks kept). Other words, and events the window lacks, are ignored. The host button class's own click runs
// before the bar's.
#pragma once

#include "runtime/ui/controls.h"

class uo_cb_save;
class uo_cb_ok;
class uo_cb_cancel;
class uo_cb_help;

namespace framework {

class uo_condition_toolbar_qv : public rt::UserObject {
public:
    static constexpr std::string_view rt_class = "uo_condition_toolbar_qv";
    std::string_view ClassName() const override { return rt_class; }
    uo_condition_toolbar_qv(rt::Container* parent, std::string name);

    // Keeps Save hidden unless the bar lies in the host's report-condition window.
    long constructor() override;

    void uf_triggerevent(const rt::String& ls_buttonname);
    // Changes nothing; always 1.
    int uf_cb_enabled(int al_cb, bool ab_enabled);
    // Shows or hides a button: 1 Save, 3 OK, 4 Cancel; other numbers change nothing. Always 1.
    int uf_cb_visible(int ai_cb, bool ab_visible);

    // In creation order.
    uo_cb_save* cb_save;
    uo_cb_ok* cb_ok;
    uo_cb_cancel* cb_cancel;
    uo_cb_help* cb_help;
};

}  // namespace framework
