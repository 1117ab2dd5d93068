/*
 * Turns a mask text into an EditMask and drives one masked edit through MaskEditor. A number mask
 * keeps only its integer and fraction digit counts and passes the mask itself to format() as the
 * display picture. A date or time mask becomes a row of places, each a digit place or a literal,
 * laid out by template_tokens(); parse(), text_of() and value_of() all rebuild the same tokens, so
 * their place indexes agree. MaskEditor holds the text and cursor, and for templates also filled_,
 * one string per place, which rebuild() joins back into text_ after each change. Values leave
 * through text_of() and come back through value_of(), so set_value(), commit() and spin() always
 * rewrite the text in the mask's own layout.
 */
#include "runtime/dw/format/edit_mask.h"

#include <algorithm>

#include "runtime/dw/format/format.h"
#include "runtime/value/strings.h"

namespace rt::dw {
namespace {

bool is_digit(char32_t c) {
    return c >= '0' && c <= '9';
}

// Folds only ASCII capitals; every other byte, including the bytes of a UTF-8 sequence, passes
// unchanged.
char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The letters that open a date or time part; "n" is always minutes, while "m" is settled by its
// neighbours in template_tokens().
bool date_letter(char c) {
    c = lower(c);
    return c == 'y' || c == 'm' || c == 'd' || c == 'h' || c == 's' || c == 'n';
}

// Splits UTF-8 text into one string per character, so that template positions count characters,
// not bytes: "é-1" gives three entries.
std::vector<std::string> characters(std::string_view s) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t n = utf8_char_size(s, i);
        out.emplace_back(s.substr(i, n));
        i += n;
    }
    return out;
}

// Integer and fraction digits of a plain number text ("-012.50" → 3 and 2).
std::pair<int, int> digit_counts(std::string_view t) {
    int i = 0, f = 0;
    bool frac = false;
    // A sign or grouping comma counts as neither; a second point only sets the flag again.
    for (char c : t) {
        if (c == '.')
            frac = true;
        else if (c >= '0' && c <= '9')
            (frac ? f : i)++;
    }
    return {i, f};
}

// The components of a date/time template, in the order of its places.
enum class Part { Year, Year2, Month, Day, Hour, Minute, Second };

// One date or time part of a template: `first` is the index of its first place and `count` the
// number of places it fills, which need not equal the number of letters in the mask.
struct TemplateToken {
    Part part;
    int first, count;
};

// Walks the mask once: each character that is not a date letter is one literal place, and each run
// of one date letter (case folded) is one token. Years take 4 places from a run of three or more
// letters and 2 places otherwise; every other part takes 2 places whatever its run length. For
// "yyyy-mm-dd hh:mm:ss" the tokens start at places 0, 5, 8, 11, 14 and 17, for 19 places in all.
std::vector<TemplateToken> template_tokens(std::string_view mask) {
    std::vector<TemplateToken> toks;
    int place = 0;
    // Whether the previous token was an hour; literals between tokens leave it unchanged, so the
    // "mm" in "hh:mm" is minutes.
    bool last_hour = false;
    for (std::size_t i = 0; i < mask.size();) {
        const char c = lower(mask[i]);
        if (!date_letter(c)) {
            i += utf8_char_size(mask, i);
            ++place;
            continue;
        }
        std::size_t n = 0;
        while (i + n < mask.size() && lower(mask[i + n]) == c) ++n;
        Part p = Part::Day;
        int count = 2;
        switch (c) {
            case 'y':
                p = n >= 3 ? Part::Year : Part::Year2;
                count = n >= 3 ? 4 : 2;
                break;
            case 'm': {
                // An "m" run is minutes right after an hour, or when the next date letter
                // (literals skipped) is an "s", as in "mm:ss"; otherwise it is the month, as in
                // "yyyy-mm-dd".
                std::size_t j = i + n;
                while (j < mask.size() && !date_letter(mask[j])) ++j;
                const bool minute = last_hour || (j < mask.size() && lower(mask[j]) == 's');
                p = minute ? Part::Minute : Part::Month;
                break;
            }
            case 'n': p = Part::Minute; break;
            case 'd': p = Part::Day; break;
            case 'h': p = Part::Hour; break;
            case 's': p = Part::Second; break;
            default: break;
        }
        last_hour = c == 'h';
        toks.push_back({p, place, count});
        place += count;
        i += n;
    }
    return toks;
}

}  // namespace

