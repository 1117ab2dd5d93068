// Outside text spliced into a Modify value through escape_text reads back exactly as typed: a tab
// stays a character of the text (it does not part it into a default and an expression), and so do
// line breaks, quotes and the escape character, through Modify, a stored layout fragment and the
// whole definition text.
#include <gtest/gtest.h>

#include <string>

#include "runtime/dw/data/datawindow.h"
#include "runtime/dw/expr/expression.h"
#include "runtime/dw/expr/modify_values.h"

namespace rt::dw {
namespace {

constexpr const char* kTitled = R"dw(release 10;
datawindow(units=0 processing=0 )
header(height=100 )
detail(height=100 )
table(column=(type=char(10) name=a dbname="t.a" ) )
text(band=header text="x" x="9" y="4" height="50" width="300" name=t_title )
)dw";

TEST(EscapedText, HeadingsAndTitlesReadBackExactlyAsTyped) {
    DataWindow dw;
    auto loaded = Definition::parse(kTitled);
    ASSERT_TRUE(loaded.ok());
    dw.SetDefinition(std::move(loaded.definition));
    const std::string texts[] = {"\t5.",         "a\tb\tc", "\t",     "line\nnext\r\nlast",
                                 "~t",           "~\t",     "it's ~", "\"quoted\"\ttab",
                                 "tab at end\t", "列\t表"};
    for (const std::string& text : texts) {
        ASSERT_EQ(dw.Modify(text_assignment(String("t_title"), ".Text=", String(text))), "") << text;
        EXPECT_EQ(dw.Describe("t_title.text"), text) << text;
        ASSERT_EQ(dw.ModifyLayout("t_title.text='" + escape_text(text) + "'"), "") << text;
        EXPECT_EQ(dw.Describe("t_title.text"), text) << text;
        auto again = Definition::parse(dw.Describe("datawindow.syntax"));
        ASSERT_TRUE(again.ok()) << text;
        EXPECT_EQ(again.definition.describe("t_title.text"), text) << text;
    }
    // A default and its expression are still parted by ~t, and written back that way.
    ASSERT_EQ(dw.Modify("t_title.text='a~tif(1=1, ~'b~', ~'c~')'"), "");
    EXPECT_EQ(dw.Describe("t_title.text"), "\"a~tif(1=1, ~'b~', ~'c~')\"");
    auto again = Definition::parse(dw.Describe("datawindow.syntax"));
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(again.definition.describe("t_title.text"), "\"a~tif(1=1, ~'b~', ~'c~')\"");
}

}  // namespace
}  // namespace rt::dw
