// Drop-down children and nested reports.
#include <gtest/gtest.h>

#include <algorithm>

#include "runtime/dw/data/datawindow.h"
#include "runtime/value/strings.h"
#include "support.h"

using rt::Value;
using rt::dw::DataWindow;

namespace {

// The fixture adds two classes and two goods (apple in class 2, beer in class 1) and commits them.
// Only then does it install the statement log, so the setup inserts are not counted. From that
// point `class_reads` counts every statement that names goods_class, which lets a test see when
// the drop-down is read and how often.
class Children : public ::testing::Test {
protected:
    void SetUp() override {
        db.exec("INSERT INTO goods_class (cls_code, cls_name) VALUES (1, '饮料')");
        db.exec("INSERT INTO goods_class (cls_code, cls_name) VALUES (2, '调味品')");
        db.exec("INSERT INTO goods (code, name, qty, made, cls) VALUES ('a', 'apple', 1, '2026-01-01', 2)");
        db.exec("INSERT INTO goods (code, name, qty, made, cls) VALUES ('b', 'beer', 1, '2026-01-01', 1)");
        ASSERT_EQ(db.t.commit(), 0);
        db.t.set_statement_log([this](std::string_view s) {
            if (s.find("goods_class") != std::string_view::npos) ++class_reads;
        });
    }
    dwdata::Db db;
    int class_reads = 0;
};

TEST_F(Children, DropDownIsRetrievedThroughTheParentOnFirstUse) {
    DataWindow dw(dwdata::library());
    dwdata::open(dw, "d_goods", &db.t);
    ASSERT_EQ(dw.Retrieve(), 2);
    // Retrieving the parent reads only goods. The drop-down list is not read yet.
    EXPECT_EQ(class_reads, 0);  // not before it is needed
    // Row 1 is apple with cls 2, so its display is 调味品. Two direct lookups and one lookup through
    // Describe's evaluate follow, yet `class_reads` ends at 1: the child is read once and then
    // reused.
    EXPECT_EQ(dw.lookup_display(1, dw.column_number("cls")), Value("调味品"));
    EXPECT_EQ(dw.lookup_display(2, dw.column_number("cls")), Value("饮料"));
    EXPECT_EQ(dw.Describe("evaluate('lookupdisplay(cls)', 2)"), "饮料");
    EXPECT_EQ(class_reads, 1);  // once

    DataWindow* child = nullptr;
    // GetChild answers 1 and fills `child` for a column with a drop-down. For a plain column such
    // as name it answers -1 and resets `child` to nullptr, and it answers -1 for an unknown name
    // too.
    ASSERT_EQ(dw.GetChild("cls", child), 1);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child, dw.dropdown("cls"));
    EXPECT_EQ(dw.nested_report("cls"), nullptr);  // a drop-down is no nested report
    EXPECT_EQ(child->RowCount(), 2);
    // The child works on the same transaction as its parent.
    EXPECT_EQ(child->transaction(), &db.t);
    EXPECT_EQ(dw.GetChild("name", child), -1);
    EXPECT_EQ(child, nullptr);
    EXPECT_EQ(dw.GetChild("no_such_object", child), -1);

    // A value the list does not hold shows as it is.
    dw.SetItem(1, "cls", std::int32_t{9});
    // Code 9 has no row in the child, so the lookup gives back the stored value itself, still an
    // integer.
    EXPECT_EQ(dw.lookup_display(1, dw.column_number("cls")), Value(std::int32_t{9}));
}

// Rows a script puts into the child before the parent's Retrieve count as its content. Code 2 then
// shows the script's text, and goods_class is never read.
TEST_F(Children, RowsAScriptPutIntoTheChildAreKept) {
    DataWindow dw(dwdata::library());
    dwdata::open(dw, "d_goods", &db.t);
    DataWindow* child = nullptr;
    ASSERT_EQ(dw.GetChild("cls", child), 1);
    child->InsertRow(0);
    child->SetItem(1, "cls_code", std::int32_t{2});
    child->SetItem(1, "cls_name", "script");
    dw.Retrieve();
    EXPECT_EQ(dw.lookup_display(1, dw.column_number("cls")), Value("script"));
    EXPECT_EQ(class_reads, 0);
}

// With no transaction the drop-down still exists but stays empty, and the lookup falls back to the
// raw value 1. That empty state does not mark the child as read: once the parent and the child
// both have a transaction, the next lookup retrieves it.
TEST_F(Children, WithoutATransactionTheDropDownStaysEmpty) {
    DataWindow dw(dwdata::library());
    dwdata::open(dw, "d_goods");
    dw.InsertRow(0);
    dw.SetItem(1, "cls", std::int32_t{1});
    ASSERT_NE(dw.dropdown("cls"), nullptr);
    EXPECT_EQ(dw.dropdown("cls")->RowCount(), 0);
    EXPECT_EQ(dw.lookup_display(1, dw.column_number("cls")), Value(std::int32_t{1}));
    // Bound later, the first use retrieves it.
    dw.SetTransObject(db.t);
    dw.dropdown("cls")->SetTransObject(db.t);
    EXPECT_EQ(dw.lookup_display(1, dw.column_number("cls")), Value("饮料"));
}