// ---- EditMask ------------------------------------------------------------------------------------

std::optional<MaskType> EditMask::type_of(std::string_view mask) {
    // "m" is a month or a minute by its neighbours, so it decides only when alone.
    bool date = false, time = false, month_or_minute = false, number = false;
    for (char c : mask) {
        const char l = lower(c);
        if (l == 'y' || l == 'd')
            date = true;
        else if (l == 'h' || l == 's' || l == 'n')
            time = true;
        else if (l == 'm')
            month_or_minute = true;
        else if (c == '#' || c == '0')
            number = true;
    }
    if (month_or_minute && !date && !time) date = true;
    // Letters take precedence over "#" and "0", so "yy00" is a Date mask; a mask with neither
    // gives nullopt.
    if (date && time) return MaskType::DateTime;
    if (date) return MaskType::Date;
    if (time) return MaskType::Time;
    if (number) return MaskType::Number;
    return std::nullopt;
}

// Splits at the first "~". Both ends must parse, and the high end may equal the low end but not
// fall below it: "96~1000" gives (96, 1000), and "10~5" gives nullopt.
std::optional<std::pair<Decimal, Decimal>> EditMask::parse_range(std::string_view range) {
    const std::size_t tilde = range.find('~');
    if (tilde == std::string_view::npos) return std::nullopt;
    const auto lo = Decimal::parse(range.substr(0, tilde));
    const auto hi = Decimal::parse(range.substr(tilde + 1));
    if (!lo || !hi || *hi < *lo) return std::nullopt;
    return std::make_pair(*lo, *hi);
}

std::optional<EditMask> EditMask::parse(std::string_view mask, MaskType type) {
    if (trim(mask, " ").empty()) return std::nullopt;
    EditMask m;
    m.mask_ = std::string(mask);
    m.type_ = type;
    // A number mask takes only "#", "0", "," and a single "."; any other character, a space
    // included, refuses it. "##0.00" gives 3 integer and 2 fraction digits.
    if (type == MaskType::Number) {
        bool frac = false;
        for (char c : mask) {
            if (c == '.') {
                if (frac) return std::nullopt;
                frac = true;
            } else if (c == '#' || c == '0') {
                (frac ? m.frac_digits_ : m.int_digits_)++;
            } else if (c != ',') {
                return std::nullopt;
            }
        }
        // A mask of commas and points alone has no digit to type into.
        if (m.int_digits_ + m.frac_digits_ == 0) return std::nullopt;
        m.picture_ = m.mask_;
        return m;
    }
    const auto toks = template_tokens(mask);
    if (toks.empty()) return std::nullopt;
    bool has_date = false, has_time = false;
    for (const auto& t : toks) {
        if (t.part == Part::Hour || t.part == Part::Minute || t.part == Part::Second)
            has_time = true;
        else
            has_date = true;
    }
    // A Date mask needs date parts and no time parts, and a Time mask no date parts. A DateTime
    // mask needs a date part but may lack time parts, whose values value_of() then leaves at zero.
    if ((type == MaskType::Date && (has_time || !has_date)) || (type == MaskType::Time && has_date) ||
        (type == MaskType::DateTime && !has_date))
        return std::nullopt;
    // Places: each token's digits, the other characters as they stand.
    std::size_t ti = 0;
    int place = 0;
    for (std::size_t i = 0; i < mask.size();) {
        // A token is met when the place counter reaches its first place; its whole letter run is
        // consumed and expanded to `count` digit places, so "yyy" gives four digit places, as
        // template_tokens() counted.
        if (ti < toks.size() && toks[ti].first == place && date_letter(mask[i])) {
            const char c = lower(mask[i]);
            while (i < mask.size() && lower(mask[i]) == c) ++i;
            for (int k = 0; k < toks[ti].count; ++k) m.places_.push_back(Place{true, {}});
            place += toks[ti].count;
            ++ti;
            continue;
        }
        const std::size_t n = utf8_char_size(mask, i);
        m.places_.push_back(Place{false, std::string(mask.substr(i, n))});
        ++place;
        i += n;
    }
    // Storage of exactly the places: a read past the last one is a fault the sanitizers report.
    m.places_.shrink_to_fit();
    return m;
}

