/*
 * Implements the panes' key events, row numbering, grid lines, colour and watched Modify calls;
 * dwnkey triggers the named events so handlers a window declares or extends take part.
 */
#include "host/uo_dw_panes.h"

uo_dw_pane::uo_dw_pane(rt::Container* parent, std::string name) : uo_dw(parent, std::move(name)) {
    declare_event("ue_dwkey", [this] { return ue_dwkey(event_args().key, event_args().keyflags); });
    declare_event("ue_enter_tab", [this] { return ue_enter_tab(); });
}

std::string uo_dw_pane::Modify(std::string_view text) {
    // The log sees the text before the control applies it, whether or not the Modify succeeds.
    if (modify_log_) modify_log_("modify", text);
    return rt::DataWindowControl::Modify(text);
}

std::string uo_dw_pane::ModifyLayout(std::string_view text) {
    if (modify_log_) modify_log_("layout", text);
    return rt::DataWindowControl::ModifyLayout(text);
}

// A processing value of "1" selects the grid case; the calls here use the control's own Modify, so
// the modify log does not see them.
void uo_dw_pane::uf_lineno(bool gridline) {
    // Grid lines: 0 shown on screen and in print, 1 none.
    if (Describe("datawindow.processing") == "1")
        rt::DataWindowControl::Modify(gridline ? "datawindow.grid.lines=0" : "datawindow.grid.lines=1");
    // getrow() makes the computed column show each row's own number.
    if (Describe("zelmo_no.type") == "compute")
        rt::DataWindowControl::Modify("zelmo_no.expression='getrow()'");
}

void uo_dw_pane::uf_lineno(bool gridline, bool show_numbers) {
    uf_lineno(gridline);
    // "!" is Describe's answer for an object it lacks, so only an existing zelmo_no is shown.
    if (show_numbers && Describe("zelmo_no.type") != "!") rt::DataWindowControl::Modify("zelmo_no.visible=1");
}

void uo_dw_pane::uf_dwcolor_sheet() {
    rt::DataWindowControl::Modify("datawindow.color='16777215'");
}

long uo_dw_pane::dwnkey(rt::KeyCode key, unsigned) {
    long rc = TriggerEvent("ue_dwkey");
    // Either handler answering 1 makes dwnkey answer 1; any other value becomes 0.
    if (key == rt::KeyCode::Enter || key == rt::KeyCode::Tab) {
        if (TriggerEvent("ue_enter_tab") == 1) rc = 1;
    }
    return rc == 1 ? 1 : 0;
}

long uo_dw_pane::ue_dwkey(rt::KeyCode, unsigned) {
    return 0;
}

long uo_dw_pane::ue_enter_tab() {
    return 0;
}

uo_dw_view_ff::uo_dw_view_ff(rt::Container* parent, std::string name) : uo_dw_pane(parent, std::move(name)) {}

uo_dw_input_gr::uo_dw_input_gr(rt::Container* parent, std::string name)
    : uo_dw_pane(parent, std::move(name)) {}

long uo_dw_input_gr::ue_enter_tab() {
    if (event_args().key != rt::KeyCode::Enter) return 0;
    const int columns = definition().column_count();
    const int column = GetColumn();
    // Enter on the last column stays there but is still consumed; with no current column nothing
    // moves.
    if (column > 0 && column < columns) SetColumn(column + 1);
    return 1;
}
