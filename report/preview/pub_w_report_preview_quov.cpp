/*
 * Shows a report in a preview window and prints it from there. open() takes the caller's
 * pub_s_report_quov record, copies the caller's list into the detail child of the composite
 * report, and fills its header child. It then applies the page texts, the created objects, the
 * drop-downs, the masks, the row numbers and the stamps, and either leaves the preview on screen
 * or, in print-only mode, prints and closes. wf_data_move fills dwc1, dwc2 and dwc3, which the
 * later steps work on; each of those steps returns or skips when its child is null.
 * uo_report_control is the composite control: it pops the menu on a right click, counts sheet
 * prints at print start, names the print job, and closes the window when a page layout is
 * cancelled.
 */
#include "report/preview/pub_w_report_preview_quov.h"

#include <QFontMetricsF>
#include <QToolBar>
#include <chrono>
#include <climits>
#include <cmath>

#include "host/host_context.h"
#include "host/pub_w_print_options.h"
#include "report/preview/preview_helpers.h"
#include "report/preview/print_failure.h"
#include "report/preview/pub_m_preview_quov.h"
#include "runtime/dw/expr/expression.h"
#include "runtime/dw/format/format.h"
#include "runtime/dw/layout/print_setup.h"
#include "runtime/dw/render/font.h"
#include "runtime/dw/render/painter.h"
#include "runtime/ini/ini.h"
#include "runtime/print/printers.h"
#include "runtime/sql/transaction.h"
#include "runtime/ui/app_context.h"
#include "runtime/ui/dialogs.h"
#include "runtime/ui/open.h"
#include "runtime/value/gbk.h"
#include "runtime/value/strings.h"

