/*
 * Maps a clicked button to one certificate through a fixed table, builds the picture window's
 * "number,kind" parameter from the form's current row, and opens or refreshes the single shared
 * picture window with it. The click handler accepts the pending edit before it looks, so the
 * number just typed is the one read. approval_lock only decides; apply_approval_lock writes that
 * decision to the toolbar, or leaves the toolbar as it is when there is no decision.
 */
#include "sheets/picture_buttons.h"

#include <array>

#include "commands/uo_toolbar_quov.h"
#include "runtime/dw/data/datawindow.h"
#include "runtime/ui/dialogs.h"
#include "runtime/value/strings.h"
#include "sheets/shared_windows.h"

namespace sheets {
namespace {

// Buttons are looked up by name alone; each name occurs once, so the first match is the only one.
// Receiving-line buttons reuse the goods kinds: b_item_hg_no_in reads item_hg_no and sends
// item_hgzm.
constexpr std::array<PictureButton, 17> kButtons = {{
    {"dw_item_info_freeform", "b_hg", "item_hgzm_no", "item_hgzm"},
    {"dw_item_info_freeform", "b_jy", "item_jyzm_no", "item_jyzm"},
    {"dw_item_info_freeform", "b_sj", "item_sjzm_no", "item_sjzm"},
    {"dw_item_info_freeform", "b_check", "item_check_report", "item_check_report"},
    {"dw_fac_info_freeform", "b_fac_yyzz", "fac_yyzz", "fac_yyzz"},
    {"dw_fac_info_freeform", "b_fac_wsxkz", "fac_wsxkz", "fac_wsxkz"},
    {"dw_fac_info_freeform", "b_fac_scxkz", "fac_scxkz", "fac_scxkz"},
    {"dw_fac_info_freeform", "b_factory_zlrzzs", "factory_zlrzzs", "factory_zlrzzs"},
    {"dw_sup_info_freeform", "b_supc_yyzz", "supc_yyzz", "supc_yyzz"},
    {"dw_sup_info_freeform", "b_supc_wsxkz", "supc_wsxkz", "supc_wsxkz"},
    {"dw_sup_info_freeform", "b_supc_scxkz", "supc_scxkz", "supc_scxkz"},
    {"dw_sup_info_freeform", "b_supc_zlrzzs", "supc_zlrzzs", "supc_zlrzzs"},
    {"dw_sup_info_freeform", "b_supc_swdjz", "supc_swdjz", "supc_swdjz"},
    {"dw_in_freeform", "b_item_hg_no_in", "item_hg_no", "item_hgzm"},
    {"dw_in_freeform", "b_item_jcbg_no_in", "item_jcbg_no", "item_check_report"},
    {"dw_in_freeform", "b_item_sjzm_no_in", "item_sjzm_no", "item_sjzm"},
    {"dw_in_freeform", "b_item_jyjyhg_no_in", "item_jyjyhg_no", "item_jyzm"},
}};

// The picture key's number holds at most 30 characters.
constexpr std::size_t kMaxNumberLength = 30;

}  // namespace

std::span<const PictureButton> picture_buttons() {
    return kButtons;
}

std::optional<std::string> picture_parameter(const rt::dw::DataWindow& form, std::string_view button) {
    for (const PictureButton& b : kButtons) {
        if (b.button != button) continue;
        const rt::String number = form.GetItemString(form.GetRow(), b.number_column);
        if (number.is_null() || number.str().empty()) return std::nullopt;
        // Characters are counted, not bytes, so thirty Chinese characters pass while thirty-one
        // ASCII ones do not.
        if (rt::utf8_length(number.str()) > kMaxNumberLength) return std::nullopt;
        if (number.str().find(',') != std::string::npos) return std::nullopt;
        // For example, the number A12 on b_hg gives "A12,item_hgzm".
        return number.str() + "," + std::string(b.kind);
    }
    // An unknown button name also ends here, and the click then shows the error message.
    return std::nullopt;
}

void picture_button_clicked(rt::dw::DataWindow& form, std::string_view button, rt::Window* parent) {
    form.AcceptText();
    const std::optional<std::string> parm = picture_parameter(form, button);
    if (!parm) {
        rt::MessageBox("提示", "请输入正确的证件编码");
        return;
    }
    open_shared_window("w_pic_quov", rt::String(*parm), parent);
}

std::optional<bool> approval_lock(const rt::dw::DataWindow& form, long currentrow) {
    if (currentrow <= 0 || form.DataObject() != "dw_in_freeform") return std::nullopt;
    const rt::String flag = form.GetItemString(currentrow, "approve_flag");
    // Only the exact text "1" locks; null, empty, "0" or " 1" all give true, which enables both
    // buttons.
    return !(!flag.is_null() && flag.str() == "1");
}

void apply_approval_lock(const rt::dw::DataWindow& form, long currentrow, uo_toolbar_quov& toolbar) {
    const std::optional<bool> enabled = approval_lock(form, currentrow);
    if (!enabled) return;
    toolbar.cb_confirm->Enabled = *enabled;
    toolbar.cb_save->Enabled = *enabled;
}

}  // namespace sheets
