// The texts the picture windows are opened with, taken apart.
#include "pictures/picture_parameter.h"

#include <gtest/gtest.h>

namespace {

// Shows a string so that null, empty and blank values can be told apart: null becomes "NULL" and
// any other value is bracketed. An empty string therefore reads "[]", and leading blanks stay
// visible, as in "[  ]".
std::string text(const rt::String& s) {
    return s.is_null() ? "NULL" : "[" + s.str() + "]";
}

// The cut is at the last comma, so only the text after it is the kind: "12,34,5,supc_wsxkz" gives
// number "12,34,5" and kind "supc_wsxkz". Without a comma the whole text is the number, and a null
// text gives null parts.
TEST(PictureParameterTest, CertificateTextsAreCutAtTheirLastComma) {
    struct Case {
        const char* name;
        rt::String parm;
        const char* number;
        const char* kind;
    } cases[] = {
        {"number and kind", rt::String("A-12,item_hgzm"), "[A-12]", "[item_hgzm]"},
        {"a number holding commas", rt::String("12,34,5,supc_wsxkz"), "[12,34,5]", "[supc_wsxkz]"},
        {"blanks kept", rt::String("  ,item_jyzm"), "[  ]", "[item_jyzm]"},
        {"no kind after the comma", rt::String("A-12,"), "[A-12]", "[]"},
        {"no comma: all number", rt::String("A-12"), "[A-12]", "[]"},
        {"empty", rt::String(""), "[]", "[]"},
        {"absent", rt::String::null(), "NULL", "NULL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const pictures::CertificateParameter p = pictures::split_certificate_parameter(c.parm);
        EXPECT_EQ(text(p.number), c.number);
        EXPECT_EQ(text(p.kind), c.kind);
    }
}

// The cut here is at the first comma, so a comma in the owner stays in the owner: "fac_,甲,乙食品厂"
// gives prefix "fac_" and owner "甲,乙食品厂". Without a comma the whole text is the prefix and the
// owner is empty.
TEST(PictureParameterTest, OwnerTextsAreCutAtTheirFirstComma) {
    struct Case {
        const char* name;
        rt::String parm;
        const char* prefix;
        const char* owner;
    } cases[] = {
        {"supplier code", rt::String("supc_,S001"), "[supc_]", "[S001]"},
        {"a name holding a comma", rt::String("fac_,甲,乙食品厂"), "[fac_]", "[甲,乙食品厂]"},
        {"empty owner", rt::String("supc_,"), "[supc_]", "[]"},
        {"no comma: all prefix", rt::String("fac_"), "[fac_]", "[]"},
        {"absent", rt::String::null(), "NULL", "NULL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const pictures::OwnerParameter p = pictures::split_owner_parameter(c.parm);
        EXPECT_EQ(text(p.prefix), c.prefix);
        EXPECT_EQ(text(p.owner), c.owner);
    }
}

}  // namespace
