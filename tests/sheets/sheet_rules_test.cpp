// The rules the maintenance sheets read from tables: the mode chosen by the open parameter, the
// receiving sheet filter, the required keys per form and the delete question per list.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "sheets/browse_mode.h"
#include "sheets/delete_question.h"
#include "sheets/required_keys.h"

namespace {

// One row of the mode table: the open parameter, the expected title, both data objects, the form's
// height, and whether the confirm control is visible.
struct ModeCase {
    const char* name;
    rt::String parm;
    rt::String title;  // null: the designed title stays
    const char* freeform;
    const char* grid;
    long height;
    bool confirm;
};

TEST(BrowseMode, FirstCharacterSelectsTheMode) {
    // A default-constructed rt::String is null, and it marks the cases where the designed title
    // stays.
    const rt::String designed;
    const std::vector<ModeCase> cases = {
        {"goods", "B", "商品档案", "dw_item_info_freeform", "dw_item_info_grid", 0, false},
        {"suppliers", "S", "供应商档案", "dw_sup_info_freeform", "dw_sup_info_grid", 900, false},
        {"manufacturers", "F", "生产企业档案", "dw_fac_info_freeform", "dw_fac_info_grid", 300, false},
        {"inspections", "J", "食品检验", "dw_jianyan_freeform", "dw_jianyan_grid", 500, false},
        {"receiving", "I", "进货入库", "dw_in_freeform", "dw_in_grid", 600, true},
        {"receiving for one sheet", "I0001", "进货入库", "dw_in_freeform", "dw_in_grid", 600, true},
        {"only the first character counts", "BSF", "商品档案", "dw_item_info_freeform", "dw_item_info_grid",
         0, false},
        {"lower case is no mode", "b", designed, "dw_item_info_freeform", "dw_item_info_grid", 0, false},
        {"lower case receiving", "i0001", designed, "dw_item_info_freeform", "dw_item_info_grid", 0, false},
        {"blank before the letter", " S", designed, "dw_item_info_freeform", "dw_item_info_grid", 0, false},
        {"empty", "", designed, "dw_item_info_freeform", "dw_item_info_grid", 0, false},
        {"null", rt::String(), designed, "dw_item_info_freeform", "dw_item_info_grid", 0, false},
        {"a Chinese character", "商品", designed, "dw_item_info_freeform", "dw_item_info_grid", 0, false},
    };
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // browse_mode reads only the parameter's first character, so "I0001" gives the same mode
        // as "I".
        const sheets::BrowseMode m = sheets::browse_mode(c.parm);
        EXPECT_EQ(m.title, c.title);
        EXPECT_EQ(m.freeform_object, c.freeform);
        EXPECT_EQ(m.grid_object, c.grid);
        EXPECT_EQ(m.freeform_height, c.height);
        EXPECT_EQ(m.confirm_visible, c.confirm);
    }
}

