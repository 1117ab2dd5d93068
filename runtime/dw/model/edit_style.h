// The edit style of a column object, read from its edit.* / editmask.* / dddw.* / ddlb.* /
// checkbox.* / radiobuttons.* attributes and its code table (values="display<TAB>data/…").
#pragma once

#include <string>
#include <vector>

#include "runtime/dw/model/definition.h"

namespace rt::dw {

enum class EditKind { Edit, EditMask, DropDownDataWindow, DropDownList, CheckBox, RadioButtons };

struct CodeValue {
    std::string display;
    std::string data;
    friend bool operator==(const CodeValue&, const CodeValue&) = default;
};

struct EditStyle {
    EditKind kind = EditKind::Edit;
    int limit = 0;  // characters that may be typed; 0: no limit beyond the column width
    // Edit masks.
    std::string mask;
    bool spin = false;
    std::string spin_range;
    bool auto_skip = false;  // a filled mask moves on to the next column
    // Drop-down DataWindows.
    std::string dddw_name;
    std::string data_column;
    std::string display_column;
    int percent_width = 100;
    bool allow_edit = false;  // drop-down DataWindows and lists: typing accepted
    // Drop-down lists, radio buttons and check boxes.
    std::vector<CodeValue> code_table;
    std::string checkbox_text;
    std::string on_value;
    std::string off_value;
};

// The edit style of a column object (an Edit style for any other object).
EditStyle edit_style(const Object& column_object);

// Splits a code table text: entries closed by "/", each "display<TAB>data".
std::vector<CodeValue> parse_code_table(std::string_view values);

}  // namespace rt::dw
