// The certificate picture buttons of the maintenance forms and the approval lock of receiving lines.
//
// A "..." button of a form stands for one certificate: a click opens the picture window w_pic_quov
// on the pictures of that certificate, named by its number (read from the form's current row) and
// a picture kind, passed as one string "number,kind". Goods and receiving lines share the four
// goods kinds, so a receiving line's certificate shows the same pictures as the goods certificate
// with the same number; suppliers and manufacturers use the number column's own name as the kind.
//
// The approval lock: in receiving mode the toolbar's approve and save buttons are disabled while
// the form's current line is approved ("1") and enabled otherwise. Nothing else is locked.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace rt {
class Window;
}
namespace rt::dw {
class DataWindow;
}
class uo_toolbar_quov;

namespace sheets {

struct PictureButton {
    std::string_view form;           // the form data object that carries the button
    std::string_view button;         // the button object's name
    std::string_view number_column;  // the certificate number read from the form
    std::string_view kind;           // the picture kind passed to the picture window
};

// The seventeen buttons, in the order their names are tested.
std::span<const PictureButton> picture_buttons();

// The picture window's parameter for a click on `button`: the number of the form's current row,
// a comma and the kind. nullopt when the name is no picture button, or the number cannot be a
// picture key: null, empty, longer than 30 characters or holding a comma (the window splits its
// parameter at the first comma). Blanks count as a number and are passed unchanged.
std::optional<std::string> picture_parameter(const rt::dw::DataWindow& form, std::string_view button);

// The form's buttonclicked handler: accepts the form's pending edit (its item checks run), then
// opens w_pic_quov with the parameter, or shows "请输入正确的证件编码" when there is none. An open
// picture window is brought to the front instead (it shows the certificate it was opened on).
void picture_button_clicked(rt::dw::DataWindow& form, std::string_view button, rt::Window* parent);

// The lock for a change of the form's current row: false (disable approve and save) on an approved
// receiving line, true (enable both) on any other receiving line, nullopt (leave the buttons as they
// are) for a row below 1 or a form that is not the receiving form.
std::optional<bool> approval_lock(const rt::dw::DataWindow& form, long currentrow);

// The form's rowfocuschanged handler: applies approval_lock to the toolbar's cb_confirm, then cb_save.
void apply_approval_lock(const rt::dw::DataWindow& form, long currentrow, uo_toolbar_quov& toolbar);

}  // namespace sheets
