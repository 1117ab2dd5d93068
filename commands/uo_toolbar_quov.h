// The command strip that every sheet carries as its control `uo_1`: sixteen picture buttons and
// five hidden host buttons. A click fires one of the strip's own user events; each of those hands
// a command code to uf_triggerevent, which turns it into a user event of the window the strip is
// on, triggered by name without arguments (a window that does not declare it ignores it).
//
// The two variants, uo_sheet_toolbar_quov (maintenance sheets) and uo_report_toolbar_quov (query
// sheets), share everything here and differ in their button layout, in the event that "CONFIRM"
// reaches and in the code of their set-up event.
#pragma once

#include <optional>
#include <string_view>

#include "runtime/ui/controls.h"
#include "runtime/value/value.h"

class uo_cb;
class uo_cb_formula;
class uo_cb_help;
class uo_cb_setup;

class uo_toolbar_quov : public rt::UserObject {
public:
    static constexpr std::string_view rt_class = "uo_toolbar_quov";
    std::string_view ClassName() const override { return rt_class; }

    // Picture buttons, in creation order (the order of the strip's controls).
    rt::PictureButton* pb_refresh;
    rt::PictureButton* cb_last;
    rt::PictureButton* cb_next;
    rt::PictureButton* cb_prior;
    rt::PictureButton* cb_first;
    rt::PictureButton* cb_browse;
    rt::PictureButton* cb_sheet;
    rt::PictureButton* cb_detail;
    rt::PictureButton* cb_select;
    rt::PictureButton* cb_setup;
    rt::PictureButton* cb_preview;
    rt::PictureButton* cb_exit;
    rt::PictureButton* cb_confirm;
    rt::PictureButton* cb_save;
    rt::PictureButton* cb_delete;
    rt::PictureButton* cb_add;
    // Host buttons, hidden until a window or an heir brings them up.
    uo_cb_formula* cb_formula;
    uo_cb* cb_addcolumn;
    uo_cb* cb_other3;
    uo_cb_setup* cb_other2;
    uo_cb_help* cb_help;

    // The strip is one row of picture buttons high on every window that carries it.
    long constructor() override;

    // User events: each hands its command code to uf_triggerevent. ue_other1 to ue_other3 and
    // ue_designer do nothing here; an heir or an instance scripts them.
    virtual void ue_new();
    virtual void ue_save();
    virtual void ue_exit();
    virtual void ue_preview();
    virtual void ue_confirm(bool ab_question);
    virtual void ue_other1() {}
    virtual void ue_other2() {}
    virtual void ue_other3() {}
    virtual void ue_designer() {}
    virtual void ue_browse();
    virtual void ue_select();
    virtual void ue_sheet();
    virtual void ue_formula();
    virtual void ue_print();
    virtual void ue_addcolumn();
    virtual void ue_detail();
    virtual void ue_delsheet();
    virtual void ue_refresh();
    virtual void ue_setup();

    // The dispatcher: the code upper-cased (not trimmed) and compared exactly with the command
    // table; the commands that carry a right ask uf_oper_grant first. An unknown or null code
    // does nothing.
    virtual void uf_triggerevent(const rt::String& ls_buttonname);
    // cb_add and cb_save enabled or not; uf_isenabled1 also cb_select.
    virtual void uf_isenabled(bool is_add, bool is_save);
    virtual void uf_isenabled1(bool is_add, bool is_save, bool is_select);
    // Relabels cb_other2 (2) or cb_other3 (3); any other number, or none, changes nothing.
    // Returns 1.
    virtual int uf_buttom_label(std::optional<int> ai_data, const rt::String& as_label);
    // Switch one button by number (1 cb_add … 13 cb_other3); an unknown number changes nothing.
    // Both return 1. Number 10 of uf_cb_enabled and 7 of uf_cb_visible always switch cb_help on.
    virtual int uf_cb_enabled(long al_cb, bool ab_enabled);
    virtual int uf_cb_visible(int ai_cb, bool ab_visible);
    virtual void uf_resize() {}
    // The rights hook: asks the operator-right service for right `ai_grant` (2 new, 3 delete,
    // 4 modify, 5 approve, 8 print) on the function of the window the strip is on. A refusal has
    // shown its message.
    virtual bool uf_oper_grant(int ai_grant);
    // Hands a direction word ("first", "back", "next", "last") to the window the strip is on when
    // that is a host sheet browsed by sheet number (no window of the module is one); on any other
    // window it does nothing.
    virtual void uf_sheet_scroll(const rt::String& as_flag);

protected:
    enum class Variant { Sheet, Report };
    uo_toolbar_quov(rt::Container* parent, std::string name, Variant variant);

private:
    Variant variant_;
};
