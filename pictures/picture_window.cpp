/*
 * Edits the picture rows of one certificate or owner: dw_1 shows the rows and p_1 shows the
 * current row's save_path. dw_1 forwards its button clicks and row changes to the window, which
 * runs the buttons and keeps p_1 in step. Files chosen but not yet saved are kept by row id in
 * chosen_ until a save succeeds or the rows are replaced. offered_row_ and offered_values_ hold
 * the blank row offered when a retrieve finds nothing, so that an untouched offered row is not
 * counted as a change. shown_parm_ holds the text last shown, which reopen compares against.
 */
#include "pictures/picture_window.h"

#include <vector>

#include "host/host_context.h"
#include "pictures/picture_file.h"
#include "runtime/sql/transaction.h"
#include "runtime/ui/app_context.h"
#include "runtime/ui/dialogs.h"
#include "runtime/ui/open.h"

namespace pictures {
namespace {

constexpr const char* kTitle = "提示";

// Every message of these windows is shown under the one title kTitle.
void tell(const std::string& text) {
    rt::MessageBox(kTitle, text);
}

}  // namespace

picture_form::picture_form(picture_window* window, std::string name)
    : rt::DataWindowControl(window, std::move(name)), window_(window) {}

// Inserts one empty row, so the form has a row to show before anything is retrieved.
long picture_form::constructor() {
    rt::DataWindowControl::constructor();
    SetTransObject(sqlca(*this));
    InsertRow(0);
    return 0;
}

// The base handler runs first; the window then acts on the button's name.
long picture_form::buttonclicked(long row, long actionreturncode, const rt::DwObject& dwo) {
    rt::DataWindowControl::buttonclicked(row, actionreturncode, dwo);
    window_->dw_1_buttonclicked(dwo.name);
    return 0;
}

long picture_form::rowfocuschanged(long currentrow) {
    rt::DataWindowControl::rowfocuschanged(currentrow);
    window_->dw_1_rowfocuschanged();
    return 0;
}

// The design supplies the state, size, data object and the x positions and sizes that vary; the
// remaining geometry is fixed.
picture_window::picture_window(const PictureWindowDesign& design) {
    Title = rt::String("图片编辑");
    TitleBar = ControlMenu = MinBox = MaxBox = Resizable = true;
    Center = true;
    WindowState = design.state;
    BackColor = 67108864;  // the system button-face colour
    Icon = "AppIcon!";
    Width = design.width;
    Height = design.height;

    dw_1 = new picture_form(this, "dw_1");
    dw_1->place(design.dw_x, 104, 2432, 384);
    dw_1->set_border(5);
    dw_1->LiveScroll = true;
    dw_1->DataObject = rt::String(design.dataobject);
    p_1 = new picture_view(this, "p_1");
    p_1->place(design.p_x, 580, design.p_width, design.p_height);
    gb_1 = new rt::GroupBox(this, "gb_1");
    gb_1->place(design.gb_x, 40, 2491, 480);
    gb_1->Text = rt::String("选项");
    gb_1->set_font(QStringLiteral("宋体"), -9, 400, rt::kGb2312);
    gb_1->TabOrder = 10;
    dw_1->TabOrder = 20;

    // ue_reopen takes its text from the message's StringParm and returns reopen's result.
    declare_event("ue_reopen", [this] { return reopen(rt::message().StringParm); });
}

long picture_window::open() {
    rt::Window::open();
    // Remembered so that a later reopen with the same text can skip reloading.
    shown_parm_ = rt::message().StringParm;
    show_parm(shown_parm_);
    return 0;
}

// The columns are taken in a fixed order, so two lists can be compared element by element.
std::vector<rt::Value> picture_window::row_values(long row) const {
    std::vector<rt::Value> values;
    for (const char* c : {"pic_type", "pic_no", "flow_id", "save_path", "other1", "other2", "other3"})
        values.push_back(dw_1->GetItem(row, c));
    return values;
}

// Example: load offers a row with flow_id 1 and its SetItems make it NewModified, yet its values
// still equal offered_values_, so it is not pending. Typing into other1 makes it pending.
bool picture_window::has_pending_changes() const {
    if (!chosen_.empty() || dw_1->DeletedCount() > 0) return true;
    for (long r = 1; r <= dw_1->RowCount(); ++r) {
        const rt::dw::RowStatus status = dw_1->GetItemStatus(r, 0);
        if (status != rt::dw::RowStatus::DataModified && status != rt::dw::RowStatus::NewModified) continue;
        if (dw_1->GetRowIdFromRow(r) == offered_row_ && row_values(r) == offered_values_) continue;
        return true;
    }
    return false;
}

long picture_window::reopen(const rt::String& parm) {
    // Null matches only null, and text matches only equal text; an equal parameter returns 1
    // without reloading anything.
    const bool same =
        parm.is_null() ? shown_parm_.is_null() : !shown_parm_.is_null() && parm.str() == shown_parm_.str();
    if (same) return 1;
    // A value still being typed is a pending change too; one the form refuses keeps the window
    // where it is (the form has said why).
    if (dw_1->AcceptText() < 0) return 0;
    if (has_pending_changes()) {
        // The question is about this window, which the click that asks for another certificate
        // came from outside of: it comes to the front first, the question stands over it and it
        // is the active window again once answered.
        bring_to_front();
        const rt::DialogOwnerScope own(*this);
        const int answer = rt::MessageBox(kTitle, "当前图片的修改尚未保存，是否先保存？", rt::Icon::Question,
                                          rt::Buttons::YesNoCancel, 1);
        // The third button (Cancel) keeps everything. The first (Yes) goes ahead only if the
        // checks and the save all pass. Any other answer discards the changes.
        if (answer == 3) return 0;
        if (answer == 1 && !(check_key() && check_rows_to_write() && save())) return 0;
    }
    // chosen_ is cleared together with the rows, so no file chosen for the old parameter stays
    // attached to a row id.
    dw_1->Reset();
    chosen_.clear();
    shown_parm_ = parm;
    show_parm(parm);
    return 1;
}

void picture_window::load(std::initializer_list<rt::Value> args, const rt::String& number,
                          const rt::String& kind) {
    // Reset before the retrieve, so a row offered earlier is no longer treated as untouched.
    offered_row_ = kNoRow;
    offered_values_.clear();
    const long found = dw_1->Retrieve(args);
    // No stored pictures: one row is offered with flow_id 1 and the given number and kind, and its
    // id and values are remembered as the untouched offer.
    if (found == 0) {
        const long row = dw_1->InsertRow(0);
        dw_1->SetItem(row, "flow_id", rt::Value(std::int32_t{1}));
        dw_1->SetItem(row, "pic_no", rt::Value(number));
        dw_1->SetItem(row, "pic_type", rt::Value(kind));
        dw_1->ScrollToRow(row);
        offered_row_ = dw_1->GetRowIdFromRow(row);
        offered_values_ = row_values(row);
    } else if (found > 0) {
        dw_1->ScrollToRow(1);
    } else {
        dw_1->Reset();  // not even the row the form started with: nothing can be saved from here
    }
    show_current_picture();
}

void picture_window::dw_1_buttonclicked(std::string_view button) {
    // Exit is handled before AcceptText, so a refused value in a cell does not keep the window
    // open.
    if (button == "b_exit") {
        rt::Close(this);
        return;
    }
    // A typed value the form refuses stays in its cell (the form has said why): no button acts
    // on a row that is not what it shows.
    if (dw_1->AcceptText() < 0) return;
    if (button == "b_save") {
        if (check_key() && check_rows_to_write()) save();
    } else if (button == "b_new") {
        if (check_key()) new_row();
    } else if (button == "b_path") {
        choose_file();
    } else if (button == "b_pro") {
        previous_row();
    } else if (button == "b_next") {
        next_row();
    } else if (button == "b_del") {
        delete_row();
    }
}

void picture_window::dw_1_rowfocuschanged() {
    show_current_picture();
}

// The key of the current row as 保存 and 新增 use it. An absent value passes; blanks are text.
bool picture_window::check_key() {
    // A null value passes and an empty string fails. A flow_id of 0 or -1 fails, while 1 passes.
    const long row = dw_1->GetRow();
    const rt::String number = dw_1->GetItemString(row, "pic_no");
    if (!number.is_null() && number.str().empty()) {
        tell("请输入正确的图片编号");
        return false;
    }
    const std::optional<double> flow_id = dw_1->GetItemNumber(row, "flow_id");
    if (flow_id && *flow_id <= 0) {
        tell("请输入正确的图片序号");
        return false;
    }
    const rt::String kind = dw_1->GetItemString(row, "pic_type");
    if (!kind.is_null() && kind.str().empty()) {
        tell("请输入正确的图片类型");
        return false;
    }
    return true;
}

bool picture_window::check_rows_to_write() {
    struct Key {
        const char* column;
        const char* message;
    };
    static constexpr Key keys[] = {{"pic_no", "请输入正确的图片编号"},
                                   {"flow_id", "请输入正确的图片序号"},
                                   {"pic_type", "请输入正确的图片类型"}};
    // The current row first: it is the one in view.
    std::vector<long> order{dw_1->GetRow()};
    for (long r = 1; r <= dw_1->RowCount(); ++r)
        if (r != order.front()) order.push_back(r);
    for (const long row : order) {
        if (row <= 0) continue;
        const rt::dw::RowStatus status = dw_1->GetItemStatus(row, 0);
        // New rows are never written and NotModified rows are already stored, so only the others
        // are checked for a null key.
        if (status == rt::dw::RowStatus::New || status == rt::dw::RowStatus::NotModified) continue;
        for (const Key& k : keys) {
            if (!dw_1->GetItem(row, k.column).is_null()) continue;
            dw_1->ScrollToRow(row);
            dw_1->SetColumn(k.column);
            dw_1->SetFocus();
            show_current_picture();
            tell(k.message);
            return false;
        }
    }
    return true;
}

bool picture_window::save() {
    const SaveOutcome outcome = save_pictures(*dw_1, sqlca(*this), chosen_);
    // A failed save keeps the chosen files, so the next save tries them again.
    if (outcome.saved) chosen_.clear();
    tell(outcome.message);
    return outcome.saved;
}

void picture_window::choose_file() {
    const long row = dw_1->GetRow();
    if (row <= 0) return;
    const std::optional<rt::FileChoice> choice =
        rt::app().dialogs().GetFileOpenName("Open", picture_filter(), start_folder(is_fullname));
    if (!choice) return;
    if (const std::optional<std::string> problem = choice_problem(choice->path)) {
        tell(*problem);
        return;
    }
    is_fullname = rt::String(choice->path);
    is_filename = rt::String(choice->name);
    // Keyed by row id, so the file stays with its row as other rows are inserted or deleted;
    // choosing again for the row replaces the earlier file.
    chosen_[dw_1->GetRowIdFromRow(row)] = choice->path;
    dw_1->SetItem(row, "save_path", rt::Value(is_fullname));
    show_current_picture();
}

void picture_window::previous_row() {
    // With one row or none, nothing moves and no message is shown.
    if (dw_1->RowCount() <= 1) return;
    const long row = dw_1->GetRow();
    if (row <= 1) {
        tell("已到第一条记录");
        return;
    }
    dw_1->ScrollToRow(row - 1);
    show_current_picture();
}

void picture_window::next_row() {
    if (dw_1->RowCount() <= 1) return;
    const long row = dw_1->GetRow();
    if (row >= dw_1->RowCount()) {
        tell("已到最后一条记录");
        return;
    }
    dw_1->ScrollToRow(row + 1);
    show_current_picture();
}

void picture_window::delete_row() {
    const long row = dw_1->GetRow();
    if (row <= 0) return;
    // The default is the second button, so only an explicit first answer deletes.
    if (rt::MessageBox(kTitle, "确认要删除此条记录吗?", rt::Icon::Question, rt::Buttons::YesNo, 2) != 1)
        return;
    chosen_.erase(dw_1->GetRowIdFromRow(row));
    dw_1->DeleteRow(row);
    // Deleting the last row adds an empty one, so the form always has a row to show.
    if (dw_1->RowCount() == 0) dw_1->InsertRow(0);
    show_current_picture();
}

void picture_window::new_row() {
    // An added row that was never given a value is still there to be filled in.
    for (long r = 1; r <= dw_1->RowCount(); ++r)
        if (dw_1->GetItemStatus(r, 0) == rt::dw::RowStatus::New) return;
    const long current = dw_1->GetRow();
    const rt::String kind = dw_1->GetItemString(current, "pic_type");
    const rt::String number = dw_1->GetItemString(current, "pic_no");
    // Example: stored maximum 3 and an unsaved row 4 of the same kind and number give 5. The new
    // row takes the kind but not the number.
    const long flow_id = next_flow_id(*dw_1, sqlca(*this), kind, number);
    const long row = dw_1->InsertRow(0);
    dw_1->SetItem(row, "flow_id", rt::Value(static_cast<std::int32_t>(flow_id)));
    dw_1->SetItem(row, "pic_type", rt::Value(kind));
    dw_1->ScrollToRow(row);
    show_current_picture();
}

void picture_window::show_current_picture() {
    const long row = dw_1->GetRow();
    // With no current row the path is null, so p_1 is left empty.
    p_1->show_file(row > 0 ? dw_1->GetItemString(row, "save_path") : rt::String::null());
}

}  // namespace pictures
