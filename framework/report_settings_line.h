// The report settings line: one report's page set-up kept as a single INI value under
// [print_set], keyed by the preview window's title (see `place_of` for titles that cannot be a key). The page
// set-up dialog writes and reads it, the preview reads it when it opens a report and the layout designer
// takes the row height from it by position, so the format lives here once and every reader goes through it.
//
// The line is 23 items, each "name=value^", in a fixed order. Values are escaped on the way in so
// that none of them holds "^" or "=": a title typed with either cannot cut, add or move an item,
// and a reader that cuts the raw text at "^" and "=" still finds the 23rd item in 23rd place.
// The escape character is "%": "%" → "%25", "^" → "%5E", "=" → "%3D". Reading undoes exactly
// these three and leaves any other "%" as it stands, so a line written before escaping existed
// loads as it was written.
#pragma once

#include <array>
#include <optional>
#include <vector>

#include "runtime/ini/ini.h"
#include "runtime/value/value.h"

namespace framework {

class ReportSettingsLine {
public:
    static constexpr const char* kSection = "print_set";
    // What ProfileString answers for a key that is not there; a reader seeing it knows no line is
    // stored.
    static constexpr const char* kMissing = "WQ_TECH";
    static constexpr int kItemCount = 23;

    // The items in their order on the line; the number is the 1-based position.
    enum class Item : int {
        em_t = 1,
        em_b,
        em_r,
        em_l,
        page_size,
        rb_c,
        rb_i,
        em_long,
        em_width,
        sle_title,
        cbx_logo,
        comp_name,
        comp_address,
        print_date,
        print_man,
        page_number,
        em_columns,
        cbx_title,
        ddlb_grid,
        ddplb_border,
        cbx_1,
        em_zoom,
        em_rowsize,
    };
    // The item's name as it is written on the line (lower case).
    static const char* name(Item item);
    // The item of a name, compared case-insensitively; nullopt for a name not on the line's list.
    static std::optional<Item> item_named(const rt::String& name);

    // The three states of the key. The readers differ on them: the page set-up takes an empty
    // value as no line, while the preview and the header page compare with the sentinel only.
    enum class KeyState { Missing, Empty, Line };
    struct Stored {
        KeyState state = KeyState::Missing;
        rt::String raw;  // what ProfileString answered, the sentinel included; never null
    };
    static KeyState state_of(const rt::String& raw);

    // Where a title's line lives. A title that the INI functions take as a key is its own key in
    // [print_set], as it always was. Any other title (empty, only blanks, starting with "[",
    // holding "=", a line break or bytes that are not UTF-8) would be refused, so its line goes to
    // [print_set_hex] under "title_" and the title's bytes in hexadecimal: one key per title,
    // whatever its case, and none shared with a title that is a key itself.
    static constexpr const char* kHexSection = "print_set_hex";
    struct Place {
        rt::String section;
        rt::String key;
    };
    static Place place_of(const rt::String& title);

    // `key` is the preview's title; a null title counts as an empty one.
    static Stored read(const rt::String& ini_file, const rt::String& key);
    // Stores `line` (normally build()'s text) as the key's value; what the write came to, its
    // reason for the user when it was refused.
    static rt::ProfileSaved store(const rt::String& ini_file, const rt::String& key, const rt::String& line);
    // Leaves the key with an empty value: the "no settings" state of the default button.
    static rt::ProfileSaved clear(const rt::String& ini_file, const rt::String& key);

    // One item as read from a line: the text before its first "=" and the text between its first
    // and second "=", the value unescaped. Neither is trimmed nor case-changed. An item without "="
    // has an empty value.
    struct Entry {
        rt::String name;
        rt::String value;
    };
    // The items of `line` in line order, empty pieces and unknown names included, so that a
    // position in the vector is the item's position on the line. A null or empty line has none.
    static std::vector<Entry> entries(const rt::String& line);
    // The item at position n (from 1); nullopt when the line holds fewer items.
    static std::optional<Entry> entry_at(const rt::String& line, int n);
    // The value of the last item whose name matches `name` case-insensitively (later duplicates
    // win, as when the items are applied in order); nullopt when no item has that name.
    static std::optional<rt::String> value_of(const rt::String& line, const rt::String& name);

    static rt::String escape(const rt::String& value);
    static rt::String unescape(const rt::String& value);

    // The writer: every item starts empty; set() fills one, build() gives the whole line with all
    // 23 items in their order, values escaped. A null value is written as empty.
    void set(Item item, const rt::String& value);
    const rt::String& value(Item item) const;
    rt::String build() const;

private:
    std::array<rt::String, kItemCount> values_{};
};

}  // namespace framework
