/*
 * Checks and fills the maintenance form as each field changes. form_itemchanged first accepts the
 * pending edit, then picks a handler by the form's data object and column, and returns 0 to keep
 * the typed value or 2 to refuse or replace it. The handlers run single-row selects on the host's
 * transaction and copy the results into the edited row with SetItem, or report a duplicate in an
 * information box. The supplier handler also opens the host's code chooser and reads the pick back
 * from the message's StringParm.
 */
#include "sheets/lookups.h"

#include <array>

#include "host/host_context.h"
#include "runtime/dw/data/datawindow.h"
#include "runtime/dw/expr/expression.h"
#include "runtime/sql/transaction.h"
#include "runtime/ui/dialogs.h"
#include "runtime/value/strings.h"

namespace sheets {
namespace {

// kReject is returned both where the typed value is refused and where a handler has already
// written a replacement into the field.
constexpr long kAccept = 0;
constexpr long kReject = 2;

void tell(host::Context& host, const std::string& text) {
    host.app.dialogs().MessageBox("提示", text, rt::Icon::Information, rt::Buttons::OK, 1);
}

// Receiving line: the goods record's certificates, unit, size, supplier, manufacturer, origin and
// name, in the order of the select list. A code the goods table does not hold empties all ten.
void receiving_goods_lookup(host::Context& host, rt::dw::DataWindow& form, long row,
                            const std::string& data) {
    static constexpr std::array<std::string_view, 10> kFields = {"item_hg_no",
                                                                 "item_jyjyhg_no",
                                                                 "item_sjzm_no",
                                                                 "item_jcbg_no",
                                                                 "item_unit",
                                                                 "sp_t_item_info_item_size",
                                                                 "supcust_no",
                                                                 "other3",
                                                                 "sp_t_item_info_item_product_area",
                                                                 "sp_t_item_info_item_name"};
    std::array<rt::String, 10> v;
    // Every target starts as empty text rather than null, so a code the goods table does not hold
    // writes ten empty strings into the form.
    v.fill(rt::String(""));
    host.sqlca.select_into(
        "select item_hgzm_no, item_jyzm_no, item_sjzm_no, item_check_report, item_unit, item_size, "
        "supcust_no, item_produce_no, item_product_area, item_name from sp_t_item_info where item_no = ?",
        {rt::Value(data)}, {v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9]});
    // kFields[i] pairs with select column i, so the two lists must keep the same order.
    for (std::size_t i = 0; i < kFields.size(); ++i) form.SetItem(row, kFields[i], rt::Value(v[i]));
}

// Receiving line, supplier field: the host's chooser over the suppliers whose name contains the
// typed text; a pick replaces the typed text with the chosen code.
long receiving_supplier_chooser(host::Context& host, rt::dw::DataWindow& form, long row,
                                const std::string& data) {
    host.gfunc.pub_f_choose_code(rt::String("相同供应商/客户信息"), rt::String("grid"),
                                 rt::String(supplier_chooser_select(data)), rt::String("supc_no"),
                                 rt::String("supc_no"), rt::String("N"), rt::String(""), rt::String(""));
    // The code is read from StringParm through pub_f_xsubs with "^" and 1; a null or empty result
    // means nothing was picked, and the typed text is accepted.
    const rt::String code = pub_u_func::pub_f_xsubs(host.app.message().StringParm, rt::String("^"), 1);
    if (code.is_null() || code.str().empty()) return kAccept;
    form.SetItem(row, "supcust_no", rt::Value(code));
    // Rejected because the field now holds the chosen code, which must take the place of the typed
    // text.
    return kReject;
}

long goods_duplicate(host::Context& host, const std::string& data) {
    rt::String hgzm;
    host.sqlca.select_into("select item_hgzm_no from sp_t_item_info where item_no = ?", {rt::Value(data)},
                           {hgzm});
    // Any nonzero SQLCode, whether no row or a database error, accepts the code; only a row that
    // was found makes it a duplicate.
    if (host.sqlca.SQLCode != 0) return kAccept;
    tell(host, "输入商品编码重复,请重新输入");
    return kReject;
}

long supplier_duplicate_or_fill(host::Context& host, rt::dw::DataWindow& form, long row,
                                const std::string& data) {
    rt::String found;
    host.sqlca.select_into("select supc_no from sp_t_supcust_info where supc_no = ?", {rt::Value(data)},
                           {found});
    // A supplier code already in sp_t_supcust_info is refused and the field cleared; otherwise the
    // same code is looked up in bi_t_supcust_info to prefill the contact fields.
    if (host.sqlca.SQLCode == 0) {
        tell(host, "输入供应商编码重复,请重新输入");
        form.SetItem(row, "supc_no", rt::Value(""));
        return kReject;
    }
    static constexpr std::array<std::string_view, 7> kFields = {
        "supc_name", "supc_man", "supc_addr", "zip", "supcust_tel", "supcust_fax", "supcust_email"};
    std::array<rt::String, 7> v;
    host.sqlca.select_into(
        "select sup_name, sup_man, sup_addr, zip, sup_tel, sup_fax, sup_email from bi_t_supcust_info "
        "where supcust_no = ?",
        {rt::Value(data)}, {v[0], v[1], v[2], v[3], v[4], v[5], v[6]});
    // The fields are written only when this second select succeeds; otherwise the form keeps its
    // current values.
    if (host.sqlca.SQLCode == 0)
        for (std::size_t i = 0; i < kFields.size(); ++i) form.SetItem(row, kFields[i], rt::Value(v[i]));
    return kAccept;
}

void inspection_goods_lookup(host::Context& host, rt::dw::DataWindow& form, long row,
                             const std::string& data) {
    static constexpr std::array<std::string_view, 5> kFields = {
        "sp_t_item_info_item_name", "sp_t_item_info_item_size", "sp_t_item_info_item_product_area",
        "sp_t_item_info_item_unit", "sp_t_item_info_item_grade"};
    std::array<rt::String, 5> v;
    host.sqlca.select_into(
        "select item_name, item_size, item_product_area, item_unit, item_grade from sp_t_item_info "
        "where item_no = ?",
        {rt::Value(data)}, {v[0], v[1], v[2], v[3], v[4]});
    // An unknown goods code leaves the form's goods fields as they were, whereas the receiving
    // lookup blanks them.
    if (host.sqlca.SQLCode != 0) return;
    for (std::size_t i = 0; i < kFields.size(); ++i) form.SetItem(row, kFields[i], rt::Value(v[i]));
}

// The licence number must be new to the table and to the rows of the list above the edited one
// (the list holds unsaved rows; its search stops at the first match, which is the edited row when
// no other row before it has the number).
long manufacturer_duplicate(host::Context& host, rt::dw::DataWindow& form, rt::dw::DataWindow& grid, long row,
                            const std::string& data) {
    rt::String found;
    host.sqlca.select_into("select sp_t_factory_info.fac_yyzz from sp_t_factory_info where fac_yyzz = ?",
                           {rt::Value(data)}, {found});
    bool duplicate = host.sqlca.SQLCode == 0;
    if (!duplicate) {
        // The list is searched only when the table has no such number. Example: rows 2 and 5 hold
        // it. With the form's current row at 5, Find returns 2, which is a duplicate; with the
        // current row at 2, Find returns the row itself.
        const long match = grid.Find("fac_yyzz='" + rt::dw::escape_text(data) + "'", 1, grid.RowCount());
        // No match, or a search that could not run, means no other row holds the number.
        duplicate = match > 0 && match != form.GetRow();
    }
    if (!duplicate) return kAccept;
    tell(host, "录入营业执照重复,请重新录入");
    form.SetItem(row, "fac_yyzz", rt::Value(""));
    return kReject;
}

}  // namespace

