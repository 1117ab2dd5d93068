#include "runtime/dw/layout/row_values.h"

#include <gtest/gtest.h>

#include <string>

#include "runtime/dw/data/datawindow.h"

namespace rt::dw {
namespace {

// A list with a code-table column, a display format, a date mask without a format, a computed
// field and properties given by expressions.
constexpr const char* kRowList = R"dw(release 10;
datawindow(units=0 processing=1 )
header(height=72 )
detail(height=72 )
table(column=(type=char(10) name=op dbname="t.op" )
 column=(type=decimal(2) name=qty dbname="t.qty" )
 column=(type=datetime name=made dbname="t.made" )
 column=(type=char(20) name=name dbname="t.name" )
 retrieve="SELECT op, qty, made, name FROM t" )
column(band=detail id=1 x="9" y="4" height="64" width="200" name=op ddlb.limit=0 ddlb.allowedit=no values="含有	like/不含有	not like/等于	=/" )
column(band=detail id=2 x="218" y="4" height="64" width="200" name=qty format="#,##0.00" )
column(band=detail id=3 x="427" y="4" height="64" width="300" name=made editmask.mask="yyyy-mm-dd" )
column(band=detail id=4 x="736" y="4" height="64" width="300" name=name color="0~tif(getrow()=currentrow(),rgb(192,0,0),rgb(0,0,0))" visible="1~tif(isnull(qty), 0, 1)" )
compute(band=detail expression="string(qty * 2) + ' kg'" x="1045" y="4" height="64" width="300" name=twice )
text(band=header text="x~t'row ' + string(rowcount())" x="9" y="4" height="64" width="300" name=count_t )
)dw";

class RowValuesTest : public ::testing::Test {
protected:
    DataWindow dw;
    void SetUp() override {
        auto r = Definition::parse(kRowList);
        ASSERT_TRUE(r.ok());
        dw.SetDefinition(std::move(r.definition));
        for (int i = 0; i < 2; ++i) dw.InsertRow(0);
        dw.SetItem(1, "op", Value("not like"));
        dw.SetItem(1, "qty", Value(Decimal::from_parts(123456, 2)));
        dw.SetItem(1, "made", Value("2024-05-01 00:00:00"));
        dw.SetItem(1, "name", Value("牛奶"));
        dw.SetItem(2, "op", Value("?"));
        dw.SetRow(1);
    }
    const Object& obj(const char* name) const { return *dw.definition().object(name); }
};

TEST_F(RowValuesTest, DisplayTextFollowsCodeTableFormatAndMask) {
    RowValues v(dw);
    struct Case {
        const char* object;
        long row;
        const char* text;
    } cases[] = {
        {"op", 1, "不含有"},        // code table: the display value
        {"op", 2, "?"},             // a value missing from the table shows as it is
        {"qty", 1, "1,234.56"},     // display format
        {"qty", 2, ""},             // null
        {"made", 1, "2024-05-01"},  // mask lays out the value when there is no format
        {"made", 2, ""},
        {"twice", 1, "2469.12 kg"},  // computed field
        {"count_t", 0, "row 2"},     // text given by an expression
    };
    for (const Case& c : cases)
        EXPECT_EQ(v.display_text(obj(c.object), c.row), c.text) << c.object << " row " << c.row;
}

TEST_F(RowValuesTest, ExpressionPropertiesAreEvaluatedPerRow) {
    RowValues v(dw);
    EXPECT_EQ(v.prop_number(obj("name"), "color", 1, -1), 192);  // the current row
    EXPECT_EQ(v.prop_number(obj("name"), "color", 2, -1), 0);
    EXPECT_TRUE(v.visible(obj("name"), 1));
    EXPECT_FALSE(v.visible(obj("name"), 2));
    dw.SetRow(2);
    EXPECT_EQ(v.prop_number(obj("name"), "color", 2, -1), 192);
    EXPECT_EQ(v.prop(obj("qty"), "format", 1), "#,##0.00");
    EXPECT_EQ(v.prop(obj("qty"), "font.face", 1, "Arial"), "Arial");  // unset: the fallback
    // An expression that no longer compiles gives the property's default value.
    Object broken = obj("name");
    broken.props.set("color", Property{"255", std::string("nosuchcolumn + 1"), false});
    EXPECT_EQ(v.prop_number(broken, "color", 1, -1), 255);
}

}  // namespace
}  // namespace rt::dw
