// The definition model: typed access, copies, nested reports, hooks and the guarded Modify.
#include <gtest/gtest.h>

#include <cstdint>

#include "runtime/dw/model/definition.h"
#include "runtime/dw/model/edit_style.h"
#include "runtime/dw/syntax/fixture_library.h"

using namespace rt::dw;
using dwtest::fixture;
using dwtest::fixture_library;

namespace {

// Round trip for each fixture: its syntax is parsed again and must give an equal model
// (operator==) and the same text. The fixture library is passed so that the nested reports of
// composite_report can be loaded by name while parsing.
TEST(Definition, FixturesReadBackFromTheirSyntax) {
    for (const char* name : {"grid_goods", "form_receiving", "composite_report"}) {
        Definition d = fixture(name);
        LoadResult again = Definition::parse(d.syntax(), fixture_library(), name);
        // On failure, both the parse error and the syntax that caused it are printed, so a
        // mismatch can be found without rerunning.
        ASSERT_TRUE(again.ok()) << name << ": " << again.error->text() << "\n" << d.syntax();
        EXPECT_TRUE(again.definition == d) << name << "\n" << d.syntax();
        EXPECT_EQ(again.definition.syntax(), d.syntax()) << name;
    }
}

// One Modify mixes a create, escaped quotes and tildes, a visible value followed by an expression
// after a tab escape, a text with a line break, a destroy and a table sort. The syntax written
// afterwards must still parse back to an equal definition.
TEST(Definition, ModifiedDefinitionReadsBackFromItsSyntax) {
    Definition d = fixture("form_receiving");
    // Modify answers with an empty string on success and with the error text otherwise. Every test
    // here relies on that.
    ASSERT_EQ(d.modify("create text(band=header.1 text='a ~'b~' ~~ \"c\"' x='1' y='2' height='3' width='4' "
                       "visible='1~tif(x > 0, 1, 0)' name=t_new) t_title.text='x~r~ny' destroy l_1 "
                       "DataWindow.Table.Sort='sheet_no D'"),
              "");
    LoadResult again = Definition::parse(d.syntax(), fixture_library(), "form_receiving");
    ASSERT_TRUE(again.ok()) << again.error->text();
    EXPECT_TRUE(again.definition == d) << d.syntax();
}

// The arguments= entry appears only when the table has retrieval arguments. grid_goods has two
// (checked below); form_receiving has none.
TEST(Definition, SyntaxHasArgumentsExactlyWhenTheObjectTakesRetrievalArguments) {
    EXPECT_NE(fixture("grid_goods").describe("DataWindow.syntax").find("arguments="), std::string::npos);
    EXPECT_EQ(fixture("form_receiving").describe("DataWindow.syntax").find("arguments="), std::string::npos);
}

// Columns are numbered from 1. Lookup by name ignores case, as "ITEM_NAME" finds column 2. An
// unknown name gives 0 rather than an error.
TEST(Definition, ColumnsByNameAndNumber) {
    Definition d = fixture("grid_goods");
    ASSERT_EQ(d.column_count(), 5);
    EXPECT_EQ(d.column_number("ITEM_NAME"), 2);
    EXPECT_EQ(d.column_number("nosuch"), 0);
    const Column& amount = d.column(3);
    EXPECT_EQ(amount.name, "amount");
    EXPECT_EQ(amount.kind, ColumnType::Decimal);
    EXPECT_EQ(amount.size, 4);
    // value_type maps the declared column type to the runtime type. Decimal stays Decimal here,
    // and the identity column below maps to Long.
    EXPECT_EQ(amount.value_type(), rt::ValueType::Decimal);
    EXPECT_TRUE(d.column(1).key);
    EXPECT_EQ(d.column(1).size, 15);
    // The initial value is kept as the text written in the definition, not as a computed date.
    EXPECT_EQ(d.column(4).initial, "today");
    EXPECT_EQ(d.column(4).value_type(), rt::ValueType::DateTime);
    EXPECT_TRUE(d.column(1).updatable);
    EXPECT_FALSE(d.column(5).updatable);

    const Table& t = d.table();
    EXPECT_EQ(t.update_table, "sp_t_item_info");
    ASSERT_EQ(t.arguments.size(), 2u);
    EXPECT_EQ(t.arguments[1].name, "adt_from");
    EXPECT_EQ(t.arguments[1].type, "datetime");

    Definition f = fixture("form_receiving");
    EXPECT_TRUE(f.column(1).identity);
    EXPECT_EQ(f.column(1).value_type(), rt::ValueType::Long);
    // The retrieve statement is kept exactly as written, including its double-quoted literal.
    EXPECT_EQ(f.table().retrieve,
              "SELECT flow_id, sheet_no, approve_flag, pay_kind, oper_date FROM sp_t_yw_purchase_detail "
              "WHERE isnull(approve_flag, '0') = '0' AND sheet_no <> \"x\"");
    EXPECT_TRUE(f.table().updatekeyinplace);
}

// A property keeps its plain value and its expression apart. number() reads only the plain value,
// and returns the given default when the property is missing.
TEST(Definition, ObjectsCarryExpressionValuedProperties) {
    Definition d = fixture("grid_goods");
    const Object* amount = d.object("AMOUNT");
    ASSERT_NE(amount, nullptr);
    const Property* color = amount->get("color");
    ASSERT_NE(color, nullptr);
    EXPECT_EQ(color->value, "33554432");
    EXPECT_EQ(color->expression, "if(amount < 0, 255, 33554432)");
    EXPECT_EQ(amount->number("x"), 1176);
    // The colour reads as its plain number even though an expression is attached to it.
    EXPECT_EQ(amount->number("color", -1), 33554432);
    EXPECT_EQ(amount->number("nosuch", -1), -1);
}

// Copying a definition copies the nested reports too. A change made through rep.Object in the copy
// leaves the original unchanged. Describe joins the answers for several properties with line
// breaks, in the order they were asked.
TEST(Definition, CopiesAreIndependentDownToNestedReports) {
    Definition original = fixture("composite_report");
    Definition copy = original;
    EXPECT_TRUE(copy == original);
    ASSERT_EQ(copy.modify("report_name.text='changed' rep.Object.t_title.text='changed too'"), "");
    EXPECT_EQ(original.describe("report_name.text rep.Object.t_title.text"), "报表标题\n收货单");
    EXPECT_EQ(copy.describe("report_name.text rep.Object.t_title.text"), "changed\nchanged too");
    EXPECT_FALSE(copy == original);
}

// report() gives a pointer only for report objects. report_name is a text object, so it gives
// null, just as an unknown name does.
TEST(Definition, NestedReportStaysAtItsAddressWhenItsDataObjectIsReplaced) {
    Definition d = fixture("composite_report");
    Definition* body = d.report("rep_detail");
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(d.report("report_name"), nullptr);
    EXPECT_EQ(d.report("nosuch"), nullptr);
    // The serial is taken before the reload so that the test can tell a fresh load from an
    // untouched one.
    const std::uint64_t before = body->serial();
    EXPECT_EQ(body->dataobject(), "grid_goods");

    // A child handle changes the nested definition; the composite sees it.
    ASSERT_EQ(body->modify("create compute(band=detail expression='getrow()' x='0' y='5' height='70' "
                           "width='151' name=zelmo_no)"),
              "");
    // The composite reaches the nested definition through rep_detail.Object, so the object created
    // through the child pointer shows up there.
    EXPECT_NE(d.describe("rep_detail.Object.DataWindow.Objects").find("zelmo_no"), std::string::npos);

    // Setting the data object, also to the same one, loads it fresh: created objects are gone.
    ASSERT_EQ(d.modify("rep_detail.DataObject='grid_goods'"), "");
    // The reload replaces the content but keeps the same address, so pointers held to the nested
    // report stay valid. The new serial and the "!" answer for zelmo_no show that the content was
    // replaced.
    EXPECT_EQ(d.report("rep_detail"), body);
    EXPECT_NE(body->serial(), before);
    EXPECT_EQ(body->describe("zelmo_no.type"), "!");
    EXPECT_TRUE(*body == fixture("grid_goods"));
}

// Every name this library is asked for returns a definition that reports itself, so loading nests
// without end unless a depth limit stops it. The loop walks down the inner reports until one is
// null or empty. The depth must be more than one level and less than 20.
TEST(Definition, ReportsThatContainThemselvesStopAtABoundedDepth) {
    Library self([](std::string_view) -> std::optional<std::string> {
        return std::string("datawindow(processing=5)\nreport(band=detail dataobject=\"self\" name=inner)\n");
    });
    LoadResult r = Definition::load("self", self);
    ASSERT_TRUE(r.ok()) << r.error->text();
    const Definition* d = &r.definition;
    int depth = 0;
    while (d && !d->empty()) {
        d = d->report("inner");
        ++depth;
    }
    EXPECT_GT(depth, 1);
    EXPECT_LT(depth, 20);
}

// Sources are asked in the order they were added, and the first one that answers wins. "a" is
// answered by the first source (processing 1). "b" falls through to the second (processing 4). A
// library with no sources fails with the not-found error.
TEST(Definition, LibraryAsksItsSourcesInOrder) {
    Library lib;
    lib.add([](std::string_view n) -> std::optional<std::string> {
        if (n == "a") return std::string("datawindow(processing=1)");
        return std::nullopt;
    });
    lib.add([](std::string_view) -> std::optional<std::string> {
        return std::string("datawindow(processing=4)");
    });
    EXPECT_EQ(Definition::load("a", lib).definition.processing(), 1);
    EXPECT_EQ(Definition::load("b", lib).definition.processing(), 4);
    LoadResult missing = Definition::load("b", Library());
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error->text(), "Line 1 Column 1: data object \"b\" not found");
}

