// Edit masks: key presses, the text read back, the value accepted, spin ranges and increments.
#include "runtime/dw/format/edit_mask.h"

#include <gtest/gtest.h>

namespace rt::dw {
namespace {

MaskEditor editor(const char* mask, const char* range = nullptr, int step = 1) {
    // The mask type is worked out from the mask text itself and then used to parse it. A range, if
    // given, is "low~high" text and sets the spin limits with the given step.
    const auto type = EditMask::type_of(mask);
    auto m = EditMask::parse(mask, *type);
    EXPECT_TRUE(m.has_value()) << mask;
    if (range) m->set_spin(EditMask::parse_range(range), Decimal(step));
    return MaskEditor(*m);
}

// Types every character; the result marks each one "+" (taken) or "-" (refused).
std::string type_keys(MaskEditor& e, std::string_view keys) {
    std::string marks;
    // The key is passed as an unsigned char so that bytes above 127 arrive as 128 to 255.
    for (char c : keys) marks += e.key(static_cast<unsigned char>(c)) ? '+' : '-';
    return marks;
}

std::string value_text(const std::optional<Value>& v) {
    // The three outcomes are kept apart: no value at all ("refused"), a null value, or the value's
    // text form.
    if (!v) return "refused";
    if (v->is_null()) return "null";
    return v->to_string().str();
}

struct KeyCase {
    const char* name;
    const char* mask;
    const char* range;
    const char* keys;
    const char* marks;      // per key: + taken, - refused
    const char* text;       // the text after the keys
    const char* committed;  // the text after leaving the edit
    const char* value;      // the value after leaving, "null" or "refused"
    bool full;              // every place filled after the keys
};

// Types a case's keys into a fresh editor, then leaves the edit, checking each step.
void check_keys(const KeyCase& c) {
    // The text and fullness are checked before commit and again after, because commit lays the
    // text out. For example, "96" becomes "96.00" under "##0.00".
    SCOPED_TRACE(c.name);
    MaskEditor e = editor(c.mask, c.range);
    EXPECT_EQ(type_keys(e, c.keys), c.marks);
    EXPECT_EQ(e.text(), c.text);
    EXPECT_EQ(e.full(), c.full);
    e.commit();
    EXPECT_EQ(e.text(), c.committed);
    EXPECT_EQ(value_text(e.value()), c.value);
}

TEST(EditMask, NumberKeys) {
    // "##0.00" allows three integer places, so "1234" takes three digits and refuses the fourth.
    // The range 96~1000 has no negative part, so a minus is refused there, while the 5 after it is
    // still taken. A lone minus commits to empty text and a null value.
    const KeyCase cases[] = {
        {"margin typed short", "##0.00", "96~1000", "96", "++", "96", "96.00", "96", false},
        {"margin full", "##0.00", "96~1000", "123.45", "++++++", "123.45", "123.45", "123.45", true},
        {"fourth integer digit refused", "##0.00", "96~1000", "1234", "+++-", "123", "123.00", "123", false},
        {"third fraction digit refused", "##0.00", nullptr, "12.345", "+++++-", "12.34", "12.34", "12.34",
         false},
        {"second point refused", "##0.00", nullptr, "1..2", "++-+", "1.2", "1.20", "1.2", false},
        {"letters refused", "##0.00", nullptr, "a1b", "-+-", "1", "1.00", "1", false},
        {"minus refused when the range is not negative", "##0.00", "96~1000", "-5", "-+", "5", "5.00", "5",
         false},
        {"minus taken without a range", "##0.00", nullptr, "-5", "++", "-5", "-5.00", "-5", false},
        {"one decimal place", "######.0", nullptr, "123456.7", "++++++++", "123456.7", "123456.7", "123456.7",
         true},
        {"whole number, point refused", "#####", "68~168", "1.5", "+-+", "15", "15", "15", false},
        {"zoom", "###", "10~400", "1000", "+++-", "100", "100", "100", true},
        {"one digit", "#", "1~4", "35", "+-", "3", "3", "3", true},
        {"nothing typed", "##0.00", nullptr, "", "", "", "", "null", false},
        {"only a minus", "##0.00", nullptr, "-", "+", "-", "", "null", false},
    };
    for (const auto& c : cases) check_keys(c);
}

TEST(EditMask, NumberEditingAtTheCursor) {
    // After "125" with the cursor at 2, between 2 and 5, backspace removes the 2 and leaves the
    // cursor at 1. The point is then inserted there, giving "1.5". The first delete removes the 5;
    // the second finds nothing to the right and returns false.
    MaskEditor e = editor("##0.00");
    type_keys(e, "125");
    e.set_cursor(2);
    EXPECT_TRUE(e.backspace());
    EXPECT_EQ(e.text(), "15");
    EXPECT_EQ(e.cursor(), 1);
    EXPECT_TRUE(e.key('.'));
    EXPECT_EQ(e.text(), "1.5");
    EXPECT_TRUE(e.del());
    EXPECT_EQ(e.text(), "1.");
    EXPECT_FALSE(e.del());
}

TEST(EditMask, SpinStaysInRangeAndInTheMask) {
    struct Spin {
        const char* name;
        const char* mask;
        const char* range;
        int step;
        const char* start;  // text set before spinning ("" for an empty edit)
        int steps;
        bool changed;
        const char* text;
    };
    // Worked against "##0.00" 96~1000: an empty edit spins to the low end, 96. 999.5 + 1 = 1000.5
    // needs four integer places, so the spin is refused and the text kept. With "###" 10~400 step
    // 10, 395 + 10 = 405 is clamped to 400. Five steps from 1 in 1~4 stop at 4. Without a range,
    // an empty edit spins down from 0.
    const Spin cases[] = {
        {"empty starts at the low end", "##0.00", "96~1000", 1, "", 1, true, "96.00"},
        {"up by the step", "##0.00", "96~1000", 1, "120.5", 1, true, "121.50"},
        {"down by the step", "##0.00", "96~1000", 1, "120.5", -1, true, "119.50"},
        {"down stops at the low end", "##0.00", "96~1000", 1, "96", -1, false, "96.00"},
        {"below the low end is clamped up", "##0.00", "96~1000", 1, "50", -1, true, "96.00"},
        {"beyond what the mask shows is refused", "##0.00", "96~1000", 1, "999.5", 1, false, "999.50"},
        {"zoom by tens", "###", "10~400", 10, "100", 1, true, "110"},
        {"zoom clamped to the high end", "###", "10~400", 10, "395", 1, true, "400"},
        {"zoom at the high end", "###", "10~400", 10, "400", 1, false, "400"},
        {"newspaper columns", "#", "1~4", 1, "1", 5, true, "4"},
        {"row height down", "#####", "68~168", 1, "100", -3, true, "97"},
        {"no range", "#####", nullptr, 1, "", -1, true, "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MaskEditor e = editor(c.mask, c.range, c.step);
        // An empty start string leaves the edit empty before spinning.
        if (*c.start) {
            ASSERT_TRUE(e.set_text(c.start));
        }
        EXPECT_EQ(e.spin(c.steps), c.changed);
        EXPECT_EQ(e.text(), c.text);
    }
}

TEST(EditMask, NumberTextFromOutside) {
    MaskEditor e = editor("##0.00", "96~1000");
    // Text set from outside is laid out at once, unlike typed text.
    EXPECT_TRUE(e.set_text("96"));
    EXPECT_EQ(e.text(), "96.00");
    EXPECT_TRUE(e.set_text("120.50"));
    EXPECT_EQ(value_text(e.value()), "120.5");
    EXPECT_FALSE(e.set_text("1000"));  // four integer digits do not fit
    // A refused text empties the edit rather than keeping the previous 120.50, so the value is
    // then null.
    EXPECT_EQ(e.text(), "");
    EXPECT_FALSE(e.set_text("abc"));
    EXPECT_EQ(value_text(e.value()), "null");
    EXPECT_TRUE(e.set_value(Value(std::int32_t{250})));
    EXPECT_EQ(e.text(), "250.00");
}

TEST(EditMask, DateKeys) {
    // Typed separators are taken but only move past the separator place. A month of 13 or a 29
    // February outside a leap year can be typed and fills every place (full is true), yet gives no
    // value. Places never typed show as blanks. A time mask without seconds yields a value with 00
    // seconds.
    const KeyCase cases[] = {
        {"digits only", "yyyy-mm-dd", nullptr, "20240305", "++++++++", "2024-03-05", "2024-03-05",
         "2024-03-05", true},
        {"with separators", "yyyy-mm-dd", nullptr, "2024-03-05", "++++++++++", "2024-03-05", "2024-03-05",
         "2024-03-05", true},
        {"letters refused", "yyyy-mm-dd", nullptr, "2x024", "+-+++", "2024-  -  ", "2024-  -  ", "refused",
         false},
        {"invalid month", "yyyy-mm-dd", nullptr, "20241305", "++++++++", "2024-13-05", "2024-13-05",
         "refused", true},
        {"leap day", "yyyy-mm-dd", nullptr, "20240229", "++++++++", "2024-02-29", "2024-02-29", "2024-02-29",
         true},
        {"no leap day", "yyyy-mm-dd", nullptr, "20230229", "++++++++", "2023-02-29", "2023-02-29", "refused",
         true},
        {"extra digit refused", "yyyy-mm-dd", nullptr, "202403051", "++++++++-", "2024-03-05", "2024-03-05",
         "2024-03-05", true},
        {"untouched", "yyyy-mm-dd", nullptr, "", "", "    -  -  ", "    -  -  ", "null", false},
        {"datetime", "yyyy-mm-dd hh:mm:ss", nullptr, "20240305103015", "++++++++++++++",
         "2024-03-05 10:30:15", "2024-03-05 10:30:15", "2024-03-05 10:30:15", true},
        {"time", "hh:mm", nullptr, "0830", "++++", "08:30", "08:30", "08:30:00", true},
        {"invalid time", "hh:mm", nullptr, "2460", "++++", "24:60", "24:60", "refused", true},
        {"a year before 1000", "yyyy-mm-dd", nullptr, "09240229", "++++++++", "0924-02-29", "0924-02-29",
         "0924-02-29", true},
    };
    for (const auto& c : cases) check_keys(c);
}

TEST(EditMask, DateBackspaceSpinAndOutsideText) {
    MaskEditor e = editor("yyyy-mm-dd");
    // After 8 digits the cursor is at the end. Backspace blanks the last day digit, and a
    // half-filled date gives no value.
    type_keys(e, "20240305");
    EXPECT_TRUE(e.backspace());
    EXPECT_EQ(e.text(), "2024-03-0 ");
    EXPECT_EQ(value_text(e.value()), "refused");
    // This clears the day's other digit, leaving "2024-03-  ".
    EXPECT_TRUE(e.backspace());
    EXPECT_TRUE(e.backspace());  // skips the separator
    EXPECT_EQ(e.text(), "2024-0 -  ");
    EXPECT_EQ(e.cursor(), 6);

    // Other separators and one-digit parts are read and padded into the template. A DateTime set
    // as value keeps only its date. Spinning counts by days, through 29 February 2024 into March.
    // A text that cannot be read resets the edit to its blank template.
    EXPECT_TRUE(e.set_text("2024/3/5"));
    EXPECT_EQ(e.text(), "2024-03-05");
    EXPECT_TRUE(e.set_value(Value(*DateTime::parse("2024-02-28 17:00:00"))));
    EXPECT_EQ(e.text(), "2024-02-28");
    EXPECT_TRUE(e.spin(1));
    EXPECT_EQ(e.text(), "2024-02-29");
    EXPECT_TRUE(e.spin(1));
    EXPECT_EQ(e.text(), "2024-03-01");
    EXPECT_FALSE(e.set_text("not a date"));
    EXPECT_EQ(e.text(), "    -  -  ");
    EXPECT_FALSE(e.spin(1));  // nothing to count from
}

// Whatever a template takes as a value it shows again as that value, every part in all its places.
TEST(EditMask, TemplatesShowEveryValueTheyTake) {
    struct Case {
        const char* mask;
        const char* keys;
    } cases[] = {
        {"yyyy-mm-dd", "09240229"}, {"yyyy-mm-dd", "00010101"},
        {"yyyy-mm-dd", "99991231"}, {"yyyy-mm-dd hh:mm:ss", "05000102030405"},
        {"hh:mm", "0005"},
    };
    // Each value that typed keys produce is set into a fresh editor, which must show the same text
    // and give back the same value. The cases cover years with leading zeros (0924, 0001, 0500),
    // the largest date and a time with zero hours.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mask) + " " + c.keys);
        MaskEditor typed = editor(c.mask);
        type_keys(typed, c.keys);
        const auto v = typed.value();
        ASSERT_TRUE(v && !v->is_null());
        MaskEditor shown = editor(c.mask);
        EXPECT_TRUE(shown.set_value(*v));
        EXPECT_EQ(shown.text(), typed.text());
        EXPECT_EQ(value_text(shown.value()), value_text(v));
    }
}

// The cursor after the last place or character: Delete has nothing to take, a digit or a
// separator has no place to go, and the text stays as it is.
TEST(EditMask, NothingIsTypedOrDeletedAfterTheLastPlace) {
    // Each mask is typed full, then the cursor is pushed past the end. Delete, a digit and a
    // separator all change nothing, and backspace still works from there.
    struct Case {
        const char* mask;
        const char* keys;  // typed to the end first
    } cases[] = {
        {"yyyy-mm-dd", "20240305"},
        {"yyyy-mm-dd hh:mm:ss", "20240305103015"},
        {"hh:mm", "0830"},
        {"##0.00", "123.45"},
        {"#", "3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        MaskEditor e = editor(c.mask);
        type_keys(e, c.keys);
        const std::string text = e.text();
        e.set_cursor(static_cast<int>(text.size()) + 1);  // as far right as it goes
        // A cursor set past the end is clamped to the text length.
        ASSERT_EQ(e.cursor(), static_cast<int>(text.size()));
        EXPECT_FALSE(e.del());
        EXPECT_FALSE(e.key('7'));
        EXPECT_FALSE(e.key('-'));
        EXPECT_EQ(e.text(), text);
        EXPECT_TRUE(e.backspace());
    }
}

// A character typed over a selection takes its place; one the mask refuses changes nothing.
TEST(EditMask, TypingOverASelectionReplacesIt) {
    // from and to are character positions in the shown text, with to exclusive. Clearing a date
    // range blanks its places, keeps the separators and puts the typed digit in the first cleared
    // place. For example, 4..7 blanks the month, the 1 lands at position 5 and the cursor goes to
    // 6. A refused key leaves both the text and the cursor at 0.
    struct Case {
        const char* name;
        const char* mask;
        const char* start;
        int from, to;
        char typed;
        bool taken;
        const char* text;
        int cursor;
    } cases[] = {
        {"the year", "yyyy-mm-dd", "2024-03-05", 0, 4, '1', true, "1   -03-05", 1},
        {"all of it", "yyyy-mm-dd", "2024-03-05", 0, 10, '1', true, "1   -  -  ", 1},
        {"from a separator on", "yyyy-mm-dd", "2024-03-05", 4, 7, '1', true, "2024-1 -05", 6},
        {"a letter changes nothing", "yyyy-mm-dd", "2024-03-05", 0, 4, 'x', false, "2024-03-05", 0},
        {"a number's digits", "##0.00", "123.45", 0, 3, '9', true, "9.45", 1},
        {"a second point refused", "##0.00", "123.45", 0, 2, '.', false, "123.45", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MaskEditor e = editor(c.mask);
        type_keys(e, c.start);
        // The cursor is put at 0 before replacing, so a refused key can be seen to leave it there.
        e.set_cursor(0);
        EXPECT_EQ(e.replace(c.from, c.to, static_cast<unsigned char>(c.typed)), c.taken);
        EXPECT_EQ(e.text(), c.text);
        EXPECT_EQ(e.cursor(), c.cursor);
    }
}

// The text an edit shows, taken up again: kept when the mask could have typed it, else read.
TEST(EditMask, ResumingFromAShownText) {
    // A shown text the mask could have typed is kept as it stands, even when it is incomplete or
    // not a valid date. Other texts are read as values and laid out, or become empty if they
    // cannot be read: "2009-03-0" is too short for the template, and "1234" overflows "##0.00".
    struct Case {
        const char* mask;
        const char* shown;
        const char* text;
        const char* value;
    } cases[] = {
        {"yyyy-mm-dd", "2025-12-3 ", "2025-12-3 ", "refused"},  // not read as the 3rd
        {"yyyy-mm-dd", "2025-02-30", "2025-02-30", "refused"},
        {"yyyy-mm-dd", "", "    -  -  ", "null"},
        {"yyyy-mm-dd", "2024/3/5", "2024-03-05", "2024-03-05"},
        {"yyyy-mm-dd", "2009-03-0", "    -  -  ", "null"},
        {"##0.00", "120", "120", "120"},  // not laid out while typed
        {"##0.00", " 7 ", "7.00", "7"},
        {"##0.00", "1234", "", "null"},
        {"###", "-5", "-5", "-5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mask) + " [" + c.shown + "]");
        MaskEditor e = editor(c.mask);
        e.resume(c.shown);
        EXPECT_EQ(e.text(), c.text);
        EXPECT_EQ(value_text(e.value()), c.value);
    }
}

TEST(EditMask, MaskTextsAndRanges) {
    // The mask type follows from the placeholders: y with h gives DateTime, only h, m and s give
    // Time, y without h gives Date, and # gives Number. A mask with none of these has no type, and
    // parsing a mask as a type other than its own fails.
    EXPECT_EQ(EditMask::type_of("yyyy-mm-dd"), MaskType::Date);
    EXPECT_EQ(EditMask::type_of("yyyy-mm-dd hh:mm:ss"), MaskType::DateTime);
    EXPECT_EQ(EditMask::type_of("hh:mm"), MaskType::Time);
    EXPECT_EQ(EditMask::type_of("mm:ss"), MaskType::Time);
    EXPECT_EQ(EditMask::type_of("yyyy-mm"), MaskType::Date);
    EXPECT_EQ(EditMask::type_of("##0.00"), MaskType::Number);
    EXPECT_EQ(EditMask::type_of("!!!"), std::nullopt);
    EXPECT_FALSE(EditMask::parse("yyyy-mm-dd", MaskType::Number).has_value());
    EXPECT_FALSE(EditMask::parse("##0.00", MaskType::Date).has_value());

    const auto r = EditMask::parse_range("96~1000");
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->first, Decimal(96));
    EXPECT_EQ(r->second, Decimal(1000));
    // A range needs both ends around "~", both numeric, with the low end not above the high end.
    EXPECT_FALSE(EditMask::parse_range("1000").has_value());
    EXPECT_FALSE(EditMask::parse_range("5~1").has_value());
    EXPECT_FALSE(EditMask::parse_range("a~b").has_value());
}

}  // namespace
}  // namespace rt::dw
