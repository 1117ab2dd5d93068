// The dot-matrix print of a sale sheet from the preview: a harness plays the host's sale sheet
// (its title block and its item list over a SQLite table), and the captured print job gives the
// exact (font, text) sequence: pages of ten items, the fillers and gaps, the page footers and the
// closing line; other reports are refused. On a print server of the test's own the same lines
// arrive as GBK bytes, and a queue that is missing or refuses the job is told.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "preview_fixture.h"
#include "runtime/print/print_job.h"
#include "runtime/print/print_server.h"
#include "runtime/ui/pdf_text.h"
#include "support/print_server.h"
#include "support/silent_print_server.h"

namespace {

// The host's sale-sheet title block: header values with code tables for the operator and the
// payment way, and the title text.
constexpr const char* kSaleHead = R"srd(release 10;
datawindow(units=0 processing=0 color=16777215 )
header(height=80 color="536870912" )
detail(height=72 color="536870912" )
table(column=(type=char(20) name=customer_no dbname="customer_no" )
 column=(type=char(10) name=oper_id dbname="oper_id" )
 column=(type=datetime name=oper_date dbname="oper_date" )
 column=(type=char(20) name=sheet_no dbname="sheet_no" )
 column=(type=char(10) name=branch_no dbname="branch_no" )
 column=(type=datetime name=trans_date dbname="trans_date" )
 column=(type=char(2) name=pay_way dbname="pay_way" )
 column=(type=datetime name=pay_date dbname="pay_date" ) )
text(band=header text="销售单" x="9" y="8" height="64" width="600" name=t_title )
column(band=detail id=1 x="9" y="4" height="64" width="200" name=customer_no )
column(band=detail id=2 x="220" y="4" height="64" width="200" name=oper_id ddlb.limit=0 ddlb.allowedit=no values="张三	1001/李四	1002/" )
column(band=detail id=7 x="430" y="4" height="64" width="200" name=pay_way ddlb.limit=0 ddlb.allowedit=no values="现金	1/转账	2/" )
)srd";

// Its item list: one row per item and the sheet's totals repeated on every row.
constexpr const char* kSaleDetail = R"srd(release 10;
datawindow(units=0 processing=1 color=16777215 )
header(height=72 color="536870912" )
detail(height=72 color="536870912" )
table(column=(type=char(15) name=item_no dbname="item_no" )
 column=(type=char(40) name=item_name dbname="item_name" )
 column=(type=char(4) name=unit_no dbname="unit_no" )
 column=(type=decimal(3) name=sale_qnty dbname="sale_qnty" )
 column=(type=decimal(2) name=real_price dbname="real_price" )
 column=(type=decimal(2) name=real_amt dbname="real_amt" )
 column=(type=decimal(3) name=qtytot dbname="qtytot" )
 column=(type=decimal(2) name=c_total_amount dbname="c_total_amount" )
 retrieve="SELECT item_no, item_name, unit_no, sale_qnty, real_price, real_amt, (SELECT SUM(sale_qnty) FROM pin_sale_items) AS qtytot, (SELECT SUM(real_amt) FROM pin_sale_items) AS c_total_amount FROM pin_sale_items ORDER BY item_no" )
column(band=detail id=1 x="9" y="4" height="64" width="300" name=item_no )
column(band=detail id=2 x="320" y="4" height="64" width="400" name=item_name )
column(band=detail id=4 x="730" y="4" height="64" width="200" name=sale_qnty )
column(band=detail id=6 x="940" y="4" height="64" width="200" name=real_amt )
)srd";

using Lines = std::vector<std::pair<int, std::string>>;

// The display width as a dot-matrix printer counts it: two columns for a Chinese character.
int columns(const std::string& s) {
    int n = 0;
    for (std::size_t i = 0; i < s.size(); ++i)
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80)
            n += static_cast<unsigned char>(s[i]) >= 0x80 ? 2 : 1;
    return n;
}
std::string left(const std::string& s, int width) {
    return s + std::string(static_cast<std::size_t>(std::max(0, width - columns(s))), ' ');
}
std::string right(const std::string& s, int width) {
    return std::string(static_cast<std::size_t>(std::max(0, width - columns(s))), ' ') + s;
}

