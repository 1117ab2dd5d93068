// The preview's layout operations for host documents: the page layout per report kind
// (wf_init_report with wf_get_detailstr and wf_modify_header), the header and footer texts from
// the sheet's stored template (wf_init_header_footer), and the body's width and look
// (wf_get_dw_width, wf_modify_detail). Nothing in the module calls them; a document calls them on
// an open preview, after the hand-over has bound the child reports.
//
// Like the rest of the preview, every Modify here is fire-and-forget. Texts that come from the
// host, the database or the report record are escaped before they go between the quotes of a
// Modify value; a child report the hand-over left unbound (dwc1 and dwc3 for the third kind) is
// simply not addressed.
#include <filesystem>

#include "host/host_context.h"
#include "host/uo_dw.h"
#include "report/preview/company_address.h"
#include "report/preview/preview_helpers.h"
#include "report/preview/pub_w_report_preview_quov.h"
#include "runtime/dw/expr/expression.h"
#include "runtime/ini/ini.h"
#include "runtime/sql/transaction.h"
#include "runtime/value/strings.h"

namespace preview {

namespace {

using detail::quoted;
using detail::text;

using detail::object_names;

bool logo_file_exists(const rt::String& path) {
    if (text(path).empty()) return false;
    std::error_code ec;
    return std::filesystem::is_regular_file(std::filesystem::u8path(text(path)), ec);
}

// One template row of the sheet: its print flag and the text column asked for.
struct TemplateRow {
    std::string flag = "0";
    std::string text;
};

// A missing row counts as "do not print" with an empty text, so one object's decision never
// depends on the row read before it.
TemplateRow template_row(rt::Transaction& sqlca, const pub_s_report_quov& r, const std::string& code,
                         const char* text_column) {
    rt::String flag, value;
    const std::string sql = std::string("SELECT print_flag, ") + text_column +
                            " FROM sys_t_sheet_master_info WHERE main_name = ? AND template_name = ? "
                            "AND lower(title_code) = ?";
    TemplateRow row;
    if (sqlca.select_into(sql, {rt::Value(r.sheetname), rt::Value(r.tempname), rt::Value(code)},
                          {flag, value}) != 0)
        return row;
    row.flag = flag.is_null() ? "0" : flag.str();
    row.text = text(value);
    return row;
}

}  // namespace

// ---- layout per report kind -------------------------------------------------------------------------

void pub_w_report_preview_quov::wf_init_report() {
    dw_report->SetRedraw(false);
    dw_report->Modify("DataWindow.Print.Preview.Rulers=Yes");
    // An earlier call's logo goes first, so that a second call leaves one.
    if (dwc1) dwc1->Modify("destroy t_logo");
    if (dwc2) dwc2->Modify("destroy t_logo");

    const std::string kind = text(is_type);
    const bool document = kind == "单据";
    const bool report = kind == "报表";

    const rt::String logo_switch = rt::ProfileString(gvar(*this).initfile, rt::String("app_env"),
                                                     rt::String("pring_wqlogo"), rt::String("true"));
    if (logo_file_exists(gvar(*this).customerlogo) && text(logo_switch) == "true") {
        const std::string place = document || report
                                      ? " pointer='bitmap\\hand.cur' moveable=1 resizeable=1 x='50' y='30' "
                                        "height='150' width='200'"
                                      : " pointer='bitmap\\hand.cur' moveable=1 resizeable=1 x='50' y='50' "
                                        "height='150' width='200'";
        const std::string create = "create bitmap(band=Background" + place + " filename='" +
                                   quoted(gvar(*this).customerlogo) + "' invert='0' name=t_logo tag=' ')";
        if (document || report) {
            if (dwc1) dwc1->Modify(create);
        } else {
            dw_report->Modify(create);
        }
    }

    if (document) {
        for (const char* m : {"report_name.Visible='0'", "DataWindow.Header.Height='600'",
                              "rep.height = '600'", "rep_detail.y = '5'"})
            dw_report->Modify(m);
        if (dwc1) {
            dwc1->Modify(
                "t_title.X = '300' t_title.Border='0' pointer='bitmap\\hand.cur' moveable=1 resizeable=1");
            dwc1->Modify(text(is_master_modi_str));
        }
        if (dwc2) {
            dwc2->Modify(text(is_detail_modi_str));
            dwc2->Modify(text(is_detail_modi_str1));
        }
        wf_modify_header(dwc1);
        // others: currency "/" amount; without a "/" the whole text is the amount.
        const std::string& others = text(str_report.others);
        const std::size_t slash = others.find('/');
        const std::string currency = slash == std::string::npos ? std::string() : others.substr(0, slash);
        const std::string amount = slash == std::string::npos ? others : others.substr(slash + 1);
        if (dwc3) {
            // The footer report has no rows of its own; without its row the amount would be lost.
            if (dwc3->RowCount() < 1) dwc3->InsertRow(0);
            dwc3->SetItem(1, "ls_currency", rt::Value(currency));
            dwc3->SetItem(1, "ll_amount",
                          rt::Value(rt::fn::Dec(rt::String(amount)).value_or(rt::Decimal(0))));
        }
        const std::string& name = text(str_report.rep_name);
        if (name == "调价单" || name == "报价单" || name == "询价单" || name == "零售特价单") {
            dw_report->Modify("rep_footer.Visible = '0'");
            dw_report->Modify("rep_footer_1.y = '0'");
        }
    } else if (report) {
        for (const char* m :
             {"report_name.Visible='0'", "DataWindow.Header.Height='350'", "rep.height = '350'",
              "rep_detail.y = '5'", "rep_footer.Visible = '0'", "rep_footer_1.y = '0'"})
            dw_report->Modify(m);
        if (dwc1) {
            dwc1->Modify(
                "t_title.X = '300' t_title.Border='4' pointer='bitmap\\hand.cur' moveable=1 resizeable=1");
            dwc1->Modify(text(is_master_modi_str));
        }
        if (dwc2) {
            dwc2->Modify(text(is_detail_modi_str));
            dwc2->Modify(text(is_detail_modi_str1));
            if (str_report.ib_subtotalonly) {
                dwc2->Modify("DataWindow.Detail.Height.AutoSize=No");
                dwc2->Modify("DataWindow.Detail.Height='0'");
            }
        }
    } else {
        dw_report->Modify("report_name.text='" + quoted(str_report.rep_name) + "'");
        for (const char* m : {"rep.height = '0'", "rep_footer_1.height = '0'", "rep_footer_1.Visible = '0'",
                              "rep_detail.y = '0'"})
            dw_report->Modify(m);
        wf_get_detailstr();
        if (dwc2) {
            dwc2->Modify(text(is_detail_modi_str));
            dwc2->Modify(text(is_detail_modi_str1));
            dwc2->Modify(text(is_master_modi_str));
        }
    }

    // The title block and both footers as wide as the body.
    const std::string width =
        std::to_string(rt::fn::Long(rt::String(dw_report->Describe("rep_detail.width"))).value_or(0));
    dw_report->Modify("rep_footer.y = '-5'");
    dw_report->Modify("rep_footer.width = '" + width + "'");
    dw_report->Modify("rep_footer_1.width = '" + width + "'");
    dw_report->Modify("rep.width = '" + width + "'");
    dw_report->Modify("rep.y = '0'");

    if (dwc2)
        while (dwc2->RowCount() < 1)
            if (dwc2->InsertRow(0) < 1) break;
    if (dwc1 && dwc1->RowCount() == 0) dwc1->InsertRow(0);
    dw_report->SetRedraw(true);
}

void pub_w_report_preview_quov::wf_modify_header(rt::dw::DataWindow* /*as_dw*/) {}

void pub_w_report_preview_quov::wf_get_detailstr() {
    is_detail_modi_str = rt::String("");
    // A caller list that is not the host's control class has no object list to copy.
    auto* caller = dynamic_cast<uo_dw*>(str_report.dw_2.data());
    if (!caller) return;
    std::string out;
    for (std::size_t i = 1; i < caller->is_objects.size(); ++i) {
        const std::string name = caller->is_objects[i];
        const std::string width = caller->Describe(name + ".width");
        if (width == "?" || width == "!") continue;
        out += " " + name + ".width = '" + width + "'";
    }
    is_detail_modi_str = rt::String(out);
}

// ---- header and footer texts ------------------------------------------------------------------------

void pub_w_report_preview_quov::ue_init_header_footer() {
    wf_init_header_footer();
}

void pub_w_report_preview_quov::fill_printer_and_address() {
    dw_report->Modify("t_print_man.text='打印人：" + quoted(gvar(*this).operinfo.opername) + "(" +
                      quoted(gvar(*this).operinfo.operid) + ")'");
    // The company's address on up to two lines, of the parts the store has; none without its row.
    rt::String address, zip, tel;
    std::string line;
    if (sqlca(*this).select_into("SELECT address, zip, tel FROM sys_t_customer_i WHERE name = ?",
                                 {rt::Value(gvar(*this).customername)}, {address, zip, tel}) == 0)
        line = company_address(address, zip, tel);
    dw_report->Modify("t_comp_address.text='" + rt::dw::escape_text(line) + "'");
}

void pub_w_report_preview_quov::wf_set_title(const rt::String& title) {
    if (dwc1) dwc1->Modify("t_title.text='" + quoted(title) + "'");
    dw_report->Modify("report_name.text='" + quoted(title) + "'");
}

void pub_w_report_preview_quov::wf_init_header_footer() {
    // Who prints, for which company, and its address.
    fill_printer_and_address();
    dw_report->Modify("t_comp_name.text='" + quoted(gvar(*this).customername) + "'");
    // Only a sheet with a named template, outside browsing, has one to apply.
    if (text(str_report.sheetname).empty() || text(str_report.tempname).empty() || text(is_type) == "浏览")
        return;
    // Header objects that do not print.
    for (const char* code : {"t_comp_name", "t_comp_address", "t_print_man", "t_print_date", "t_page_number",
                             "rep_footer", "t_logo"}) {
        if (template_row(sqlca(*this), str_report, code, "title_text").flag == "1") continue;
        if (std::string_view(code) == "t_logo") {
            if (dwc1) dwc1->Modify("destroy t_logo");
            if (dwc2) dwc2->Modify("destroy t_logo");
        } else {
            dw_report->Modify(std::string(code) + ".Visible='0'");
        }
    }
    // The title block as tall as the caller's header form.
    if (rt::DataWindowControl* header = str_report.dw_1) {
        const std::string h = std::to_string(header->Height());
        dw_report->Modify("DataWindow.Header.Height='" + h + "'");
        dw_report->Modify("rep.height = '" + h + "'");
        if (dwc1) dwc1->Modify("datawindow.detail.height = '" + h + "'");
    }
    // The footer lines' report, one more row per call.
    dwc4 = nullptr;
    dw_report->GetChild("rep_footer_1", dwc4);
    if (!dwc4) return;
    dwc4->InsertRow(0);
    const auto line = [](const std::string& code, const TemplateRow& row) {
        return code + ".visible='" + rt::dw::escape_text(row.flag) + "' " + code + ".text='" +
               rt::dw::escape_text(row.text) + "'";
    };
    // Lines 1 to 5 and 7 to 11.
    for (int n = 1; n <= 11; ++n) {
        if (n == 6) continue;
        const std::string code = "t_footer_" + std::to_string(n);
        dwc4->Modify(line(code, template_row(sqlca(*this), str_report, code, "title_text")));
    }
    // The memo line: without one the two rows close up; with one and no first row it moves down.
    const TemplateRow memo = template_row(sqlca(*this), str_report, "t_footer_6", "other_property");
    if (memo.flag == "0" || memo.text.empty()) {
        dwc4->Modify(
            "DataWindow.Header.Height='104' t_footer_1.y='4' t_footer_2.y='4' t_footer_3.y='4' "
            "t_footer_4.y='4' t_footer_5.y='4'");
        dwc4->Modify(
            "DataWindow.Header.Height='160' t_footer_7.y='60' t_footer_8.y='60' t_footer_9.y='60' "
            "t_footer_10.y='60' t_footer_11.y='60'");
        return;
    }
    bool first_row_hidden = true;
    for (int n = 1; n <= 5; ++n)
        if (dwc4->Describe("t_footer_" + std::to_string(n) + ".visible") != "0") first_row_hidden = false;
    if (first_row_hidden)
        dwc4->Modify(
            "DataWindow.Header.Height='196' t_footer_7.y='152' t_footer_8.y='152' t_footer_9.y='152' "
            "t_footer_10.y='152' t_footer_11.y='152'");
    dwc4->Modify(line("t_footer_6", memo));
}

// ---- the body's width and look ------------------------------------------------------------------------

void pub_w_report_preview_quov::wf_modify_detail(rt::dw::DataWindow* as_dw) {
    if (!as_dw) return;
    for (const std::string& name : object_names(dw_report->Describe("rep_detail.Object.DataWindow.Objects")))
        as_dw->Modify(name + ".Background.Mode='1' " + name + ".Border='0' ");
}

void pub_w_report_preview_quov::wf_get_dw_width() {
    if (!dwc2) return;
    for (const std::string& name :
         object_names(dw_report->Describe("rep_detail.Object.DataWindow.Objects"))) {
        if (dwc2->Describe(name + ".Visible") != "1") continue;
        const long width = rt::fn::Long(rt::String(dwc2->Describe(name + ".Width"))).value_or(0);
        const long x = rt::fn::Long(rt::String(dwc2->Describe(name + ".X"))).value_or(0);
        if (ll_repwidth < width + x) ll_repwidth = width + x;
    }
}

}  // namespace preview
