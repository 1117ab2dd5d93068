/*
 * Chooses the delete confirmation for a list data object, then builds its wording around the
 * current row's key; the text builder needs the DeleteQuestion the first call returns.
 */
#include "sheets/delete_question.h"

namespace sheets {

// Names match exactly, case included. The inspection list reuses the goods key and kind but has
// its own ending, and any other object gives nullopt.
std::optional<DeleteQuestion> delete_question(std::string_view grid_dataobject) {
    if (grid_dataobject == "dw_item_info_grid") return DeleteQuestion{"item_no", "商品", "吗?"};
    if (grid_dataobject == "dw_sup_info_grid") return DeleteQuestion{"supc_no", "供应商", "吗?"};
    if (grid_dataobject == "dw_fac_info_grid") return DeleteQuestion{"fac_name", "生产企业", "吗?"};
    if (grid_dataobject == "dw_jianyan_grid") return DeleteQuestion{"item_no", "商品", "的检验记录吗?"};
    if (grid_dataobject == "dw_in_grid") return DeleteQuestion{"sheet_no", "单据", "吗?"};
    return std::nullopt;
}

std::string delete_question_text(const DeleteQuestion& q, const rt::String& key) {
    std::string text = "确认要删除";
    text += q.kind;
    text += key.is_null() ? std::string() : key.str();
    text += q.ending;
    return text;
}

}  // namespace sheets
