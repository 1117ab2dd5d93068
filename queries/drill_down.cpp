/*
 * Decides what a double-click on a query result does, using only the data object name, the clicked
 * object's name, the header text and the cell value. certificate_kind and owner_prefix each answer
 * one test. drill_down first tries the sheet-number or certificate test, then always runs the
 * owner test and appends to the same step list. The one exception is the empty-number message,
 * which returns early.
 */
#include "queries/drill_down.h"

#include <array>
#include <utility>

#include "runtime/value/strings.h"

namespace queries {

namespace {

// These two lists are the only ones where a sheet_no click opens a sheet and where the receiving
// certificate columns apply.
bool is_receiving(std::string_view d) {
    return d == "dw_query_grid_jh" || d == "dw_query_detail_sp";
}

}  // namespace

std::string_view certificate_kind(std::string_view dataobject, std::string_view column) {
    using Pair = std::pair<std::string_view, std::string_view>;
    // Receiving columns name their kind explicitly, so "item_jcbg_no" maps to "item_check_report".
    static constexpr std::array<Pair, 4> receiving = {{{"item_hg_no", "item_hgzm"},
                                                       {"item_jcbg_no", "item_check_report"},
                                                       {"item_sjzm_no", "item_sjzm"},
                                                       {"item_jyjyhg_no", "item_jyzm"}}};
    static constexpr std::array<std::string_view, 5> supplier = {"supc_yyzz", "supc_wsxkz", "supc_scxkz",
                                                                 "supc_zlrzzs", "supc_swdjz"};
    // goods and goods_kinds are parallel arrays paired by index: "item_hgzm_no" at index 0 gives
    // "item_hgzm", and "item_check_report" maps to itself.
    static constexpr std::array<std::string_view, 4> goods = {"item_hgzm_no", "item_jyzm_no", "item_sjzm_no",
                                                              "item_check_report"};
    static constexpr std::array<std::string_view, 4> goods_kinds = {"item_hgzm", "item_jyzm", "item_sjzm",
                                                                    "item_check_report"};
    if (is_receiving(dataobject)) {
        for (const Pair& p : receiving)
            if (p.first == column) return p.second;
    } else if (dataobject == "dw_query_detail_gys" || dataobject == "dw_query_detail_sz") {
        // A supplier's certificate is kept under its column's own name.
        for (std::string_view c : supplier)
            if (c == column) return c;
    } else if (dataobject == "dw_query_grid_spzj") {
        for (std::size_t i = 0; i < goods.size(); ++i)
            if (goods[i] == column) return goods_kinds[i];
    }
    // An unknown list or column gives an empty view, which drill_down reads as "not a certificate
    // cell".
    return {};
}

std::string_view owner_prefix(const rt::String& header_text) {
    if (header_text.is_null()) return {};
    // Only spaces are trimmed, so " 供应商 " matches but a header padded with tabs does not.
    const std::string_view t = rt::trim(header_text.str(), " ");
    if (t == "生产企业") return "fac_";
    if (t == "供应商编码" || t == "供应商名称" || t == "供应商") return "supc_";
    return {};
}

std::vector<DrillDownStep> drill_down(const DrillDownInput& in) {
    std::vector<DrillDownStep> steps;
    // A null cell is handled like an empty one, so both take the empty-number branches below.
    const std::string cell = in.cell.is_null() ? std::string() : in.cell.str();
    // A sheet_no click on a receiving list takes this branch and never reaches the certificate
    // test.
    if (is_receiving(in.dataobject) && in.clicked == "sheet_no") {
        if (!cell.empty())
            steps.push_back(
                {DrillDownStep::Kind::OpenSheet, std::string(kReceivingSheet), rt::String("I" + cell)});
    } else if (const std::string_view kind = certificate_kind(in.dataobject, in.clicked); !kind.empty()) {
        if (cell.empty()) {
            // Returning here skips the owner test as well, so the message is the only step.
            steps.push_back({DrillDownStep::Kind::Message, std::string(kNoCertificateNumber), rt::String()});
            return steps;
        }
        // The number goes as it stands: blanks only are a number too.
        steps.push_back({DrillDownStep::Kind::OpenShared, std::string(kPictureWindow),
                         rt::String(cell + "," + std::string(kind))});
    }
    // The cell goes unchanged and may be empty: header "生产企业" with cell "X" gives "fac_,X", and
    // with an empty cell gives "fac_,".
    if (const std::string_view prefix = owner_prefix(in.header_text); !prefix.empty())
        steps.push_back({DrillDownStep::Kind::OpenShared, std::string(kOwnerPictureWindow),
                         rt::String(std::string(prefix) + "," + cell)});
    return steps;
}

}  // namespace queries
