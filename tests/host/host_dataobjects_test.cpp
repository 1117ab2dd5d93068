// The host's data objects hold what the report preview addresses in them.
#include "host/host_dataobjects.h"

#include <gtest/gtest.h>

#include "runtime/dw/data/datawindow.h"

namespace {

TEST(HostDataObjects, HoldTheObjectsThePreviewAddresses) {
    struct Case {
        const char* dataobject;
        const char* describe;
        const char* answer;
    };
    const Case cases[] = {
        {"pub_dw_dummy", "t_title.type", "text"},
        {"pub_dw_dummy", "t_title.band", "header"},
        {"pub_dw_dummy", "approve_flag.type", "column"},
        {"pub_dw_dummy", "approve_flag.coltype", "char(1)"},
        {"pub_d_sheet_footer", "ls_currency.coltype", "char(20)"},
        {"pub_d_sheet_footer", "ll_amount.coltype", "decimal(2)"},
        {"pub_dw_footer", "datawindow.header.height", "196"},
        {"pub_dw_footer", "t_footer_1.y", "4"},
        {"pub_dw_footer", "t_footer_5.y", "4"},
        {"pub_dw_footer", "t_footer_6.visible", "0"},
        {"pub_dw_footer", "t_footer_7.y", "152"},
        {"pub_dw_footer", "t_footer_11.y", "152"},
    };
    for (const Case& c : cases) {
        // A fresh DataWindow for each case, so each Describe reads only the object just set.
        rt::dw::DataWindow dw(host::dataobjects_library());
        ASSERT_EQ(dw.SetDataObject(c.dataobject), 1) << c.dataobject;
        EXPECT_EQ(dw.Describe(c.describe), c.answer) << c.dataobject << " " << c.describe;
    }
    rt::dw::DataWindow footer(host::dataobjects_library());
    ASSERT_EQ(footer.SetDataObject("pub_dw_footer"), 1);
    // All eleven footer texts sit in the header band and each takes a text change without error.
    for (int i = 1; i <= 11; ++i) {
        const std::string name = "t_footer_" + std::to_string(i);
        EXPECT_EQ(footer.Describe(name + ".band"), "header") << name;
        EXPECT_EQ(footer.Modify(name + ".text='x'"), "") << name;
    }
}

TEST(HostDataObjects, OneRowOfTheAmountLineTakesItsValues) {
    rt::dw::DataWindow dw(host::dataobjects_library());
    ASSERT_EQ(dw.SetDataObject("PUB_D_SHEET_FOOTER"), 1);  // names are case-insensitive
    // In an empty object InsertRow(0) gives row 1, which GetItemDecimal reads below.
    const long r = dw.InsertRow(0);
    EXPECT_EQ(dw.SetItem(r, "ls_currency", rt::Value("人民币")), 1);
    EXPECT_EQ(dw.SetItem(r, "ll_amount", rt::Value(*rt::Decimal::parse("12.50"))), 1);
    // Decimals compare by value, so 12.50 stored reads back equal to 12.5.
    EXPECT_EQ(dw.GetItemDecimal(1, "ll_amount"), *rt::Decimal::parse("12.5"));
    // An unknown name finds no object.
    EXPECT_TRUE(host::find_dataobject("no_such_object").empty());
}

}  // namespace