// Without hooks, evaluate cannot be answered and gives "!". With hooks, evaluate is handed the
// expression and the row, and coltype asks expression_type (which answers "long" only for
// getrow()). DataWindow.Printer is looked up as the lower-case path "printer". item_no.x still
// comes from the model itself.
TEST(Definition, DescribeHooksAnswerWhatOnlyTheDataLayerKnows) {
    Definition d = fixture("grid_goods");
    EXPECT_EQ(d.describe("evaluate('lookupdisplay(supcust_no)',1)"), "!");

    std::string seen_expression;
    long seen_row = 0;
    DescribeHooks hooks;
    hooks.evaluate = [&](std::string_view expression, long row) {
        seen_expression = std::string(expression);
        seen_row = row;
        return std::string("甲供应商");
    };
    hooks.expression_type = [](std::string_view expression) {
        return std::string(expression == "getrow()" ? "long" : "number");
    };
    hooks.runtime_property = [](std::string_view path) -> std::optional<std::string> {
        if (path == "printer") return std::string("Office Printer");
        return std::nullopt;
    };
    EXPECT_EQ(
        d.describe("evaluate('lookupdisplay(supcust_no)',1) seq.coltype DataWindow.Printer item_no.x", hooks),
        "甲供应商\nlong\nOffice Printer\n178");
    EXPECT_EQ(seen_expression, "lookupdisplay(supcust_no)");
    EXPECT_EQ(seen_row, 1);
}