// Each single quote is doubled so the typed text stays inside the quoted LIKE pattern: typed
// O'Neil becomes O''Neil between the % signs.
std::string supplier_chooser_select(std::string_view typed) {
    std::string pattern;
    pattern.reserve(typed.size() + 4);
    for (char c : typed) {
        if (c == '\'') pattern += '\'';
        pattern += c;
    }
    return "select sp_t_supcust_info.supc_no, sp_t_supcust_info.supc_name from sp_t_supcust_info "
           "where sp_t_supcust_info.supc_name like '%" +
           pattern + "% '";
}

long form_itemchanged(host::Context& host, rt::dw::DataWindow& form, rt::dw::DataWindow& grid, long row,
                      std::string_view column, const std::string& data) {
    // The pending edit is taken into the form before any handler runs its selects and SetItem
    // calls on the row.
    form.AcceptText();
    const std::string& object = form.DataObject();
    if (object == "dw_in_freeform") {
        if (column == "item_no") {
            receiving_goods_lookup(host, form, row, data);
            return kAccept;
        }
        // Only this column name is lowered before it is compared; every other column name must
        // match exactly.
        if (rt::fn::Lower(rt::String(column)).str() == "supcust_no")
            return receiving_supplier_chooser(host, form, row, data);
    } else if (object == "dw_item_info_freeform") {
        if (column == "item_no") return goods_duplicate(host, data);
    } else if (object == "dw_sup_info_freeform") {
        if (column == "supc_no") return supplier_duplicate_or_fill(host, form, row, data);
    } else if (object == "dw_jianyan_freeform") {
        // The inspection lookup never refuses a value; this branch falls through to accept.
        if (column == "item_no") inspection_goods_lookup(host, form, row, data);
    } else if (object == "dw_fac_info_freeform") {
        if (column == "fac_yyzz") return manufacturer_duplicate(host, form, grid, row, data);
    }
    // Data objects and columns that have no handler keep the typed value.
    return kAccept;
}

}  // namespace sheets
