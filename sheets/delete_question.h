// The question the maintenance sheet asks before it deletes the list's current row, chosen by the
// list's data object: its key column and the wording around the key value.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "runtime/value/value.h"

namespace sheets {

struct DeleteQuestion {
    std::string_view key_column;
    std::string_view kind;    // "商品", "供应商" …
    std::string_view ending;  // "吗?" or "的检验记录吗?"
};

// nullopt for a list data object that has no question (nothing is deleted there).
std::optional<DeleteQuestion> delete_question(std::string_view grid_dataobject);

// "确认要删除" + kind + key + ending. A key never filled in (null) reads as empty text, so that a
// row left blank can still be removed.
std::string delete_question_text(const DeleteQuestion& q, const rt::String& key);

}  // namespace sheets
