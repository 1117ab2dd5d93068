/*
 * Holds one fixed key list per form data object and scans rows for the first required key that has
 * no value. It returns that key's message so the caller can refuse to save or approve.
 */
#include "sheets/required_keys.h"

#include <array>

namespace sheets {

namespace {

constexpr std::array<RequiredKey, 1> kGoods{{{"item_no", "商品编码不能为空"}}};
constexpr std::array<RequiredKey, 1> kSuppliers{{{"supc_no", "供应商编码不能为空"}}};
constexpr std::array<RequiredKey, 1> kManufacturers{{{"fac_yyzz", "企业营业执照不能为空"}}};
constexpr std::array<RequiredKey, 1> kInspections{{{"item_no", "商品编码不能为空"}}};
// item_no is tested before sheet_no, so a row missing both reports the goods code message.
constexpr std::array<RequiredKey, 2> kReceiving{
    {{"item_no", "商品编码不能为空"}, {"sheet_no", "单号不能为空"}}};

}  // namespace

std::span<const RequiredKey> required_keys(std::string_view form_dataobject) {
    if (form_dataobject == "dw_item_info_freeform") return kGoods;
    if (form_dataobject == "dw_sup_info_freeform") return kSuppliers;
    if (form_dataobject == "dw_fac_info_freeform") return kManufacturers;
    if (form_dataobject == "dw_jianyan_freeform") return kInspections;
    if (form_dataobject == "dw_in_freeform") return kReceiving;
    return {};
}

bool key_is_empty(const rt::String& value) {
    return value.is_null() || value.str().empty();
}

std::optional<std::string_view> first_empty_key(std::span<const RequiredKey> keys, long first, long last,
                                                const std::function<rt::String(long, std::string_view)>& item,
                                                const std::function<bool(long)>& untouched) {
    // Both bounds are inclusive. When first is greater than last nothing is tested and the result
    // is nullopt, and the same happens with the empty key list of an unknown form.
    for (long row = first; row <= last; ++row) {
        if (untouched && untouched(row)) continue;
        for (const RequiredKey& key : keys)
            if (key_is_empty(item(row, key.column))) return key.message;
    }
    return std::nullopt;
}

}  // namespace sheets