// Object notation ignores case in its paths. set() returns "" on success or the error text.
// Setting 90 and then 100 shows that the later value replaces the earlier one.
TEST(Definition, ObjectNotationReadsAndWritesTheSameProperties) {
    Definition d = fixture("composite_report");
    EXPECT_EQ(d.set("DataWindow.Print.Preview.Zoom", "90"), "");
    EXPECT_EQ(d.set("DataWindow.Print.Preview.Zoom", "100"), "");
    EXPECT_EQ(d.get("datawindow.print.preview.zoom"), "100");
    // Borders of the nested reports, as the page set-up passes them: "6" applies, "-1" is refused.
    EXPECT_EQ(d.set("rep.Border", "6"), "");
    EXPECT_EQ(d.get("rep.border"), "6");
    // A refused border value returns an error and leaves the value set before it (6) in place.
    EXPECT_EQ(d.set("rep.Border", "-1"), "Line 1 Column 1: bad value for \"rep.Border\": \"-1\"");
    EXPECT_EQ(d.get("rep.border"), "6");
    // Values are taken as they are: quotes are part of the text.
    EXPECT_EQ(d.set("report_name.Text", "'a'"), "");
    EXPECT_EQ(d.get("report_name.text"), "'a'");
    EXPECT_EQ(d.get("nosuch.text"), "!");
    EXPECT_EQ(d.set("nosuch.text", "x"), "Line 1 Column 1: unknown object \"nosuch\"");
}

// Each text names an object, band or property that does not exist, including a third header group
// the fixture lacks. Modify must report an error and leave the definition equal to its copy taken
// beforehand.
TEST(Definition, ModifyNamingAMissingObjectChangesNothing) {
    Definition d = fixture("grid_goods");
    const Definition before = d;
    for (const char* text : {"nosuch.x=10", "destroy nosuch", "nosuch.Object.t.x=1",
                             "DataWindow.Header.3.Height=10", "item_no.nosuch=1", "datawindow.nosuch=1"}) {
        EXPECT_NE(d.modify(text), "") << text;
        EXPECT_TRUE(d == before) << text;
    }
}