// One character per place, with a space for each digit place: "hh:mm" gives "  :  ".
std::string EditMask::blank_text() const {
    std::string s;
    for (const Place& p : places_) s += p.digit ? std::string(" ") : p.literal;
    return s;
}

std::optional<std::string> EditMask::text_of(const Value& v) const {
    // A null number shows as empty text, and a null date or time as the blank template.
    if (v.is_null()) return type_ == MaskType::Number ? std::string() : blank_text();
    if (type_ == MaskType::Number) {
        const auto d = v.to_decimal();
        if (!d) return std::nullopt;
        // The value is rounded to the fraction digits before its integer digits are counted. Under
        // "##0.00", 999.996 rounds to 1000.00, which has four digits for three places and is
        // refused. A mask with no integer places still shows values whose integer part is 0.
        const Decimal r = d->round(frac_digits_);
        const std::string digits = (r.sign() < 0 ? -r : r).truncate(0).to_string();
        if (static_cast<int>(digits.size()) > std::max(int_digits_, 1) || (int_digits_ == 0 && digits != "0"))
            return std::nullopt;
        return format(Value(r), picture_);
    }
    // A date or time is laid out in the template itself, every part filling all of its places
    // ("0924-02-29"), so that whatever value_of() reads back shows again as it was typed.
    Date date;
    // Parts that the value does not carry stay default-constructed; only the parts named by the
    // template are written.
    Time time;
    switch (v.type()) {
        case ValueType::Date: date = v.as_date(); break;
        case ValueType::DateTime:
            date = v.as_datetime().date;
            time = v.as_datetime().time;
            break;
        case ValueType::Time: time = v.as_time(); break;
        // A value of any other type, such as a number or a string, cannot be shown by a template.
        default: return std::nullopt;
    }
    // Starts from the blank template and writes each token's digits from right to left, so 5 in a
    // two-place month becomes "05". Year2 writes year % 100, so 2024 under "yy" gives "24".
    std::vector<std::string> chars;
    for (const Place& p : places_) chars.push_back(p.digit ? std::string(" ") : p.literal);
    for (const auto& t : template_tokens(mask_)) {
        int n = 0;
        switch (t.part) {
            case Part::Year: n = date.year; break;
            case Part::Year2: n = date.year % 100; break;
            case Part::Month: n = date.month; break;
            case Part::Day: n = date.day; break;
            case Part::Hour: n = time.hour; break;
            case Part::Minute: n = time.minute; break;
            case Part::Second: n = time.second; break;
        }
        // A negative part, such as a year below zero, is refused.
        if (n < 0) return std::nullopt;
        for (int k = t.count - 1; k >= 0; --k, n /= 10)
            chars[static_cast<std::size_t>(t.first + k)] = std::string(1, static_cast<char>('0' + n % 10));
        if (n != 0) return std::nullopt;  // more digits than the part has places
    }
    std::string s;
    for (const auto& c : chars) s += c;
    return s;
}