// nested_report only finds a child that already exists; GetChild is what creates it. The name is
// matched without regard to case ("REP_GOODS"). The nested report takes its own arguments, here
// the pattern 'b%' and the last instant of the year, and gets exactly one row, b.
TEST_F(Children, NestedReportRetrievesWithItsOwnArguments) {
    DataWindow composite(dwdata::library());
    dwdata::open(composite, "d_composite", &db.t);
    EXPECT_EQ(composite.nested_report("rep_goods"), nullptr);  // asking makes none
    DataWindow* rep = nullptr;
    ASSERT_EQ(composite.GetChild("rep_goods", rep), 1);
    EXPECT_EQ(rep->DataObject(), "d_goods_args");
    EXPECT_EQ(composite.nested_report("REP_GOODS"), rep);
    rep->SetTransObject(db.t);
    EXPECT_EQ(rep->Retrieve({Value("b%"), Value(rt::DateTime{{2026, 12, 31}, {23, 59, 59, 900000}})}), 1);
    EXPECT_EQ(rep->GetItemString(1, "code"), rt::String("b"));
    EXPECT_EQ(composite.child("rep_goods"), rep);  // the same child each time

    // Replacing the nested data object gives a fresh child.
    EXPECT_EQ(composite.Modify("rep_goods.DataObject='d_external'"), "");
    EXPECT_EQ(composite.nested_report("rep_goods"), rep);  // asking replaces nothing either
    DataWindow* replaced = composite.child("rep_goods");
    ASSERT_NE(replaced, nullptr);
    EXPECT_EQ(replaced->DataObject(), "d_external");
    EXPECT_EQ(replaced->RowCount(), 0);
    EXPECT_EQ(composite.nested_report("rep_goods"), replaced);
}

// The expected codes come from a separate window retrieved with '%' and today at midnight. The
// composite's nested report must end up with the same codes.
TEST_F(Children, ACompositeRetrievesItsNestedReportsWithTheArgumentsOfTheirObjects) {
    DataWindow composite(dwdata::library());
    dwdata::open(composite, "d_composite", &db.t);
    // The report object names '%' and today() as the nested report's arguments.
    DataWindow expected(dwdata::library());
    dwdata::open(expected, "d_goods_args", &db.t);
    ASSERT_GE(expected.Retrieve({Value("%"), Value(rt::DateTime{rt::fn::Today(), {0, 0, 0, 0}})}), 0);
    EXPECT_EQ(composite.Retrieve(), 1);
    DataWindow* rep = composite.child("rep_goods");
    ASSERT_NE(rep, nullptr);
    EXPECT_EQ(dwdata::column_texts(*rep, "code"), dwdata::column_texts(expected, "code"));
    // Without a connection nothing is retrieved.
    DataWindow alone(dwdata::library());
    dwdata::open(alone, "d_composite");
    // Without a transaction the composite's Retrieve answers -1.
    EXPECT_EQ(alone.Retrieve(), -1);
}

}  // namespace

namespace {

// In the values string, '/' ends an entry and ~t separates the display text from the data. The row
// for "9" and 7 matches no entry, so both are shown raw.
TEST(CodeTable, ItemsShowTheDisplayTextOfTheirData) {
    // A drop-down list with a code table: "display<TAB>data/" entries; a value outside the table
    // shows as it is.
    auto def = rt::dw::Definition::parse(
        "datawindow(processing=1)\n"
        "table(column=(type=char(1) name=state) column=(type=long name=level))\n"
        "column(band=detail id=1 name=state ddlb.limit=0 values=\"正常~t0/停用~t1/\")\n"
        "column(band=detail id=2 name=level ddlb.limit=0 values=\"一级~t1/二级~t2/\")\n");
    ASSERT_TRUE(def.ok()) << def.error->text();
    DataWindow dw;
    dw.SetDefinition(def.definition);
    // `level_shown` is a Value rather than text because the raw fallback keeps the long type, as
    // in 7.
    const struct {
        const char* state;
        std::int32_t level;
        const char* state_shown;
        Value level_shown;
    } rows[] = {
        {"0", 2, "正常", Value("二级")},
        {"1", 1, "停用", Value("一级")},
        {"9", 7, "9", Value(std::int32_t{7})},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.state);
        const long n = dw.InsertRow(0);
        dw.SetItem(n, "state", r.state);
        dw.SetItem(n, "level", r.level);
        EXPECT_EQ(dw.lookup_display(n, 1), Value(r.state_shown));
        EXPECT_EQ(dw.lookup_display(n, 2), r.level_shown);
    }
    // Evaluate runs at row 1, whose level is 2, so it shows 二级.
    EXPECT_EQ(dw.Describe("evaluate('lookupdisplay(level)', 1)"), "二级");
}

}  // namespace
