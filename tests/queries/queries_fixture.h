// What the query sheet tests stand on: the module's database with the server clock pinned, the
// shell's, the maintenance sheets' and the query sheet's windows registered, and two recording
// windows under the certificate picture windows' names.
#pragma once

#include <QPointer>
#include <string>
#include <vector>

#include "queries/queries.h"
#include "runtime/ui/window.h"
#include "runtime/value/datetime.h"
#include "sheets/sheets.h"
#include "shell/shell.h"
#include "support/handover_standins.h"
#include "support/module_db_fixture.h"

// A picture window as the drill-down sees it: opened with a parameter, which it keeps.
template <const char* Name>
class recording_picture_window : public rt::Window {
public:
    static constexpr std::string_view rt_class = Name;
    std::string_view ClassName() const override { return rt_class; }
    long open() override {
        is_parm = rt::message().StringParm;
        return 0;
    }
    rt::String is_parm;
};

inline constexpr char kPicName[] = "w_pic_quov";
inline constexpr char kPicAllName[] = "w_pic_quov_all";
using pic_recorder = recording_picture_window<kPicName>;
using pic_all_recorder = recording_picture_window<kPicAllName>;

// The layout designer as the query sheets see it: a dialog opened with a parameter, which it
// keeps; it answers only what a test closes it with.
class designer_recorder : public rt::Response {
public:
    static constexpr std::string_view rt_class = "pub_w_layout_designer_quov";
    std::string_view ClassName() const override { return rt_class; }
    long open() override {
        is_parm = rt::message().StringParm;
        return 0;
    }
    rt::String is_parm;
};

class QueriesTest : public ModuleDbTest {
protected:
    void SetUp() override {
        ModuleDbTest::SetUp();
        if (HasFatalFailure()) return;
        add_module_library_to_controls();
        rt::register_window<pic_recorder, rt::Window>(registry_);
        rt::register_window<pic_all_recorder, rt::Window>(registry_);
        shell::register_classes(registry_);
        sheets::register_classes(registry_);
        queries::register_classes(registry_);
        support::register_handover_standins(registry_);  // the report windows sit above
        rt::register_window<designer_recorder, rt::Window>(registry_);
        host_->gvar.operinfo.operid = "1001";
        host_->gvar.operinfo.operrole = "管理员";
        // The database server's clock: 2009-03-18 in the afternoon.
        rt::Clock::pin(rt::DateTime{{2009, 3, 18}, {16, 45, 0, 0}});
    }

    void TearDown() override {
        ModuleDbTest::TearDown();
        rt::Clock::pin(std::nullopt);
    }

    void exec(std::string_view sql, std::initializer_list<rt::Value> params = {}) {
        support::exec(sqlca_, sql, params);
    }

    static rt::Value day(int y, int m, int d, int hh = 0, int mm = 0) {
        return rt::Value(rt::DateTime{{y, m, d}, {hh, mm, 0, 0}});
    }
    static rt::Value no_date() { return rt::Value::null(rt::ValueType::DateTime); }
    static rt::Value none() { return rt::Value::null(rt::ValueType::String); }

    // A supplier with its licence numbers and validity dates.
    struct Supplier {
        const char* no;
        const char* name = "供应商";
        rt::Value wsxkz_valid = no_date();
        rt::Value yyzz_valid = no_date();
        rt::Value scxkz_valid = no_date();
        rt::Value man = none();
        rt::Value wsxkz = none();
        rt::Value yyzz = none();
    };
    void add_supplier(const Supplier& s) {
        exec(
            "insert into sp_t_supcust_info (supc_no, supc_name, supc_man, supc_wsxkz, supc_yyzz, "
            "wsxkz_valid_date, "
            "yyzz_valid_date, scxkz_valid_date) values (?, ?, ?, ?, ?, ?, ?, ?)",
            {s.no, s.name, s.man, s.wsxkz, s.yyzz, s.wsxkz_valid, s.yyzz_valid, s.scxkz_valid});
    }

    void add_goods(const char* no, rt::Value name, rt::Value hgzm_valid = no_date(),
                   rt::Value hgzm_no = none()) {
        exec(
            "insert into sp_t_item_info (item_no, item_name, item_size, item_product_area, quality_day, "
            "hgzm_valid_date, item_hgzm_no) values (?, ?, '500g', '本地', 180, ?, ?)",
            {no, name, hgzm_valid, hgzm_no});
    }

    // A received line of a sheet; `label` goes into its batch number, by which tests tell lines apart.
    void add_line(const char* label, const char* sheet, const char* item, rt::Value sup, rt::Value oper_date,
                  rt::Value other3 = rt::Value("厂"), rt::Value hg_no = none()) {
        exec(
            "insert into sp_t_yw_purchase_detail (batch_no, sheet_no, item_no, item_qty, supcust_no, "
            "approve_flag, "
            "oper_date, other3, item_hg_no) values (?, ?, ?, 1, ?, '0', ?, ?, ?)",
            {label, sheet, item, sup, oper_date, other3, hg_no});
    }

    // The first column's values of the rows a DataWindow holds, in its order.
    static std::vector<std::string> firsts(const rt::dw::DataWindow& dw, const char* column) {
        std::vector<std::string> out;
        for (long r = 1; r <= dw.RowCount(); ++r) {
            const rt::String s = dw.GetItemString(r, column);
            out.push_back(s.is_null() ? "NULL" : s.str());
        }
        return out;
    }
};
