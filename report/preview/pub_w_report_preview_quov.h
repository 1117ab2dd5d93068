// The report preview: a sheet that receives a report record (pub_s_report_quov), copies the
// caller's list into the composite report pub_dw_stdrep_quov held by dw_report, composes it (row
// numbers, masks, created objects, header and footer switches, stamps) and shows it page by page
// under its menu, or, in print-only mode, prints it and closes.
//
// The open event runs its steps strictly in order; four of them may close the window, and then
// nothing after them runs. A cancel behind the progress display, of the copy of the caller's rows
// or of the layout of the pages (as the preview opens or later), closes it too. Every Modify the
// window sends is fire-and-forget: an object the report lacks changes nothing. Texts from outside
// (names, titles) are escaped before they go between the quotes of a Modify value.
//
// The page set-up dialog and the menu reach the window through its public members and the wf_*
// operations. Host documents (statements, payment records, order forms, sale sheets) open the
// preview and then call the layout, settings, print and stamp operations themselves.
#pragma once

#include <QPointer>
#include <string>
#include <string_view>

#include "framework/w_sheet_qv.h"
#include "runtime/ui/dw_control.h"
#include "sheets/pub_s_report_quov.h"

namespace preview {

class pub_m_preview_quov;
class pub_w_report_preview_quov;

// dw_report: its right click pops the menu's ms_report; every print job hides sys_name and counts
// the prints of host documents; a layout of its pages that the person cancels closes the preview.
// Its jobs are named after the report's title as the page shows it (report_name), unless the
// report sets DataWindow.Print.DocumentName.
class uo_report_control : public rt::DataWindowControl {
public:
    uo_report_control(pub_w_report_preview_quov* window, std::string name);
    long rbuttondown(long xpos, long ypos, long row, const rt::DwObject& dwo) override;
    long printstart(long pagesmax) override;
    long printpage(long pagenumber, long copy) override;
    void layout_cancelled() override;
    std::string print_job_name() const override;

private:
    pub_w_report_preview_quov* window_;
};

class pub_w_report_preview_quov : public framework::w_sheet_qv {
public:
    static constexpr std::string_view rt_class = "pub_w_report_preview_quov";
    std::string_view ClassName() const override { return rt_class; }
    pub_w_report_preview_quov();
    ~pub_w_report_preview_quov() override;

    long open() override;
    long closequery() override;
    long resize(unsigned long sizetype, long newwidth, long newheight) override;

    // ---- members --------------------------------------------------------------------------------
    uo_report_control* dw_report = nullptr;
    pub_s_report_quov str_report;
    rt::dw::DataWindow* dwc1 = nullptr;  // rep: the title block (kinds S and R)
    rt::dw::DataWindow* dwc2 = nullptr;  // rep_detail: the body with the caller's rows
    rt::dw::DataWindow* dwc3 = nullptr;  // rep_footer (kinds S and R)
    rt::dw::DataWindow* dwc4 = nullptr;  // rep_footer_1 (bound by the header and footer texts)
    long ll_repwidth = 0;
    rt::String dwc_type{""};
    rt::String is_type{""};
    rt::String is_detail_modi_str{""};
    rt::String is_detail_modi_str1{""};

    // The menu as the preview knows it (nullptr when none is registered).
    pub_m_preview_quov* preview_menu() const;

