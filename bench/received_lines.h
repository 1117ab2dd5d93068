// The preview's composite report over the received-goods query's list, filled with received lines,
// for the benchmarks that print a long report.
#pragma once

#include <cstdint>
#include <string>

#include "bench/measure.h"
#include "runtime/dw/data/datawindow.h"
#include "runtime/value/datetime.h"
#include "runtime/value/decimal.h"

namespace bench {

// Makes `report` (a DataWindow or a control, which finds its data objects in the module's
// library) the composite `pub_dw_stdrep_quov` with the query's list `dw_query_grid_jh` as its
// body, through its own SetDataObject and Modify; answers the body.
template <class Report>
rt::dw::DataWindow& received_goods_report(Report& report) {
    require(report.SetDataObject("pub_dw_stdrep_quov") == 1, "the composite report is missing");
    require(report.Modify("rep_detail.DataObject='dw_query_grid_jh'").empty(),
            "the query's list cannot be the composite's body");
    rt::dw::DataWindow* list = report.child("rep_detail");
    require(list != nullptr, "the composite has no body");
    report.Modify("report_name.Text='进货查询'");
    return *list;
}

// Adds `lines` received lines to the query's list, their goods names now and then running past
// their column.
inline void add_received_lines(rt::dw::DataWindow& list, long lines) {
    for (long r = 1; r <= lines; ++r) {
        const long row = list.InsertRow(0);
        const rt::DateTime d{{2024, 1 + static_cast<int>(r % 12), 1 + static_cast<int>(r % 28)},
                             {static_cast<int>(r % 24), static_cast<int>(r % 60), 0, 0}};
        const std::string n = std::to_string(r);
        const auto money = [](long cents) { return rt::Value(rt::Decimal::from_parts(cents, 2)); };
        list.SetItem(row, "flow_id", rt::Value(static_cast<std::int32_t>(r)));
        list.SetItem(row, "sheet_no", rt::Value("PI2024" + std::to_string(100000 + r / 10)));
        list.SetItem(row, "item_no", rt::Value("690" + std::to_string(1000000 + r % 2000)));
        list.SetItem(row, "item_unit", rt::Value(r % 3 == 0 ? "箱" : "袋"));
        list.SetItem(row, "batch_no", rt::Value("B" + n));
        list.SetItem(row, "item_qty", money(100 + r % 5000));
        list.SetItem(row, "in_price", money(325 + r % 900));
        list.SetItem(row, "sale_price", money(450 + r % 900));
        list.SetItem(row, "amount", money(4062 + r * 7 % 100000));
        list.SetItem(row, "end_valid_date", rt::Value(d));
        list.SetItem(row, "other1", rt::Value(r % 5 == 0 ? "冷藏" : ""));
        list.SetItem(row, "other3", rt::Value("生产企业" + std::to_string(r % 40)));
        list.SetItem(row, "purchase_date", rt::Value(d));
        list.SetItem(row, "supcust_no", rt::Value("S" + std::to_string(r % 500)));
        list.SetItem(row, "oper_date", rt::Value(d));
        list.SetItem(row, "oper_id", rt::Value("1001"));
        list.SetItem(row, "produce_date", rt::Value(d));
        list.SetItem(row, "item_hg_no", rt::Value("H" + n));
        list.SetItem(row, "sp_t_item_info_item_name",
                     rt::Value(r % 9 == 0 ? "进口特级初榨橄榄油礼盒装（两瓶）" + n
                                          : "商品" + std::to_string(r % 2000)));
        list.SetItem(row, "sp_t_item_info_item_size", rt::Value("500g"));
        list.SetItem(row, "sp_t_item_info_item_product_area", rt::Value("本地"));
        list.SetItem(row, "quality_day", rt::Value(static_cast<std::int32_t>(180)));
    }
}

}  // namespace bench
