// Host documents printed in their own layouts: the document's data object takes the body of the
// composite, its rows are loaded as that document needs, the text objects its layout carries are
// filled, the composite's own bands are collapsed around it and the body is padded with empty rows
// up to the page grid of the document type.
#include <QFileInfo>
#include <QString>
#include <array>
#include <cmath>
#include <string>

#include "host/cn_amount.h"
#include "host/host_context.h"
#include "report/preview/preview_helpers.h"
#include "report/preview/pub_w_report_preview_quov.h"
#include "runtime/dw/expr/expression.h"
#include "runtime/ini/ini.h"
#include "runtime/sql/transaction.h"
#include "runtime/value/datetime.h"
#include "runtime/value/strings.h"

namespace preview {

namespace {

using detail::app_env;
using detail::has;
using detail::text;

// "object.text='value'" on `dw`; a null value leaves the layout's own text, as a null Modify text
// changes nothing.
void set_text(rt::dw::DataWindow& dw, const std::string& object, const rt::String& value) {
    if (value.is_null()) return;
    dw.Modify(object + ".text='" + rt::dw::escape_text(value.str()) + "'");
}

// The customer variant: a key whose value names the customer "sobk", for its document type.
constexpr std::array<std::pair<const char*, const char*>, 6> kVariantKeys = {{
    {"sheetprint_pi", "PI"},
    {"sheetprint_ro", "RO"},
    {"sheetprint_io", "IO"},
    {"sheetprint_ss", "SS"},
    {"sheetprint_so", "SO"},
    {"sheetprint_ri", "RI"},
}};

constexpr const char* kOrderSs = "ic_d_form_order_print_tuvak_ss";

}  // namespace

long pub_w_report_preview_quov::load_document(const std::string& dataobject) {
    rt::DataWindowControl* dw_2 = str_report.dw_2;
    const rt::Value sheet_no(str_report.is_sheetno);
    if (dataobject == "rp_d_check_supsheet_query") {
        dw_2->RowsCopy(1, dw_2->RowCount(), rt::dw::Buffer::Primary, *dwc2, 1, rt::dw::Buffer::Primary);
        return dwc2->RowCount();
    }
    if (dataobject == "ac_dw_supjxc_sheetsum_prn")
        return dwc2->Retrieve({rt::Value(rt::DateTime{str_report.idt_from, rt::Time{}}),
                               rt::Value(rt::DateTime{str_report.idt_to, rt::Time{}}), sheet_no,
                               rt::Value(str_report.is_create)});
    const long count = dwc2->Retrieve({sheet_no});
    if (count < 1) return count;
    // Amount in words and operator of the payment record and of the order form.
    const auto words_and_operator = [&](const char* amount, const char* oper) {
        set_text(*dwc2, "t_amt_chinese",
                 pub_f_num_to_cnstr(dwc2->GetItemDecimal(1, amount), "0", "1", "0", ""));
        set_text(*dwc2, "t_oper",
                 rt::String(dwc2->Describe(std::string("evaluate('lookupdisplay(") + oper + ")',1)")));
    };
    if (dataobject == "rp_recpay_record_print") {
        words_and_operator("s_sheet_amt", "rp_t_recpay_record_info_oper_id");
    } else if (dataobject == "ic_d_form_order_print_prc2_dawo_pirt2") {
        words_and_operator("sumpage_amt", "oper_id");
    } else if (dataobject == kOrderSs && text(app_env(*this, "sheetprint_ss_space")) == "1") {
        // This order form always prints whole pages of 15 lines.
        const long rest = count % 15;
        if (rest != 0)
            for (long i = 0; i < 15 - rest; ++i) dwc2->InsertRow(0);
    }
    return count;
}

void pub_w_report_preview_quov::wf_sheet_print(const rt::String& as_sheettype, bool ab_notinsertrow,
                                               const rt::String& as_filterstr, const rt::String& as_sortstr) {
    if (!str_report.dw_2) return;
    // The document's data object in the body.
    const std::string dataobject = text(str_report.dw_2->DataObject());
    dw_report->Modify("rep_detail.DataObject='" + rt::dw::escape_text(dataobject) + "'");
    dwc2 = nullptr;
    dw_report->GetChild("rep_detail", dwc2);
    if (!dwc2) return;
    dwc2->SetTransObject(sqlca(*this));

    // Its rows; a document without any still prints one empty row.
    const long count = load_document(dataobject);
    if (count < 1) dwc2->InsertRow(0);

    // The customer variant: the store's telephone and address and a marked title.
    bool variant = false;
    for (const auto& [key, code] : kVariantKeys)
        variant = variant || (has(app_env(*this, key), rt::String("sobk")) &&
                              has(rt::String(code), str_report.is_transno));
    if (variant) {
        rt::String tel, address;
        if (sqlca(*this).select_into("SELECT tel, address FROM sys_t_customer_i",
                                     std::initializer_list<rt::Value>{}, {tel, address}) == 0) {
            set_text(*dwc2, "t_order_tel", tel);
            set_text(*dwc2, "t_order_addr", address);
        }
        if (!str_report.rep_name.is_null())
            set_text(*dwc2, "t_title", rt::String("<Corvelle>" + str_report.rep_name.str()));
    }

    // Only the document's own layout prints.
    for (const char* modify :
         {"report_name.Visible='0'", "DataWindow.Header.Height='0'", "DataWindow.Summary.Height='0'",
          "DataWindow.Footer.Height='0'", "rep.height = '0'", "rep_detail.y = '5'"})
        dw_report->Modify(modify);
    if (dwc1) {
        dwc1->Modify(
            "t_title.X = '300' t_title.Border='0' pointer='bitmap\\hand.cur' moveable=1 resizeable=1");
        dwc1->Modify(text(is_master_modi_str));
    }
    dwc2->Modify(text(is_detail_modi_str));
    dwc2->Modify(text(is_detail_modi_str1));

    // Filter and sort, over the inserted empty rows as well.
    if (!text(as_filterstr).empty()) {
        dwc2->SetFilter(as_filterstr);
        dwc2->Filter();
    }
    if (!text(as_sortstr).empty()) {
        dwc2->SetSort(as_sortstr);
        dwc2->Sort();
    }

    // Rows per page of the document type; 10 unless one positive value is stored.
    long per_page = 10;
    {
        rt::String line;
        const int code = sqlca(*this).select_into("SELECT print_line FROM sys_t_sheet_no WHERE sheet_id = ?",
                                                  {rt::Value(rt::fn::Left(as_sheettype, 2))}, {line});
        if (code == 0 && !line.is_null()) {
            const long n = rt::fn::Long(line).value_or(0);
            if (n > 0) per_page = n;
        }
    }

    // Empty rows up to the middle or the end of the last page, counted from the loaded rows.
    const long rem = count % per_page;
    if (rem != 0 && !ab_notinsertrow) {
        const long full =
            static_cast<long>(std::floor(static_cast<double>(count) / static_cast<double>(per_page)));
        long target;
        if (static_cast<double>(rem) > per_page * 0.5 || text(app_env(*this, "VESKAR_OTHER1")) == "YES")
            target = (full + 1) * per_page;
        else
            target = static_cast<long>(std::trunc((full + 1) * per_page - per_page * 0.5));
        const long fill = target - count;
        if (dataobject != kOrderSs)
            for (long i = 0; i < fill; ++i) dwc2->InsertRow(0);
    }

    // The page grid as the layout's expressions see it.
    dwc2->Modify("data_rowcnt.Expression='" + std::to_string(dwc2->RowCount()) + "'");
    dwc2->Modify("nub_onerow.Expression='" + std::to_string(per_page) + "'");

    // The logo, in the first group header when the layout has one, else in the detail band.
    dwc2->Modify("destroy t_logo");
    const std::string logo = text(gvar(*this).customerlogo);
    if (!logo.empty() && QFileInfo::exists(QString::fromStdString(logo)) &&
        text(app_env(*this, "pring_wqlogo", "true")) == "true") {
        const std::string color = dwc2->Describe("DataWindow.Header.1.Color");
        const char* band =
            color == "!" || color == "?" ? "create bitmap(band=detail" : "create bitmap(band=header.1";
        dwc2->Modify(
            std::string(band) +
            " pointer='bitmap\\hand.cur' moveable=1 resizeable=1 x='50' y='30' height='150' width='200'" +
            " filename='" + rt::dw::escape_text(logo) + "' invert='0' name=t_logo tag=' ')");
    }

    // Who printed it and when.
    set_text(*dwc2, "t_printer", gvar(*this).operinfo.operid);
    set_text(*dwc2, "t_printdatetime", rt::String(rt::Clock::now().to_canonical().substr(0, 19)));

    // The footer memo of the layout's template; empty when the template has no title row.
    rt::String memo("");
    if (sqlca(*this).select_into(
            "SELECT footermemo FROM sys_t_sheet_master_info WHERE main_name = ? AND "
            "template_name = ? AND lower(title_code) = ?",
            {rt::Value(str_report.sheetname), rt::Value(str_report.tempname), rt::Value("t_title")},
            {memo}) != 0)
        memo = rt::String("");
    set_text(*dwc2, "t_footer", memo);

    // The customer company.
    set_text(*dwc2, "t_company", gvar(*this).customername);
    set_text(*dwc2, "t_company_t", gvar(*this).customername);
}

}  // namespace preview
