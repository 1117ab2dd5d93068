// The column layout rows read under a title and template and the Modify assignments built from
// them for the screen and for printing.
#include "sheets/column_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "sheets_fixture.h"

namespace {

// Fills the seven fields the tests vary, in order: column object, heading object, heading text,
// print flag, display flag, x and width; every other field of the row keeps its default.
sheets::ColumnLayoutRow layout_row(rt::String column, rt::String head, rt::String head_name, rt::String print,
                                   rt::String display, rt::String x, rt::String width) {
    sheets::ColumnLayoutRow r;
    r.column_code = std::move(column);
    r.head_code = std::move(head);
    r.head_name = std::move(head_name);
    r.print_flag = std::move(print);
    r.display_flag = std::move(display);
    r.x = std::move(x);
    r.width = std::move(width);
    return r;
}

// Show takes the display flag ("0") and Print takes the print flag ("1"), so Visible differs. The
// order also differs: Show sets the column's X and Width before the heading's, while Print sets
// both X values and then both Widths. Every assignment ends in a space, and the heading text comes
// last in quotes.
TEST(ColumnLayout, ShowAndPrintTextsOfOneRow) {
    const auto r = layout_row("item_no", "item_no_t", "商品编码", "1", "0", "100", "300");
    EXPECT_EQ(sheets::layout_assignments(r, sheets::LayoutUse::Show),
              "item_no.Visible=0 item_no_t.Visible=0 item_no.X=100 item_no.Width=300 item_no_t.X=100 "
              "item_no_t.Width=300 item_no_t.Text='商品编码' ");
    EXPECT_EQ(sheets::layout_assignments(r, sheets::LayoutUse::Print),
              "item_no.Visible=1 item_no_t.Visible=1 item_no.X=100 item_no_t.X=100 item_no.Width=300 "
              "item_no_t.Width=300 item_no_t.Text='商品编码' ");
}

// Each case drops only the assignments its bad or null value feeds. A quote becomes ~' and a tilde
// becomes ~~. A null x or width drops both objects' X or Width. A value that is not a whole
// number, such as "5.5", "5 c.Visible=0" or "'", is left out, while "-20" is kept.
TEST(ColumnLayout, StoredValuesAreSplicedSafely) {
    struct Case {
        const char* name;
        sheets::ColumnLayoutRow row;
        const char* show;
    };
    const std::vector<Case> cases = {
        {"a quote and a tilde in the heading", layout_row("c", "c_t", "O'Neil~s", "1", "1", "5", "6"),
         "c.Visible=1 c_t.Visible=1 c.X=5 c.Width=6 c_t.X=5 c_t.Width=6 c_t.Text='O~'Neil~~s' "},
        {"an empty heading", layout_row("c", "c_t", "", "1", "1", "5", "6"),
         "c.Visible=1 c_t.Visible=1 c.X=5 c.Width=6 c_t.X=5 c_t.Width=6 c_t.Text='' "},
        {"null heading: no text assignment", layout_row("c", "c_t", rt::String(), "1", "1", "5", "6"),
         "c.Visible=1 c_t.Visible=1 c.X=5 c.Width=6 c_t.X=5 c_t.Width=6 "},
        {"null x", layout_row("c", "c_t", "H", "1", "1", rt::String(), "6"),
         "c.Visible=1 c_t.Visible=1 c.Width=6 c_t.Width=6 c_t.Text='H' "},
        {"null width", layout_row("c", "c_t", "H", "1", "1", "5", rt::String()),
         "c.Visible=1 c_t.Visible=1 c.X=5 c_t.X=5 c_t.Text='H' "},
        {"null flag", layout_row("c", "c_t", "H", "1", rt::String(), "5", "6"),
         "c.X=5 c.Width=6 c_t.X=5 c_t.Width=6 c_t.Text='H' "},
        {"a fraction is not a whole number", layout_row("c", "c_t", "H", "1", "1", "5.5", "6"),
         "c.Visible=1 c_t.Visible=1 c.Width=6 c_t.Width=6 c_t.Text='H' "},
        {"a negative x is one", layout_row("c", "c_t", "H", "1", "1", "-20", "6"),
         "c.Visible=1 c_t.Visible=1 c.X=-20 c.Width=6 c_t.X=-20 c_t.Width=6 c_t.Text='H' "},
        {"an x that carries an assignment", layout_row("c", "c_t", "H", "1", "1", "5 c.Visible=0", "6"),
         "c.Visible=1 c_t.Visible=1 c.Width=6 c_t.Width=6 c_t.Text='H' "},
        {"a flag that is not a number", layout_row("c", "c_t", "H", "1", "'", "5", "6"),
         "c.X=5 c.Width=6 c_t.X=5 c_t.Width=6 c_t.Text='H' "},
        {"a column name that is no object name", layout_row("c x.Visible=0", "c_t", "H", "1", "1", "5", "6"),
         "c_t.Visible=1 c_t.X=5 c_t.Width=6 c_t.Text='H' "},
        {"a null heading name", layout_row("c", rt::String(), "H", "1", "1", "5", "6"),
         "c.Visible=1 c.X=5 c.Width=6 "},
        {"everything null",
         layout_row(rt::String(), rt::String(), rt::String(), rt::String(), rt::String(), rt::String(),
                    rt::String()),
         ""},
    };
    // SCOPED_TRACE puts the case name on any failure inside the loop, so a failing expectation
    // names its row.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sheets::layout_assignments(c.row, sheets::LayoutUse::Show), c.show);
    }
}