const std::string kRule(94, '-');
const std::string kHeading = left("序号", 4) + " " + left("商品编码", 13) + " " + left("商品名称", 40) + " " +
                             right("单位", 4) + " " + right("数量", 8) + " " + right("单价", 8) + " " +
                             right("金额", 10) + " ";

class PinPrint : public PreviewTest {
protected:
    void SetUp() override {
        PreviewTest::SetUp();
        if (HasFatalFailure()) return;
        rt::app().add_library(rt::dw::Library([](std::string_view name) -> std::optional<std::string> {
            if (name == "sm_dw_saleaudit_head") return std::string(kSaleHead);
            if (name == "pin_sale_detail") return std::string(kSaleDetail);
            return std::nullopt;
        }));
        exec(
            "CREATE TABLE pin_sale_items (item_no varchar(15), item_name varchar(40), unit_no varchar(4), "
            "sale_qnty decimal(12,3), real_price decimal(12,2), real_amt decimal(12,2))");
        exec("INSERT INTO bi_t_supcust_info (supcust_no, sup_name) VALUES ('C01', '城东超市')");
        exec("INSERT INTO bi_t_branch_info (branch_no, branch_name) VALUES ('01', '总仓')");
        rt::clear_captured_print_calls();
        rt::set_print_job_settings({rt::PrintJobBackend::Capture, {}});
    }
    void TearDown() override {
        rt::set_print_job_settings({});
        rt::clear_captured_print_calls();
        PreviewTest::TearDown();
    }

    void items(int count) {
        for (int i = 1; i <= count; ++i) {
            char no[16];
            std::snprintf(no, sizeof no, "6900%04d", i);
            exec("INSERT INTO pin_sale_items VALUES (?, ?, '个', ?, 1.5, ?)",
                 {rt::Value(std::string(no)), rt::Value("商品" + std::to_string(i)),
                  rt::Value(rt::Decimal(i)), rt::Value(rt::Decimal(i) * rt::Decimal::parse("1.5").value())});
        }
    }

    // Opens the preview over the sale sheet's items and gives it the sale sheet's title block,
    // as the host's sale sheet does.
    preview::pub_w_report_preview_quov* sale_sheet(const char* head = "sm_dw_saleaudit_head") {
        caller_list("pin_sale_detail");
        auto* w = open_preview(record("单据", "销售单"));
        if (!w) return nullptr;
        w->dw_report->Modify(std::string("rep.DataObject='") + head + "'");
        w->dwc1 = nullptr;
        w->dw_report->GetChild("rep", w->dwc1);
        if (!w->dwc1) return w;
        const long r = w->dwc1->InsertRow(0);
        w->dwc1->SetItem(r, "customer_no", rt::Value("C01"));
        w->dwc1->SetItem(r, "oper_id", rt::Value("1002"));
        w->dwc1->SetItem(r, "oper_date",
                         rt::Value(rt::DateTime{rt::Date{2026, 12, 1}, rt::Time{9, 30, 0, 0}}));
        w->dwc1->SetItem(r, "sheet_no", rt::Value("SO2612010001"));
        w->dwc1->SetItem(r, "branch_no", rt::Value("01"));
        w->dwc1->SetItem(r, "trans_date", rt::Value(rt::DateTime{rt::Date{2026, 12, 2}, rt::Time{}}));
        w->dwc1->SetItem(r, "pay_way", rt::Value("2"));
        w->dwc1->SetItem(r, "pay_date", rt::Value(rt::DateTime{rt::Date{2026, 12, 31}, rt::Time{}}));
        return w;
    }
};

const std::string kTitle = std::string(22, ' ') + "销售单" + std::string(22, ' ');
const std::string kSheetHead = left("购货单位:城东超市", 40) + " " + left("交易日期:2026-12-02", 24) + " " +
                               left("单号:SO2612010001", 20) + " 支付:转账\r\n" + left("出货仓库:总仓", 40) +
                               " " + left("操作日期:2026-12-01", 24) + " 操作员:李四 付款日期:2026-12-31";

