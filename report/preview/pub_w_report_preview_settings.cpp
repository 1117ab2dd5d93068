// The preview's operations for host documents that deal with stored page settings and the print
// dialog: applying a report's settings line, opening the page set-up on this preview, the summary
// band rule of some customers' documents, and printing through the system print dialog.
#include <QPointer>
#include <algorithm>
#include <cstdint>
#include <string>

#include "framework/report_settings_line.h"
#include "host/host_context.h"
#include "host/u_comdlg32.h"
#include "report/preview/preview_helpers.h"
#include "report/preview/print_failure.h"
#include "report/preview/pub_w_report_preview_quov.h"
#include "runtime/dw/expr/expression.h"
#include "runtime/dw/layout/print_setup.h"
#include "runtime/ini/ini.h"
#include "runtime/sql/transaction.h"
#include "runtime/ui/dialogs.h"
#include "runtime/ui/open.h"
#include "runtime/value/decimal.h"
#include "runtime/value/strings.h"

namespace preview {

namespace {

using Line = framework::ReportSettingsLine;

using detail::app_env;
using detail::has;
using detail::text;

// A stored number as a whole number for a print property: blanks around it ignored, a fraction
// rounded to the nearest whole number (halves away from zero), 0 for a text that is no number or
// one too large for a property.
std::string whole(const rt::String& value) {
    const auto number =
        rt::Decimal::parse(value.is_null() ? std::string_view() : std::string_view(value.str()));
    const auto n = number ? number->round(0).to_int64() : std::nullopt;
    return std::to_string(n && *n >= INT32_MIN && *n <= INT32_MAX ? *n : 0);
}

std::string visible(const rt::String& value) {
    return text(value) == "true" ? "'1'" : "'0'";
}

}  // namespace

void pub_w_report_preview_quov::wf_get_existsini() {
    const Line::Stored stored = Line::read(gvar(*this).initfile, Title());
    if (stored.state == Line::KeyState::Missing) return;
    apply_settings_line(stored.raw);
    summary_height_override();
}

void pub_w_report_preview_quov::apply_settings_line(const rt::String& line) {
    // Applied in line order, so a name written twice ends with its later value.
    for (const Line::Entry& entry : Line::entries(line)) apply_setting(entry.name, entry.value);
    centre_report_name();
}

void pub_w_report_preview_quov::centre_report_name() {
    const long width = rt::fn::Long(rt::String(dw_report->Describe("report_name.width"))).value_or(0);
    if (width <= 0) return;
    const rt::dw::PrintSetup page = rt::dw::print_setup(dw_report->definition());
    const long x = std::max(0L, (static_cast<long>(page.body_width()) - width) / 2);
    dw_report->Modify("report_name.x='" + std::to_string(x) + "'");
}

void pub_w_report_preview_quov::apply_setting(const rt::String& name, const rt::String& value) {
    const auto item = Line::item_named(name);
    if (!item) return;
    const std::string& v = text(value);
    const bool on = v == "true";
    using I = Line::Item;
    switch (*item) {
        case I::ddlb_grid: wf_gridline(value); break;
        case I::ddplb_border: wf_border(value); break;
        case I::em_rowsize:
            if (dwc2) {
                dwc2->Modify("datawindow.Detail.Height='" + rt::dw::escape_text(v) + "'");
                dwc2->Modify("datawindow.Summary.Height='" + rt::dw::escape_text(v) + "'");
            }
            break;
        case I::em_zoom: wf_zoom(value); break;
        case I::em_columns:
            // Until the preview has measured its report the width is 0; the report's own column
            // width is kept rather than set to nothing.
            if (ll_repwidth != 0)
                dw_report->Modify("DataWindow.Print.Columns.Width=" + std::to_string(ll_repwidth));
            dw_report->Modify("DataWindow.Print.Columns=" + whole(value));
            break;
        case I::cbx_1: wf_lineno(on); break;
        case I::cbx_title: {
            const long now =
                rt::fn::Long(rt::String(dw_report->Describe("DataWindow.Header.Height"))).value_or(0);
            if (on) {
                if (now != 20) header_before_no_title_ = now;
                dw_report->Modify("DataWindow.Header.Height='20'");
            } else if (str_report.dw_1) {
                dw_report->Modify("DataWindow.Header.Height='" +
                                  std::to_string(static_cast<long>(str_report.dw_1->Height())) + "'");
            } else if (now == 20 && header_before_no_title_ > 0) {
                // The band the switch shrank comes back; a band laid out since is left as it is.
                dw_report->Modify("DataWindow.Header.Height='" + std::to_string(header_before_no_title_) +
                                  "'");
            }
            break;
        }
        case I::em_t: dw_report->Modify("DataWindow.Print.Margin.Top=" + whole(value)); break;
        case I::em_b: dw_report->Modify("DataWindow.Print.Margin.Bottom=" + whole(value)); break;
        case I::em_r: dw_report->Modify("DataWindow.Print.Margin.Right=" + whole(value)); break;
        case I::em_l: dw_report->Modify("DataWindow.Print.Margin.Left=" + whole(value)); break;
        case I::page_size: dw_report->Modify("DataWindow.Print.Paper.Size=" + whole(value)); break;
        case I::em_long:
        case I::em_width: break;  // the custom paper size matters to the page set-up only
        case I::rb_i:
            dw_report->Modify(std::string("DataWindow.Print.Orientation=") + (on ? "0" : "1"));
            break;
        case I::rb_c:
            dw_report->Modify(std::string("DataWindow.Print.Orientation=") + (on ? "1" : "0"));
            break;
        case I::sle_title: wf_set_title(value); break;
        case I::comp_name: dw_report->Modify("t_comp_name.Visible = " + visible(value)); break;
        case I::print_date: dw_report->Modify("t_print_date.Visible = " + visible(value)); break;
        case I::page_number: dw_report->Modify("t_page_number.Visible = " + visible(value)); break;
        case I::comp_address: dw_report->Modify("t_comp_address.Visible = " + visible(value)); break;
        case I::print_man: dw_report->Modify("t_print_man.Visible = " + visible(value)); break;
        case I::cbx_logo:
            // The logo sits in the title block, or, for a report of the third kind, which has no
            // title block, on the composite itself.
            if (dwc1) dwc1->Modify("t_logo.Visible=" + visible(value));
            dw_report->Modify("t_logo.Visible = " + visible(value));
            break;
    }
}

void pub_w_report_preview_quov::summary_height_override() {
    const rt::String code = str_report.is_transno;
    if (code.is_null() || !dwc2) return;
    const bool meru =
        (has(rt::String("PI"), code) && has(app_env(*this, "sheetprint_pi"), rt::String("meru"))) ||
        (has(rt::String("RO"), code) && has(app_env(*this, "sheetprint_ro"), rt::String("meru")));
    if (meru && !has(app_env(*this, "sheetprint_v2"), code)) dwc2->Modify("datawindow.Summary.Height=190");
}

void pub_w_report_preview_quov::wf_page_setup() {
    QPointer<rt::Window> dialog;
    rt::OpenWithParm(dialog, rt::PowerObjectRef(static_cast<QObject*>(this)), "pub_w_report_page_set_quov",
                     this);
    summary_height_override();
}

void pub_w_report_preview_quov::wf_print() {
    const int pages =
        rt::fn::Integer(rt::String(dw_report->Describe("evaluate('pagecount()',1)"))).value_or(0);
    u_comdlg32 dialog;
    dialog.hwndparent = this;
    dialog.minpage = 1;
    dialog.maxpage = pages;
    dialog.frompage = 1;
    dialog.topage = pages;
    dialog.flags = u_comdlg32::of_bitor({u_comdlg32::kAllPages, u_comdlg32::kDisablePrintToFile});
    bool printed = false;
    if (dialog.printdialog()) {
        rt::MessageBox("Message", "Choose to print from page " + std::to_string(dialog.frompage) + " to " +
                                      std::to_string(dialog.topage) + ",  " + std::to_string(dialog.copies) +
                                      " copies");
        // The choice is printed as made, then the report's own range and copies come back, so a
        // later print from the menu prints what it did before.
        const std::string range = dw_report->Describe("DataWindow.Print.Page.Range");
        const std::string copies = dw_report->Describe("DataWindow.Print.Copies");
        dw_report->Modify("DataWindow.Print.Page.Range='" + std::to_string(dialog.frompage) + "-" +
                          std::to_string(dialog.topage) + "'");
        dw_report->Modify("DataWindow.Print.Copies=" + std::to_string(dialog.copies));
        const int answer = dw_report->Print(true);
        printed = answer == 1;
        tell_print_outcome(detail::text(gvar(*this).apptitle), *dw_report, answer);
        dw_report->Modify("DataWindow.Print.Page.Range='" + rt::dw::escape_text(range) + "'");
        if (!copies.empty() && copies != "!" && copies != "?")
            dw_report->Modify("DataWindow.Print.Copies=" + copies);
    }
    // The print count of a supplier check sheet rises for a job that printed only.
    if (!printed || !has(rt::String("DZ/"), str_report.is_transno)) return;
    rt::String count("");
    sqlca(*this).select_into("SELECT other3 FROM rp_t_check_supsheet_master WHERE sheet_no = ?",
                             {rt::Value(str_report.is_sheetno)}, {count});
    if (count.is_null() || count.str().empty()) count = rt::String("0");
    const rt::String next(std::to_string(static_cast<long long>(rt::fn::Long(count).value_or(0)) + 1));
    sqlca(*this).execute("UPDATE rp_t_check_supsheet_master SET other3 = ? WHERE sheet_no = ?",
                         {rt::Value(next), rt::Value(str_report.is_sheetno)});
    sqlca(*this).commit();
}

}  // namespace preview