// Writes rows into sp_t_sys_sheet_detail_info through the fixture's connection and reads them back
// with read_column_layout, so each test checks the real query against stored rows.
class ColumnLayoutReader : public SheetsTest {
protected:
    // The heading object is always the column name plus "_t". Print flag '1', order_no 1,
    // type_flag '1', an empty title_label and oper_id '0001' are fixed. A null heading name or x
    // is bound as a string-typed null, and width is never null.
    void add(const char* main, const char* tmpl, const char* dw, const char* column, const char* head_name,
             const char* x, const char* width, const char* display = "1") {
        exec(
            "INSERT INTO sp_t_sys_sheet_detail_info (main_name, template_name, dw_name, title_label, "
            "column_code,"
            " head_name, head_code, print_flag, display_flag, order_no, type_flag, x, width, oper_id)"
            " VALUES (?, ?, ?, '', ?, ?, ?, '1', ?, 1, '1', ?, ?, '0001')",
            {main, tmpl, dw, column,
             head_name ? rt::Value(head_name) : rt::Value::null(rt::ValueType::String),
             std::string(column) + "_t", display, x ? rt::Value(x) : rt::Value::null(rt::ValueType::String),
             width});
    }
    // Flattens each row to "column|heading|head code|display|x|width|order", writing NULL for a
    // null heading or x so that a null can be told apart from empty text.
    std::vector<std::string> read(const rt::String& main, const rt::String& tmpl) {
        std::vector<std::string> out;
        for (const sheets::ColumnLayoutRow& r : sheets::read_column_layout(sqlca_, main, tmpl))
            out.push_back(r.column_code.str() + "|" + (r.head_name.is_null() ? "NULL" : r.head_name.str()) +
                          "|" + r.head_code.str() + "|" + r.display_flag.str() + "|" +
                          (r.x.is_null() ? "NULL" : r.x.str()) + "|" + r.width.str() + "|" +
                          r.order_no.str());
        return out;
    }
};

// Only rows with both this title and this template come back. The other template's row and the
// other title's row are skipped, and the display flag "0" row is still read. The result is sorted
// because the read order is not asserted. An unknown or null title gives nothing.
TEST_F(ColumnLayoutReader, RowsOfTheTitleAndTemplateOnly) {
    add("商品档案", "默认", "dw_item_info_grid", "item_no", "编码", "100", "300");
    add("商品档案", "默认", "dw_item_info_grid", "item_name", "名称", "400", "500", "0");
    add("商品档案", "缺省", "dw_item_info_grid", "item_size", "规格", "900", "200");
    add("供应商档案", "默认", "dw_sup_info_grid", "supc_no", "编号", "100", "300");
    auto got = read("商品档案", "默认");
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<std::string>{"item_name|名称|item_name_t|0|400|500|1",
                                             "item_no|编码|item_no_t|1|100|300|1"}));
    EXPECT_EQ(read("生产企业档案", "默认"), std::vector<std::string>{});
    EXPECT_EQ(read(rt::String(), "默认"), std::vector<std::string>{});
}

// Three rows differ only in dw_name. The two with equal fields come back once, and the one with a
// different heading stays separate.
TEST_F(ColumnLayoutReader, EqualRowsOfOtherDataWindowsCountOnce) {
    add("商品档案", "默认", "dw_item_info_grid", "item_no", "编码", "100", "300");
    add("商品档案", "默认", "dw_other_grid", "item_no", "编码", "100", "300");
    add("商品档案", "默认", "dw_third_grid", "item_no", "编号", "100", "300");
    auto got = read("商品档案", "默认");
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<std::string>{"item_no|编号|item_no_t|1|100|300|1",
                                             "item_no|编码|item_no_t|1|100|300|1"}));
}

// A null heading and a null x are read back as nulls, not as empty text.
TEST_F(ColumnLayoutReader, NullsComeBackAsNulls) {
    add("商品档案", "默认", "dw_item_info_grid", "item_no", nullptr, nullptr, "300");
    EXPECT_EQ(read("商品档案", "默认"), (std::vector<std::string>{"item_no|NULL|item_no_t|1|NULL|300|1"}));
}

}  // namespace