bool EditMask::fits(std::string_view text) const {
    if (type_ == MaskType::Number) {
        // What typing lets through: digits within the counts, one point where there is a
        // fraction, a minus only in front.
        constexpr auto none = std::string_view::npos;
        const auto [i, f] = digit_counts(text);
        const auto point = text.find('.');
        const auto minus = text.rfind('-');
        // Commas are not accepted here, so a grouped text such as "1,234" does not fit, and
        // resume() reads it through set_text() instead. Requiring rfind to equal find allows only
        // one point, and requiring the last minus at index 0 allows only one minus, at the front.
        return text.find_first_not_of("0123456789.-") == none && i <= int_digits_ && f <= frac_digits_ &&
               (point == none || (frac_digits_ > 0 && text.rfind('.') == point)) &&
               (minus == none || minus == 0);
    }
    const auto chars = characters(text);
    if (chars.size() > places_.size()) return false;
    for (std::size_t k = 0; k < chars.size(); ++k) {
        // A digit place takes a blank or one ASCII digit; a literal place takes only its own
        // character, compared as a whole UTF-8 character.
        const bool ok = places_[k].digit
                            ? chars[k] == " " ||
                                  (chars[k].size() == 1 && is_digit(static_cast<unsigned char>(chars[k][0])))
                            : chars[k] == places_[k].literal;
        if (!ok) return false;
    }
    return true;
}

const EditMask::Place* EditMask::place(int pos) const {
    if (pos < 0 || pos >= static_cast<int>(places_.size())) return nullptr;
    return &places_[static_cast<std::size_t>(pos)];
}

std::optional<Value> EditMask::value_of(std::string_view text) const {
    if (type_ == MaskType::Number) {
        // Grouping commas and spaces are dropped before parsing, so "1,234.50 " reads as 1234.50.
        std::string t;
        for (char c : text)
            if (c != ',' && c != ' ') t += c;
        // An empty or all-blank number text is a null Decimal.
        if (t.empty()) return Value::null(ValueType::Decimal);
        const auto d = Decimal::parse(t);
        if (!d) return std::nullopt;
        // The counts come from the parsed value, not the typed text. A zero integer part counts no
        // digits, so "0.25" passes under ".##".
        auto [i, f] = digit_counts(d->to_string());
        if (d->truncate(0).is_zero()) i = 0;
        if (i > int_digits_ || f > frac_digits_) return std::nullopt;
        return Value(*d);
    }
    const ValueType vt = type_ == MaskType::Date   ? ValueType::Date
                         : type_ == MaskType::Time ? ValueType::Time
                                                   : ValueType::DateTime;
    // A text of only blanks, or one equal to the blank template, is a null of the mask's type; a
    // partly typed text falls through and is refused below.
    if (trim(text, " ").empty() || text == blank_text()) return Value::null(vt);
    const auto chars = characters(text);
    // Every place must be present: a text shorter or longer than the template is not a value.
    if (chars.size() != places_.size()) return std::nullopt;
    // Parts the template lacks keep these values: a "dd.mm" Date mask gives dates in 1900, and a
    // DateTime mask without time parts gives 00:00:00.
    int year = 1900, month = 1, day = 1, hour = 0, minute = 0, second = 0;
    for (const auto& t : template_tokens(mask_)) {
        int n = 0;
        for (int k = 0; k < t.count; ++k) {
            const std::string& c = chars[static_cast<std::size_t>(t.first + k)];
            // A blank or a non-digit anywhere inside a part refuses the whole text.
            if (c.size() != 1 || !is_digit(static_cast<unsigned char>(c[0]))) return std::nullopt;
            n = n * 10 + (c[0] - '0');
        }
        switch (t.part) {
            case Part::Year: year = n; break;
            // Two-digit years pivot at 50: "49" reads as 2049, and "50" as 1950.
            case Part::Year2: year = n < 50 ? 2000 + n : 1900 + n; break;
            case Part::Month: month = n; break;
            case Part::Day: day = n; break;
            case Part::Hour: hour = n; break;
            case Part::Minute: minute = n; break;
            case Part::Second: second = n; break;
        }
    }
    // The time is checked for every mask type before the type is looked at, so a DateTime text
    // with a valid date still fails on 25:00:00.
    if (!Time::valid(hour, minute, second)) return std::nullopt;
    if (type_ == MaskType::Time) return Value(Time{hour, minute, second, 0});
    if (!Date::valid(year, month, day)) return std::nullopt;
    if (type_ == MaskType::Date) return Value(Date{year, month, day});
    return Value(DateTime{Date{year, month, day}, Time{hour, minute, second, 0}});
}