namespace preview {

namespace {

using detail::quoted;
using detail::text;

// The question before a long print job; the same text in print-only mode and in the menu.
std::string many_rows_question(long rows) {
    // The row count goes into the text, so 600 rows read "(600条数据)"; open() asks this only above
    // 500 rows.
    return "当前需要打印的数据数量过多(" + std::to_string(rows) + "条数据), 打印" +
           "时可能需要较长的时间和较多的打印纸。是否继续打印？\n\n  选择" +
           "<是>:继续打印.\t选择<否>:取消打印.\n\n  提示:您可以将数据过" +
           "滤或通过修改查询条件来减少数据打印的数量.";
}

}  // namespace

// ---- the report control -------------------------------------------------------------------------------

uo_report_control::uo_report_control(pub_w_report_preview_quov* window, std::string name)
    : rt::DataWindowControl(window, std::move(name)), window_(window) {
    // The event exists with an empty handler, so triggering ue_key by name does nothing here.
    declare_event("ue_key", [] {});
}

long uo_report_control::rbuttondown(long xpos, long ypos, long row, const rt::DwObject& dwo) {
    // The base handler runs first; the menu then pops at the pointer position of the parent window
    // when there is one, else of the preview itself.
    rt::DataWindowControl::rbuttondown(xpos, ypos, row, dwo);
    pub_m_preview_quov* menu = window_->preview_menu();
    // Without a menu, or one lacking ms_report, a right click only runs the base handler.
    if (!menu || !menu->ms_report) return 0;
    rt::Window* frame = window_->ParentWindow() ? window_->ParentWindow() : window_;
    menu->ms_report->PopMenu(frame->PointerX(), frame->PointerY());
    return 0;
}

long uo_report_control::printstart(long pagesmax) {
    rt::DataWindowControl::printstart(pagesmax);
    // The program-name line is hidden once printing starts.
    Modify("sys_name.Visible = '0'");
    const pub_s_report_quov& r = window_->str_report;
    const std::string transno = text(r.is_transno);
    // For PI and RO sheets each print start adds one to the sheet's print_times and commits at
    // once; COALESCE makes a null count start from 0, so a first print stores 1.
    if (transno == "PI" || transno == "RO") {
        sqlca(*this).execute(
            "UPDATE ic_t_inout_store_master SET print_times = COALESCE(print_times, 0) + 1 WHERE sheet_no = "
            "?",
            {rt::Value(r.is_sheetno)});
        sqlca(*this).commit();
    } else if (r.dw_2 && text(r.dw_2->DataObject()) == "rp_d_check_supsheet_print" && !r.is_no.empty()) {
        sqlca(*this).commit();
    }
    return 0;
}

long uo_report_control::printpage(long pagenumber, long copy) {
    rt::DataWindowControl::printpage(pagenumber, copy);
    return 0;  // every page prints
}

// The preview is its pages. Their first layout cancelled ends the opening, as a cancel while the
// rows are copied does: the preview closes and the sheet it was opened from comes back. A later
// layout (after a zoom or a page set-up) cancelled closes it too: the pages shown before it were
// laid out for a report that has changed since, and laying them out again would undo the cancel.
void uo_report_control::layout_cancelled() {
    rt::DataWindowControl::layout_cancelled();
    // The check keeps the close from running on a window that is no longer open, for example when
    // the opening itself is being ended.
    if (window_->is_open()) rt::Close(window_);
}

std::string uo_report_control::print_job_name() const {
    // A document name in the report's print set-up wins over the shown report title.
    if (!rt::dw::print_setup(definition()).document_name.empty())
        return rt::DataWindowControl::print_job_name();
    const std::string shown(rt::trim(Describe("report_name.text"), " "));
    // An empty title, or "!" or "?" as Describe answers, falls back to the base job name.
    if (shown.empty() || shown == "!" || shown == "?") return rt::DataWindowControl::print_job_name();
    return shown;
}

// ---- the window ---------------------------------------------------------------------------------------

pub_w_report_preview_quov::pub_w_report_preview_quov() {
    Title = rt::String("打印预览");
    Tag = rt::String("打印预览");
    // ue_init_header_footer is bound by name so it can be triggered as an event.
    declare_event("ue_init_header_footer", [this] { ue_init_header_footer(); });
    Width = 2190;
    Height = 1212;
    // The menu is set only when create_menu returns one, so preview_menu() can be null and its
    // callers check it.
    if (auto menu = create_menu("pub_m_preview_quov")) set_menu(std::move(menu));
    // The composite data object pub_dw_stdrep_quov holds the children rep, rep_detail and
    // rep_footer that wf_data_move fetches by these names.
    dw_report = new uo_report_control(this, "dw_report");
    dw_report->X = 23;
    dw_report->Y = 4;
    dw_report->Width = 1792;
    dw_report->Height = 988;
    dw_report->HScrollBar = true;
    dw_report->VScrollBar = true;
    dw_report->set_border(5);
    dw_report->SetDataObject("pub_dw_stdrep_quov");
}

pub_w_report_preview_quov::~pub_w_report_preview_quov() = default;

pub_m_preview_quov* pub_w_report_preview_quov::preview_menu() const {
    // Null when the window has no menu or its menu is of another class.
    return dynamic_cast<pub_m_preview_quov*>(menu());
}

// Returns 0 so that open() can end with `return close_now()` on every early exit.
long pub_w_report_preview_quov::close_now() {
    rt::Close(this);
    return 0;
}

long pub_w_report_preview_quov::open() {
    w_sheet_qv::open();
    // The record; without one, or without the list to print, there is nothing to show.
    auto record = context().message().PowerObjectParm.structure<pub_s_report_quov>();
    // With no pub_s_report_quov record in the message, the preview closes without showing.
    if (!record) return close_now();
    str_report = *record;
    // Printer check: asked only when the program knows there is no printer. A report with a printer
    // of its own asks nothing; a default printer not known yet (the print server has not answered)
    // is not "no printer", and a print then tells the server's real state.
    const std::string printer = std::string(rt::trim(dw_report->Describe("datawindow.printer"), " "));
    // The question is asked only when no printer is set on the report and the runtime knows of no
    // printer at all.
    if ((printer == "!" || printer == "?" || printer.empty()) && rt::no_printer_known()) {
        const int answer = rt::MessageBox(text(gvar(*this).apptitle),
                                          std::string("当前电脑没有安装打印机, 将不能打印数据, 是否继续? ") +
                                              "\n如果需要安装打印机, 请在[控制面板]中安装打印机!",
                                          rt::Icon::Question, rt::Buttons::YesNo, 1);
        // Any answer other than Yes (button 1) closes the preview.
        if (answer != 1) return close_now();
    }
    // Title, tag and kind.
    Title = str_report.rep_name + rt::String("[打印预览]");
    Tag = rt::String("打印预览");
    is_type = str_report.rep_type;
    // Page texts. The company line names the store (empty when the host knows none), not the
    // program.
    dw_report->Modify("report_name.text='" + quoted(str_report.rep_name) + "'");
    dw_report->Modify("t_comp_name.text='" + quoted(gvar(*this).customername) + "'");
    dw_report->Modify("sys_name.text='" + quoted(gvar(*this).apptitle) + "'");
    fill_printer_and_address();
    // The caller's list.
    if (!str_report.dw_2) return close_now();
    // The Processing value of the caller's list is kept in dwc_type; an empty or blank answer
    // means there is nothing to show.
    dwc_type = rt::String(str_report.dw_2->Describe("DataWindow.Processing"));
    if (rt::trim(text(dwc_type), " ").empty()) return close_now();
    // Kind.
    const std::string kind = text(is_type);
    // A kind containing "单据" is a document: its header child is retrieved ("S"). A kind containing
    // "报表" is a report ("R"). Anything else copies the detail only ("O"), which leaves dwc1 unset.
    const bool document = rt::contains(kind, "单据");
    if (document) {
        wf_data_move("S");
        is_detail_modi_str = str_report.is_detail_modi_str;
        is_detail_modi_str1 = str_report.is_detail_modi_str1;
        is_master_modi_str = str_report.is_master_modi_str;
    } else if (rt::contains(kind, "报表")) {
        wf_data_move("R");
        is_detail_modi_str = str_report.is_detail_modi_str;
        is_master_modi_str = str_report.is_master_modi_str;
    } else {
        is_detail_modi_str = str_report.is_detail_modi_str;
        is_detail_modi_str1 = str_report.is_detail_modi_str1;
        is_master_modi_str = str_report.is_master_modi_str;
        wf_data_move("O");
    }
    // The copy of a long list was cancelled behind its progress display: no preview.
    if (copy_cancelled_) return close_now();
    // Documents: the host's print-only switch and the approval stamp.
    if (document) {
        // The system variable "1" turns any document into print-only, whatever the caller asked.
        if (text(gfunc(*this).pub_f_get_sysvar(rt::String("sheetprint_printonly"))) == "1")
            str_report.ib_print_only = true;
        // The approval stamp needs an approve_flag column in the header child, which Describe of
        // its Update property shows as YES or NO, and at least one header row.
        if (dwc1 &&
            rt::contains("YES,NO", text(rt::fn::Upper(rt::String(dwc1->Describe("approve_flag.Update"))))) &&
            dwc1->RowCount() >= 1) {
            const rt::String flag = dwc1->GetItemString(1, "approve_flag");
            // Only a non-null "1" is approved; type "0" with an approval stamp draws in colour 0
            // (see stamp_texts).
            wf_mark_sheetapprove(true, rt::String(text(flag) == "1" && !flag.is_null() ? "已审核" : "未审核"),
                                 rt::String("0"));
        }
    }
    // The caller's Modify texts, created objects, drop-downs and masks.
    if (dwc2) dwc2->Modify(text(str_report.others));
    // The order matters: the caller's others text, then created objects, drop-down retrieval and
    // masks, and the caller's detail Modify text last, so that text overrides the masks set just
    // before.
    wf_create();
    wf_retrieve_dddw();
    wf_display_mark();
    if (dwc2) dwc2->Modify(text(is_detail_modi_str));
    // Row numbers for every body but a crosstab or a form, and a body that numbers its rows
    // itself, whose column shows as the caller laid it out, made wide enough for the last row.
    if (dwc2) {
        const std::string processing = dwc2->Describe("datawindow.Processing");
        if (processing != "4" && processing != "0") {
            if (const std::string own = own_row_number_column(); own.empty())
                wf_lineno(true);
            else
                fit_row_numbers(own, 0);
        }
    }
    // Switches and the payment stamp.
    wf_page_save();
    // The payment stamp goes on sales sheets, recognised by their transaction code or by the
    // report name.
    if (text(str_report.is_transno) == "SO" || text(str_report.rep_name) == "销售单") wf_so_paidmark();
    // Zoom.
    dw_report->Modify("DataWindow.Print.Preview.Zoom=90");
    dw_report->Modify("DataWindow.Print.Preview.Zoom=100");
    // The page set-up the user stored for this report, over the defaults above; the title then
    // stands in the middle of the page as it prints.
    wf_get_existsini();
    centre_report_name();
    // The menu.
    if (pub_m_preview_quov* menu = preview_menu()) {
        // The menu acts on the composite control and can reach back to this window through
        // lw_repwin.
        menu->mf_setrequestor(*dw_report);
        menu->lw_repwin = this;
    }
    wf_fleet_dwdisplay(dwc2);
    // Print-only.
    if (!str_report.ib_print_only) return 0;
    // A print-only preview is never shown: it is shrunk to nothing and hidden before any question
    // or dialog appears.
    Width = 0;
    Height = 0;
    Visible = false;
    const long rows = dwc2 ? dwc2->RowCount() : 0;
    // More than 500 detail rows ask first, so 501 rows ask and 500 do not; any answer but Yes
    // closes.
    if (rows > 500) {
        if (rt::MessageBox(text(gvar(*this).apptitle), many_rows_question(rows), rt::Icon::Question,
                           rt::Buttons::YesNo, 1) != 1)
            return close_now();
    }
    bool print = true;
    if (!str_report.ib_nomessage) {
        // DoubleParm is cleared before the options dialog, so the print goes ahead only when the
        // dialog leaves exactly 1 there; closing it any other way prints nothing.
        context().message().DoubleParm = 0;
        QPointer<pub_w_print_options> options;
        rt::OpenWithParm(options, rt::PowerObjectRef(static_cast<QObject*>(dw_report)), this);
        print = context().message().DoubleParm == 1;
    }
    // The window is not shown: a document that did not print is told before it closes.
    if (print) {
        // The answer of the print is handed to tell_print_outcome, which reports a document that
        // did not print before the window goes.
        const int answer = dw_report->Print(true);
        tell_print_outcome(text(gvar(*this).apptitle), *dw_report, answer);
    }
    // Print-only always ends by closing, whether it printed or not.
    return close_now();
}

long pub_w_report_preview_quov::closequery() {
    // Replaces the sheet class's closequery: this window does not count as an open sheet.
    if (menu())
        for (QToolBar* bar : menu()->toolbars()) bar->hide();
    sys_main_frame(*this).wf_init_toolbar();
    return 0;
}

long pub_w_report_preview_quov::resize(unsigned long sizetype, long newwidth, long newheight) {
    w_sheet_qv::resize(sizetype, newwidth, newheight);
    if (dw_report) {
        // The report control fills the whole new client size.
        dw_report->Width = newwidth;
        dw_report->Height = newheight;
    }
    return 0;
}

// ---- data hand-over -----------------------------------------------------------------------------------

bool pub_w_report_preview_quov::wf_data_move(const std::string& as_type) {
    rt::DataWindowControl* dw_2 = str_report.dw_2;
    if (!dw_2) return false;
    // The detail child takes the caller's data object, so the copied rows fit its columns.
    dw_report->Modify("rep_detail.DataObject='" + quoted(dw_2->DataObject()) + "'");
    // Cleared first, so a failed GetChild leaves null rather than a stale child, and the callers
    // test for null.
    dwc2 = nullptr;
    dw_report->GetChild("rep_detail", dwc2);
    if (!dwc2) return false;
    dwc2->SetTransObject(sqlca(*this));
    // The range covers whole days: from the start of idt_from to just before midnight at the end
    // of idt_to.
    const rt::DateTime from{str_report.idt_from, rt::Time{0, 0, 0, 0}};
    const rt::DateTime to{str_report.idt_to, rt::Time{23, 59, 59, 900000}};
    const auto copy_rows = [&] {
        copy_cancelled_ = !copy_caller_rows(*dw_2);
        return !copy_cancelled_;
    };
    const auto apply_filter = [&] {
        if (!text(str_report.filter_str).empty()) {
            dwc2->SetFilter(str_report.filter_str);
            dwc2->Filter();
        }
    };
    // "O" rebuilds the detail only: reset, copy, filter and group sums; dwc1 and dwc3 are not
    // fetched.
    if (as_type == "O") {
        dwc2->Reset();
        if (!copy_rows()) return false;
        apply_filter();
        dwc2->GroupCalc();
        return true;
    }
    // Both are cleared before GetChild for the same reason as dwc2.
    dwc1 = nullptr;
    dwc3 = nullptr;
    dw_report->GetChild("rep", dwc1);
    dw_report->GetChild("rep_footer", dwc3);
    if (dwc1) dwc1->SetTransObject(sqlca(*this));
    // A document's header is retrieved with one empty argument.
    if (as_type == "S" && dwc1) dwc1->Retrieve({rt::Value("")});
    std::string processing;
    if (as_type == "R") {
        rt::dw::DataWindow* oper = nullptr;
        // A report retrieves its operator drop-down when the header has an oper_no child.
        if (dwc1 && dwc1->GetChild("oper_no", oper) == 1 && oper) {
            oper->SetTransObject(sqlca(*this));
            oper->Retrieve();
        }
        const std::string syntax = dwc2->Describe("DataWindow.syntax");
        processing = dwc2->Describe("DataWindow.Processing");
        // A detail whose Processing is "4" is filled by its own retrieve, with the date range when
        // its syntax declares arguments, and the caller's rows are not copied.
        if (processing == "4") {
            if (rt::contains(syntax, "arguments="))
                dwc2->Retrieve({rt::Value(from), rt::Value(to)});
            else
                dwc2->Retrieve({rt::Value("")});
        }
    }
    dwc2->GroupCalc();
    if (!(as_type == "R" && processing == "4")) {
        // Every other case empties the detail and copies the caller's rows into it; a cancelled
        // copy returns false with copy_cancelled_ set.
        wf_data_delete(dwc2);
        if (!copy_rows()) return false;
    }
    // The caller's filter applies to the copied or retrieved rows, and the group sums are computed
    // again afterwards.
    apply_filter();
    dwc2->GroupCalc();
    // The header's title shows the report name.
    if (dwc1) dwc1->Modify("t_title.text='" + quoted(str_report.rep_name) + "'");
    return true;
}

namespace {

// A long list is copied in parts of this many rows, with the progress display stepped between them.
constexpr long kCopyPart = 10000;
// The display shows once this many rows are copied, or once the copy has taken this long: a short
// list opens without it.
constexpr long kQuietRows = 50000;
// For example, 120000 fast rows copy in twelve parts, and the display appears before the sixth
// part (50000 rows done); 30000 rows copied within half a second never show it.
constexpr std::chrono::milliseconds kQuietTime(500);

}  // namespace

bool pub_w_report_preview_quov::copy_caller_rows(rt::DataWindowControl& list) {
    using Clock = std::chrono::steady_clock;
    const long rows = list.RowCount();
    const Clock::time_point start = Clock::now();
    // The preview and the caller's sheet stay while the display lets events run; the display goes
    // before the holds.
    std::unique_ptr<rt::WindowHold> hold_preview, hold_caller;
    std::unique_ptr<rt::JobProgress> job;
    // Rows are appended part by part at the end of dwc2's primary buffer, so the caller's order is
    // kept.
    for (long from = 1; from <= rows; from += kCopyPart) {
        const long done = from - 1;
        // With done > 0 the display can never show before the first part is copied; once created
        // it stays for the rest of the copy.
        if (!job && done > 0 && (done >= kQuietRows || Clock::now() - start >= kQuietTime)) {
            hold_preview = std::make_unique<rt::WindowHold>(this);
            hold_caller = std::make_unique<rt::WindowHold>(list.parent_window());
            job = context().dialogs().begin_job("分页", "正在准备分页…",
                                                static_cast<int>(std::min<long>(rows, INT_MAX)));
        }
        if (job) {
            job->set_text("正在准备分页… 已复制 " + std::to_string(done) + " 行，共 " + std::to_string(rows) +
                          " 行");
            // A cancel on the display, or a close asked of either the preview or the caller's
            // sheet, stops the copy and returns false; the rows already copied stay.
            if (!job->step(static_cast<int>(std::min<long>(done, INT_MAX)),
                           static_cast<int>(std::min<long>(rows, INT_MAX))) ||
                hold_preview->close_asked() || hold_caller->close_asked())
                return false;
        }
        // The last part ends at the final row, for example rows 120001 to 125000 of 125000.
        const long to = std::min(rows, from + kCopyPart - 1);
        list.RowsCopy(from, to, rt::dw::Buffer::Primary, *dwc2, dwc2->RowCount() + 1,
                      rt::dw::Buffer::Primary);
    }
    return true;
}

void pub_w_report_preview_quov::wf_data_delete(rt::dw::DataWindow* dw_name) {
    // A null child is ignored.
    if (dw_name) dw_name->Reset();
}

namespace {

using detail::object_names;

}  // namespace

void pub_w_report_preview_quov::wf_retrieve_dddw() {
    if (dwc2) {
        for (const std::string& name :
             object_names(dw_report->Describe("rep_detail.Object.DataWindow.Objects"))) {
            // Only objects with a DDDW edit style are retrieved; a column whose child cannot be
            // fetched is passed over.
            if (text(rt::fn::Upper(rt::String(dwc2->Describe(name + ".Edit.Style")))) != "DDDW") continue;
            rt::dw::DataWindow* child = nullptr;
            if (dwc2->GetChild(name, child) != 1 || !child) continue;
            child->SetTransObject(sqlca(*this));
            child->Retrieve();
        }
    }
    if (dwc1) {
        for (const std::string& name : object_names(dw_report->Describe("rep.Object.DataWindow.Objects"))) {
            if (text(rt::fn::Upper(rt::String(dwc1->Describe(name + ".Edit.Style")))) != "DDDW") continue;
            rt::dw::DataWindow* child = nullptr;
            if (dwc1->GetChild(name, child) != 1 || !child) continue;
            child->SetTransObject(sqlca(*this));
            // sheet_brief's drop-down is retrieved with the report kind as its argument; the
            // others take no argument.
            if (name == "sheet_brief")
                child->Retrieve({rt::Value(is_type)});
            else
                child->Retrieve();
        }
    }
}

// ---- display masks ------------------------------------------------------------------------------------

void pub_w_report_preview_quov::wf_display_mark() {
    const std::string money = quoted(gvar(*this).moneymask);
    const std::string number = quoted(gvar(*this).numbermask);
    const std::string date = quoted(gvar(*this).datemask);
    // Unlike open(), the kind must equal "单据" exactly here, so a kind that only contains the word
    // is aligned as a report.
    const bool document = text(is_type) == "单据";
    struct Pass {
        rt::dw::DataWindow* child;
        const char* report;
        bool title;
    };
    // The header pass aligns every number right and every date left; the detail pass changes
    // alignment only when the report is not a document.
    for (const Pass& pass : {Pass{dwc1, "rep", true}, Pass{dwc2, "rep_detail", false}}) {
        if (!pass.child) continue;
        rt::dw::DataWindow& dw = *pass.child;
        for (const std::string& name :
             object_names(dw_report->Describe(std::string(pass.report) + ".Object.DataWindow.Objects"))) {
            const std::string type = text(rt::fn::Upper(rt::String(dw.Describe(name + ".ColType"))));
            const std::string tag = text(rt::fn::Upper(rt::String(dw.Describe(name + ".tag"))));
            if (rt::contains(type, "DEC") || rt::contains(type, "NUMBER")) {
                // Numbers tagged INT, PERCENT or 4N keep their own format and alignment; a MONEY
                // tag gets the money mask, any other number the number mask.
                if (rt::contains(tag, "INT") || rt::contains(tag, "PERCENT") || rt::contains(tag, "4N"))
                    continue;
                if (pass.title || !document) dw.Modify(name + ".Alignment='1'");
                dw.Modify(name + ".Format='" + (rt::contains(tag, "MONEY") ? money : number) + "'");
            } else if (rt::contains(type, "DATE")) {
                // A date tagged INT keeps its own format.
                if (rt::contains(tag, "INT")) continue;
                if (pass.title)
                    dw.Modify(name + ".Alignment='0'");
                else if (!document)
                    dw.Modify(name + ".Alignment='2'");
                dw.Modify(name + ".Format='" + date + "'");
            }
        }
    }
}

// ---- row numbers, borders, grid lines, zoom -----------------------------------------------------------

std::pair<std::string, std::string> pub_w_report_preview_quov::lineno_texts() {
    // The created column is named zelmo_no, numbers rows with getrow(), and has the width
    // kLinenoWidth; its heading is zelmo_no_t. wf_lineno destroys both by these names.
    return {std::string("create compute(band=Detail") + " color='" + "0" +
                "' alignment='2' border='0' pointer='bitmap\\3dgarrol.cur' " +
                " resizeable=1 moveable=1 x='0' y='5' height='70' width='151'" +
                " name=zelmo_no tag='int' format='#,##0' expression='getrow()' font.face='Arial' "
                "font.height='-9' font.weight='400' Background.Mode='1')",
            std::string("create text(band=Header") + " color='" + "0" + "' alignment='2' border='0'" +
                " height.autosize=No moveable=1 x='0' y='10' height='70' width='151' text='序号'" +
                " name=zelmo_no_t tag='' font.height='-9' font.weight='400' Background.Mode='1')"};
}

std::string pub_w_report_preview_quov::own_row_number_column() const {
    if (!dwc2) return "";
    for (const std::string& name :
         object_names(dw_report->Describe("rep_detail.Object.DataWindow.Objects"))) {
        // The preview's own zelmo_no is skipped, so only a caller's own numbering counts.
        if (name == "zelmo_no") continue;
        if (!rt::ascii_iequal(dwc2->Describe(name + ".type"), "compute") ||
            !rt::ascii_iequal(dwc2->Describe(name + ".band"), "detail"))
            continue;
        std::string expression;
        // Spaces and tabs are removed before comparing, so "GetRow( )" matches as well as
        // "getrow()"; the first matching detail compute wins.
        for (const char c : dwc2->Describe(name + ".expression"))
            if (c != ' ' && c != '\t') expression += c;
        if (rt::ascii_iequal(expression, "getrow()")) return name;
    }
    return "";
}

namespace {

// The designed width of the preview's own row-number column.
constexpr long kLinenoWidth = 151;
// Resolutions the row numbers must fit at: the screen's and a fine printer's (hinting makes the
// same text a little wider or narrower from one to the other).
constexpr double kFitDpis[] = {rt::Units::kBaseDpi, 600.0};

long describe_long(rt::dw::DataWindow& dw, const std::string& what, long unset = 0) {
    // An answer that is not a number, such as "!", gives `unset`.
    return rt::fn::Long(rt::String(dw.Describe(what))).value_or(unset);
}

// The width, in layout units, that `column` needs to show the number `largest` in its own format
// and font without clipping, at every resolution of kFitDpis.
long row_number_width(rt::dw::DataWindow& body, const std::string& column, long largest) {
    // The largest number is written in the column's own format, for example 12345 with "#,##0"
    // giving "12,345", and that text is measured.
    const std::string shown =
        rt::dw::format(rt::Value(static_cast<std::int32_t>(largest)), body.Describe(column + ".format"));
    // The painter's font, with its defaults for what the column leaves unset.
    std::string face = body.Describe(column + ".font.face");
    // A face that is unset or not answered is measured as Arial, with height -9 and weight 400 as
    // the other defaults.
    if (face.empty() || face == "?" || face == "!") face = "Arial";
    const int height = static_cast<int>(describe_long(body, column + ".font.height", -9));
    const int weight = static_cast<int>(describe_long(body, column + ".font.weight", 400));
    const int charset = static_cast<int>(describe_long(body, column + ".font.charset", 0));
    double units = 0;
    for (double dpi : kFitDpis) {
        const rt::Units u(dpi, dpi);
        const QFontMetricsF m(
            rt::dw::dw_font(QString::fromStdString(face), height, weight, charset, false, false, u));
        // The painter's inset on both sides and one more pixel of air each side.
        const double px = m.horizontalAdvance(QString::fromStdString(shown)) + 2 * rt::dw::kTextInset + 2;
        // The widest result over both resolutions is kept and rounded up to whole layout units.
        units = std::max(units, u.units_x(px));
    }
    return static_cast<long>(std::ceil(units));
}

// Gives the row-number column `column` (and its heading `column`_t) the width `width`; the body's
// objects that stood at or right of its right edge move by as much, so that it covers none of them
// and the grid keeps its order.
void set_row_number_width(rt::dw::DataWindow& body, const std::string& column, long width) {
    // Example: a column at x 0 and width 151 widened to 200 gives a shift of 49, and every object
    // at x 151 or beyond moves 49 right.
    const long x = describe_long(body, column + ".x");
    const long old = describe_long(body, column + ".width");
    const long shift = width - old;
    // An unchanged width moves nothing.
    if (shift == 0) return;
    const std::string heading = column + "_t";
    for (const std::string& name : object_names(body.Describe("DataWindow.Objects"))) {
        if (name.empty() || name == column || name == heading) continue;
        const std::optional<long> at = rt::fn::Long(rt::String(body.Describe(name + ".x")));
        // Objects whose x is not a number are left where they stand.
        if (at && *at >= x + old) body.Modify(name + ".x='" + std::to_string(*at + shift) + "'");
    }
    body.Modify(column + ".width='" + std::to_string(width) + "'");
    // The heading is widened only when it exists, since Describe answers "!" for an unknown
    // object.
    if (body.Describe(heading + ".x") != "!") body.Modify(heading + ".width='" + std::to_string(width) + "'");
}

}  // namespace

long pub_w_report_preview_quov::fit_row_numbers(const std::string& column, long designed) {
    if (!dwc2) return 0;
    // Every row the body holds may be shown, the filtered ones once the filter is lifted.
    const long largest = std::max(1L, dwc2->RowCount() + dwc2->FilteredCount());
    // The width never shrinks: it is the largest of the designed width, the current width and the
    // measured need.
    const long width = std::max(
        {designed, describe_long(*dwc2, column + ".width"), row_number_width(*dwc2, column, largest)});
    set_row_number_width(*dwc2, column, width);
    return width;
}

std::string pub_w_report_preview_quov::row_number_column() const {
    const std::string own = own_row_number_column();
    // Falls back to the preview's own column name when the body has none of its own.
    return own.empty() ? "zelmo_no" : own;
}

void pub_w_report_preview_quov::wf_lineno(std::optional<bool> is_lineno) {
    if (!dwc2) return;
    // An unset choice counts as off.
    const bool on = is_lineno && *is_lineno;
    // A body's own numbering is only shown or hidden, never destroyed; it is widened again when
    // shown.
    if (const std::string own = own_row_number_column(); !own.empty()) {
        const std::string visible = on ? "'1'" : "'0'";
        dwc2->Modify(own + ".Visible=" + visible);
        dwc2->Modify(own + "_t.Visible=" + visible);  // its heading, by the lists' naming
        if (on) fit_row_numbers(own, 0);
        return;
    }
    // The objects moved aside for a widened column go back before it goes.
    if (dwc2->Describe("zelmo_no.x") != "!") set_row_number_width(*dwc2, "zelmo_no", kLinenoWidth);
    // Both are destroyed before any creation, so turning numbers on twice never leaves two
    // columns.
    dwc2->Modify("destroy zelmo_no_t");
    dwc2->Modify("destroy zelmo_no");
    if (!on) return;
    const auto texts = lineno_texts();
    dwc2->Modify(texts.first);
    dwc2->Modify(texts.second);
    fit_row_numbers("zelmo_no", kLinenoWidth);
}

namespace {

// A page choice as the set-up passes it: one digit from 0 to `max`, else nothing.
std::optional<int> choice(const rt::String& value, int max) {
    const std::string& s = text(value);
    // For example, "3" with max 6 gives 3, while "7", "12" and "" give nothing.
    if (s.size() != 1 || s[0] < '0' || s[0] > '0' + max) return std::nullopt;
    return s[0] - '0';
}

}  // namespace

void pub_w_report_preview_quov::wf_border(const rt::String& ls_type) {
    const auto border = choice(ls_type, 6);
    if (!border) return;
    // The same border goes on all three children of the composite.
    for (const char* name : {"rep", "rep_detail", "rep_footer"})
        dw_report->Modify(std::string(name) + ".Border='" + std::to_string(*border) + "'");
}

void pub_w_report_preview_quov::wf_gridline(const rt::String& ls_type) {
    const auto lines = choice(ls_type, 3);
    if (!lines || !dwc2) return;
    dwc2->Modify("Datawindow.Grid.Lines = " + std::to_string(*lines));
}

void pub_w_report_preview_quov::wf_zoom(const rt::String& as_zoom) {
    const std::string zoom = std::string(rt::trim(text(as_zoom), " "));
    // One to four digits only after trimming spaces: " 150 " passes, while "1.5", "-50" and
    // "12345" are ignored.
    if (zoom.empty() || zoom.size() > 4 || zoom.find_first_not_of("0123456789") != std::string::npos) return;
    dw_report->Modify("DataWindow.Print.Preview.Zoom=" + zoom);
}

// ---- created objects ------------------------------------------------------------------------------------

void pub_w_report_preview_quov::wf_create() {
    if (!dwc2) return;
    // The caller's create text goes first, the per-index objects next, and the destroy text last.
    if (!text(str_report.is_create).empty()) dwc2->Modify(text(str_report.is_create));
    // The flag array sets the count; a shorter array leaves its later indexes out.
    const std::size_t n = str_report.is_cre_flag.size();
    if (n < 1) return;
    for (std::size_t i = 0; i < n; ++i) {
        // A row that another array leaves without an entry is passed over.
        if (i >= str_report.is_cre_colname.size() || i >= str_report.is_cre_exp.size() ||
            i >= str_report.is_group_name.size())
            continue;
        const std::string flag = text(str_report.is_cre_flag[i]);
        const std::string column = text(str_report.is_cre_colname[i]);
        const rt::String& exp = str_report.is_cre_exp[i];
        const std::string band = text(str_report.is_group_name[i]);
        // Created totals sit at y 1 with height 60, so the summary band is raised to at least 72
        // when lower; a height that cannot be parsed is left alone.
        if (flag == "1" || flag == "2") {
            const auto height = rt::Decimal::parse(dwc2->Describe("DataWindow.Summary.Height"));
            if (height && *height < rt::Decimal(72)) dwc2->Modify("DataWindow.Summary.Height='72'");
        }
        const std::string command = create_text(flag, column, exp, band, dwc2->Describe(column + ".X"),
                                                dwc2->Describe(column + ".width"), gvar(*this).moneymask);
        if (!command.empty()) dwc2->Modify(command);
    }
    if (!text(str_report.is_destroy).empty()) dwc2->Modify(text(str_report.is_destroy));
}

std::string pub_w_report_preview_quov::create_text(const std::string& flag, const std::string& column,
                                                   const rt::String& exp, const std::string& band,
                                                   const std::string& x, const std::string& width,
                                                   const rt::String& moneymask) {
    // Flag 0 creates a centred header text named after the column with "_t".
    if (flag == "0")
        return "create text(band=header alignment='2' text='" + quoted(exp) + "' border='0' color='" + "0" +
               "' " + " x='" + x + "' y='3' height='65' width='" + width + "'  name=" + column + "_t" +
               " font.face='Arial' font.height='-9' font.weight='400'  font.family='2' " +
               " font.pitch='2' font.charset='0' background.mode='2' background.color='16777215' )";
    if (flag == "1" || flag == "2") {
        // Flag 1 uses a fixed number format, flag 2 the money mask; the compute is named after the
        // column with "_temp" and aligned to the column's x and width.
        const std::string format = flag == "1" ? std::string("#######.##") : quoted(moneymask);
        return "create compute(band=" + band + " alignment='1' border='0'" +
               " height.autosize=Yes moveable=0 resizeable=0 x='" + x + "' y='1'" + " height='60' width='" +
               width + "' format='" + format + "'" + " name=" + column + "_temp" +
               " tag='money' expression='" + text(exp) + "' " +
               " font.face='Arial' font.height='-9' font.weight='700' background.mode='1')";
    }
    // Flag 3 destroys the named column; any other flag creates nothing.
    if (flag == "3") return "destroy " + column;
    return "";
}

// ---- header and footer switches ---------------------------------------------------------------------------

int pub_w_report_preview_quov::wf_page_save() {
    static const std::pair<const char*, const char*> kSwitches[] = {
        {"print_company", "t_comp_name"}, {"page_comaddr", "t_comp_address"},
        {"page_prtdate", "t_print_date"}, {"page_prtman", "t_print_man"},
        {"page_pageno", "t_page_number"}, {"pring_wqlogo", "t_logo"},
    };
    for (const auto& [key, object] : kSwitches) {
        const rt::String value = rt::ProfileString(gvar(*this).initfile, rt::String("app_env"),
                                                   rt::String(key), rt::String("true"));
        // Each switch is read from app_env in the init file and defaults to "true". Any other
        // value, "TRUE" included, hides its page object.
        const bool on = !value.is_null() && value.str() == "true";
        dw_report->Modify(std::string(object) + ".visible = '" + (on ? "1" : "0") + "'");
    }
    return 1;
}

// ---- stamps ---------------------------------------------------------------------------------------------

pub_w_report_preview_quov::StampTexts pub_w_report_preview_quov::stamp_texts(bool approve,
                                                                             const rt::String& text_in,
                                                                             const rt::String& type) {
    const std::string t = text(type);
    // Type "2" and type "3" each have their own colour, and type "0" on an approval stamp is 0;
    // everything else, type "1" included, uses the first colour.
    long colour = 8421631;
    if (t == "2")
        colour = 4227072;
    else if (t == "3")
        colour = 16728128;
    else if (t == "0" && approve)
        colour = 0;
    const std::string c = std::to_string(colour);
    // At most 8 characters as LeftA counts them are kept, then trimmed.
    const std::string cut = text(rt::fn::Trim(rt::fn::LeftA(text_in, 8)));
    StampTexts out;
    // An approval stamp is placed further right and is narrower than a payment stamp; both are
    // named wq_mark_band and wq_mark, the names mark() destroys.
    out.frame = std::string("create roundrectangle(band=Foreground") + " x='" + (approve ? "2400" : "1850") +
                "' y='" + (approve ? "40" : "50") +
                (approve ? "' height='80' width='190' ellipseheight='10'"
                         : "' height='80' width='240' ellipseheight='10'") +
                " ellipsewidth='20' name=wq_mark_band tag='' brush.hatch='7'" + " brush.color='" + c +
                "' pen.style='0' pen.width='5' pen.color='" + c + "' background.mode='1')";
    out.text = "create text(band=Foreground color='" + c + "' alignment='0' border='0'" +
               " height.autosize=No moveable = 0 x='" + (approve ? "2410" : "1860") + "' y='" +
               (approve ? "45" : "76") +
               (approve ? "' height='80' width='180' text='" : "' height='80' width='220' text='") +
               rt::dw::escape_text(cut) + "'" +
               " name=wq_mark tag='' font.face='楷书' font.height='-9' font.weight='200' Font.Escapement='0' "
               "background.mode='1' )";
    return out;
}

void pub_w_report_preview_quov::mark(rt::dw::DataWindow* target, bool approve, bool lb_mark,
                                     const rt::String& text_in, const rt::String& type) {
    if (!target) return;
    const rt::String flag = gfunc(*this).pub_f_get_sysvar(rt::String("markflag"));
    // Nothing is drawn or removed unless the system variable markflag is "1" after trimming.
    if (flag.is_null() || rt::fn::Trim(flag).str() != "1") return;
    // The old stamp is removed first so a target holds at most one; lb_mark false only removes it.
    target->Modify("destroy wq_mark");
    target->Modify("destroy wq_mark_band");
    if (!lb_mark) return;
    const StampTexts t = stamp_texts(approve, text_in, type);
    target->Modify(t.frame);
    target->Modify(t.text);
}

void pub_w_report_preview_quov::wf_mark(bool lb_mark, const rt::String& ls_mark_text,
                                        const rt::String& ls_type) {
    // Payment and other stamps go on the composite control, and approval stamps on the header
    // child.
    mark(dw_report, false, lb_mark, ls_mark_text, ls_type);
}

void pub_w_report_preview_quov::wf_mark_sheetapprove(bool lb_mark, const rt::String& ls_mark_text,
                                                     const rt::String& ls_type) {
    mark(dwc1, true, lb_mark, ls_mark_text, ls_type);
}

std::string pub_w_report_preview_quov::payment_state(const rt::Value& sheet_amount,
                                                     const rt::Value& paid_amount,
                                                     const rt::Value& disc_amt) {
    const auto dec = [](const rt::Value& v) {
        const auto d = v.to_decimal();
        return d ? *d : rt::Decimal(0);
    };
    const rt::Decimal a = dec(sheet_amount);
    const rt::Decimal p = dec(paid_amount) + dec(disc_amt);
    // Null values count as 0. Sheet 100 with paid 60 and discount 40 gives "2"; paid 60 alone
    // gives "1"; nothing paid gives "0"; any paid sum other than the sheet amount, 120 included,
    // gives "1".
    if (p > rt::Decimal(0)) return a == p ? "2" : "1";
    return "0";
}

void pub_w_report_preview_quov::wf_so_paidmark() {
    const std::string sheet_no = text(str_report.is_sheetno);
    std::string state;
    if (!sheet_no.empty()) {
        // The three values start as null decimals, which payment_state counts as 0.
        rt::Value a = rt::Value::null(rt::ValueType::Decimal), p = a, d = a;
        sqlca(*this).select_into(
            "SELECT sheet_amount, paid_amount, disc_amt FROM rp_t_accout_payrec_flow WHERE voucher_no = ?",
            {rt::Value(sheet_no)}, {a, p, d});
        state = payment_state(a, p, d);
    } else if (str_report.dw_1 && str_report.dw_1->GetRow() >= 1) {
        state = text(str_report.dw_1->GetItemString(str_report.dw_1->GetRow(), "paid_flag"));
    }
    // Any state other than "2" or "1", the empty one included, stamps "没有付款".
    const char* stamp = state == "2" ? "全部付款" : state == "1" ? "部分付款" : "没有付款";
    wf_mark(true, rt::String(stamp), rt::String("1"));
}

// ---- registration ---------------------------------------------------------------------------------------

void register_classes(rt::ClassRegistry& registry) {
    // Registers the preview as a subclass of w_sheet_qv so it can be opened by its class name.
    rt::register_window<pub_w_report_preview_quov, framework::w_sheet_qv>(registry);
}

}  // namespace preview
