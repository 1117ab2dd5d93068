/*
 * Turns the browse sheet's parameter into its maintenance mode and, for a receiving sheet opened
 * on one sheet number, into the list's filter; both functions read only the parameter and keep no
 * state.
 */
#include "sheets/browse_mode.h"

#include "runtime/dw/expr/expression.h"

namespace sheets {

BrowseMode browse_mode(const rt::String& parm) {
    // Mode letters are ASCII, so the first byte decides: a text starting with a multi-byte
    // character never matches.
    const char first = (parm.is_null() || parm.str().empty()) ? '\0' : parm.str().front();
    // Null and empty text both become '\0' and fall to the default case: the goods objects with a
    // null title, so the sheet keeps its designed title.
    switch (first) {
        case 'B': return {rt::String("商品档案"), "dw_item_info_freeform", "dw_item_info_grid", 0, false};
        case 'S': return {rt::String("供应商档案"), "dw_sup_info_freeform", "dw_sup_info_grid", 900, false};
        case 'F': return {rt::String("生产企业档案"), "dw_fac_info_freeform", "dw_fac_info_grid", 300, false};
        case 'J': return {rt::String("食品检验"), "dw_jianyan_freeform", "dw_jianyan_grid", 500, false};
        case 'I': return {rt::String("进货入库"), "dw_in_freeform", "dw_in_grid", 600, true};
        default: return {rt::String(), "dw_item_info_freeform", "dw_item_info_grid", 0, false};
    }
}

std::optional<std::string> receiving_sheet_filter(const rt::String& parm) {
    if (parm.is_null()) return std::nullopt;
    const std::string& p = parm.str();
    // "I" alone has size 1 and gives nullopt; "IA-1" gives sheet_no='A-1', with any quote in the
    // number escaped by escape_text.
    if (p.size() < 2 || p.front() != 'I') return std::nullopt;
    return "sheet_no='" + rt::dw::escape_text(std::string_view(p).substr(1)) + "'";
}

}  // namespace sheets