// ---- MaskEditor ----------------------------------------------------------------------------------

MaskEditor::MaskEditor(EditMask mask) : mask_(std::move(mask)) {
    // A template editor starts with every place holding its blank or its literal. A number editor
    // starts with empty text and no filled_ entries.
    if (mask_.type() != MaskType::Number) {
        for (const auto& p : mask_.places()) filled_.push_back(p.digit ? std::string(" ") : p.literal);
        text_ = mask_.blank_text();
    }
}

void MaskEditor::set_cursor(int pos) {
    // Number cursors count bytes of text_, which only ever receives ASCII; template cursors count
    // places. In both cases the position after the end is allowed.
    const int n = mask_.type() == MaskType::Number ? static_cast<int>(text_.size()) : place_count();
    cursor_ = std::clamp(pos, 0, n);
}

bool MaskEditor::key(char32_t c) {
    return mask_.type() == MaskType::Number ? number_key(c) : template_key(c);
}

bool MaskEditor::number_key(char32_t c) {
    // The change is tried on a copy and kept only if the digit counts still fit: under "##0.00",
    // typing "5" at the end of "12.34" would make three fraction digits, so it is refused.
    std::string next = text_;
    const auto at = static_cast<std::size_t>(cursor_);
    if (is_digit(c)) {
        next.insert(at, 1, static_cast<char>(c));
    } else if (c == '.') {
        if (mask_.fraction_digits() == 0 || text_.find('.') != std::string::npos) return false;
        next.insert(at, 1, '.');
    } else if (c == '-') {
        // With no spin range a minus is allowed; with a range, only when its low end is below
        // zero.
        const bool negative_allowed = !mask_.range() || mask_.range()->first.sign() < 0;
        if (!negative_allowed || cursor_ != 0 || text_.find('-') != std::string::npos) return false;
        next.insert(at, 1, '-');
    } else {
        return false;
    }
    const auto [i, f] = digit_counts(next);
    if (i > mask_.integer_digits() || f > mask_.fraction_digits()) return false;
    text_ = std::move(next);
    ++cursor_;
    return true;
}

bool MaskEditor::template_key(char32_t c) {
    int pos = cursor_;
    if (!is_digit(c)) {
        // A separator typed where it stands moves past it; typed right after the edit skipped it
        // (the digits before it were complete), it is taken as it stands.
        if (c >= 0x80) return false;
        const std::string typed(1, static_cast<char>(c));
        const auto literal_at = [&](int p) {
            const EditMask::Place* place = mask_.place(p);
            return place && !place->digit && place->literal == typed;
        };
        if (literal_at(pos)) {
            cursor_ = pos + 1;
            return true;
        }
        // Under "yyyy-mm-dd", once "2024" is typed the cursor has already skipped to place 5. A
        // typed "-" then finds the "-" at place 4 behind it and is accepted without moving the
        // cursor.
        return literal_at(pos - 1);
    }
    // An empty template is typed from its first place wherever the cursor stands (a click into
    // an empty field may leave it anywhere).
    if (text_ == mask_.blank_text()) pos = 0;
    // The digit goes into the first digit place at or after the cursor, and the cursor then jumps
    // over any separators to the next digit place, or to place_count() after the last one.
    pos = next_digit(pos);
    if (pos >= place_count()) return false;
    filled_[static_cast<std::size_t>(pos)] = std::string(1, static_cast<char>(c));
    cursor_ = next_digit(pos + 1);
    rebuild();
    return true;
}