std::string item_line(int i) {
    char no[16];
    std::snprintf(no, sizeof no, "6900%04d", i);
    char qty[32], amt[32];
    std::snprintf(qty, sizeof qty, "%d.000", i);
    std::snprintf(amt, sizeof amt, "%.2f", i * 1.5);
    return left(std::to_string(i), 4) + " " + left(no, 13) + " " + left("商品" + std::to_string(i), 40) +
           " " + right("个", 4) + " " + right(qty, 8) + " " + right("1.50", 8) + " " + right(amt, 10) + " ";
}

TEST_F(PinPrint, PagesOfTenItemsWithFillersGapsFootersAndTheClosingLine) {
    struct Page {
        int first, last;
        std::string filler;  // "" when the page is full
        std::string footer;
    };
    struct Case {
        int items;
        std::vector<Page> pages;
        std::string closing;
    };
    const Case cases[] = {
        {3,
         {{1, 3, "\r\n\r\n\r\n\r", left("第1页", 8) + "    数量小计:6    金额小计:9"}},
         "数量合计:6  金额合计:9  RMB大写:￥玖元零角零分正"},
        {10,
         {{1, 10, "", left("第1页", 8) + "    数量小计:55    金额小计:82.5"}},
         "数量合计:55  金额合计:82.5  RMB大写:￥捌拾贰元伍角零分正"},
        {11,
         {{1, 10, "", left("第1页", 8) + "    数量小计:55    金额小计:82.5"},
          {11, 11, "\r\n\r\n\r\n\r\n\r", left("第2页", 8) + "    数量小计:11    金额小计:16.5"}},
         "数量合计:66  金额合计:99  RMB大写:￥玖拾玖元零角零分正"},
        {23,
         {{1, 10, "", left("第1页", 8) + "    数量小计:55    金额小计:82.5"},
          {11, 20, "", left("第2页", 8) + "    数量小计:155    金额小计:232.5"},
          {21, 23, "\r\n\r\n\r\n\r", left("第3页", 8) + "    数量小计:66    金额小计:99"}},
         "数量合计:276  金额合计:414  RMB大写:￥肆佰壹拾肆元零角零分正"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.items);
        exec("DELETE FROM pin_sale_items");
        items(c.items);
        auto* w = sale_sheet();
        ASSERT_NE(w, nullptr);
        rt::clear_captured_print_calls();
        w->wf_pinprint();
        Lines expected;
        for (std::size_t p = 0; p < c.pages.size(); ++p) {
            const Page& page = c.pages[p];
            expected.insert(expected.end(), {{1, kTitle}, {2, kSheetHead}, {2, kRule}, {2, kHeading}});
            for (int i = page.first; i <= page.last; ++i) expected.emplace_back(2, item_line(i));
            if (!page.filler.empty()) expected.emplace_back(2, page.filler);
            expected.insert(expected.end(), {{2, kRule}, {2, page.footer}, {2, kRule}});
            if (p + 1 < c.pages.size()) expected.emplace_back(2, "\r\n\n\n");
        }
        expected.emplace_back(3, c.closing);
        expected.emplace_back(2, std::string(20, '\n'));
        EXPECT_EQ(rt::captured_print_lines(), expected);
        const auto& calls = rt::captured_print_calls();
        ASSERT_GE(calls.size(), 4u);
        EXPECT_EQ(calls[1].definition, (rt::PrintJobFont{"隶书", -18, 700, 0, 5, false, false}));
        EXPECT_EQ(calls[2].definition, (rt::PrintJobFont{"宋体", -9, 400, 0, 5, false, false}));
        EXPECT_EQ(calls[3].definition, (rt::PrintJobFont{"宋体", -12, 400, 0, 5, false, false}));
        EXPECT_EQ(calls.back().kind, rt::PrintJobCall::Kind::Close);
        // The job is named after the report.
        EXPECT_EQ(calls[0].kind, rt::PrintJobCall::Kind::Open);
        EXPECT_EQ(calls[0].text, "销售单");
        rt::Close(w);
        flush();
    }
}

