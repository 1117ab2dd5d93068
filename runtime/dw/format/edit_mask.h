// Edit masks: what an edit control with a mask does with key presses, what its text reads back and
// which value it accepts. Free of widgets; the edit control drives a MaskEditor.
//
// Number masks ("##0.00", "######.0", "#####", "###", "#"): every # or 0 before the point is one
// integer digit, every one after it a fraction digit. Typing inserts at the cursor and is refused
// when the digits would no longer fit; "." is taken once when the mask has a fraction; "-" only at
// the start and only when the spin range (if any) reaches below zero. When the edit is left
// (commit) and whenever a value is set or spun, the text is the value in the mask's layout
// ("96" reads back as "96.00").
//
// Date and time masks ("yyyy-mm-dd", "yyyy-mm-dd hh:mm:ss", "hh:mm"): a fixed template whose
// digit places start blank ("    -  -  ") and whose other characters stay put. A digit fills the
// place at the cursor and moves past separators; typing a separator moves past it; anything else
// is refused. The value is null while every place is blank, a date/datetime/time when all are
// filled with a valid one, and refused (nullopt) in between or when invalid (2024-13-01). A value
// is shown with each part filling all its places (the year 924 as "0924").
//
// A character typed over a selection takes the place of the selected characters: a template's
// selected places go blank and the character is typed at the first of them.
//
// Spin ("96~1000", step 1): up and down add or subtract the step (days for date masks), clamped to
// the range; a result the mask cannot show (1000 under "##0.00") leaves the value unchanged.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runtime/value/value.h"

namespace rt::dw {

enum class MaskType { Number, Date, DateTime, Time };

class EditMask {
public:
    // The mask read as the given type; nullopt when the text is not a mask of that type.
    static std::optional<EditMask> parse(std::string_view mask, MaskType type);
    // The type a mask text implies: date and time letters, or number placeholders.
    static std::optional<MaskType> type_of(std::string_view mask);
    // "96~1000": the low and high ends of a spin range.
    static std::optional<std::pair<Decimal, Decimal>> parse_range(std::string_view range);

    const std::string& mask() const { return mask_; }
    MaskType type() const { return type_; }

    void set_spin(std::optional<std::pair<Decimal, Decimal>> range, Decimal step = Decimal(1)) {
        range_ = range;
        step_ = step;
    }
    const std::optional<std::pair<Decimal, Decimal>>& range() const { return range_; }
    const Decimal& step() const { return step_; }

    // The text that shows a value; nullopt when the mask cannot show it (too many digits).
    std::optional<std::string> text_of(const Value& v) const;
    // The value a text stands for: a null value for an empty text, nullopt when the text is not a
    // complete, valid value of the mask.
    std::optional<Value> value_of(std::string_view text) const;

    // Number masks.
    int integer_digits() const { return int_digits_; }
    int fraction_digits() const { return frac_digits_; }

    // Date and time masks: the template, one place per character of the text.
    struct Place {
        bool digit = false;
        std::string literal;  // the fixed character (UTF-8) of a literal place
    };
    const std::vector<Place>& places() const { return places_; }
    // The place at a position; nullptr before the first and from the last one on (a cursor after
    // the last place has none).
    const Place* place(int pos) const;
    std::string blank_text() const;
    // A text typing could have made: a number's digits within its counts (one point where there
    // is a fraction, a minus only in front); a template's characters each in its place, a digit
    // or a blank in a digit place and the literal itself in a literal place (a text shorter than
    // the template fits as far as it goes).
    bool fits(std::string_view text) const;

    // Every place of the mask is filled in `text`: every digit of a number mask, every digit place
    // of a date or time template.
    bool full(std::string_view text) const;

private:
    std::string mask_;
    MaskType type_ = MaskType::Number;
    int int_digits_ = 0, frac_digits_ = 0;
    std::vector<Place> places_;
    std::string picture_;  // a number mask's display picture
    std::optional<std::pair<Decimal, Decimal>> range_;
    Decimal step_ = Decimal(1);
};

// The state of one masked edit: its text and cursor (in characters).
class MaskEditor {
public:
    explicit MaskEditor(EditMask mask);

    const EditMask& mask() const { return mask_; }
    const std::string& text() const { return text_; }
    int cursor() const { return cursor_; }
    void set_cursor(int pos);

    // A typed character; false when the mask refuses it (the text is unchanged).
    bool key(char32_t c);
    bool backspace();
    bool del();
    // A selection deleted (BackSpace or Delete over the characters from `from` up to `to`): a
    // template's digit places in it become blank, a number's characters go; the cursor stands at
    // `from`. False when nothing changed.
    bool erase(int from, int to);
    // A character typed over the selection from `from` up to `to`: the selection is erased and
    // the character typed at its start. False, with nothing changed, when the mask refuses the
    // character there.
    bool replace(int from, int to, char32_t c);
    // Leaving the edit: a number is laid out by the mask; an unreadable number text is cleared.
    void commit();
    // Spin up (steps > 0) or down; false when nothing changed.
    bool spin(int steps);

    // Assigning the text or value from outside (a control's Text, a stored setting). A text that
    // is not a value of the mask leaves an empty edit and gives false.
    bool set_text(std::string_view text);
    bool set_value(const Value& v);
    // Going on from the text an edit shows: kept as it stands when the mask could have typed it
    // (a template's characters in their places, a number's digits within its counts), else read
    // as set_text() reads it. The cursor stays where it was, within the new text.
    void resume(std::string_view shown);

    // The value the text stands for (see EditMask::value_of).
    std::optional<Value> value() const { return mask_.value_of(text_); }
    // Every place of the mask is filled (for auto-skip to the next control).
    bool full() const;

private:
    bool number_key(char32_t c);
    bool template_key(char32_t c);
    int place_count() const { return static_cast<int>(mask_.places().size()); }
    // The first digit place from `pos` on; place_count() when there is none.
    int next_digit(int pos) const;
    // The text again from the characters of the places.
    void rebuild();

    EditMask mask_;
    std::string text_;
    int cursor_ = 0;
    std::vector<std::string> filled_;  // date/time masks: the character in each place
};

}  // namespace rt::dw