// Pages laid out from a definition stand while its page serial stays: the print job's properties
// (where the pages go and how many times) leave it, whatever else a Modify or set names moves it.
TEST(Definition, ThePageSerialStaysForThePrintJobsPropertiesAlone) {
    // Each case is one Modify text, paired with whether the page serial must change afterwards.
    const struct {
        const char* text;
        bool moves;
    } cases[] = {
        {"DataWindow.Printer='财务室'", false},
        {"datawindow.print.filename='/tmp/进货单.pdf'", false},
        {"DataWindow.Print.Copies=3", false},
        {"DataWindow.Print.Page.Range='1-3,5'", false},
        {"DataWindow.Print.Collate=no", false},
        {"DataWindow.Printer='' DataWindow.Print.Filename='' DataWindow.Print.Copies=2 "
         "DataWindow.Print.Page.Range='2' DataWindow.Print.Collate=yes",
         false},
        {"DataWindow.Print.Orientation=1", true},
        {"DataWindow.Print.Paper.Size=8", true},
        {"DataWindow.Print.Margin.Bottom=200", true},
        {"DataWindow.Print.Columns=2", true},
        {"DataWindow.Print.Preview.Zoom=50", true},
        {"report_name.Text='进货单'", true},
        {"DataWindow.Print.Copies=2 DataWindow.Print.Margin.Left=200", true},
        {"destroy report_name", true},
    };
    // A fresh fixture for each case keeps one case's changes from affecting the next case's
    // serial.
    for (const auto& c : cases) {
        Definition d = fixture("composite_report");
        const std::uint64_t before = d.page_serial();
        EXPECT_EQ(d.modify(c.text), "") << c.text;
        EXPECT_EQ(d.page_serial() != before, c.moves) << c.text;
    }
    // set() follows the same rule: the copy count leaves the page serial alone, and the
    // orientation moves it.
    Definition d = fixture("composite_report");
    const std::uint64_t before = d.page_serial();
    EXPECT_EQ(d.set("DataWindow.Print.Copies", "2"), "");
    EXPECT_EQ(d.page_serial(), before);
    EXPECT_EQ(d.set("DataWindow.Print.Orientation", "1"), "");
    EXPECT_NE(d.page_serial(), before);
}

// The check_expression option is called on expressions named by Modify. Its message is returned
// behind the place prefix, and the visible property keeps its old plain value of 1.
TEST(Definition, ExpressionsAreCheckedWhenAChecherIsGiven) {
    Definition d = fixture("grid_goods");
    ModifyOptions options;
    options.check_expression = [](std::string_view e) -> std::optional<std::string> {
        if (e.find("((") != std::string_view::npos) return std::string("unbalanced");
        return std::nullopt;
    };
    EXPECT_EQ(d.modify("item_no.visible='1~tif((x, 1, 0)' item_no.x=5", options),
              "Line 1 Column 1: bad expression: unbalanced");
    EXPECT_EQ(d.describe("item_no.visible item_no.x"), "1\n5");
    // An expression on a new compute is checked too. When it fails, no object named c1 is created.
    EXPECT_EQ(
        d.modify("create compute(band=detail expression='sum((' x='0' y='0' width='1' height='1' name=c1)",
                 options),
        "Line 1 Column 1: bad expression: unbalanced");
    EXPECT_EQ(d.describe("c1.type"), "!");
    EXPECT_EQ(d.modify("item_no.visible='1~tif(x > 1, 1, 0)'", options), "");
}

// A definition that was never loaded answers DataWindow properties with an empty string and object
// properties with "!". It refuses Modify and writes no syntax.
TEST(Definition, WithoutADataObjectAnswersEmpty) {
    Definition none;
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(none.describe("DataWindow.Processing"), "");
    EXPECT_EQ(none.describe("datawindow.objects"), "");
    EXPECT_EQ(none.describe("t_title.text"), "!");
    EXPECT_EQ(none.modify("t_title.text='x'"), "Line 1 Column 1: no data object");
    EXPECT_EQ(none.syntax(), "");
}