// Everything after "I" becomes the sheet number unchanged, blanks included, inside single quotes.
// Each quote becomes ~' and each tilde is doubled, so 1' or '1'='1 gives 1~' or ~'1~'=~'1.
TEST(BrowseMode, ReceivingSheetNumberBecomesAnEscapedFilter) {
    struct Case {
        const char* name;
        rt::String parm;
        std::optional<std::string> filter;
    };
    const std::vector<Case> cases = {
        {"a sheet number", "IPI2008010100001", "sheet_no='PI2008010100001'"},
        {"a one-character number", "I7", "sheet_no='7'"},
        {"taken unchanged, blanks included", "I 01 ", "sheet_no=' 01 '"},
        {"a quote cannot end the text", "I1' or '1'='1", "sheet_no='1~' or ~'1~'=~'1'"},
        {"a tilde is doubled", "IA~B", "sheet_no='A~~B'"},
        {"Chinese text", "I单号一", "sheet_no='单号一'"},
        {"receiving alone", "I", std::nullopt},
        {"another mode", "B0001", std::nullopt},
        {"lower case", "i0001", std::nullopt},
        {"null", rt::String(), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // There is no filter when nothing follows "I", when the mode is another one, when the
        // letter is lower case, or when the parameter is null.
        EXPECT_EQ(sheets::receiving_sheet_filter(c.parm), c.filter);
    }
}

// Keys as (column, message) pairs, for comparison.
std::vector<std::pair<std::string, std::string>> keys_of(std::string_view dataobject) {
    // Copies each key's column and message into strings, so the list can be compared with string
    // literals.
    std::vector<std::pair<std::string, std::string>> out;
    for (const sheets::RequiredKey& k : sheets::required_keys(dataobject))
        out.emplace_back(std::string(k.column), std::string(k.message));
    return out;
}

// The lookup matches the exact form name. A grid name, an upper-case name or an empty name gives
// no keys, and dw_in_freeform lists item_no before sheet_no.
TEST(RequiredKeys, KeysAndMessagesPerForm) {
    using Keys = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(keys_of("dw_item_info_freeform"), (Keys{{"item_no", "商品编码不能为空"}}));
    EXPECT_EQ(keys_of("dw_sup_info_freeform"), (Keys{{"supc_no", "供应商编码不能为空"}}));
    EXPECT_EQ(keys_of("dw_fac_info_freeform"), (Keys{{"fac_yyzz", "企业营业执照不能为空"}}));
    EXPECT_EQ(keys_of("dw_jianyan_freeform"), (Keys{{"item_no", "商品编码不能为空"}}));
    EXPECT_EQ(keys_of("dw_in_freeform"),
              (Keys{{"item_no", "商品编码不能为空"}, {"sheet_no", "单号不能为空"}}));
    EXPECT_EQ(keys_of("dw_item_info_grid"), Keys{});
    EXPECT_EQ(keys_of("DW_ITEM_INFO_FREEFORM"), Keys{});
    EXPECT_EQ(keys_of(""), Keys{});
}

// Rows are numbered from 1. Null and "" count as empty, while blanks count as a value. The rows
// are scanned in order, and within a row the keys go in list order.
TEST(RequiredKeys, FirstEmptyKeyInRowOrder) {
    using Row = std::map<std::string, rt::String>;
    struct Case {
        const char* name;
        std::vector<Row> rows;
        std::optional<std::string> message;
    };
    const std::vector<Case> cases = {
        {"every key filled", {{{"item_no", "0001"}, {"sheet_no", "S1"}}}, std::nullopt},
        {"goods code missing", {{{"item_no", rt::String()}, {"sheet_no", "S1"}}}, "商品编码不能为空"},
        {"sheet number missing", {{{"item_no", "0001"}, {"sheet_no", rt::String()}}}, "单号不能为空"},
        {"both missing: the goods code is told", {{{"item_no", ""}, {"sheet_no", ""}}}, "商品编码不能为空"},
        {"empty text is empty", {{{"item_no", "0001"}, {"sheet_no", ""}}}, "单号不能为空"},
        {"blanks are a value", {{{"item_no", "  "}, {"sheet_no", " "}}}, std::nullopt},
        {"a row's keys before the next row's",
         {{{"item_no", "0001"}, {"sheet_no", ""}}, {{"item_no", ""}, {"sheet_no", "S2"}}},
         "单号不能为空"},
        {"a later row",
         {{{"item_no", "0001"}, {"sheet_no", "S1"}}, {{"item_no", ""}, {"sheet_no", "S2"}}},
         "商品编码不能为空"},
        {"no rows", {}, std::nullopt},
        // A row marked "untouched" is a new row nobody typed into: passed over.
        {"only an untouched new row",
         {{{"untouched", "1"}, {"item_no", ""}, {"sheet_no", ""}}},
         std::nullopt},
        {"a touched row after an untouched one",
         {{{"untouched", "1"}, {"item_no", ""}, {"sheet_no", ""}}, {{"item_no", ""}, {"sheet_no", "S2"}}},
         "商品编码不能为空"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto item = [&](long row, std::string_view column) {
            // Because .at is used, a request for a row outside 1..n or for a column the row lacks
            // throws, and that fails the case.
            return c.rows.at(static_cast<std::size_t>(row - 1)).at(std::string(column));
        };
        const auto untouched = [&](long row) {
            // A row counts as untouched when it has an "untouched" entry, whatever its value; such
            // rows are skipped even if their keys are empty.
            return c.rows.at(static_cast<std::size_t>(row - 1)).count("untouched") > 0;
        };
        // The range runs from 1 to the row count; for "no rows" it is 1..0, so nothing is scanned
        // and the result is nullopt.
        const auto found = sheets::first_empty_key(sheets::required_keys("dw_in_freeform"), 1,
                                                   static_cast<long>(c.rows.size()), item, untouched);
        // The found message is turned into a string so it can be compared with the expected
        // optional.
        EXPECT_EQ(found ? std::optional<std::string>(std::string(*found)) : std::nullopt, c.message);
    }
}

// Each list maps to the column holding its key and a wording around that key; a null key drops the
// key from the sentence but keeps the rest.
TEST(DeleteQuestion, WordingPerList) {
    struct Case {
        const char* grid;
        rt::String key;
        const char* column;
        const char* text;
    };
    const std::vector<Case> cases = {
        {"dw_item_info_grid", "6901234", "item_no", "确认要删除商品6901234吗?"},
        {"dw_sup_info_grid", "S01", "supc_no", "确认要删除供应商S01吗?"},
        {"dw_fac_info_grid", "光明乳业", "fac_name", "确认要删除生产企业光明乳业吗?"},
        {"dw_jianyan_grid", "6901234", "item_no", "确认要删除商品6901234的检验记录吗?"},
        {"dw_in_grid", "PI0001", "sheet_no", "确认要删除单据PI0001吗?"},
        {"dw_item_info_grid", rt::String(), "item_no", "确认要删除商品吗?"},
        {"dw_in_grid", rt::String(), "sheet_no", "确认要删除单据吗?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.grid);
        const auto q = sheets::delete_question(c.grid);
        ASSERT_TRUE(q.has_value());
        EXPECT_EQ(q->key_column, c.column);
        EXPECT_EQ(sheets::delete_question_text(*q, c.key), c.text);
    }
    // The lookup matches the exact list name: a form name, an upper-case name or an empty name has
    // no question.
    EXPECT_FALSE(sheets::delete_question("dw_item_info_freeform").has_value());
    EXPECT_FALSE(sheets::delete_question("DW_ITEM_INFO_GRID").has_value());
    EXPECT_FALSE(sheets::delete_question("").has_value());
}

}  // namespace
