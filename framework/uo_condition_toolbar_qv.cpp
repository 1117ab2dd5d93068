/*
 * Builds the condition dialogs' button bar and routes its clicks and named events to the window
 * that holds it. The constructor creates the four buttons and wires the Save, OK and Cancel
 * clicks, plus several declared events, to uf_triggerevent with a fixed word. uf_triggerevent
 * upper-cases the word, looks it up in kWords and fires the matching ue_ event on the parent
 * window. constructor() runs after the C++ constructor and decides whether Save may be shown.
 */
#include "framework/uo_condition_toolbar_qv.h"

#include <array>
#include <string_view>
#include <utility>

#include "host/uo_cb.h"
#include "runtime/ui/window.h"
#include "runtime/value/strings.h"

namespace framework {

namespace {

// Words of the buttons and the events they reach on the bar's window, in the order compared.
constexpr std::array<std::pair<std::string_view, std::string_view>, 6> kWords = {{
    {"OK", "ue_ok"},
    {"APPLY", "ue_apply"},
    {"SETUP", "ue_setup"},
    {"CANCEL", "ue_cancel"},
    {"SAVE", "ue_save"},
    {"DELETE", "ue_delete"},
}};

}  // namespace

uo_condition_toolbar_qv::uo_condition_toolbar_qv(rt::Container* parent, std::string name)
    : rt::UserObject(parent, std::move(name)) {
    Width = 992;
    Height = 128;

    cb_save = new uo_cb_save(this, "cb_save");
    cb_save->place(27, 12, 265, 96);
    cb_save->Tag = rt::String("保存当前的条件设置，供下次使用");
    cb_save->Visible = false;

    cb_ok = new uo_cb_ok(this, "cb_ok");
    cb_ok->place(14, 12, 265, 96);
    cb_ok->Default = true;

    cb_cancel = new uo_cb_cancel(this, "cb_cancel");
    cb_cancel->place(329, 12, 265, 96);

    cb_help = new uo_cb_help(this, "cb_help");
    cb_help->place(672, 12, 265, 96);

    // Tab order: OK, Cancel, Save, Help.
    cb_ok->TabOrder = 10;
    cb_cancel->TabOrder = 20;
    cb_save->TabOrder = 30;
    cb_help->TabOrder = 40;

    // Each click passes a fixed upper-case word. Help gets no extension here, so only its host
    // class's click runs.
    cb_save->extend_event("clicked", [this] { uf_triggerevent(rt::String("SAVE")); });
    cb_ok->extend_event("clicked", [this] { uf_triggerevent(rt::String("OK")); });
    cb_cancel->extend_event("clicked", [this] { uf_triggerevent(rt::String("CANCEL")); });

    // Of the words these events pass, only SAVE is in kWords. NEW, EXIT, PREVIEW, CONFIRM, BROWSE
    // and SELECT match no entry, so uf_triggerevent ignores them. ue_setup, ue_other1 to ue_other3
    // and ue_designer have empty bodies.
    declare_event("ue_new", [this] { uf_triggerevent(rt::String("NEW")); });
    declare_event("ue_save", [this] { uf_triggerevent(rt::String("SAVE")); });
    declare_event("ue_exit", [this] { uf_triggerevent(rt::String("EXIT")); });
    declare_event("ue_preview", [this] { uf_triggerevent(rt::String("PREVIEW")); });
    declare_event("ue_setup", [] {});
    declare_event("ue_confirm", [this] { uf_triggerevent(rt::String("CONFIRM")); });
    declare_event("ue_other1", [] {});
    declare_event("ue_other2", [] {});
    declare_event("ue_other3", [] {});
    declare_event("ue_designer", [] {});
    declare_event("ue_browse", [this] { uf_triggerevent(rt::String("BROWSE")); });
    declare_event("ue_select", [this] { uf_triggerevent(rt::String("SELECT")); });
}

long uo_condition_toolbar_qv::constructor() {
    rt::Window* w = parent_window();
    const std::string parent_class =
        w ? rt::fn::Lower(rt::String(std::string(w->ClassName()))).str() : std::string();
    // The class name is lower-cased first, so pub_w_report_condition counts in any case. With no
    // parent window the name is empty, and Save is hidden.
    if (parent_class != "pub_w_report_condition") uf_cb_visible(1, false);
    return 0;
}

void uo_condition_toolbar_qv::uf_triggerevent(const rt::String& ls_buttonname) {
    rt::Window* lw_parentwin = parent_window();
    if (!lw_parentwin || ls_buttonname.is_null()) return;
    // Upper-casing lets "save" reach ue_save. Blanks are kept, so " OK" matches no word.
    const std::string word = rt::fn::Upper(ls_buttonname).str();
    for (const auto& [w, event] : kWords) {
        if (word == w) {
            lw_parentwin->TriggerEvent(event);
            return;
        }
    }
}

int uo_condition_toolbar_qv::uf_cb_enabled(int, bool) {
    return 1;
}

int uo_condition_toolbar_qv::uf_cb_visible(int ai_cb, bool ab_visible) {
    switch (ai_cb) {
        case 1: cb_save->Visible = ab_visible; break;
        case 3: cb_ok->Visible = ab_visible; break;
        case 4: cb_cancel->Visible = ab_visible; break;
        default: break;
    }
    return 1;
}

}  // namespace framework