// Entries the model does not interpret are kept as they are and written back into the syntax.
TEST(Definition, UnknownEntriesAreKeptAndWrittenBack) {
    LoadResult r = Definition::parse(
        "release 10;\ndatawindow(processing=0)\nhtmltable(border=\"1\" )\nimport.xml()\n"
        "text(band=detail text=\"a\" x=\"1\" y=\"1\" height=\"1\" width=\"1\" name=t_a )\n");
    ASSERT_TRUE(r.ok()) << r.error->text();
    const std::string syntax = r.definition.syntax();
    EXPECT_NE(syntax.find("htmltable(border=\"1\" )"), std::string::npos) << syntax;
    EXPECT_NE(syntax.find("import.xml()"), std::string::npos) << syntax;
}

TEST(Definition, StructuralFaultsFailTheParseWithTheirPlace) {
    struct Row {
        const char* name;
        const char* text;
        const char* error;
    };
    const Row rows[] = {
        {"column id out of range", "table(column=(type=long name=a))\ncolumn(band=detail id=2 name=a)",
         "Line 2 Column 20: column id 2 is not a column of the table"},
        {"unknown band", "text(band=middle name=t)", "Line 1 Column 1: unknown band \"middle\""},
        {"group band without group", "text(band=header.2 name=t)",
         "Line 1 Column 1: unknown band \"header.2\""},
        {"duplicate name", "text(band=detail name=t)\ntext(band=header name=T)",
         "Line 2 Column 1: object name \"T\" used twice"},
        {"unknown column type", "table(column=(type=varchar(3) name=a))",
         "Line 1 Column 7: unknown column type \"varchar(3)\""},
        {"column without name", "table(column=(type=long))", "Line 1 Column 7: column without name"},
    };
    for (const Row& r : rows) {
        LoadResult result = Definition::parse(r.text);
        ASSERT_FALSE(result.ok()) << r.name;
        EXPECT_EQ(result.error->text(), r.error) << r.name;
    }
}

}  // namespace

namespace {

// edit_style collects the edit settings of a column object into one EditStyle: mask and spin, the
// drop-down data window's columns and width, check-box values, and code tables.
TEST(EditStyles, ReadFromTheColumnObjects) {
    using rt::dw::EditKind;
    Definition grid = fixture("grid_goods");
    Definition form = fixture("form_receiving");

    EditStyle item_no = edit_style(*grid.object("item_no"));
    EXPECT_EQ(item_no.kind, EditKind::Edit);
    EXPECT_EQ(item_no.limit, 15);

    EditStyle date = edit_style(*grid.object("check_date"));
    EXPECT_EQ(date.kind, EditKind::EditMask);
    EXPECT_EQ(date.mask, "yyyy-mm-dd");
    EXPECT_TRUE(date.spin);

    EditStyle supplier = edit_style(*grid.object("supcust_no"));
    EXPECT_EQ(supplier.kind, EditKind::DropDownDataWindow);
    EXPECT_EQ(supplier.dddw_name, "dw_dddw_sup");
    EXPECT_EQ(supplier.data_column, "supc_no");
    EXPECT_EQ(supplier.display_column, "supc_name");
    EXPECT_EQ(supplier.percent_width, 160);
    EXPECT_TRUE(supplier.allow_edit);

    EditStyle flag = edit_style(*form.object("approve_flag"));
    EXPECT_EQ(flag.kind, EditKind::CheckBox);
    EXPECT_EQ(flag.checkbox_text, "审核标志");
    EXPECT_EQ(flag.on_value, "1");
    EXPECT_EQ(flag.off_value, "0");

    EditStyle pay = edit_style(*form.object("pay_kind"));
    EXPECT_EQ(pay.kind, EditKind::DropDownList);
    EXPECT_FALSE(pay.allow_edit);
    EXPECT_EQ(pay.code_table, (std::vector<CodeValue>{{"现金", "1"}, {"转账", "2"}}));

    // seq also reads as a plain Edit.
    EXPECT_EQ(edit_style(*grid.object("seq")).kind, EditKind::Edit);
}

// Entries in a code table are separated by "/", and a tab separates the display text from the data
// value. So "a/b\t2//c" gives {a,a}, {b,2} and {c,c}: an entry without a tab uses its display text
// as its data value, and the doubled slash adds no entry.
TEST(EditStyles, CodeTablesWithoutDataValuesUseTheDisplayText) {
    EXPECT_EQ(parse_code_table("a/b\t2//c"), (std::vector<CodeValue>{{"a", "a"}, {"b", "2"}, {"c", "c"}}));
    EXPECT_TRUE(parse_code_table("").empty());
}

}  // namespace
