// The host's property dialog of the layout designer: a small response window over the eight
// look properties of the designer's selected object (border, position, size, font, colour). It is
// opened with the designer window as its parameter, reaches it through layout_designer_target
// only, and on OK writes the typed texts into the designer's record and has the designer apply
// them. Cancel (or Esc) changes nothing.
#pragma once

#include <array>

#include "host/pub_s_dwobject.h"
#include "runtime/ui/window.h"

class uo_cb_ok;
class uo_cb_cancel;
namespace rt {
class SingleLineEdit;
class StaticText;
}  // namespace rt

// What a layout designer offers its property dialog.
class layout_designer_target {
public:
    virtual ~layout_designer_target() = default;
    // The selected object's record: the dialog reads and changes its eight property texts.
    virtual pub_s_dwobject& option_object() = 0;
    // Applies the record's eight property texts to its object.
    virtual void wf_set_property() = 0;
};

class pub_w_layout_designer_option : public rt::Response {
public:
    static constexpr std::string_view rt_class = "pub_w_layout_designer_option";
    std::string_view ClassName() const override { return rt_class; }
    pub_w_layout_designer_option();

    long open() override;
    // Writes the eight texts into the record and has the designer apply them, then closes.
    void wf_ok();

    // The edits in the order of the record's fields: border, x, y, width, height, font face,
    // font height, colour.
    static constexpr int kFields = 8;
    std::array<rt::SingleLineEdit*, kFields> sle_fields{};
    std::array<rt::StaticText*, kFields> st_labels{};
    rt::StaticText* st_object;
    uo_cb_ok* cb_ok;
    uo_cb_cancel* cb_cancel;

private:
    layout_designer_target* target_ = nullptr;
};
