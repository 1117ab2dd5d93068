// The preview's dot-matrix print of a sale sheet: plain text lines in fixed-width columns on
// continuous paper, ten items a page, each page with the title, the sheet header, the column
// headings and a footer with its subtotals, then the grand totals with the amount in capital
// figures. It goes through the runtime's line print jobs, named as the report is.
#include <array>
#include <cmath>

#include "host/cn_amount.h"
#include "host/host_context.h"
#include "report/preview/print_failure.h"
#include "report/preview/pub_w_report_preview_quov.h"
#include "runtime/dw/format/format.h"
#include "runtime/print/print_job.h"
#include "runtime/sql/transaction.h"
#include "runtime/ui/dialogs.h"
#include "runtime/value/strings.h"

namespace preview {

namespace {

constexpr int kRowsPerPage = 10;

const std::string& str(const rt::String& s) {
    static const std::string empty;
    return s.is_null() ? empty : s.str();
}

std::string fit(const std::string& s, int width, int mode = 1) {
    return str(pub_u_func::pub_f_xlen_str(rt::String(s), width, mode));
}

// A value as the mask shows it; a null as "".
std::string masked(const rt::Value& v, const rt::String& mask) {
    return str(rt::dw::to_string(v, str(mask)));
}

// A number column's value for the sums: a null adds nothing.
rt::Decimal number(const rt::Value& v) {
    return v.to_decimal().value_or(rt::Decimal(0));
}

struct Column {
    const char* heading;
    int width;
    int mode;
};

constexpr std::array<Column, 7> kColumns{{{"序号", 4, 1},
                                          {"商品编码", 13, 1},
                                          {"商品名称", 40, 1},
                                          {"单位", 4, 3},
                                          {"数量", 8, 3},
                                          {"单价", 8, 3},
                                          {"金额", 10, 3}}};

constexpr std::array<const char*, 10> kRmbUnits{"分", "角", "元", "拾", "佰", "仟", "万", "拾", "佰", "仟"};

}  // namespace

void pub_w_report_preview_quov::wf_pinprint() {
    if (dw_report->Describe("rep.DataObject") != "sm_dw_saleaudit_head") {
        rt::MessageBox(str(gvar(*this).apptitle), "目前只支持“销售单”的针式打印!");
        return;
    }
    if (!dwc1 || !dwc2) return;
    // A job that cannot be opened, or that does not reach the printer at its close, is told with
    // the printer's name and the reason; one the person cancelled is not.
    const std::string box_title = str(gvar(*this).apptitle);
    const long job = rt::PrintOpen(dw_report->print_job_name());
    if (job == -1) return tell_print_outcome(box_title, line_job_outcome(job));
    rt::PrintDefineFont(job, 1, "隶书", -18, 700, 0, 5, false, false);
    rt::PrintDefineFont(job, 2, "宋体", -9, 400, 0, 5, false, false);
    rt::PrintDefineFont(job, 3, "宋体", -12, 400, 0, 5, false, false);

    std::string rowline;
    for (const Column& c : kColumns) rowline += std::string(static_cast<std::size_t>(c.width) + 1, '-');
    const std::string title = fit(dwc1->Describe("t_title.text"), 50, 2);

    // The sheet header from the title block's last row.
    const long hr = dwc1->RowCount();
    const auto head_string = [&](const char* column) { return str(dwc1->GetItemString(hr, column)); };
    const auto display = [&](const char* column) {
        return dwc1->Describe("Evaluate(\"LookUpDisplay(" + std::string(column) + ")\", " +
                              std::to_string(hr) + " )");
    };
    const auto head_date = [&](const char* column) {
        return masked(dwc1->GetItem(hr, column), gvar(*this).datemask);
    };
    rt::String buyer{head_string("customer_no")};
    sqlca(*this).select_into("SELECT sup_name FROM bi_t_supcust_info WHERE supcust_no = ?",
                             {rt::Value(buyer)}, {buyer});
    const std::string oper = display("oper_id");
    const std::string oper_date = head_date("oper_date");
    const std::string sheet_no = head_string("sheet_no");
    rt::String branch{head_string("branch_no")};
    sqlca(*this).select_into("SELECT branch_name FROM bi_t_branch_info WHERE branch_no = ?",
                             {rt::Value(branch)}, {branch});
    const std::string trans_date = head_date("trans_date");
    const std::string pay_way = display("pay_way");
    const std::string pay_date = head_date("pay_date");
    const std::string sheethead =
        fit("购货单位:" + str(buyer), 40) + " " + fit("交易日期:" + trans_date, 24) + " " +
        fit("单号:" + sheet_no, 20) + " " + "支付:" + pay_way + "\r\n" + fit("出货仓库:" + str(branch), 40) +
        " " + fit("操作日期:" + oper_date, 24) + " " + "操作员:" + oper + " " + "付款日期:" + pay_date;
    std::string detailhead;
    for (const Column& c : kColumns) detailhead += fit(c.heading, c.width, c.mode) + " ";

    rt::Decimal qty_sub(0), amt_sub(0);
    for (long i = 1; i <= dwc2->RowCount(); ++i) {
        const long last = dwc2->RowCount();
        if ((i - 1) % kRowsPerPage == 0) {
            rt::PrintSetFont(job, 1);
            rt::Print(job, title);
            rt::PrintSetFont(job, 2);
            rt::Print(job, sheethead);
            rt::Print(job, rowline);
            rt::Print(job, detailhead);
            qty_sub = rt::Decimal(0);
            amt_sub = rt::Decimal(0);
        }
        const std::array<std::string, 7> cells{std::to_string(i),
                                               str(dwc2->GetItemString(i, "item_no")),
                                               str(dwc2->GetItemString(i, "item_name")),
                                               str(dwc2->GetItemString(i, "unit_no")),
                                               masked(dwc2->GetItem(i, "sale_qnty"), gvar(*this).numbermask),
                                               masked(dwc2->GetItem(i, "real_price"), gvar(*this).moneymask),
                                               masked(dwc2->GetItem(i, "real_amt"), gvar(*this).moneymask)};
        std::string line;
        for (std::size_t c = 0; c < kColumns.size(); ++c)
            line += fit(cells[c], kColumns[c].width, kColumns[c].mode) + " ";
        rt::Print(job, line);
        qty_sub = qty_sub + number(dwc2->GetItem(i, "sale_qnty"));
        amt_sub = amt_sub + number(dwc2->GetItem(i, "real_amt"));
        if (i == last && i % kRowsPerPage > 0) {
            // Counted in characters: an odd count ends with a lone carriage return.
            std::string filler;
            while (static_cast<long>(filler.size()) < kRowsPerPage - i % kRowsPerPage)
                filler += filler.size() % 2 == 0 ? '\r' : '\n';
            rt::Print(job, filler);
        }
        if (i % kRowsPerPage == 0 || i == last) {
            const long page = (i + kRowsPerPage - 1) / kRowsPerPage;
            rt::Print(job, rowline);
            rt::Print(job, fit("第" + std::to_string(page) + "页", 8) + "    " + "数量小计:" +
                               qty_sub.to_string() + "    " + "金额小计:" + amt_sub.to_string());
            rt::Print(job, rowline);
            if (i != last) rt::Print(job, "\r\n\n\n");
        }
    }

    // The grand totals stand in the detail's own total columns; a sheet without items has none
    // and its totals are 0.
    rt::Decimal qty_tot(0), amt_tot(0);
    if (dwc2->RowCount() >= 1) {
        qty_tot = number(dwc2->GetItem(1, "qtytot"));
        amt_tot = number(dwc2->GetItem(1, "c_total_amount"));
    }
    std::string rmb;
    for (int pos = 10; pos >= 1; --pos) {
        const std::string piece = str(pub_f_num_to_cn(amt_tot, pos));
        if (piece.empty()) continue;
        rmb += piece;
        if (rmb != "￥") rmb += kRmbUnits[static_cast<std::size_t>(pos - 1)];
    }
    rmb = "RMB大写:" + rmb + "正";
    rt::PrintSetFont(job, 3);
    rt::Print(job, "数量合计:" + qty_tot.to_string() + "  " + "金额合计:" + amt_tot.to_string() + "  " + rmb);
    rt::PrintSetFont(job, 2);
    rt::Print(job, std::string(20, '\n'));
    tell_print_outcome(box_title, line_job_outcome(rt::PrintClose(job)));
}

}  // namespace preview
