// The module's data objects against the module's own tables as the installer creates them: every
// SELECT runs, and every column a form saves reaches its table column and comes back from it, so
// a misspelt column or table name in a definition fails here rather than in a user's save.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "sheet_checks_fixture.h"

namespace {

class DataObjectTablesTest : public SheetChecksTest {
protected:
    // The goods record the joined objects (inspections, receiving lines) read their goods from.
    static constexpr const char* kGoods = "G0";

    // The supplier the objects that list a supplier's pictures are retrieved for: its hygiene
    // licence number is the key value value_for() gives the picture number.
    static constexpr const char* kSupplier = "S0";

    void SetUp() override {
        SheetChecksTest::SetUp();
        exec("insert into sp_t_item_info (item_no, item_name) values (?, '纯牛奶')", {kGoods});
        exec("insert into sp_t_supcust_info (supc_no, supc_name, supc_wsxkz) values (?, '甲商贸', 'K2')",
             {kSupplier});
    }

    // The retrieval arguments that find `row` again: an argument "as_<column>" takes the row's
    // value of that column, the owner of a supplier's pictures is the seeded supplier.
    static std::vector<rt::Value> arguments(const rt::dw::DataWindow& dw, long row) {
        std::vector<rt::Value> out;
        for (const rt::dw::Argument& a : dw.definition().table().arguments) {
            if (a.name == "as_supc_no")
                out.emplace_back(kSupplier);
            else if (a.name == "as_sheetname")  // the column set-up list selects by title and template
                out.push_back(dw.GetItem(row, "main_name"));
            else if (a.name == "as_tempname")
                out.push_back(dw.GetItem(row, "template_name"));
            else
                out.push_back(dw.GetItem(row, a.name.substr(3)));
        }
        return out;
    }

    // A value for column `c` that fits it and differs from the other columns' values; `round`
    // changes it for the update. The goods code of a joined object names the seeded goods, the
    // receiving line's approval flag stays unapproved so the line is read back.
    static std::string value_for(const rt::dw::Column& col, int c, int round) {
        const int n = c + 100 * round;
        switch (col.kind) {
            case rt::dw::ColumnType::Long:
            case rt::dw::ColumnType::Int: return std::to_string(n);
            case rt::dw::ColumnType::Decimal:
            case rt::dw::ColumnType::Number: return std::to_string(n) + ".25";
            case rt::dw::ColumnType::DateTime:
            case rt::dw::ColumnType::Date:
                return "2026-0" + std::to_string(1 + round) + "-" + std::to_string(10 + c % 18) + " 08:30:00";
            default: break;
        }
        if (col.name == "item_no" && !col.key) return kGoods;
        if (col.name == "approve_flag") return "0";
        // A layout row's position is a whole number in text; the set-up list sorts by it as a number.
        if (col.name == "x" || col.name == "y") return std::to_string(n);
        const std::string text = (col.key ? "K" : "V") + std::to_string(n);
        return col.size > 0 && static_cast<int>(text.size()) > col.size ? text.substr(0, 1) : text;
    }

    static std::vector<int> saved_columns(const rt::dw::Definition& d) {
        std::vector<int> out;
        for (int c = 1; c <= d.column_count(); ++c)
            if (d.column(c).updatable && !d.column(c).identity) out.push_back(c);
        return out;
    }

    // Each saved column of `row` as the buffer holds it.
    static std::vector<std::string> saved_values(const rt::dw::DataWindow& dw, long row) {
        std::vector<std::string> out;
        for (int c : saved_columns(dw.definition())) {
            const rt::Value v = dw.GetItem(row, c);
            out.push_back(dw.definition().column(c).name + "=" +
                          (v.is_null() ? "NULL" : v.to_string().str()));
        }
        return out;
    }

