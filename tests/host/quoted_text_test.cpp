// Outside text goes into a definition, a Modify value or an expression by one escape, whichever
// part of the program writes it: each writer's result reads back as the text itself, whatever
// tilde, quote or control character it holds, and the empty text stays empty.
#include <gtest/gtest.h>

#include <string>

#include "host/pick_list.h"
#include "runtime/dw/data/datawindow.h"
#include "runtime/dw/expr/modify_values.h"
#include "runtime/dw/syntax/text.h"
#include "runtime/sql/transaction.h"

namespace {

using rt::dw::escape_text;

constexpr const char* kOneColumn = R"dw(release 10;
datawindow(units=0 processing=0 )
header(height=100 )
detail(height=100 )
table(column=(type=char(20) name=a dbname="t.a" ) )
text(band=header text="x" x="9" y="4" height="50" width="300" name=a_t )
)dw";

// A name for SQL between double quotes: a double quote doubled.
std::string sql_name(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    return out;
}

TEST(QuotedText, EveryWriterReadsBackTheTextAsItWas) {
    const std::string texts[] = {"~", "'", "\"", "\t", "\r", "\n", "", "a~'\"\t\r\nb~t"};
    for (const std::string& text : texts) {
        SCOPED_TRACE(::testing::PrintToString(text));
        rt::dw::DataWindow dw;
        auto loaded = rt::dw::Definition::parse(kOneColumn);
        ASSERT_TRUE(loaded.ok());
        dw.SetDefinition(std::move(loaded.definition));

        // A Modify value, spliced by hand and by the Modify text builder.
        ASSERT_EQ(dw.Modify("a_t.text='" + escape_text(text) + "'"), "");
        EXPECT_EQ(dw.Describe("a_t.text"), text);
        ASSERT_EQ(dw.Modify(rt::dw::text_assignment(rt::String("a_t"), ".Text=", rt::String(text))), "");
        EXPECT_EQ(dw.Describe("a_t.text"), text);

        // The whole definition written out and read in again.
        auto again = rt::dw::Definition::parse(dw.Describe("datawindow.syntax"));
        ASSERT_TRUE(again.ok());
        EXPECT_EQ(again.definition.describe("a_t.text"), text);

        // A string of an expression: the row that holds the text is found, not the other one.
        dw.SetItem(dw.InsertRow(0), 1, rt::Value(rt::String("other")));
        dw.SetItem(dw.InsertRow(0), 1, rt::Value(rt::String(text)));
        EXPECT_EQ(dw.Find("a='" + escape_text(text) + "'", 1, 2), 2);

        // The pick list's definition: the result column's name is its heading.
        rt::Transaction sqlca;
        ASSERT_EQ(sqlca.connect("sqlite::memory:"), 0) << sqlca.SQLErrText;
        host::PickList list;
        ASSERT_EQ(list.load(sqlca, "select 1 as \"" + sql_name(text) + "\""), 0) << sqlca.SQLErrText;
        ASSERT_EQ(list.columns().at(0).name, text);
        rt::dw::DataWindow pick;
        ASSERT_EQ(list.fill(pick), 1);
        EXPECT_EQ(pick.Describe(list.name(0) + "_t.text"), text);
    }
}

}  // namespace
