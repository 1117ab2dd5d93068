// What the preview does to its report after the hand-over: display masks, row numbers, borders,
// grid lines, zoom, created objects, header and footer switches and stamps.
#include <QFontMetricsF>

#include "preview_fixture.h"
#include "runtime/dw/render/font.h"
#include "runtime/dw/render/painter.h"

using preview::pub_w_report_preview_quov;

namespace {

// Each test here opens its preview through open(), which keeps the window in w_ for body_objects.
// SetUp has already called goods(3) and caller_list(), so there is a caller to preview from.
class CompositionTest : public PreviewTest {
protected:
    pub_w_report_preview_quov* w_ = nullptr;
    void SetUp() override {
        PreviewTest::SetUp();
        if (HasFatalFailure()) return;
        goods(3);
        caller_list();
    }
    // w_ is not cleared when a test closes its window, so each case must open through here again
    // before it reads w_.
    pub_w_report_preview_quov* open(const pub_s_report_quov& r) {
        w_ = open_preview(r);
        return w_;
    }
    // The number of objects of that name in the body.
    int body_objects(const std::string& name) const {
        // The object names come back separated by tabs. A tab is appended so that the loop also
        // counts the last name, which otherwise has no tab after it. For example, "a\tb" becomes
        // "a\tb\t" and yields "a" and then "b".
        const std::string list = w_->dwc2->Describe("DataWindow.Objects") + "\t";
        int n = 0;
        std::size_t at = 0, tab;
        while ((tab = list.find('\t', at)) != std::string::npos) {
            // Only whole names are compared, so "zelmo_no_t" is not counted when asking for
            // "zelmo_no".
            n += list.substr(at, tab - at) == name ? 1 : 0;
            at = tab + 1;
        }
        return n;
    }
};

// Sheet type and column decide the mask. A "报表" right-aligns price (1) and centres oper_date (2),
// while a "单据" keeps alignment 0 for both. qty, cnt, valid_date and item_no keep alignment 0 and
// no format.
TEST_F(CompositionTest, MasksFollowTypeTagAndKind) {
    struct Case {
        const char* type;
        const char* column;
        const char* alignment;
        const char* format;
    };
    // Designed alignment 0 and no format ("?") where nothing changes.
    const Case cases[] = {
        {"报表", "price", "1", "0.000"},
        {"单据", "price", "0", "0.000"},
        {"报表", "amount", "1", "#,##0.00"},
        {"报表", "qty", "0", "?"},
        {"报表", "cnt", "0", "?"},
        {"报表", "valid_date", "0", "?"},
        {"报表", "oper_date", "2", "yyyy-mm-dd"},
        {"单据", "oper_date", "0", "yyyy-mm-dd"},
        {"报表", "item_no", "0", "?"},
        {"报表", "item_no_t", "0", "!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.column);
        ASSERT_NE(open(record(c.type)), nullptr);
        EXPECT_EQ(w_->dwc2->Describe(std::string(c.column) + ".Alignment"), c.alignment);
        const std::string format = w_->dwc2->Describe(std::string(c.column) + ".Format");
        // "!" marks the heading case, whose format is not compared at all; only its alignment is
        // checked.
        if (std::string(c.format) != "!") {
            EXPECT_EQ(format, c.format);
        }
        // Each case closes and flushes its preview before the next one, so no earlier window is
        // left for the next opening.
        rt::Close(w_);
        flush();
    }
}

TEST_F(CompositionTest, RowNumbersAppearOnceAndFollowTheOrder) {
    ASSERT_NE(open(record()), nullptr);
    EXPECT_EQ(body_objects("zelmo_no"), 1);
    // A second wf_lineno(true) must not add a second row-number column or heading.
    w_->wf_lineno(true);
    w_->wf_lineno(true);
    EXPECT_EQ(body_objects("zelmo_no"), 1);
    EXPECT_EQ(body_objects("zelmo_no_t"), 1);
    EXPECT_EQ(w_->dwc2->Describe("zelmo_no_t.text"), "序号");
    EXPECT_EQ(w_->dwc2->Describe("zelmo_no.format"), "#,##0");
    struct Property {
        const char* name;
        const char* value;
    };
    for (const Property& p : {Property{"zelmo_no.x", "0"}, Property{"zelmo_no.y", "5"},
                              Property{"zelmo_no.width", "151"}, Property{"zelmo_no.height", "70"},
                              Property{"zelmo_no.tag", "int"}, Property{"zelmo_no.alignment", "2"},
                              Property{"zelmo_no.band", "detail"}, Property{"zelmo_no_t.y", "10"},
                              Property{"zelmo_no_t.band", "header"}, Property{"zelmo_no_t.alignment", "2"}})
        EXPECT_EQ(w_->dwc2->Describe(p.name), p.value) << p.name;
    // After a descending sort, row 1 holds the last goods code, yet getrow() there still answers
    // 1: the numbers follow the order shown, not the order retrieved.
    w_->dwc2->SetSort(rt::String("item_no D"));
    w_->dwc2->Sort();
    EXPECT_EQ(w_->dwc2->Describe("evaluate('getrow()', 1)"), "1");
    EXPECT_EQ(w_->dwc2->GetItemString(1, "item_no").str(), "69000003");
    w_->wf_lineno(false);
    EXPECT_EQ(body_objects("zelmo_no"), 0);
    EXPECT_EQ(body_objects("zelmo_no_t"), 0);
    // std::nullopt after switching off leaves the columns off; it does not bring them back.
    w_->wf_lineno(std::nullopt);
    EXPECT_EQ(body_objects("zelmo_no"), 0);
}

TEST_F(CompositionTest, BorderGridAndZoomTakeOnlyTheirValues) {
    ASSERT_NE(open(record()), nullptr);
    // Border 6 goes to rep, rep_detail and rep_footer, while rep_footer_1 keeps border 0.
    w_->wf_border(rt::String("6"));
    for (const char* r : {"rep", "rep_detail", "rep_footer"})
        EXPECT_EQ(w_->dw_report->Describe(std::string(r) + ".Border"), "6") << r;
    EXPECT_EQ(w_->dw_report->Describe("rep_footer_1.Border"), "0");
    // The body's handle still names the body the report shows.
    rt::dw::DataWindow* body = nullptr;
    ASSERT_EQ(w_->dw_report->GetChild("rep_detail", body), 1);
    // If the pointers differed, later calls on dwc2 would change a body that the report no longer
    // shows.
    EXPECT_EQ(body, w_->dwc2);
    w_->wf_gridline(rt::String("1"));
    EXPECT_EQ(w_->dwc2->Describe("DataWindow.Grid.Lines"), "1");
    w_->wf_zoom(rt::String("75"));
    EXPECT_EQ(w_->dw_report->Describe("DataWindow.Print.Preview.Zoom"), "75");
    // Values the set-up cannot mean change nothing.
    for (const char* bad : {"-1", "7", "", "1 report_name.text='x'", "12"}) {
        SCOPED_TRACE(bad);
        w_->wf_border(rt::String(bad));
        w_->wf_gridline(rt::String(bad));
        EXPECT_EQ(w_->dw_report->Describe("rep.Border"), "6");
        EXPECT_EQ(w_->dwc2->Describe("DataWindow.Grid.Lines"), "1");
        EXPECT_EQ(w_->dw_report->Describe("report_name.text"), "商品档案");
    }
    // A zoom with anything after the number is refused whole: it stays at 75 instead of taking the
    // leading 50.
    w_->wf_zoom(rt::String("50 report_name.text='x'"));
    EXPECT_EQ(w_->dw_report->Describe("DataWindow.Print.Preview.Zoom"), "75");
    EXPECT_EQ(w_->dw_report->Describe("report_name.text"), "商品档案");
}

// Each index of the four lists is one created object. is_cre_flag "0" makes a header text named
// column_t, "1" and "2" make a summary compute named column_temp, and "3" destroys the named
// object. The cnt row has no is_cre_exp entry, so it creates nothing.
TEST_F(CompositionTest, CreatedObjectsTotalsAndRemovals) {
    pub_s_report_quov r = record("报表");
    r.is_create =
        rt::String("create text(band=header text='前' x='0' y='0' height='60' width='100' name=t_before)");
    r.is_destroy = rt::String("destroy t_before");
    r.is_cre_flag = {rt::String("0"), rt::String("2"), rt::String("1"),
                     rt::String("9"), rt::String("3"), rt::String("0")};
    r.is_cre_colname = {rt::String("price"), rt::String("amount"),      rt::String("qty"),
                        rt::String("x"),     rt::String("item_name_t"), rt::String("cnt")};
    r.is_cre_exp = {rt::String("单价'元'"), rt::String("sum(amount for all)"), rt::String("sum(qty for all)"),
                    rt::String(""), rt::String("")};  // the last row has no expression: skipped
    r.is_group_name = {rt::String("header"), rt::String("summary"), rt::String("summary"),
                       rt::String(""),       rt::String(""),        rt::String("")};
    ASSERT_NE(open(r), nullptr);
    // The single quote in the expression comes through as part of the heading text; create_text
    // escapes it with a tilde.
    EXPECT_EQ(w_->dwc2->Describe("price_t.text"), "单价'元'");
    EXPECT_EQ(w_->dwc2->Describe("price_t.x"), "730");
    EXPECT_EQ(w_->dwc2->Describe("price_t.width"), "200");
    EXPECT_EQ(w_->dwc2->Describe("amount_temp.expression"), "sum(amount for all)");
    EXPECT_EQ(w_->dwc2->Describe("amount_temp.band"), "summary");
    // Created with the money mask, then the masks give it the host's money mask again.
    EXPECT_EQ(w_->dwc2->Describe("amount_temp.format"), "#,##0.00");
    // qty_temp was created with flag "1", whose text carries the mask "#######.##" and the tag
    // money. It still ends with the money mask, as the check after it shows.
    EXPECT_EQ(w_->dwc2->Describe("qty_temp.x"), "1150");
    EXPECT_EQ(w_->dwc2->Describe("qty_temp.format"),
              "#,##0.00");  // a numeric total tagged money takes the money mask
    EXPECT_EQ(w_->dwc2->Describe("qty_temp.tag"), "money");
    EXPECT_EQ(w_->dwc2->Describe("qty_temp.y"), "1");
    EXPECT_EQ(w_->dwc2->Describe("qty_temp.height"), "60");
    EXPECT_EQ(w_->dwc2->Describe("price_t.y"), "3");
    EXPECT_EQ(w_->dwc2->Describe("price_t.height"), "65");
    EXPECT_EQ(w_->dwc2->Describe("DataWindow.Summary.Height"), "72");
    // Flag "3" on item_name_t destroyed that heading, so Describe answers "!" for it.
    EXPECT_EQ(w_->dwc2->Describe("item_name_t.text"), "!");
    EXPECT_EQ(w_->dwc2->Describe("cnt_t.text"), "!");
    EXPECT_EQ(w_->dwc2->Describe("t_before.text"), "!");  // is_destroy ran after the rows
}

// This test has is_create and is_destroy but no is_cre_flag rows. The object from is_create
// therefore stays: is_destroy is not run without those rows.
TEST_F(CompositionTest, DestroyRunsOnlyWhenRowsExist) {
    pub_s_report_quov r = record("报表");
    r.is_create =
        rt::String("create text(band=header text='前' x='0' y='0' height='60' width='100' name=t_before)");
    r.is_destroy = rt::String("destroy t_before");
    ASSERT_NE(open(r), nullptr);
    EXPECT_EQ(w_->dwc2->Describe("t_before.text"), "前");
}

// Each of the five header and footer objects is visible when its key is missing or is exactly
// "true". "TRUE", an empty value and " true" with a leading blank all hide it, so the value is
// neither trimmed nor case-folded.
TEST_F(CompositionTest, HeaderAndFooterSwitches) {
    struct Case {
        const char* value;  // nullptr: key missing
        const char* visible;
    };
    const Case cases[] = {{nullptr, "1"}, {"true", "1"}, {"false", "0"},
                          {"TRUE", "0"},  {"", "0"},     {" true", "0"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(missing)");
        // Deleting the ini file first makes the missing-key case truly missing, instead of
        // inheriting the previous case's keys.
        QFile::remove(QString::fromStdString(host_->gvar.initfile.str()));
        if (c.value)
            for (const char* key :
                 {"print_company", "page_comaddr", "page_prtdate", "page_prtman", "page_pageno"})
                set_ini("app_env", key, c.value);
        ASSERT_NE(open(record()), nullptr);
        for (const char* o :
             {"t_comp_name", "t_comp_address", "t_print_date", "t_print_man", "t_page_number"})
            EXPECT_EQ(w_->dw_report->Describe(std::string(o) + ".visible"), c.visible) << o;
        rt::Close(w_);
        flush();
    }
}

// Arguments are amount, paid and discount. The state is "2" when paid plus discount equals the
// amount (60+40=100, 50=50), "1" when something is paid but the sum differs (120 against 100
// included), and "0" when nothing is paid. Nulls count as nothing: a null amount with 10 paid
// gives "1".
TEST_F(CompositionTest, PaymentStates) {
    struct Case {
        const char* a;
        const char* p;
        const char* d;
        const char* state;
    };
    const Case cases[] = {{"100", "60", "40", "2"},      {"100", "120", nullptr, "1"},
                          {"100", "0", "0", "0"},        {"100", nullptr, nullptr, "0"},
                          {nullptr, "10", nullptr, "1"}, {"50", "50", nullptr, "2"}};
    // Null decimals stand where a case has nullptr. Every non-null text in the cases parses, so
    // the dereference of the parse result holds.
    const auto v = [](const char* s) {
        return s ? rt::Value(*rt::Decimal::parse(s)) : rt::Value::null(rt::ValueType::Decimal);
    };
    for (const Case& c : cases)
        EXPECT_EQ(pub_w_report_preview_quov::payment_state(v(c.a), v(c.p), v(c.d)), c.state)
            << (c.a ? c.a : "null") << " " << (c.p ? c.p : "null") << " " << (c.d ? c.d : "null");
}

TEST_F(CompositionTest, StampTextsAreTheGoldenOnes) {
    // The payment mark sits at x 1850 with a frame width of 240, and the approval stamp sits at x
    // 2400 with width 190. The text lies 10 to the right inside its frame.
    const auto mark = pub_w_report_preview_quov::stamp_texts(false, rt::String("全部付款"), rt::String("1"));
    EXPECT_EQ(
        mark.frame,
        "create roundrectangle(band=Foreground x='1850' y='50' height='80' width='240' ellipseheight='10' "
        "ellipsewidth='20' name=wq_mark_band tag='' brush.hatch='7' brush.color='8421631' pen.style='0' "
        "pen.width='5' pen.color='8421631' background.mode='1')");
    EXPECT_EQ(mark.text,
              "create text(band=Foreground color='8421631' alignment='0' border='0' height.autosize=No "
              "moveable = 0 "
              "x='1860' y='76' height='80' width='220' text='全部付款' name=wq_mark tag='' font.face='楷书' "
              "font.height='-9' font.weight='200' Font.Escapement='0' background.mode='1' )");
    const auto approve =
        pub_w_report_preview_quov::stamp_texts(true, rt::String("已审核的单据"), rt::String("0"));
    EXPECT_EQ(
        approve.frame,
        "create roundrectangle(band=Foreground x='2400' y='40' height='80' width='190' ellipseheight='10' "
        "ellipsewidth='20' name=wq_mark_band tag='' brush.hatch='7' brush.color='0' pen.style='0' "
        "pen.width='5' pen.color='0' background.mode='1')");
    // The approval text keeps only its first four characters: "已审核的单据" is shown as "已审核的".
    EXPECT_THAT(approve.text,
                testing::HasSubstr("x='2410' y='45' height='80' width='180' text='已审核的' name"));
    struct Colour {
        const char* type;
        const char* mark;
        const char* approve;
    };
    // Type "0" is the only case where the two stamps differ: the mark is 8421631 and the approval
    // is 0. Types "2" and "3" share a colour for both stamps, and an unknown type falls back to
    // 8421631.
    for (const Colour& c : {Colour{"0", "8421631", "0"}, Colour{"2", "4227072", "4227072"},
                            Colour{"3", "16728128", "16728128"}, Colour{"x", "8421631", "8421631"}}) {
        EXPECT_THAT(pub_w_report_preview_quov::stamp_texts(false, rt::String("a"), rt::String(c.type)).frame,
                    testing::HasSubstr(std::string("brush.color='") + c.mark + "'"))
            << c.type;
        EXPECT_THAT(pub_w_report_preview_quov::stamp_texts(true, rt::String("a"), rt::String(c.type)).frame,
                    testing::HasSubstr(std::string("brush.color='") + c.approve + "'"))
            << c.type;
    }
    // The single quote is escaped as "~'", so it does not end the quoted text inside the created
    // object.
    EXPECT_THAT(pub_w_report_preview_quov::stamp_texts(false, rt::String("O'x"), rt::String("1")).text,
                testing::HasSubstr("text='O~'x'"));
}

// A flow row of 100, 60 paid and 40 discount gives state "2", shown as "全部付款". The stamp appears
// only when the markflag variable holds 1, and " 1 " with blanks counts as 1. A missing variable
// or "0" shows no stamp.
TEST_F(CompositionTest, StampsNeedTheMarkFlagAndFollowTheSheet) {
    exec(
        "INSERT INTO rp_t_accout_payrec_flow (voucher_no, sheet_amount, paid_amount, disc_amt) VALUES "
        "('SO1', 100, 60, 40)");
    struct Case {
        const char* markflag;  // nullptr: no variable
        const char* text;      // the payment stamp, "!" none
    };
    for (const Case& c :
         {Case{nullptr, "!"}, Case{"0", "!"}, Case{" 1 ", "全部付款"}, Case{"1", "全部付款"}}) {
        SCOPED_TRACE(c.markflag ? c.markflag : "(none)");
        exec("DELETE FROM sys_t_system");
        if (c.markflag)
            exec("INSERT INTO sys_t_system (sys_var_id, sys_var_value) VALUES ('markflag', ?)",
                 {rt::Value(c.markflag)});
        pub_s_report_quov r = record("报表");
        r.is_transno = rt::String("SO");
        r.is_sheetno = rt::String("SO1");
        ASSERT_NE(open(r), nullptr);
        EXPECT_EQ(w_->dw_report->Describe("wq_mark.text"), c.text);
        if (std::string(c.text) != "!") {
            // A second wf_mark replaces the stamp rather than adding to it. wf_mark(false, …) then
            // removes both the text and its frame.
            w_->wf_mark(true, rt::String("没有付款"), rt::String("1"));
            EXPECT_EQ(w_->dw_report->Describe("wq_mark.text"), "没有付款");  // only the second remains
            w_->wf_mark(false, rt::String(""), rt::String("1"));
            EXPECT_EQ(w_->dw_report->Describe("wq_mark.text"), "!");
            EXPECT_EQ(w_->dw_report->Describe("wq_mark_band.x"), "!");
        }
        rt::Close(w_);
        flush();
    }
    // A sales sheet by name without a number: the caller's paid_flag on its current row, else not paid.
    exec("DELETE FROM sys_t_system");
    exec("INSERT INTO sys_t_system (sys_var_id, sys_var_value) VALUES ('markflag', '1')");
    // The header list is made on the caller window and handed over as dw_1. The preview reads
    // paid_flag from the current row: 2 is paid in full, 1 partly, and 0 or no row means not paid.
    rt::DataWindowControl header(caller_, "dw_header");
    ASSERT_EQ(header.SetDataObject("preview_sale_header"), 1);
    struct Flag {
        const char* paid_flag;  // nullptr: no current row
        const char* stamp;
    };
    for (const Flag& f :
         {Flag{"2", "全部付款"}, Flag{"1", "部分付款"}, Flag{"0", "没有付款"}, Flag{nullptr, "没有付款"}}) {
        SCOPED_TRACE(f.paid_flag ? f.paid_flag : "(no row)");
        // Reset leaves no rows, so the nullptr case really has no current row.
        header.Reset();
        if (f.paid_flag) {
            header.InsertRow(0);
            header.SetItem(1, "paid_flag", rt::Value(f.paid_flag));
            header.SetRow(1);
        }
        pub_s_report_quov r = record("报表", "销售单");
        r.dw_1 = &header;
        ASSERT_NE(open(r), nullptr);
        EXPECT_EQ(w_->dw_report->Describe("wq_mark.text"), f.stamp);
        rt::Close(w_);
        flush();
    }
}

TEST_F(CompositionTest, ApprovalStampOnADocumentsTitleBlock) {
    exec("INSERT INTO sys_t_system (sys_var_id, sys_var_value) VALUES ('markflag', '1')");
    ASSERT_NE(open(record("单据")), nullptr);
    // The host's title block retrieves no row here: no stamp.
    EXPECT_EQ(w_->dwc1->Describe("wq_mark.text"), "!");
    // The stamp reads approve_flag from the title block's row, so a row holding "1" is inserted
    // before wf_mark_sheetapprove is called. Type "0" gives colour 0, as in stamp_texts.
    w_->dwc1->InsertRow(0);
    w_->dwc1->SetItem(1, "approve_flag", rt::Value("1"));
    w_->wf_mark_sheetapprove(true, rt::String("已审核"), rt::String("0"));
    EXPECT_EQ(w_->dwc1->Describe("wq_mark.text"), "已审核");
    EXPECT_EQ(w_->dwc1->Describe("wq_mark.color"), "0");
    EXPECT_EQ(w_->wf_fleet_dwdisplay(w_->dwc2), true);
}

// A list that numbers its rows itself, as the module's lists do: a getrow() column at the left in
// a CJK face without grouping, then the goods code right of it.
constexpr const char* kNumberedList = R"srd(release 10;
datawindow(units=0 processing=1 color=16777215 )
header(height=72 color="536870912" )
detail(height=72 color="536870912" )
table(column=(type=char(15) name=item_no dbname="item_no" )
 retrieve="SELECT item_no FROM sp_t_item_info ORDER BY item_no" )
text(band=header text="序号" x="9" y="8" height="56" width="160" name=seq_t font.face="宋体" font.height="-9" font.charset="134" )
text(band=header text="商品编码" x="178" y="8" height="56" width="300" name=item_no_t )
compute(band=detail alignment="2" expression="getrow()" x="9" y="4" height="64" width="160" format="[GENERAL]" name=seq font.face="宋体" font.height="-9" font.weight="400" font.charset="134" )
column(band=detail id=1 x="178" y="4" height="64" width="300" name=item_no )
)srd";

// Previews of long lists: the row-number column (the preview's own, or the list's) is wide enough
// for the last row's number in its font, on screen and at a printer's resolution, and the columns
// right of it make room instead of being covered.
class RowNumberWidth : public PreviewTest {
protected:
    // `count` goods in one statement: the list of a big store.
    void many_goods(long count) {
        // The recursive query counts from 1 to count, and printf pads each number to eight digits
        // ("00000001"). This inserts 120000 goods in one statement.
        exec(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
            "INSERT INTO sp_t_item_info (item_no, item_name) SELECT printf('%08d', i), 'x' FROM n",
            {rt::Value(static_cast<std::int32_t>(count))});
    }
    // Whether `text` fits `column` of the body at `dpi` in the column's own font (the painter's
    // defaults where it sets none: Arial, 9 points, weight 400, character set 0).
    static bool fits(rt::dw::DataWindow& body, const std::string& column, const std::string& text,
                     double dpi) {
        // A property that is not only digits and minus signs falls back to unset; this includes
        // the "?" and "!" Describe answers for unset or missing properties, and an empty answer.
        // "-9" still reads as -9.
        const auto number = [&](const char* what, int unset) {
            const std::string v = body.Describe(column + what);
            return v.find_first_not_of("-0123456789") == std::string::npos && !v.empty() ? std::stoi(v)
                                                                                         : unset;
        };
        const std::string face = body.Describe(column + ".font.face");
        const rt::Units u(dpi, dpi);
        const QFont f = rt::dw::dw_font(QString::fromStdString(face == "?" || face == "!" ? "Arial" : face),
                                        number(".font.height", -9), number(".font.weight", 400),
                                        number(".font.charset", 0), false, false, u);
        // The room is the column width converted to pixels at this resolution, less the text inset
        // on each side. The number fits when its advance is no wider than that.
        const double room = u.px_x(std::stod(body.Describe(column + ".width"))) - 2 * rt::dw::kTextInset;
        return QFontMetricsF(f).horizontalAdvance(QString::fromStdString(text)) <= room;
    }
};

TEST_F(RowNumberWidth, TheLastRowNumberFitsAndTheNextColumnMovesAside) {
    // The library answers only the numbered list's source, and nullopt for any other name, so
    // other lists are still found elsewhere.
    rt::app().add_library(rt::dw::Library([](std::string_view name) -> std::optional<std::string> {
        if (name == "preview_numbered_list") return std::string(kNumberedList);
        return std::nullopt;
    }));
    struct Case {
        const char* list;
        long rows;
        const char* column;
        const char* last;  // the last row's number as the column shows it
        const char* next;  // the column right of it
        long width;        // the designed width, kept while it is wide enough
    };
    // With 3 rows the designed widths 151 and 160 are kept. With 120000 rows a width of 0 means
    // the width is not checked, only that the number fits. The preview's column groups digits
    // ("120,000") through its "#,##0" format; the list's own "[GENERAL]" does not ("120000").
    const Case cases[] = {
        {"preview_goods_list", 3, "zelmo_no", "3", "item_name", 151},
        {"preview_numbered_list", 3, "seq", "3", "item_no", 160},
        {"preview_goods_list", 120000, "zelmo_no", "120,000", "item_name", 0},
        {"preview_numbered_list", 120000, "seq", "120000", "item_no", 0},
    };
    long had = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.list) + " " + std::to_string(c.rows));
        // The goods are refilled only when the count changes, since consecutive cases of the same
        // size use the same rows.
        if (c.rows != had) {
            exec("DELETE FROM sp_t_item_info");
            many_goods(c.rows);
            had = c.rows;
        }
        caller_list(c.list);
        ASSERT_EQ(list_->RowCount(), c.rows);
        pub_w_report_preview_quov* w = open_preview(record());
        ASSERT_NE(w, nullptr);
        rt::dw::DataWindow& body = *w->dwc2;
        ASSERT_EQ(body.RowCount(), c.rows);
        // The number must fit both at screen resolution and at printer resolution.
        for (double dpi : {96.0, 600.0}) EXPECT_TRUE(fits(body, c.column, c.last, dpi)) << dpi;
        const long x = std::stol(body.Describe(std::string(c.column) + ".x"));
        const long width = std::stol(body.Describe(std::string(c.column) + ".width"));
        if (c.width) {
            EXPECT_EQ(width, c.width);
        }
        // The heading takes the column's width, and both the next column and its heading must
        // start at or after the column's right edge, so nothing is covered.
        EXPECT_EQ(body.Describe(std::string(c.column) + "_t.width"), std::to_string(width));
        EXPECT_GE(std::stol(body.Describe(std::string(c.next) + ".x")), x + width);
        EXPECT_GE(std::stol(body.Describe(std::string(c.next) + "_t.x")), x + width);
        // Switched off and on again, as the page set-up does: the same width, nothing moved twice.
        const std::string next_x = body.Describe(std::string(c.next) + ".x");
        // Switching the numbers off and on must leave the width unchanged and must not shift the
        // next column a second time.
        w->wf_lineno(false);
        w->wf_lineno(true);
        EXPECT_EQ(body.Describe(std::string(c.column) + ".width"), std::to_string(width));
        EXPECT_EQ(body.Describe(std::string(c.next) + ".x"), next_x);
        rt::Close(w);
        rt::Close(caller_);
        flush();
    }
}

}  // namespace

