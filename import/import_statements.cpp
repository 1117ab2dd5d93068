/*
 * Builds the SQL text of each import as plain strings. Shared fragments and helpers assemble one
 * INSERT … SELECT per table and mode and pair it with the DELETE that the mode needs. For goods, a
 * clash query is also derived from the INSERT's own FROM and WHERE. Four Edition objects, made
 * from three classes, hand out these sets, and CodeEdition serves both the base and the older
 * schema through its column flag. Values stay as ? placeholders for the caller to bind in order.
 */
#include "import/import_statements.h"

#include <algorithm>

namespace import_quov {

// Case and spacing must match exactly, so any other spelling yields nullopt and the caller can
// refuse it.
std::optional<Mode> mode_from(std::string_view text) {
    if (text == "new") return Mode::New;
    if (text == "all") return Mode::All;
    if (text == "cls") return Mode::Cls;
    if (text == "choose") return Mode::Choose;
    return std::nullopt;
}

// A linear search of the three names. Its result guards the goods and supplier builders, which
// paste the table name into the statement text.
bool is_host_table(std::string_view table) {
    return std::find(kHostTables.begin(), kHostTables.end(), table) != kHostTables.end();
}

namespace {

// ---- pieces shared by the editions that read the host tables by code -----------------------------

constexpr const char* kDeleteGoods = "delete from sp_t_item_info";
// Has one placeholder, the class pattern, which is the same value bound to the INSERT's class
// condition in mode cls.
constexpr const char* kDeleteGoodsOfClass = "delete from sp_t_item_info where item_class like ?";
constexpr const char* kDeleteSuppliers = "delete from sp_t_supcust_info";
// `1=1` filters nothing, so this DELETE empties the whole line table.
constexpr const char* kDeleteLines = "delete from sp_t_yw_purchase_detail where 1=1 ";
// Takes two placeholders, the first and the last day as yyyy-mm-dd text. convert(…, 120) cut to
// char(10) reduces the datetime to that form, so between compares whole days and a line at any
// hour of the last day still falls inside.
constexpr const char* kDeleteLinesOfDays =
    "delete from sp_t_yw_purchase_detail where convert(char(10), purchase_date, 120) between ? and ?";

// A sub-code that is not blank, and the greatest goods code of those sharing a sub-code.
constexpr const char* kSubCodeNotBlank = "len(item_subno)>0";
// Keeps only the row with the greatest item_no within each item_subno, so a sub-code shared by
// several host goods yields one INSERT row.
constexpr const char* kOnePerSubCode =
    "item_no in (select max(item_no) from bi_t_item_info group by item_subno)";
// Leaves out sub-codes the ledger already keys, so mode new adds only the goods the ledger lacks.
constexpr const char* kSubCodeNew = "item_subno not in (select item_no from sp_t_item_info)";
constexpr const char* kGoodsOfClass = "item_clsno like ?";
// What fills the ledger's goods code.
constexpr const char* kSubCode = "item_subno";

// Returns the INSERT up to and including ` where `, so the caller must append a condition. With
// shelf_life, quality_day is filled from valid_days. Without it, both the column list and the
// select list stop one column earlier, so the two lists stay aligned.
std::string goods_insert(std::string_view table, bool shelf_life) {
    std::string s =
        "insert into sp_t_item_info (item_no, item_name, item_size, item_class, item_unit, supcust_no, "
        "item_product_area";
    s += shelf_life ? ", quality_day)" : ")";
    s += " select item_subno, item_name, item_size, item_clsno, unit_no, sup_no, product_area";
    s += shelf_life ? ", valid_days" : "";
    s += " from ";
    s += table;
    s += " where ";
    return s;
}

// Unlike goods_insert, the text ends after the table name with no WHERE, and suppliers_by_code
// adds one for mode new. With mobile, the mobile column is filled from sup_tel1.
std::string suppliers_insert(std::string_view table, bool mobile) {
    std::string s =
        "insert into sp_t_supcust_info (supc_no, supc_name, supc_man, supc_addr, zip, supcust_tel, "
        "supcust_fax, "
        "supcust_email";
    s += mobile ? ", mobile)" : ")";
    s += " select supcust_no, sup_name, sup_man, sup_addr, zip, sup_tel, sup_fax, sup_email";
    s += mobile ? ", sup_tel1" : "";
    s += " from ";
    s += table;
    return s;
}

// Mode new has no DELETE and appends a not-in filter against the ledger's supc_no. Every other
// mode deletes all ledger suppliers before the full insert. Neither binds any parameter.
ImportStatements suppliers_by_code(Mode mode, std::string_view table, bool mobile) {
    if (mode == Mode::New)
        return {"", suppliers_insert(table, mobile) +
                        " where supcust_no not in (select supc_no from sp_t_supcust_info)"};
    return {kDeleteSuppliers, suppliers_insert(table, mobile)};
}

// Approved stock sheets of the kinds C and A, their lines whose goods the ledger holds under the
// goods' sub-code. valid_date is the lines' own column.
std::string receipts_insert(bool batch_and_production) {
    // Each optional column goes into the column list and the select list at the same position, so
    // columns and values stay matched. valid_price fills both sale_price and in_price.
    std::string s = "insert into sp_t_yw_purchase_detail (sheet_no, item_no, ";
    s += batch_and_production ? "batch_no, " : "";
    s += "item_unit, end_valid_date, supcust_no, item_qty, sale_price, in_price, amount, purchase_date, ";
    s += batch_and_production ? "produce_date, " : "";
    s += "oper_id, oper_date, item_hg_no, item_jyjyhg_no, item_jcbg_no, item_sjzm_no) select tm.sheet_no, "
         "bi.item_subno, ";
    s += batch_and_production ? "td.batch_no, " : "";
    s += "td.unit_no, valid_date, tm.supcust_no, td.in_qty, td.valid_price, td.valid_price, td.sub_amount, "
         "tm.oper_date, ";
    s += batch_and_production ? "td.outwork_date, " : "";
    s += "tm.oper_id, tm.oper_date, sp.item_hgzm_no, sp.item_jyzm_no, sp.item_check_report, sp.item_sjzm_no "
         "from ic_t_inout_store_master tm, ic_t_inout_store_detail td, bi_t_item_info bi, sp_t_item_info sp "
         "where tm.sheet_no = td.sheet_no and td.item_no = bi.item_no and bi.item_subno = sp.item_no "
         "and tm.trans_no in ('C','A') and tm.approve_flag='1'";
    return s;
}

// New has no DELETE and skips sheets the ledger already holds. Choose binds the same two days to
// both statements: its DELETE filters purchase_date, and its INSERT filters tm.oper_date, the
// column that fills purchase_date. Any other mode deletes every line before the insert.
ImportStatements receipts_by_code(Mode mode, bool batch_and_production) {
    const std::string insert = receipts_insert(batch_and_production);
    switch (mode) {
        case Mode::New:
            return {"", insert + " and tm.sheet_no not in (select sheet_no from sp_t_yw_purchase_detail)"};
        case Mode::Choose:
            return {kDeleteLinesOfDays, insert + " and convert(char(10), tm.oper_date, 120) between ? and ?"};
        default: return {kDeleteLines, insert};
    }
}

// The clash query of an INSERT … SELECT into the ledger: `key` is the selected expression that fills
// the ledger's key, `ledger` the key column and table ("item_no from sp_t_item_info"). The rows are
// the INSERT's own (its FROM and WHERE, which hold its parameters), so the same values bind.
std::string key_clashes(const std::string& insert, std::string_view key, std::string_view ledger) {
    // Cuts the INSERT at its first ` from `, which is the select's FROM because the column lists
    // hold no such word. An INSERT without one yields an empty query. Example: key item_subno with
    // kGoodsKey gives select k from (select item_subno as k from <table> where … union all select
    // item_no from sp_t_item_info) c group by k having count(*) > 1 order by k.
    const std::size_t from = insert.find(" from ");
    if (from == std::string::npos) return {};
    std::string s = "select k from (select ";
    s += key;
    s += " as k";
    s += insert.substr(from);
    s += " union all select ";
    s += ledger;
    s += ") c group by k having count(*) > 1 order by k";
    return s;
}

// The ledger side of the goods clash query: its key column and its table.
constexpr const char* kGoodsKey = "item_no from sp_t_item_info";

// Reads insert_sql, so the INSERT text must be complete when this is called.
ImportStatements with_goods_clashes(ImportStatements st, std::string_view key) {
    st.clash_sql = key_clashes(st.insert_sql, key, kGoodsKey);
    return st;
}

// Joins conditions with ` and `. For example, {kSubCodeNew, kSubCodeNotBlank} gives "item_subno
// not in (…) and len(item_subno)>0".
std::string join(std::initializer_list<const char*> conditions) {
    std::string s;
    for (const char* c : conditions) {
        if (!s.empty()) s += " and ";
        s += c;
    }
    return s;
}

// ---- the editions ----------------------------------------------------------------------------------

// Goods "new" and "cls" take every qualifying host row (two rows with one sub-code fail the
// INSERT on the ledger key); "all" one row per sub-code.
class CodeEdition : public Edition {
public:
    // true gives the base edition's extra columns (shelf life, mobile, batch and production date);
    // false gives the older schema.
    explicit CodeEdition(bool all_columns) : all_columns_(all_columns) {}

