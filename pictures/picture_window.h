// What the two certificate picture windows have in common: the form dw_1 with its seven buttons,
// the picture area p_1 and the group box gb_1, and what the buttons do.
//
// The form shows one picture row at a time. Changes stay pending in dw_1 until 保存, which writes
// them with the bytes of the files chosen for the rows (see picture_store.h) in one transaction;
// 退出 and the close box drop them without asking. A file chosen with "..." belongs to the row it
// was chosen for until it is saved or the row is deleted. The picture area always shows the file
// named by the current row's save_path.
//
// 保存 and 新增 check the current row's key first ("请输入正确的图片编号", "请输入正确的图片序号",
// "请输入正确的图片类型"); the other buttons work on any row. Every message is titled "提示".
#pragma once

#include <string>
#include <string_view>

#include "pictures/picture_store.h"
#include "pictures/picture_view.h"
#include "runtime/ui/controls.h"
#include "runtime/ui/dw_control.h"
#include "runtime/ui/window.h"
#include "runtime/value/value.h"

namespace pictures {

class picture_window;

// The window's form: its events are scripts of the window.
class picture_form : public rt::DataWindowControl {
public:
    picture_form(picture_window* window, std::string name);
    long constructor() override;
    long buttonclicked(long row, long actionreturncode, const rt::DwObject& dwo) override;
    long rowfocuschanged(long currentrow) override;

private:
    picture_window* window_;
};

// Places of the designed controls, layout units.
struct PictureWindowDesign {
    const char* dataobject;
    long width, height;
    rt::WindowState state;
    long dw_x, gb_x;
    long p_x, p_width, p_height;
};

class picture_window : public rt::Window {
public:
    explicit picture_window(const PictureWindowDesign& design);

    // Controls in creation order; owned by the window.
    picture_form* dw_1;
    picture_view* p_1;
    rt::GroupBox* gb_1;

    // The last file chosen with "..." in this window (where the next file dialog starts) and its
    // bare name.
    rt::String is_fullname = "";
    rt::String is_filename;

    // The files chosen for rows and not yet saved.
    const ChosenFiles& chosen_files() const { return chosen_; }

    // A click on one of the form's buttons, by the button's name.
    void dw_1_buttonclicked(std::string_view button);
    void dw_1_rowfocuschanged();

protected:
    // Retrieves dw_1 with `args`. When nothing is found, one unsaved row is prefilled with 序号 1,
    // `number` and `kind`; otherwise row 1 is shown with its picture. A failed retrieval leaves
    // the form empty (the database's error has been shown).
    void load(std::initializer_list<rt::Value> args, const rt::String& number, const rt::String& kind);

private:
    bool check_key();
    void save();
    void choose_file();
    void previous_row();
    void next_row();
    void delete_row();
    void new_row();
    void show_current_picture();

    ChosenFiles chosen_;
};

}  // namespace pictures