namespace {

TEST(PreviewModifyTexts, RowNumbersAndCreatedObjectsAreTheGoldenTexts) {
    // The pair holds the detail compute first and its header text second, both 151 wide at x 0.
    const auto lineno = pub_w_report_preview_quov::lineno_texts();
    EXPECT_EQ(
        lineno.first,
        "create compute(band=Detail color='0' alignment='2' border='0' pointer='bitmap\\3dgarrol.cur'  "
        "resizeable=1 moveable=1 x='0' y='5' height='70' width='151' name=zelmo_no tag='int' format='#,##0' "
        "expression='getrow()' font.face='Arial' font.height='-9' font.weight='400' Background.Mode='1')");
    EXPECT_EQ(lineno.second,
              "create text(band=Header color='0' alignment='2' border='0' height.autosize=No moveable=1 "
              "x='0' y='10' "
              "height='70' width='151' text='序号' name=zelmo_no_t tag='' font.height='-9' font.weight='400' "
              "Background.Mode='1')");
    struct Case {
        const char* flag;
        const char* exp;
        const char* text;
    };
    // All cases use column "amount", x "940", width "200" and mask "#,##0.00". Flag "0" makes the
    // heading amount_t with the quote escaped, "1" makes a total with the fixed "#######.##" mask,
    // and "2" makes a total with the given mask. Flag "3" destroys the column, and any other flag
    // gives an empty text.
    const Case cases[] = {
        {"0", "金额's",
         "create text(band=header alignment='2' text='金额~'s' border='0' color='0'  x='940' y='3' "
         "height='65' "
         "width='200'  name=amount_t font.face='Arial' font.height='-9' font.weight='400'  font.family='2'  "
         "font.pitch='2' font.charset='0' background.mode='2' background.color='16777215' )"},
        {"1", "sum(amount for all)",
         "create compute(band=summary alignment='1' border='0' height.autosize=Yes moveable=0 resizeable=0 "
         "x='940' "
         "y='1' height='60' width='200' format='#######.##' name=amount_temp tag='money' "
         "expression='sum(amount for all)'  font.face='Arial' font.height='-9' font.weight='700' "
         "background.mode='1')"},
        {"2", "sum(amount for all)",
         "create compute(band=summary alignment='1' border='0' height.autosize=Yes moveable=0 resizeable=0 "
         "x='940' "
         "y='1' height='60' width='200' format='#,##0.00' name=amount_temp tag='money' "
         "expression='sum(amount for all)'  font.face='Arial' font.height='-9' font.weight='700' "
         "background.mode='1')"},
        {"3", "", "destroy amount"},
        {"4", "x", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pub_w_report_preview_quov::create_text(c.flag, "amount", rt::String(c.exp), "summary",
                                                         "940", "200", rt::String("#,##0.00")),
                  c.text)
            << c.flag;
}

}  // namespace