    // The row whose key columns hold `key`, 0 when none does.
    static long find_again(rt::dw::DataWindow& dw, const std::vector<std::pair<int, rt::Value>>& key) {
        for (long r = 1; r <= dw.RowCount(); ++r) {
            bool same = true;
            for (const auto& [c, v] : key) same = same && dw.GetItem(r, c) == v;
            if (same) return r;
        }
        return 0;
    }
};

TEST_F(DataObjectTablesTest, EverySelectRunsOnTheInstalledTables) {
    ASSERT_FALSE(dataobjects::names().empty());
    for (const std::string& name : dataobjects::names()) {
        SCOPED_TRACE(name);
        rt::dw::DataWindow dw{module_library()};
        ASSERT_EQ(dw.SetDataObject(name), 1);
        if (dw.definition().table().retrieve.empty()) continue;  // an external data object reads no table
        dw.SetTransObject(sqlca_);
        EXPECT_GE(dw.Retrieve(), 0) << sqlca_.SQLErrText;
        EXPECT_EQ(sqlca_.SQLCode, 0) << sqlca_.SQLErrText;
    }
}

TEST_F(DataObjectTablesTest, EverySavedColumnIsInsertedUpdatedAndReadBack) {
    for (const std::string& name : dataobjects::names()) {
        rt::dw::DataWindow dw{module_library()};
        ASSERT_EQ(dw.SetDataObject(name), 1);
        if (dw.definition().table().update_table.empty()) continue;  // drop-down lists save nothing
        SCOPED_TRACE(name);
        dw.SetTransObject(sqlca_);
        const rt::dw::Definition& d = dw.definition();

        // Insert.
        long row = dw.InsertRow(0);
        for (int c : saved_columns(d))
            ASSERT_EQ(dw.SetItem(row, c, rt::Value(value_for(d.column(c), c, 0))), 1) << d.column(c).name;
        const std::vector<std::string> inserted = saved_values(dw, row);
        ASSERT_EQ(dw.Update(), 1) << sqlca_.SQLErrText;
        ASSERT_EQ(sqlca_.commit(), 0);
        std::vector<std::pair<int, rt::Value>> key;
        for (int c = 1; c <= d.column_count(); ++c)
            if (d.column(c).key) key.emplace_back(c, dw.GetItem(row, c));
        ASSERT_FALSE(key.empty());
        for (const auto& [c, v] : key) EXPECT_FALSE(v.is_null()) << d.column(c).name << " after the save";
        const std::vector<rt::Value> args = arguments(dw, row);

        ASSERT_GE(dw.Retrieve(args), 1) << sqlca_.SQLErrText;
        row = find_again(dw, key);
        ASSERT_GT(row, 0) << "the inserted row is not read back";
        EXPECT_EQ(saved_values(dw, row), inserted);

        // Update every saved column but the key.
        for (int c : saved_columns(d)) {
            if (d.column(c).key) continue;
            ASSERT_EQ(dw.SetItem(row, c, rt::Value(value_for(d.column(c), c, 1))), 1) << d.column(c).name;
        }
        const std::vector<std::string> updated = saved_values(dw, row);
        ASSERT_EQ(dw.Update(), 1) << sqlca_.SQLErrText;
        ASSERT_EQ(sqlca_.commit(), 0);
        ASSERT_GE(dw.Retrieve(args), 1) << sqlca_.SQLErrText;
        row = find_again(dw, key);
        ASSERT_GT(row, 0) << "the updated row is not read back";
        EXPECT_EQ(saved_values(dw, row), updated);

        // Delete.
        const long before = dw.RowCount();
        ASSERT_EQ(dw.DeleteRow(row), 1);
        ASSERT_EQ(dw.Update(), 1) << sqlca_.SQLErrText;
        ASSERT_EQ(sqlca_.commit(), 0);
        EXPECT_EQ(dw.Retrieve(args), before - 1);
    }
}

// A line saved with a goods code that has no goods record (mistyped, or the goods deleted since)
// is still read, with the goods fields empty, so that it can be seen, mended or deleted.
TEST_F(DataObjectTablesTest, RowsWithoutTheirGoodsRecordAreStillRead) {
    exec("insert into sp_t_yw_check_record (check_date, item_no) values ('2026-12-01', ?)", {kGoods});
    exec("insert into sp_t_yw_purchase_detail (sheet_no, item_no, approve_flag) values ('PI7', ?, '0')",
         {kGoods});
    exec("insert into sp_t_yw_check_record (check_date, item_no) values ('2026-12-01', 'NOGOODS')");
    exec(
        "insert into sp_t_yw_purchase_detail (sheet_no, item_no, approve_flag) values ('PI9', 'NOGOODS', "
        "'0')");
    exec(
        "insert into sp_t_yw_purchase_detail (sheet_no, item_no, approve_flag) values ('PI8', 'NOGOODS', "
        "'1')");
    const char* objects[] = {"dw_jianyan_grid", "dw_jianyan_freeform", "dw_in_grid", "dw_in_freeform"};
    for (const char* name : objects) {
        SCOPED_TRACE(name);
        rt::dw::DataWindow dw{module_library()};
        ASSERT_EQ(dw.SetDataObject(name), 1);
        dw.SetTransObject(sqlca_);
        ASSERT_EQ(dw.Retrieve(), 2) << sqlca_.SQLErrText;  // the approved line stays filtered out
        ASSERT_EQ(dw.definition().column_number("sp_t_item_info_item_name") > 0, true);
        std::vector<std::string> lines;
        for (long r = 1; r <= dw.RowCount(); ++r) {
            const rt::String item_name = dw.GetItemString(r, "sp_t_item_info_item_name");
            lines.push_back(dw.GetItemString(r, "item_no").str() + "|" +
                            (item_name.is_null() ? "NULL" : item_name.str()));
        }
        std::sort(lines.begin(), lines.end());
        EXPECT_EQ(lines, (std::vector<std::string>{"G0|纯牛奶", "NOGOODS|NULL"}));
    }
}

}  // namespace
