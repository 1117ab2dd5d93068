// Stored values spliced into a Modify: only plain object names and whole numbers go in, texts are
// escaped, and a value that fails its check drops its own assignment and nothing else.
#include "runtime/dw/expr/modify_values.h"

#include <gtest/gtest.h>

namespace rt::dw {
namespace {

// A case that expects "" asserts that the assignment was dropped entirely. The label is printed
// only when a case fails.
struct AssignCase {
    const char* label;
    String object;
    String value;
    const char* expected;
};

// Each accepted object is an ASCII identifier starting with a letter or underscore. Each accepted
// value is digits with an optional leading minus. The result is object + property + value followed
// by one blank.
TEST(ModifyValues, NumberAssignmentTakesOnlyPlainNamesAndWholeNumbers) {
    const AssignCase cases[] = {
        {"plain", String("item_no"), String("120"), "item_no.X=120 "},
        {"underscore first, negative", String("_col2"), String("-15"), "_col2.X=-15 "},
        {"null object", String::null(), String("1"), ""},
        {"empty object", String(""), String("1"), ""},
        {"digit first", String("2col"), String("1"), ""},
        {"object with a blank", String("col x"), String("1"), ""},
        {"object carrying a second assignment", String("a.Visible=0 b"), String("1"), ""},
        {"non-ASCII object", String("列"), String("1"), ""},
        {"null value", String("col"), String::null(), ""},
        {"empty value", String("col"), String(""), ""},
        {"minus alone", String("col"), String("-"), ""},
        {"decimal value", String("col"), String("1.5"), ""},
        {"value carrying an expression", String("col"), String("1 datawindow.table.select='x'"), ""},
    };
    for (const AssignCase& c : cases)
        EXPECT_EQ(number_assignment(c.object, ".X=", c.value), c.expected) << c.label;
}

TEST(ModifyValues, TextAssignmentEscapesTheTextAndKeepsThePropertyAsWritten) {
    // Inside single quotes, each quote and each tilde is prefixed with a tilde. The property text,
    // spaces included, is copied as given. A null or non-identifier object, or a null text, gives
    // "".
    EXPECT_EQ(text_assignment(String("col_t"), ".Text=", String("it's ~ok")), "col_t.Text='it~'s ~~ok' ");
    EXPECT_EQ(text_assignment(String("col_t"), ".Text = ", String("")), "col_t.Text = '' ");
    EXPECT_EQ(number_assignment(String("col"), ".Width = ", String("300")), "col.Width = 300 ");
    EXPECT_EQ(text_assignment(String::null(), ".Text=", String("x")), "");
    EXPECT_EQ(text_assignment(String("col_t'"), ".Text=", String("x")), "");
    EXPECT_EQ(text_assignment(String("col_t"), ".Text=", String::null()), "");
}

}  // namespace
}  // namespace rt::dw