    // In mode cls, `item_clsno like ?` and the DELETE's `item_class like ?` take the one bound
    // pattern. The default case serves mode all, which alone adds kOnePerSubCode.
    ImportStatements goods(Mode mode, std::string_view table) const override {
        const std::string insert = goods_insert(table, all_columns_);
        switch (mode) {
            case Mode::New:
                return with_goods_clashes({"", insert + join({kSubCodeNew, kSubCodeNotBlank})}, kSubCode);
            case Mode::Cls:
                return with_goods_clashes(
                    {kDeleteGoodsOfClass, insert + join({kGoodsOfClass, kSubCodeNotBlank})}, kSubCode);
            default:
                return with_goods_clashes({kDeleteGoods, insert + join({kSubCodeNotBlank, kOnePerSubCode})},
                                          kSubCode);
        }
    }
    ImportStatements suppliers(Mode mode, std::string_view table) const override {
        return suppliers_by_code(mode, table, all_columns_);
    }
    ImportStatements receipts(Mode mode) const override { return receipts_by_code(mode, all_columns_); }

private:
    bool all_columns_;
};

// One goods row per sub-code in every mode; the shorter column lists.
class StdEdition : public Edition {
public:
    // Unlike CodeEdition, the not-blank and one-per-sub-code conditions are in every mode's text,
    // and the mode's own condition follows after ` and `.
    ImportStatements goods(Mode mode, std::string_view table) const override {
        const std::string insert = goods_insert(table, false) + join({kSubCodeNotBlank, kOnePerSubCode});
        switch (mode) {
            case Mode::New: return with_goods_clashes({"", insert + " and " + kSubCodeNew}, kSubCode);
            case Mode::Cls:
                return with_goods_clashes({kDeleteGoodsOfClass, insert + " and " + kGoodsOfClass}, kSubCode);
            default: return with_goods_clashes({kDeleteGoods, insert}, kSubCode);
        }
    }
    ImportStatements suppliers(Mode mode, std::string_view table) const override {
        return suppliers_by_code(mode, table, false);
    }
    ImportStatements receipts(Mode mode) const override { return receipts_by_code(mode, false); }
};

// Host rows by internal id. Goods need their extension, supplier and class rows; a goods row
// whose sub-code the ledger already holds is left out (in "cls" also one held under another
// class). Receipts: approved sheets numbered "PI…" of any kind.
class AdvEdition : public Edition {
public:
    // The table argument is ignored because the source tables are fixed. The inner joins drop
    // goods that lack an extension, supplier or class row. The left join with `sp.item_no is null`
    // drops sub-codes the ledger holds in every mode, judged after any DELETE has run. A null
    // valid_days becomes 0.
    ImportStatements goods(Mode mode, std::string_view) const override {
        std::string insert =
            "insert into sp_t_item_info (item_no, item_name, item_size, item_class, item_unit, supcust_no, "
            "item_product_area, quality_day) select i.item_subno, i.item_name, i.item_size, c.item_clsno, "
            "i.unit_no, s.supcust_no, i.product_area, isnull(e.valid_days, 0) "
            "from bi_t_item_i i inner join bi_t_item_e e on e.item_id = i.item_id "
            "inner join bi_t_supcust_info s on s.supcust_id = i.sup_id "
            "inner join bi_t_item_cls c on c.item_clsid = i.item_clsid "
            "left join sp_t_item_info sp on sp.item_no = i.item_subno where sp.item_no is null";
        switch (mode) {
            case Mode::New: return with_goods_clashes({"", insert}, "i.item_subno");
            case Mode::Cls:
                return with_goods_clashes({kDeleteGoodsOfClass, insert + " and c.item_clsno like ?"},
                                          "i.item_subno");
            default: return with_goods_clashes({kDeleteGoods, insert}, "i.item_subno");
        }
    }
    // The same left-join filter as goods, so modes new and all differ only in the DELETE.
    ImportStatements suppliers(Mode mode, std::string_view) const override {
        std::string insert =
            "insert into sp_t_supcust_info (supc_no, supc_name, supc_man, supc_addr, zip, supcust_tel, "
            "supcust_fax, supcust_email, mobile) select s.supcust_no, s.sup_name, s.sup_man, s.sup_addr, "
            "s.zip, "
            "s.sup_tel, s.sup_fax, s.sup_email, s.mobile_phone from bi_t_supcust_info s "
            "left join sp_t_supcust_info sp on sp.supc_no = s.supcust_no where sp.supc_no is null";
        if (mode == Mode::New) return {"", insert};
        return {kDeleteSuppliers, insert};
    }
    // The text ends with a trailing space after the joins. Mode new adds its own left join there,
    // before the WHERE in `approved`, so the clause order stays valid.
    ImportStatements receipts(Mode mode) const override {
        std::string insert =
            "insert into sp_t_yw_purchase_detail (sheet_no, item_no, batch_no, item_unit, end_valid_date, "
            "supcust_no, item_qty, sale_price, in_price, amount, purchase_date, produce_date, oper_id, "
            "oper_date, "
            "item_hg_no, item_jyjyhg_no, item_jcbg_no, item_sjzm_no) select tm.sheet_no, bi.item_subno, "
            "td.batch_no, td.unit_no, td.valid_date, s.supcust_no, td.total_qty, td.valid_price, "
            "td.valid_price, "
            "td.sub_amount, tm.oper_date, td.producte_date, tm.oper_id, tm.oper_date, sp.item_hgzm_no, "
            "sp.item_jyzm_no, sp.item_check_report, sp.item_sjzm_no "
            "from ic_t_inout_store_detail td inner join ic_t_inout_store_master tm on tm.sheet_no = "
            "td.sheet_no "
            "inner join bi_t_item_info bi on bi.item_id = td.item_id "
            "inner join sp_t_item_info sp on sp.item_no = bi.item_subno "
            "inner join bi_t_supcust_info s on s.supcust_id = tm.supcust_id ";
        // Matches sheet numbers starting with PI, of any trans_no.
        const char* approved = "where tm.sheet_no like 'PI%' and tm.approve_flag = '1'";
        switch (mode) {
            case Mode::New:
                return {"", insert + "left join sp_t_yw_purchase_detail pd on pd.sheet_no = tm.sheet_no " +
                                approved + " and pd.sheet_no is null"};
            case Mode::Choose:
                return {kDeleteLinesOfDays,
                        insert + approved + " and convert(char(10), tm.oper_date, 120) between ? and ?"};
            // A DELETE with no filter, with the same effect as kDeleteLines.
            default: return {"delete from sp_t_yw_purchase_detail", insert + approved};
        }
    }
};

}  // namespace

// A function-local static, built on the first call and returned by reference, so every caller
// shares one object that is never modified.
const Edition& base_edition() {
    static const CodeEdition e(true);
    return e;
}

const Edition& adv_edition() {
    static const AdvEdition e;
    return e;
}

const Edition& std_edition() {
    static const StdEdition e;
    return e;
}

// The same class as the base edition with the flag false: the std edition's columns with the base
// edition's goods conditions.
const Edition& older_edition() {
    static const CodeEdition e(false);
    return e;
}

}  // namespace import_quov