TEST_F(PinPrint, NamesNotFoundLeaveTheCodesAndASheetWithoutItemsPrintsOnlyZeroTotals) {
    exec("DELETE FROM bi_t_supcust_info");
    exec("DELETE FROM bi_t_branch_info");
    auto* empty = sale_sheet();
    ASSERT_NE(empty, nullptr);
    ASSERT_EQ(empty->dwc2->RowCount(), 0);
    rt::clear_captured_print_calls();
    dialogs_.clear();
    empty->wf_pinprint();
    const Lines expected = {{3, "数量合计:0  金额合计:0  RMB大写:￥零元零角零分正"},
                            {2, std::string(20, '\n')}};
    EXPECT_EQ(rt::captured_print_lines(), expected);
    EXPECT_TRUE(dialogs_.calls().empty());
    rt::Close(empty);
    flush();

    items(1);
    auto* w = sale_sheet();
    ASSERT_NE(w, nullptr);
    rt::clear_captured_print_calls();
    w->wf_pinprint();
    const Lines lines = rt::captured_print_lines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[1].second, left("购货单位:C01", 40) + " " + left("交易日期:2026-12-02", 24) + " " +
                                   left("单号:SO2612010001", 20) + " 支付:转账\r\n" +
                                   left("出货仓库:01", 40) + " " + left("操作日期:2026-12-01", 24) +
                                   " 操作员:李四 付款日期:2026-12-31");
}

TEST_F(PinPrint, OtherReportsAreRefusedAndAJobThatCannotOpenIsTold) {
    items(2);
    auto* w = sale_sheet("sm_dw_other_head");
    ASSERT_NE(w, nullptr);
    rt::clear_captured_print_calls();
    dialogs_.clear();
    w->wf_pinprint();
    EXPECT_TRUE(rt::captured_print_calls().empty());
    ASSERT_EQ(dialogs_.calls().size(), 1u);
    EXPECT_EQ(dialogs_.calls()[0].kind, "messagebox");
    EXPECT_EQ(dialogs_.calls()[0].title, "食品安全台账");
    EXPECT_EQ(dialogs_.calls()[0].text, "目前只支持“销售单”的针式打印!");

    // The sale sheet on a raw queue it cannot reach (the tests' print server is not there): no
    // job, and the message names the print server.
    auto* sale = sale_sheet();
    ASSERT_NE(sale, nullptr);
    rt::set_print_job_settings({rt::PrintJobBackend::Raw, "quovane-no-such-queue"});
    dialogs_.clear();
    sale->wf_pinprint();
    ASSERT_EQ(dialogs_.calls().size(), 1u);
    EXPECT_EQ(dialogs_.calls()[0].title, "食品安全台账");
    EXPECT_EQ(dialogs_.calls()[0].icon, rt::Icon::Exclamation);
    EXPECT_EQ(dialogs_.calls()[0].text,
              "打印失败，报表没有打印完成。请检查打印机后重试。\n无法连接打印服务器“" +
                  qgetenv("CUPS_SERVER").toStdString() + "”。");
}

