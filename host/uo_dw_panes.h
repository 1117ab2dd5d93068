// The host's two report panes, DataWindow controls of the uo_dw family: uo_dw_view_ff shows a
// free-form part (a report's title block) and uo_dw_input_gr a grid. Both keep their DataWindow's
// object list (ii_obj_count, is_objects from uo_dw; uf_getobjects refills it), number their rows
// and draw grid lines on request (uf_lineno), recolour themselves in the sheets' colours
// (uf_dwcolor_sheet), and turn the keys pressed in them into two events by name:
//   ue_dwkey     every key (arguments as the control's dwnkey: event_args().key, keyflags);
//   ue_enter_tab Enter and Tab, after ue_dwkey.
// A window replaces either handler on one pane with declare_event, or runs after it with
// extend_event. A handler answering 1 keeps the control from acting on the key.
//
// Every Modify and ModifyLayout on a pane can be watched (set_modify_log): the layout designer's
// tests read what it applied, pane by pane.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "host/uo_dw.h"

class uo_dw_pane : public uo_dw {
public:
    uo_dw_pane(rt::Container* parent, std::string name);

    // Lists the DataWindow's objects again (is_objects, ii_obj_count).
    void uf_getobjects() { uf_list_objects(); }
    // Grid lines of a grid DataWindow on (`gridline` true) or off, and the row-number column
    // zelmo_no, when the DataWindow has one, numbering the rows.
    void uf_lineno(bool gridline);
    // The same; `show_numbers` also shows the row-number column.
    void uf_lineno(bool gridline, bool show_numbers);
    // The sheets' colours: a white ground.
    void uf_dwcolor_sheet();

    // The same operations as the control's, watched by the modify log when one is set.
    std::string Modify(std::string_view text);
    std::string ModifyLayout(std::string_view text);
    // "modify" or "layout", and the text, for every call from now on; nullptr ends it.
    using ModifyLog = std::function<void(std::string_view kind, std::string_view text)>;
    void set_modify_log(ModifyLog log) { modify_log_ = std::move(log); }

    long dwnkey(rt::KeyCode key, unsigned keyflags) override;
    virtual long ue_dwkey(rt::KeyCode key, unsigned keyflags);
    virtual long ue_enter_tab();

private:
    ModifyLog modify_log_;
};

// The free-form view pane: no key handling of its own.
class uo_dw_view_ff : public uo_dw_pane {
public:
    static constexpr std::string_view rt_class = "uo_dw_view_ff";
    uo_dw_view_ff(rt::Container* parent, std::string name);
    std::string_view ClassName() const override { return rt_class; }
};

// The grid input pane: Enter moves on to the next column as Tab does.
class uo_dw_input_gr : public uo_dw_pane {
public:
    static constexpr std::string_view rt_class = "uo_dw_input_gr";
    uo_dw_input_gr(rt::Container* parent, std::string name);
    std::string_view ClassName() const override { return rt_class; }
    long ue_enter_tab() override;
};