int MaskEditor::next_digit(int pos) const {
    for (; pos < place_count(); ++pos)
        if (mask_.place(pos)->digit) return pos;
    return place_count();
}

void MaskEditor::rebuild() {
    text_.clear();
    for (const auto& s : filled_) text_ += s;
}

bool MaskEditor::backspace() {
    if (cursor_ == 0) return false;
    if (mask_.type() == MaskType::Number) {
        // Number text is ASCII, so one byte is one character.
        text_.erase(static_cast<std::size_t>(cursor_ - 1), 1);
        --cursor_;
        return true;
    }
    // Skips back over literals to the nearest digit place before the cursor and blanks it. With
    // the cursor just after "2024-", the "4" is cleared and the cursor stands at place 3.
    int pos = cursor_ - 1;
    while (pos >= 0 && !mask_.place(pos)->digit) --pos;
    if (pos < 0) return false;
    filled_[static_cast<std::size_t>(pos)] = " ";
    cursor_ = pos;
    rebuild();
    return true;
}

bool MaskEditor::del() {
    if (mask_.type() == MaskType::Number) {
        if (cursor_ >= static_cast<int>(text_.size())) return false;
        text_.erase(static_cast<std::size_t>(cursor_), 1);
        return true;
    }
    // The cursor after the last place has nothing to its right.
    const EditMask::Place* place = mask_.place(cursor_);
    // Delete on a literal place does nothing. On a digit place it blanks the place, even one that
    // is already blank, returns true and leaves the cursor where it was.
    if (!place || !place->digit) return false;
    filled_[static_cast<std::size_t>(cursor_)] = " ";
    rebuild();
    return true;
}

bool MaskEditor::erase(int from, int to) {
    if (mask_.type() == MaskType::Number) {
        from = std::clamp(from, 0, static_cast<int>(text_.size()));
        to = std::clamp(to, from, static_cast<int>(text_.size()));
        if (from == to) return false;
        text_.erase(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from));
        cursor_ = from;
        return true;
    }
    // Literal places and already blank places are left alone; the cursor moves to `from` even when
    // nothing changed.
    from = std::clamp(from, 0, place_count());
    to = std::clamp(to, from, place_count());
    bool changed = false;
    for (int k = from; k < to; ++k) {
        if (!mask_.place(k)->digit || filled_[static_cast<std::size_t>(k)] == " ") continue;
        filled_[static_cast<std::size_t>(k)] = " ";
        changed = true;
    }
    cursor_ = from;
    rebuild();
    return changed;
}

bool MaskEditor::replace(int from, int to, char32_t c) {
    // The erase and the key run on a copy, so a refused character leaves text, cursor and places
    // untouched. When the erase leaves every place of a template blank, template_key() types at
    // place 0 rather than at `from`.
    MaskEditor next = *this;
    next.erase(from, to);
    if (!next.key(c)) return false;
    *this = std::move(next);
    return true;
}

void MaskEditor::commit() {
    if (mask_.type() != MaskType::Number) return;
    // A readable number is rewritten through text_of() in the mask's layout. A text that cannot be
    // read or shown is replaced by the empty text of a null number. Either way set_value() returns
    // the cursor to 0.
    const auto v = value();
    if (!v || !set_value(*v)) set_value(Value::null(ValueType::Decimal));
}