TEST_F(PinPrint, TheRawJobReachesItsQueueAsGbkTextWithThePageBreaksItWrites) {
    items(11);
    auto* w = sale_sheet();
    ASSERT_NE(w, nullptr);
    // What the sale sheet prints, line by line, as the capture back end records it.
    rt::clear_captured_print_calls();
    w->wf_pinprint();
    std::string bytes;
    for (const auto& [font, text] : rt::captured_print_lines()) bytes += rt::raw_print_bytes(text);

    support::PrintServer server({"office", "dotmatrix"});
    ASSERT_TRUE(server.running()) << "the test's print server did not start: " << server.failure();
    rt::set_print_job_settings({rt::PrintJobBackend::Raw, "dotmatrix"});
    dialogs_.clear();
    w->wf_pinprint();
    // The sending shows in the job's progress display; nothing is said.
    ASSERT_EQ(dialogs_.calls().size(), 1u);
    EXPECT_EQ(dialogs_.calls()[0].kind, "job");
    EXPECT_EQ(dialogs_.calls()[0].title, "销售单");
    auto jobs = server.jobs();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].queue, "dotmatrix");
    EXPECT_EQ(jobs[0].name, "销售单");
    EXPECT_EQ(jobs[0].document, bytes);
    // GBK, not UTF-8: 第2页 and the footer after the filler, and the gap between the pages.
    EXPECT_NE(jobs[0].document.find("\xB5\xDA"
                                    "2\xD2\xB3"),
              std::string::npos);
    EXPECT_EQ(jobs[0].document.find("第2页"), std::string::npos);
    EXPECT_NE(jobs[0].document.find("\r\n\n\n\r\n"), std::string::npos);

    // A stopped queue takes the job; the clerk is told that it waits there.
    ASSERT_TRUE(server.pause("dotmatrix")) << server.failure();
    dialogs_.clear();
    w->wf_pinprint();
    ASSERT_EQ(dialogs_.calls().size(), 2u);
    EXPECT_EQ(dialogs_.calls()[1].icon, rt::Icon::Information);
    EXPECT_EQ(dialogs_.calls()[1].text,
              "打印任务已送到打印机“dotmatrix”，但打印机已暂停，任务在队列中等待打印机恢复：Paused");
    EXPECT_EQ(server.jobs().size(), 2u);

    // A queue the server does not have, and one that takes no jobs: each told with the queue's
    // name and the server's reason, and no job.
    struct Case {
        const char* queue;
        std::function<void()> arrange;
        std::string reason;
    };
    const Case cases[] = {
        {"nosuch", [] {}, "找不到打印机“nosuch”：The printer or class does not exist."},
        {"dotmatrix", [&] { ASSERT_TRUE(server.reject("dotmatrix")) << server.failure(); },
         "打印机“dotmatrix”不接受打印任务：Rejecting Jobs"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.queue);
        c.arrange();
        rt::set_print_job_settings({rt::PrintJobBackend::Raw, c.queue});
        dialogs_.clear();
        w->wf_pinprint();
        ASSERT_EQ(dialogs_.calls().size(), 1u);
        EXPECT_EQ(dialogs_.calls()[0].text, "打印失败，报表没有打印完成。请检查打印机后重试。\n" + c.reason);
        EXPECT_TRUE(rt::IsValid(w));
    }
    EXPECT_EQ(server.jobs().size(), 2u);
}

// Against a print server that does not answer, the dot-matrix print shows the look-up in its
// progress display; the clerk's cancel there ends it at once and is not told as a failure.
TEST_F(PinPrint, ACancelWhileThePrintServerIsAskedEndsThePrintUntold) {
    items(3);
    auto* w = sale_sheet();
    ASSERT_NE(w, nullptr);
    const support::SilentPrintServer server(support::SilentPrintServer::Kind::Socket);
    ASSERT_TRUE(server.listening());
    rt::set_print_job_settings({rt::PrintJobBackend::Raw, "dotmatrix"});
    dialogs_.clear();
    dialogs_.cancel_job_after = 0;
    const auto start = std::chrono::steady_clock::now();
    w->wf_pinprint();
    // At once: a print that went on would wait out the bound of the server's answer at least.
    EXPECT_LT(std::chrono::steady_clock::now() - start,
              std::chrono::milliseconds(rt::print_server::kAnswerMs));
    ASSERT_EQ(dialogs_.calls().size(), 1u);
    EXPECT_EQ(dialogs_.calls()[0].kind, "job");
    EXPECT_EQ(dialogs_.calls()[0].text, "正在连接打印服务器…");
    EXPECT_TRUE(rt::IsValid(w));
}

TEST_F(PinPrint, TheRenderedJobPutsTheSaleSheetOnPdfPages) {
    ASSERT_TRUE(rt::test::pdf_tools()) << "poppler-utils (pdfinfo, pdftotext) must be installed";
    items(11);
    auto* w = sale_sheet();
    ASSERT_NE(w, nullptr);
    rt::set_print_job_settings({rt::PrintJobBackend::Rendered, {}});
    w->wf_pinprint();
    const int pages = rt::test::pdf_pages(pdf_);
    ASSERT_GE(pages, 1);
    std::string all;
    for (int p = 1; p <= pages; ++p) all += rt::test::pdf_page_text(pdf_, p);
    for (const char* seen : {"销售单", "购货单位:城东超市", "商品名称", "69000001", "69000011", "第1页",
                             "第2页", "数量小计:11", "RMB大写:￥玖拾玖元零角零分正"})
        EXPECT_NE(all.find(seen), std::string::npos) << seen;
    // Page 1's items come before page 2's heading.
    EXPECT_LT(all.find("69000010"), all.find("第2页"));
}

}  // namespace
