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
// "请输入正确的图片类型"); 保存 also refuses a key value left absent in any row it would write, with
// the same message and the cursor in that field, since the table takes no null key. The other
// buttons work on any row. Every message is titled "提示".
//
// Opened again by a drill-down or a picture button while open (the shared instance, event
// "ue_reopen" with the new parameter in Message.StringParm), the window shows what it is asked
// for; changes pending on what it showed are first offered for saving (是/否/取消, 取消 stays).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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

    // Whether 保存 would write anything the user did: a changed or added row, a deleted row, a
    // chosen file. The row offered for a certificate without pictures counts only once changed.
    bool has_pending_changes() const;

protected:
    long open() override;
    // Retrieves what `parm` (the opening text) names.
    virtual void show_parm(const rt::String& parm) = 0;

    // Retrieves dw_1 with `args`. When nothing is found, one unsaved row is prefilled with 序号 1,
    // `number` and `kind`; otherwise row 1 is shown with its picture. A failed retrieval leaves
    // the form empty (the database's error has been shown).
    void load(std::initializer_list<rt::Value> args, const rt::String& number, const rt::String& kind);

private:
    bool check_key();
    // Every row 保存 would write holds its whole key; the first that does not gets the message and
    // the cursor.
    bool check_rows_to_write();
    // Whether the pending changes were saved.
    bool save();
    // The event "ue_reopen": 1 when the window shows `parm` afterwards, 0 when it stays.
    long reopen(const rt::String& parm);
    void choose_file();
    void previous_row();
    void next_row();
    void delete_row();
    void new_row();
    void show_current_picture();

    ChosenFiles chosen_;
    rt::String shown_parm_;  // the opening text of what is shown
    // The row load() offered and the values it gave it.
    static constexpr std::uint64_t kNoRow = ~std::uint64_t{0};
    std::uint64_t offered_row_ = kNoRow;
    std::vector<rt::Value> offered_values_;
    std::vector<rt::Value> row_values(long row) const;
};

}  // namespace pictures
