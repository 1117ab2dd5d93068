// The syntax trees and errors of definition, Modify and Describe texts.
#include "runtime/dw/syntax/parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace rt::dw;

namespace {

TEST(DefinitionParser, ReadsEntriesAttributesAndNestedLists) {
    ParsedDefinition p = parse_definition(
        "release 10;\n"
        "datawindow(units=0 processing=1 )\n"
        "table(column=(type=char(10) updatewhereclause=yes name=item_no dbname=\"t.item_no\" )\n"
        " retrieve=\"SELECT item_no FROM t WHERE a = :as_a\" arguments=((\"as_a\", string),(\"adt\", "
        "datetime)) )\n"
        "group(level=1 by=(\"item_no\" , \"item_name\" ) trail_footer = yes )\n"
        "Text(band=header text='a b' name= t_1 Font.Face=\"宋体\")\n");
    ASSERT_FALSE(p.error) << p.error->text();
    EXPECT_EQ(p.file.release, "10");
    ASSERT_EQ(p.file.entries.size(), 4u);

    const SyntaxEntry& table = p.file.entries[1];
    const SyntaxValue& column = table.items[0].value;
    ASSERT_TRUE(column.is_list);
    EXPECT_EQ(column.items[0].name, "type");
    EXPECT_EQ(column.items[0].value.text, "char(10)");
    EXPECT_FALSE(column.items[0].value.quoted);
    EXPECT_EQ(column.items[3].value.text, "t.item_no");
    EXPECT_EQ(table.items[1].value.text, "SELECT item_no FROM t WHERE a = :as_a");
    const SyntaxValue& args = table.items[2].value;
    ASSERT_EQ(args.items.size(), 2u);
    EXPECT_EQ(args.items[1].value.items[0].value.text, "adt");
    EXPECT_EQ(args.items[1].value.items[1].value.text, "datetime");

    const SyntaxEntry& group = p.file.entries[2];
    ASSERT_EQ(group.items[1].value.items.size(), 2u);
    EXPECT_EQ(group.items[1].value.items[1].value.text, "item_name");
    EXPECT_EQ(group.items[2].name, "trail_footer");
    EXPECT_EQ(group.items[2].value.text, "yes");

    const SyntaxEntry& text = p.file.entries[3];
    EXPECT_EQ(text.kind, "text");
    EXPECT_EQ(text.items[2].name, "name");
    EXPECT_EQ(text.items[2].value.text, "t_1");
    EXPECT_EQ(text.items[3].name, "font.face");
    EXPECT_EQ(text.pos, (SourcePos{6, 1}));
}

// Each row wraps its quoted value as the sole attribute of a text entry, so the first item of the
// first entry holds the resolved text. A tilde before any other character yields that character
// (so "~x" reads as x), backslashes are kept as written, and a raw line break inside quotes is
// accepted.
TEST(DefinitionParser, ResolvesTildeEscapesAndKeepsBackslashes) {
    struct Row {
        const char* name;
        const char* value;  // the quoted value as written
        const char* text;   // its text
    };
    const Row rows[] = {
        {"single quote in double quotes", R"("it's")", "it's"},
        {"escaped double quote", R"("say ~"hi~"")", "say \"hi\""},
        {"escaped single quote", R"('it~'s')", "it's"},
        {"escaped tilde", R"("a~~b")", "a~b"},
        {"line break escapes", R"("a~r~nb")", "a\r\nb"},
        {"tab escape", R"("1~t0")", "1\t0"},
        {"tilde before another character", R"("~x")", "x"},
        {"backslash is plain", R"('bitmap\hand.cur')", "bitmap\\hand.cur"},
        {"raw line break", "\"a\nb\"", "a\nb"},
    };
    for (const Row& r : rows) {
        ParsedDefinition p = parse_definition(std::string("text(text=") + r.value + ")");
        ASSERT_FALSE(p.error) << r.name << ": " << p.error->text();
        EXPECT_EQ(p.file.entries[0].items[0].value.text, r.text) << r.name;
    }
}

// Errors read "Line L Column C: reason", with the position where the parser stopped. An
// unterminated string points at its opening quote: in `text(text="abc )` the quote is column 11.
// Columns count characters, not bytes: in `text(text="宋体" x=)` each Chinese character is one
// column, so the `)` is column 18, where a byte count would give 22.
TEST(DefinitionParser, ErrorsNameLineColumnAndReason) {
    struct Row {
        const char* name;
        const char* text;
        const char* error;
    };
    const Row rows[] = {
        {"unterminated string", "datawindow(units=0)\ntext(text=\"abc )\n",
         "Line 2 Column 11: unterminated string"},
        {"missing closing parenthesis", "text(band=detail x=1\n", "Line 1 Column 5: missing \")\""},
        {"attribute without value", "text(band=detail x= )", "Line 1 Column 21: missing value"},
        {"attribute without equals", "text(band detail)", "Line 1 Column 6: expected \"=\" after \"band\""},
        {"entry without parenthesis", "datawindow units=0",
         "Line 1 Column 12: expected \"(\" after \"datawindow\""},
        {"stray character", "text(band=detail) )", "Line 1 Column 19: unexpected character \")\""},
        {"malformed release", "release ten;", "Line 1 Column 1: malformed release line"},
        {"columns count characters", "text(text=\"宋体\" x=)", "Line 1 Column 18: missing value"},
        {"tilde at the end", "text(text=\"a~", "Line 1 Column 11: unterminated string"},
    };
    for (const Row& r : rows) {
        ParsedDefinition p = parse_definition(r.text);
        ASSERT_TRUE(p.error) << r.name;
        EXPECT_EQ(p.error->text(), r.error) << r.name;
    }
}

// A byte order mark and a line starting with "$" before the release line are skipped and add no
// entry.
TEST(DefinitionParser, SkipsFileHeaderLinesAndByteOrderMark) {
    ParsedDefinition p =
        parse_definition("\xEF\xBB\xBF$header line of the file\nrelease 10;\ndatawindow(units=0)\n");
    ASSERT_FALSE(p.error) << p.error->text();
    ASSERT_EQ(p.file.entries.size(), 1u);
    EXPECT_EQ(p.file.entries[0].kind, "datawindow");
}

// Ten thousand open parentheses must end in an error rather than unbounded nesting. `message`
// holds the reason alone, without the position prefix.
TEST(DefinitionParser, BoundsNestingDepth) {
    std::string deep = "text(x=" + std::string(10000, '(') + ")";
    ParsedDefinition p = parse_definition(deep);
    ASSERT_TRUE(p.error);
    EXPECT_EQ(p.error->message, "lists nested too deeply");
}

// Statements are separated by blanks or line breaks. "destroy column amount" sets column_keyword
// and keeps only the name. The first destroy starts the second line, hence {2, 1}. `quoted` tells
// '300' apart from the bare No.
TEST(ModifyParser, SplitsStatements) {
    ParsedModify m = parse_modify(
        "t_title.X = '300' t_title.Border='0' item_no.Visible=1\n"
        "destroy zelmo_sort_a destroy column amount create compute(band=header name= zelmo_sort_a x=\"1\") "
        "DataWindow.Detail.Height.AutoSize=No");
    ASSERT_FALSE(m.error) << m.error->text();
    ASSERT_EQ(m.statements.size(), 7u);
    const auto& a0 = std::get<Assignment>(m.statements[0]);
    EXPECT_EQ(a0.target, "t_title.X");
    EXPECT_EQ(a0.value, "300");
    EXPECT_TRUE(a0.quoted);
    EXPECT_EQ(std::get<Assignment>(m.statements[2]).value, "1");
    const auto& d0 = std::get<DestroyStatement>(m.statements[3]);
    EXPECT_EQ(d0.name, "zelmo_sort_a");
    EXPECT_FALSE(d0.column_keyword);
    EXPECT_EQ(d0.pos, (SourcePos{2, 1}));
    const auto& d1 = std::get<DestroyStatement>(m.statements[4]);
    EXPECT_EQ(d1.name, "amount");
    EXPECT_TRUE(d1.column_keyword);
    const auto& c = std::get<CreateStatement>(m.statements[5]);
    EXPECT_EQ(c.entry.kind, "compute");
    EXPECT_EQ(c.entry.items[1].value.text, "zelmo_sort_a");
    const auto& a6 = std::get<Assignment>(m.statements[6]);
    EXPECT_EQ(a6.value, "No");
    EXPECT_FALSE(a6.quoted);
}

// Statements parsed before the failing one are kept. When the first statement fails, as in
// "a.text='x'b", none are kept. A leading "=" with no target gives the generic "incorrect syntax".
TEST(ModifyParser, KeepsStatementsBeforeASyntaxError) {
    struct Row {
        const char* name;
        const char* text;
        std::size_t statements;
        const char* error;
    };
    const Row rows[] = {
        {"missing equals", "a.x=1 a.y 2", 1, "Line 1 Column 11: expected \"=\" after \"a.y\""},
        {"missing value", "a.x=1 a.y=", 1, "Line 1 Column 11: missing value for \"a.y\""},
        {"unterminated value", "a.x=1 a.text='abc", 1, "Line 1 Column 14: unterminated string"},
        {"text glued to a quoted value", "a.text='x'b a.y=1", 0,
         "Line 1 Column 11: expected a blank after the value of \"a.text\""},
        {"destroy without a name", "a.x=1 destroy ", 1,
         "Line 1 Column 15: expected an object name after \"destroy\""},
        {"lone equals", "= 5", 0, "Line 1 Column 1: incorrect syntax"},
    };
    for (const Row& r : rows) {
        ParsedModify m = parse_modify(r.text);
        EXPECT_EQ(m.statements.size(), r.statements) << r.name;
        ASSERT_TRUE(m.error) << r.name;
        EXPECT_EQ(m.error->text(), r.error) << r.name;
    }
}

// Items are split on blanks and line breaks, and path case is kept as written. An evaluate call
// yields the unescaped expression and the integer row.
TEST(DescribeParser, SplitsPathsAndEvaluateCalls) {
    std::vector<DescribeItem> items = parse_describe(
        "datawindow.objects  evaluate('lookupdisplay(oper_id)',1) Item_No.X\nevaluate( \"a ~\"b~\"\" , 12 )");
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0].kind, DescribeItem::Kind::Path);
    EXPECT_EQ(items[0].path, "datawindow.objects");
    EXPECT_EQ(items[1].kind, DescribeItem::Kind::Evaluate);
    EXPECT_EQ(items[1].expression, "lookupdisplay(oper_id)");
    EXPECT_EQ(items[1].row, 1);
    EXPECT_EQ(items[2].path, "Item_No.X");
    EXPECT_EQ(items[3].expression, "a \"b\"");
    EXPECT_EQ(items[3].row, 12);

    // No row, an empty row, an unquoted expression and a missing ")" each give one Invalid item
    // rather than an error.
    for (const char* bad : {"evaluate('x')", "evaluate('x', )", "evaluate(x, 1)", "evaluate('x', 1"}) {
        std::vector<DescribeItem> b = parse_describe(bad);
        ASSERT_EQ(b.size(), 1u) << bad;
        EXPECT_EQ(b[0].kind, DescribeItem::Kind::Invalid) << bad;
    }
}

// Whatever escape_text returns, put between single quotes in a Modify assignment, must parse back
// to the original text. This holds for tildes, quotes, control characters and the empty string.
TEST(Escape, QuotedTextReadsBackUnchanged) {
    for (std::string_view text :
         {"plain", "it's", "say \"hi\"", "a~b", "~'", "line\r\nbreak\ttab", "bitmap\\hand.cur", ""}) {
        ParsedModify m = parse_modify("t.text='" + escape_text(text) + "'");
        ASSERT_FALSE(m.error) << text;
        ASSERT_EQ(m.statements.size(), 1u) << text;
        EXPECT_EQ(std::get<Assignment>(m.statements[0]).value, text);
    }
}

}  // namespace
