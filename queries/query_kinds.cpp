/*
 * Holds the fixed table of the seven query kinds, finds a kind by its opening code, reads the
 * condition row into QueryConditions and builds a result list's retrieval arguments. The sheet
 * calls find_query_kind once when it opens. Each refresh calls read_conditions and then
 * retrieval_arguments, which chooses the argument layout from the last two characters of the data
 * object name rather than from the kind.
 */
#include "queries/query_kinds.h"

#include "runtime/dw/data/datawindow.h"
#include "runtime/value/strings.h"

namespace queries {

const std::vector<QueryKind>& query_kinds() {
    // WSS and yyzz share one condition form and differ only in their result lists. They are the
    // only two kinds with retrieves_on_open set.
    static const std::vector<QueryKind> kinds = {
        {"JH", "dw_query_condition_jh", "dw_query_grid_jh", "进货验收查询", 300, false},
        {"SP", "dw_query_condition_sp", "dw_query_detail_sp", "索票查询", 300, false},
        {"GYS", "dw_query_condition_gys", "dw_query_detail_gys", "供应商证件查询", 200, false},
        {"SZ", "dw_query_condition_sz", "dw_query_detail_sz", "索证查询", 400, false},
        {"SPZJ", "dw_query_condition_spzj", "dw_query_grid_spzj", "商品证件查询", 310, false},
        {"WSS", "dw_query_condition_wss", "dw_query_detail_wss", "卫生许可证报警", 200, true},
        {"yyzz", "dw_query_condition_wss", "dw_query_detail_yyzz", "营业执照到期报警", 200, true},
    };
    // The static local is built once, on the first call, so the pointers find_query_kind returns
    // stay valid for the rest of the program.
    return kinds;
}

const QueryKind* find_query_kind(std::string_view code) {
    // The comparison is exact and case-sensitive: "JH" finds a kind, but "jh" finds none.
    for (const QueryKind& k : query_kinds())
        if (k.code == code) return &k;
    return nullptr;
}

QueryConditions read_conditions(const rt::dw::DataWindow& dw, long row) {
    QueryConditions c;
    // Rows are 1-based, so row 0 or any row past RowCount returns conditions that are all null.
    if (row < 1 || row > dw.RowCount()) return c;
    c.item_no = dw.GetItemString(row, "item_no");
    c.item_name = dw.GetItemString(row, "item_name");
    c.sup_no = dw.GetItemString(row, "sup_no");
    c.sup_name = dw.GetItemString(row, "sup_name");
    c.sup_wsxkz = dw.GetItemString(row, "sup_wsxkz");
    c.sup_scxkz = dw.GetItemString(row, "sup_scxkz");
    c.sup_zlrz = dw.GetItemString(row, "sup_zlrz");
    c.sup_swdj = dw.GetItemString(row, "sup_swdj");
    c.sup_yyzz = dw.GetItemString(row, "sup_yyzz");
    c.sup_man = dw.GetItemString(row, "sup_man");
    c.dt_from = dw.GetItemDateTime(row, "dt_from");
    c.dt_to = dw.GetItemDateTime(row, "dt_to");
    return c;
}

rt::String blank_to_any(const rt::String& s) {
    // Null and "" both become "%", while " " is passed on as " ".
    if (s.is_null() || s.str().empty()) return rt::String("%");
    return s;
}

namespace {

rt::Value date_arg(const std::optional<rt::DateTime>& d) {
    // A missing date becomes a null typed as DateTime, so the argument keeps its datetime type.
    return d ? rt::Value(*d) : rt::Value::null(rt::ValueType::DateTime);
}

rt::Value text_arg(const rt::String& s) {
    return rt::Value(blank_to_any(s));
}

// The data object's name without surrounding blanks, its last two characters.
std::string_view retrieval_key(std::string_view name) {
    name = rt::trim(name, " ");
    // For example, "dw_query_grid_jh" gives "jh". A name shorter than two characters comes back
    // whole and matches no key.
    return name.size() < 2 ? name : name.substr(name.size() - 2);
}

}  // namespace

std::optional<std::vector<rt::Value>> retrieval_arguments(std::string_view dataobject,
                                                          const QueryConditions& c) {
    const std::string_view key = retrieval_key(dataobject);
    // Both dates are converted up front, even for "sz", which uses neither.
    const rt::Value from = date_arg(c.dt_from), to = date_arg(c.dt_to);
    // Tried in this order; the first key that matches decides.
    if (key == "jh")
        return std::vector<rt::Value>{from, to, text_arg(c.item_no), text_arg(c.item_name),
                                      text_arg(c.sup_no)};
    // "dw_query_detail_gys" ends in "ys", so it gets both dates and the supplier number.
    if (key == "ys") return std::vector<rt::Value>{from, to, text_arg(c.sup_no)};
    // "SP" reads the sheet number from the supplier-number field.
    if (key == "sp")
        return std::vector<rt::Value>{from, to, text_arg(c.item_no), text_arg(c.item_name),
                                      text_arg(c.sup_no)};
    // This is the key of "dw_query_grid_spzj". For example, an empty item_no with item_name "milk"
    // gives the pattern "milk"; when both are blank the pattern is "%".
    if (key == "zj") {
        // One pattern for goods number and name: a typed goods number wins over a typed name.
        const bool no_number = c.item_no.is_null() || c.item_no.str().empty();
        return std::vector<rt::Value>{from, to, text_arg(no_number ? c.item_name : c.item_no)};
    }
    if (key == "sz")
        return std::vector<rt::Value>{text_arg(c.sup_no),    text_arg(c.sup_name),  text_arg(c.sup_man),
                                      text_arg(c.sup_wsxkz), text_arg(c.sup_scxkz), text_arg(c.sup_zlrz),
                                      text_arg(c.sup_swdj),  text_arg(c.sup_yyzz)};
    // "dw_query_detail_wss" ends in "ss" and "dw_query_detail_yyzz" ends in "zz". Both alarms take
    // only the end date and the supplier number, the same two-argument shape open() retrieves
    // with.
    if (key == "ss" || key == "zz") return std::vector<rt::Value>{to, text_arg(c.sup_no)};
    // No key matched, so ue_refresh leaves the list as it is.
    return std::nullopt;
}

}  // namespace queries