bool MaskEditor::spin(int steps) {
    if (steps == 0) return false;
    const auto current = value();
    if (mask_.type() == MaskType::Number) {
        // Without a readable current value, spinning starts at the range's low end (or 0) rather
        // than adding the step.
        Decimal v;
        if (current && !current->is_null())
            v = *current->to_decimal() + mask_.step() * Decimal(steps);
        else
            v = mask_.range() ? mask_.range()->first : Decimal(0);
        if (mask_.range()) v = std::clamp(v, mask_.range()->first, mask_.range()->second);
        const auto t = mask_.text_of(Value(v));
        if (!t || *t == text_) return false;
        text_ = *t;
        cursor_ = static_cast<int>(text_.size());
        return true;
    }
    // Time masks, and templates that are blank or unreadable, do not spin.
    if (!current || current->is_null() || mask_.type() == MaskType::Time) return false;
    // The step counts whole days; a step that to_int64() cannot give falls back to one day.
    const auto days = mask_.step().to_int64().value_or(1) * steps;
    // A DateTime keeps its time of day; only the date moves.
    Value next =
        current->type() == ValueType::Date
            ? Value(current->as_date().add_days(days))
            : Value(DateTime{current->as_datetime().date.add_days(days), current->as_datetime().time});
    return set_value(next);
}

bool MaskEditor::set_value(const Value& v) {
    // A Date shown by a DateTime mask gains the default Time, and a DateTime shown by a Date mask
    // loses its time.
    Value typed = v;
    if (!v.is_null() && mask_.type() == MaskType::DateTime && v.type() == ValueType::Date)
        typed = Value(DateTime{v.as_date(), Time{}});
    if (!v.is_null() && mask_.type() == MaskType::Date && v.type() == ValueType::DateTime)
        typed = Value(v.as_datetime().date);
    const auto t = mask_.text_of(typed);
    // A value the mask cannot show leaves the editor as it was.
    if (!t) return false;
    text_ = *t;
    if (mask_.type() != MaskType::Number) {
        // text_of() lays a value out one character per place.
        const auto chars = characters(text_);
        filled_.assign(chars.begin(), chars.end());
    }
    // A successful set always puts the cursor back at the start.
    cursor_ = 0;
    return true;
}

bool MaskEditor::set_text(std::string_view text) {
    // An empty text reads as a null value, so it succeeds and gives the blank edit.
    std::optional<Value> v = mask_.value_of(text);
    if (!v && mask_.type() != MaskType::Number) {
        // A date or time written in another common layout ("2024/3/5").
        if (mask_.type() == MaskType::Time) {
            if (auto t = Time::parse(trim(text, " "))) v = Value(*t);
        } else if (auto dt = DateTime::parse(trim(text, " "))) {
            v = Value(*dt);
        } else if (auto d = Date::parse(trim(text, " "))) {
            v = Value(*d);
        }
    }
    if (v && set_value(*v)) return true;
    // Any failure clears the edit to the empty number text or the blank template.
    set_value(Value::null(ValueType::Any));
    return false;
}

void MaskEditor::resume(std::string_view shown) {
    if (shown == text_) return;
    // The cursor is saved because set_text() resets it to 0; set_cursor() then clamps it into the
    // new text.
    const int cursor = cursor_;
    bool typable = false;
    if (mask_.type() == MaskType::Number) {
        typable = mask_.fits(shown);
        if (typable) text_ = std::string(shown);
    } else if (mask_.fits(shown) && characters(shown).size() == mask_.places().size()) {
        typable = true;
        const auto chars = characters(shown);
        filled_.assign(chars.begin(), chars.end());
        rebuild();
    }
    if (!typable) set_text(shown);
    set_cursor(cursor);
}

bool EditMask::full(std::string_view text) const {
    if (type_ == MaskType::Number) {
        // Only digits are counted, so a sign makes no difference: under "##0.00" both "123.45" and
        // "-123.45" are full, while "12.34" is not.
        const auto [i, f] = digit_counts(text);
        return i == int_digits_ && f == frac_digits_;
    }
    const auto chars = characters(text);
    if (chars.size() != places_.size()) return false;
    // Only digit places are checked here; literal places are not compared.
    for (std::size_t k = 0; k < chars.size(); ++k)
        if (places_[k].digit && !(chars[k].size() == 1 && is_digit(static_cast<char32_t>(chars[k][0]))))
            return false;
    return true;
}

bool MaskEditor::full() const {
    return mask_.full(text_);
}

}  // namespace rt::dw
