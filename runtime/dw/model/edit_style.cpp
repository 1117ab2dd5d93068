/*
 * Works out a column's edit style from its property map. The first property family found picks the
 * kind and which attributes are read, checked in this order: dddw, ddlb, editmask, checkbox,
 * radiobuttons. The values property is parsed into a code table whatever the kind. Any object that
 * is not a column gets a default EditStyle.
 */
#include "runtime/dw/model/edit_style.h"

#include "runtime/value/strings.h"

namespace rt::dw {

namespace {

// True only when some property name is the family followed by a dot and more text. So "dddw.name"
// counts, while a bare "dddw" or "dddwx.name" does not. The comparison is case-sensitive.
bool has_family(const Object& o, std::string_view family) {
    for (const auto& entry : o.props)
        if (entry.first.size() > family.size() && entry.first.compare(0, family.size(), family) == 0 &&
            entry.first[family.size()] == '.')
            return true;
    return false;
}

}  // namespace

// "Yes\tY/No\tN/" gives {Yes,Y} and {No,N}. Empty entries from a trailing or doubled slash add
// nothing. An entry without a tab is used as both display and data. Only the first tab splits an
// entry.
std::vector<CodeValue> parse_code_table(std::string_view values) {
    std::vector<CodeValue> out;
    while (!values.empty()) {
        std::size_t slash = values.find('/');
        std::string_view entry = values.substr(0, slash);
        if (!entry.empty()) {
            std::size_t tab = entry.find('\t');
            if (tab == std::string_view::npos) {
                out.push_back({std::string(entry), std::string(entry)});
            } else {
                out.push_back({std::string(entry.substr(0, tab)), std::string(entry.substr(tab + 1))});
            }
        }
        if (slash == std::string_view::npos) break;
        values.remove_prefix(slash + 1);
    }
    return out;
}

EditStyle edit_style(const Object& o) {
    EditStyle s;
    if (o.kind != ObjectKind::Column) return s;
    const PropertyMap& p = o.props;
    // Because of the order of these checks, a column carrying both dddw.* and ddlb.* properties
    // becomes a drop-down DataWindow.
    if (has_family(o, "dddw")) {
        s.kind = EditKind::DropDownDataWindow;
        s.dddw_name = std::string(p.value("dddw.name"));
        s.data_column = std::string(p.value("dddw.datacolumn"));
        s.display_column = std::string(p.value("dddw.displaycolumn"));
        // A missing or non-integer percentwidth falls back to 100, and limits fall back to 0.
        s.percent_width = property_int(p.value("dddw.percentwidth"), 100);
        s.allow_edit = is_yes(p.value("dddw.allowedit"));
        s.limit = property_int(p.value("dddw.limit"), 0);
    } else if (has_family(o, "ddlb")) {
        s.kind = EditKind::DropDownList;
        s.allow_edit = is_yes(p.value("ddlb.allowedit"));
        s.limit = property_int(p.value("ddlb.limit"), 0);
    } else if (has_family(o, "editmask")) {
        s.kind = EditKind::EditMask;
        s.mask = std::string(p.value("editmask.mask"));
        s.spin = is_yes(p.value("editmask.spin"));
        s.spin_range = std::string(p.value("editmask.spinrange"));
        s.auto_skip = is_yes(p.value("editmask.autoskip"));
    } else if (has_family(o, "checkbox")) {
        s.kind = EditKind::CheckBox;
        s.checkbox_text = std::string(p.value("checkbox.text"));
        s.on_value = std::string(p.value("checkbox.on"));
        s.off_value = std::string(p.value("checkbox.off"));
    } else if (has_family(o, "radiobuttons")) {
        s.kind = EditKind::RadioButtons;
    } else {
        // A plain Edit style reads only its limit.
        s.limit = property_int(p.value("edit.limit"), 0);
    }
    // The code table is parsed for every kind, drop-down DataWindows included, and is empty when
    // values is missing.
    s.code_table = parse_code_table(p.value("values"));
    return s;
}

}  // namespace rt::dw