    // ---- operations -----------------------------------------------------------------------------
    // Fills the printer line, company name and address, then applies the sheet's stored header
    // template (see wf_init_header_footer).
    void ue_init_header_footer();
    // Lays the composite out for its kind: logo, title block, body, footers, widths, one row each.
    void wf_init_report();
    // The row-number switch. A body that numbers its rows itself (see row_number_column) has that
    // column and its heading shown (true) or hidden (false or null); any other body gets the
    // preview's row-number column zelmo_no and its heading added or removed.
    void wf_lineno(std::optional<bool> is_lineno);
    // The column the switch works on: the body's own row-number column (a computed field of the
    // detail band whose expression is getrow()) when it has one, else "zelmo_no".
    std::string row_number_column() const;
    // Widens the body's row-number column `column` (never below `designed`) until the largest row
    // number the body can show fits it on screen and on paper, moving the objects right of it
    // aside; answers its width.
    long fit_row_numbers(const std::string& column, long designed);
    // Puts `title` where the report prints its title: the title block's t_title, when the kind
    // has one, and the composite's report_name, which prints whenever no title block is shown.
    void wf_set_title(const rt::String& title);
    // Border of rep, rep_detail and rep_footer: a whole number 0 to 6, anything else changes nothing.
    void wf_border(const rt::String& ls_type);
    // Grid lines of the body: a whole number 0 to 3, anything else changes nothing.
    void wf_gridline(const rt::String& ls_type);
    // Opens the page set-up dialog on this preview; once it has closed, the summary band rule.
    void wf_page_setup();
    // Makes every object of the body, by name, transparent and borderless in `as_dw`.
    void wf_modify_detail(rt::dw::DataWindow* as_dw);
    // A hook for documents; does nothing.
    void wf_modify_header(rt::dw::DataWindow* as_dw);
    // Raises ll_repwidth to the largest right edge of the body's visible objects.
    void wf_get_dw_width();
    void wf_retrieve_dddw();
    bool wf_data_move(const std::string& as_type);
    // Copies the caller's shown rows behind the body's. A long list is copied part by part behind
    // the job progress display, whose Cancel (or a close of the preview or of the caller's sheet
    // meanwhile) stops the copy: false then, and the preview does not open.
    bool copy_caller_rows(rt::DataWindowControl& list);
    void wf_data_delete(rt::dw::DataWindow* dw_name);
    void wf_display_mark();
    // Printer line, company name and address; then, for a sheet with a stored template, which
    // header objects print, the title block's height and the footer lines (one more row each call).
    void wf_init_header_footer();
    void wf_zoom(const rt::String& as_zoom);
    void wf_create();
    // Rebuilds is_detail_modi_str from the widths of the caller's objects (a uo_dw's is_objects).
    void wf_get_detailstr();
    // The system print dialog over the report's pages: a confirmed choice is shown and printed
    // with its pages and copies; a supplier check sheet ("DZ") counts the job when it printed.
    void wf_print();
    // Draws (or with false only removes) a stamp on the composite report.
    void wf_mark(bool lb_mark, const rt::String& ls_mark_text, const rt::String& ls_type);
    // Prints the sale sheet as plain text lines through a line print job (other reports are
    // refused with a message; no job, no output).
    void wf_pinprint();
    int wf_page_save();
    // Applies the report's stored settings line (nothing when none is stored), then the summary
    // band rule.
    void wf_get_existsini();
    // Applies a settings line to this preview, item by item in line order: the one way a line
    // reaches the report, whether it comes from the INI file or from the page set-up's OK, so
    // that what OK shows is what the next opening shows. Numbers for print properties are read as
    // the nearest whole number, 0 for a text that is no number.
    void apply_settings_line(const rt::String& line);
    // The same stamp on the title block, in its own place and colours.
    void wf_mark_sheetapprove(bool lb_mark, const rt::String& ls_mark_text, const rt::String& ls_type);
    bool wf_fleet_dwdisplay(rt::dw::DataWindow* /*ldw_check*/) { return true; }
    // Lays a host document out in its own data object in the body: loads its rows, fills its text
    // objects, collapses the composite around it and pads it to the page grid of its type.
    void wf_sheet_print(const rt::String& as_sheettype, bool ab_notinsertrow, const rt::String& as_filterstr,
                        const rt::String& as_sortstr);
    void wf_so_paidmark();

    // The payment state of a sheet: "2" paid in full, "1" partly paid, "0" not paid.
    static std::string payment_state(const rt::Value& sheet_amount, const rt::Value& paid_amount,
                                     const rt::Value& disc_amt);
    // The Modify texts that create the row-number column and its heading, as they are sent.
    static std::pair<std::string, std::string> lineno_texts();
    // The Modify text of one row of the created objects ("" for an unknown flag); `x` and `width`
    // are the column's as the body describes them.
    static std::string create_text(const std::string& flag, const std::string& column, const rt::String& exp,
                                   const std::string& band, const std::string& x, const std::string& width,
                                   const rt::String& moneymask);
    // The Modify texts of a stamp (frame, then text) as they are sent.
    struct StampTexts {
        std::string frame, text;
    };
    static StampTexts stamp_texts(bool approve, const rt::String& text, const rt::String& type);

private:
    // Closes the window during open; open returns at once afterwards.
    long close_now();
    // The printer line ("打印人：name(code)") and the customer's address, empty without one.
    void fill_printer_and_address();
    // The body's own row-number column, "" when it has none.
    std::string own_row_number_column() const;
    // One item of a settings line; unknown names change nothing.
    void apply_setting(const rt::String& name, const rt::String& value);
    // Places the report name, a title centred within its own box, so that the box's middle is
    // the middle of the width the page prints on: the paper, its orientation and the margins
    // decide where that is, on screen as on paper.
    void centre_report_name();
    // The header band's height before the title switch shrank it to 20, so that clearing the
    // switch again (with no caller header to follow) gives the band back; 0 while none is kept.
    long header_before_no_title_ = 0;
    // Some customers' documents keep a summary band of 190 whatever the settings say.
    void summary_height_override();
    // The rows of a host document in the body; the loaded count (-1 when the retrieve failed).
    long load_document(const std::string& dataobject);
    void mark(rt::dw::DataWindow* target, bool approve, bool lb_mark, const rt::String& text,
              const rt::String& type);

    bool copy_cancelled_ = false;  // the copy of the caller's rows was stopped while opening
};

// Registers the preview window (its menu is registered by the page set-up).
void register_classes(rt::ClassRegistry& registry);

}  // namespace preview
