// The pending edit and the item-changed protocol.
//
// The control hands the text being typed to SetText (with an edit mask's own reading of it to
// set_masked_text); AcceptText decides its fate:
//   * a text that is no valid value for the column raises itemerror; the edit stays pending
//     (itemerror 3 drops it) and AcceptText answers -1;
//   * an unchanged value is taken without an event;
//   * otherwise itemchanged(row, column, text) answers 0 (store the text), 1 (refuse, keep the
//     edit: itemerror follows, -1; when the handler itself wrote the item with SetItem, the edit
//     is dropped instead, no itemerror follows and the item keeps the handler's value) or 2 (refuse, drop the
//     edit: the item keeps its old value or the value the handler itself wrote with SetItem, and AcceptText
//     answers 1).
// Inside the handler AcceptText stores the text at once without raising the event again, so the
// handler can look at the row with the new value in it; an answer of 1 or 2 still takes it back.
#include "runtime/dw/data/datawindow.h"
#include "runtime/dw/data/rows.h"

namespace rt::dw {

int DataWindow::SetColumn(ColumnRef column) {
    const int c = column_number(column);
    if (c == 0) return -1;
    if (c == current_column_) return 1;
    current_column_ = c;
    view_touched();
    return 1;
}

int DataWindow::GetColumn() const {
    return current_column_;
}

std::string DataWindow::GetColumnName() const {
    return current_column_ > 0 && current_column_ <= def_.column_count() ? def_.column(current_column_).name
                                                                         : std::string();
}

int DataWindow::SetText(std::string_view text) {
    const long row = GetRow();
    if (row < 1 || current_column_ < 1) return -1;
    if (edit_.in_handler) return -1;  // the handler writes with SetItem
    edit_.pending = true;
    edit_.text = std::string(text);
    edit_.masked = false;
    edit_.mask_value.reset();
    edit_.row_id = row_at(row, Buffer::Primary)->id;
    edit_.column = current_column_;
    return 1;
}

int DataWindow::set_masked_text(std::string_view text, std::optional<Value> value) {
    const int rc = SetText(text);
    if (rc != 1) return rc;
    edit_.masked = true;
    edit_.mask_value = std::move(value);
    return 1;
}

std::optional<Value> DataWindow::edit_value() const {
    if (!edit_.masked) return parse_text(edit_.column, edit_.text);
    if (!edit_.mask_value) return std::nullopt;
    return convert_for(edit_.column, *edit_.mask_value);
}

bool DataWindow::edit_pending_at(long row, int column) const {
    return edit_.pending && row >= 1 && edit_.column == column && row_number(edit_.row_id) == row;
}

std::string DataWindow::GetText() const {
    if (edit_.pending) return edit_.text;
    const long row = GetRow();
    if (row < 1 || current_column_ < 1) return {};
    return GetItemString(row, current_column_).str();
}

int DataWindow::AcceptText() {
    if (!edit_.pending) return 1;
    // The edited row may have moved (sort, rows inserted above) or left the primary buffer.
    const long row = row_number(edit_.row_id);
    detail::Row* r = row_at(row, Buffer::Primary);
    if (!r || edit_.column < 1 || edit_.column > def_.column_count()) {
        edit_ = Edit{};
        return 1;
    }
    const std::uint64_t id = edit_.row_id;
    const int c = edit_.column;
    const std::string column = def_.column(c).name;
    const std::string text = edit_.text;

    if (edit_.in_handler) {
        // Called by the itemchanged handler of this very edit: store it now, no second event.
        if (!edit_.accepted_inside) {
            if (auto v = edit_value()) write_item(*r, c, std::move(*v));
            edit_.accepted_inside = true;
        }
        return 1;
    }

    std::optional<Value> value = edit_value();
    if (!value) {
        const int action = events_.itemerror ? events_.itemerror(row, column, text) : 0;
        if (action == 3) edit_ = Edit{};
        return -1;
    }
    if (*value == r->item(c)) {
        edit_ = Edit{};
        return 1;
    }

    int answer = 0;
    if (events_.itemchanged) {
        // Remember the item as it was, to take back a value stored inside the handler.
        const Value old_value = r->item(c);
        const bool old_modified = r->modified(c);
        edit_.in_handler = true;
        edit_.accepted_inside = false;
        edit_.handler_wrote = false;
        answer = events_.itemchanged(row, column, text);
        edit_.in_handler = false;
        // The handler may have deleted or moved rows: find the row again by identity.
        const bool row_alive = row_number(id) > 0;
        if (answer != 0 && row_alive && edit_.accepted_inside && !edit_.handler_wrote) {
            // Only this item goes back; what the handler wrote elsewhere in the row stays.
            r->set_item(c, old_value);
            if (r->changes) r->changes->modified[static_cast<std::size_t>(c - 1)] = old_modified ? 1 : 0;
            touch();
        }
        if (!row_alive) {
            edit_ = Edit{};
            return answer == 1 ? -1 : 1;
        }
    }

    switch (answer) {
        case 1: {
            // Refused after the handler rewrote this very item: the cell shows what the handler
            // wrote, the focus stays, and the handler's own message is the only one.
            if (edit_.handler_wrote) {
                edit_ = Edit{};
                return -1;
            }
            // Refused; the edit stays for the user to correct.
            if (events_.itemerror) {
                const int action = events_.itemerror(row_number(id), column, text);
                if (action == 3) edit_ = Edit{};
            }
            return -1;
        }
        case 2: edit_ = Edit{}; return 1;
        default: break;
    }
    // Accepted: the text is the item's value (also over a value the handler wrote).
    if (row_number(id) > 0) write_item(*r, c, std::move(*value));
    edit_ = Edit{};
    return 1;
}

}  // namespace rt::dw
