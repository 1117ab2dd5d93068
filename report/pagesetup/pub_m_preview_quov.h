// The preview's menu with its commands: one tree (preview_menu_tree) gives every preview window
// its menu bar, its toolbar and the pop-up of a right click, and each item's click does its whole
// work at once on the report the preview handed over (i_dw) or on the preview itself (lw_repwin):
// print (after the host's print options), print and return, dot-matrix print, the preview switch,
// Save As of the data rows, the page set-up, filter, sort, paging, rulers, zoom and close. A print
// that did not get to the printer is told (preview::tell_print_outcome) and leaves the preview open;
// one the person cancelled is not told; one the print server holds (a paused printer) is told as an
// information.
//
// Each preview builds its own instance and destroys it with itself; the global
// `global::pub_m_preview_quov` names the instance built last (and is cleared when that one goes).
#pragma once

#include <string>

#include "report/pagesetup/preview_menu_tree.h"
#include "runtime/value/value.h"

namespace pagesetup {

class pub_m_preview_quov : public preview_menu_tree {
public:
    pub_m_preview_quov();
    ~pub_m_preview_quov() override;

    // ---- switch functions ------------------------------------------------------------------------
    // Enables or disables the two print items (the dot-matrix item stays as it is).
    void mf_printable(bool ab_print);
    // Print preview on (tick, preview "yes", rulers and zoom items enabled) or off.
    void mf_setpreview(bool ab_preview);
    // The filter item shown and the nested report it acts on stored ("" or null: the whole report).
    void mf_setfilter(const rt::String& as_filter);
    void mf_setfilter(const char* as_filter) { mf_setfilter(rt::String(as_filter)); }
    // The filter item shown or hidden; the stored name stays.
    void mf_setfilter(bool ab_switch);
    void mf_setsort(const rt::String& as_sort);
    void mf_setsort(const char* as_sort) { mf_setsort(rt::String(as_sort)); }
    void mf_setsort(bool ab_switch);
    void mf_setsaveas(bool ab_switch);

    rt::String is_filter{""};
    rt::String is_sort{""};

    // The print warning's text for a report of `rows` data rows.
    static std::string print_warning_text(long rows);
    // Rows above this ask before printing.
    static constexpr long kPrintWarningRows = 500;

private:
    // The preview that owns this menu (the menu's window), or lw_repwin when the menu is not on one.
    preview::pub_w_report_preview_quov* parent_preview() const;
    // The row-count question: true to go on printing.
    bool print_warning();
    void print();
    void print_and_return();
    void pinprint();
    void preview_switch();
    void save_as();
    void page_setup();
    void filter();
    void sort();
    void rulers();
    void zoom_step(long step);
    void zoom_100();
    void close();
};

namespace global {
// The preview menu built last, or nullptr once it is gone.
extern pagesetup::pub_m_preview_quov* pub_m_preview_quov;
}  // namespace global

}  // namespace pagesetup
