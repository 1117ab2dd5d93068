// The report settings line: the writer's exact text, round trips of awkward values, reading rules
// for hand-edited and old lines, item 23 by position, and the three states of the INI key.
#include "framework/report_settings_line.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "host/text_funcs.h"
#include "runtime/ini/ini.h"

namespace {

namespace fs = std::filesystem;
using framework::ReportSettingsLine;
using Item = ReportSettingsLine::Item;
using KeyState = ReportSettingsLine::KeyState;

// A dialog as it stands after opening on an A4 portrait report.
ReportSettingsLine typical() {
    // Sets all 23 items once each, so every test that starts from this writer knows the value of
    // every item it does not change. Several values are deliberately unusual: page_size keeps two
    // trailing blanks, and the title is non-ASCII text.
    ReportSettingsLine l;
    const std::vector<std::pair<Item, const char*>> values = {
        {Item::em_t, "96.00"},         {Item::em_b, "96.00"},      {Item::em_r, "110.00"},
        {Item::em_l, "110.00"},        {Item::page_size, "9  "},   {Item::rb_c, "false"},
        {Item::rb_i, "true"},          {Item::em_long, "0.0"},     {Item::em_width, "0.0"},
        {Item::sle_title, "商品档案"}, {Item::cbx_logo, "true"},   {Item::comp_name, "true"},
        {Item::comp_address, "false"}, {Item::print_date, "true"}, {Item::print_man, "true"},
        {Item::page_number, "true"},   {Item::em_columns, "1"},    {Item::cbx_title, "false"},
        {Item::ddlb_grid, "2"},        {Item::ddplb_border, "0"},  {Item::cbx_1, "true"},
        {Item::em_zoom, "100"},        {Item::em_rowsize, "80"},
    };
    // Items are set here in the same order as their numbers 1 to 23, which is also the order the
    // expected text in the next test lists them.
    for (const auto& [item, value] : values) l.set(item, value);
    return l;
}

TEST(ReportSettingsLineTest, WritesAllItemsInTheirOrder) {
    // Each item is written as name=value followed by "^", the last one included. Values holding no
    // "^", "=" or "%" are written exactly as given, trailing blanks of page_size included.
    EXPECT_EQ(typical().build().str(),
              "em_t=96.00^em_b=96.00^em_r=110.00^em_l=110.00^page_size=9  ^rb_c=false^rb_i=true^"
              "em_long=0.0^em_width=0.0^sle_title=商品档案^cbx_logo=true^comp_name=true^"
              "comp_address=false^print_date=true^print_man=true^page_number=true^em_columns=1^"
              "cbx_title=false^ddlb_grid=2^ddplb_border=0^cbx_1=true^em_zoom=100^em_rowsize=80^");
    // A writer nobody filled still writes every item, each empty.
    const rt::String empty = ReportSettingsLine().build();
    // The count is 23 even with every value empty, because each item carries its own closing
    // caret.
    ASSERT_EQ(host::xcnts(empty, "^"), 23);
    // Positions are 1-based and equal the Item numbers, so casting the position to Item gives the
    // item expected there.
    for (int i = 1; i <= 23; ++i) {
        // entry_at reads a single item by position without the caller splitting the line.
        const auto e = ReportSettingsLine::entry_at(empty, i);
        ASSERT_TRUE(e.has_value()) << i;
        EXPECT_EQ(e->name.str(), ReportSettingsLine::name(static_cast<Item>(i))) << i;
        EXPECT_EQ(e->value.str(), "") << i;
    }
}

// Each value puts a separator, the escape character or an existing escape sequence into one item.
// The test expects the written line to keep exactly 23 items in place and every reader to return
// the value unchanged.
TEST(ReportSettingsLineTest, ValuesRoundTripWithoutMovingAnyItem) {
    struct Case {
        const char* name;
        Item item;
        rt::String value;
        // Differs from the value only for a null value, which is written and read back as empty.
        const char* read_back;  // what the reader gives
    } cases[] = {
        {"plain Chinese title", Item::sle_title, "供应商档案", "供应商档案"},
        {"title with caret", Item::sle_title, "A^B", "A^B"},
        {"title with equals", Item::sle_title, "x=1", "x=1"},
        {"title that looks like items", Item::sle_title, "t^em_rowsize=999^em_zoom=10",
         "t^em_rowsize=999^em_zoom=10"},
        {"title with the escape character", Item::sle_title, "100%", "100%"},
        {"title holding an escape sequence", Item::sle_title, "%5E%3D%25", "%5E%3D%25"},
        {"title with quotes", Item::sle_title, "它's \"报表\" ~'", "它's \"报表\" ~'"},
        {"capitals and blanks kept", Item::sle_title, "  Monthly REPORT  ", "  Monthly REPORT  "},
        {"empty title", Item::sle_title, "", ""},
        {"null title written empty", Item::sle_title, rt::String::null(), ""},
        {"first item", Item::em_t, "1=2^3", "1=2^3"},
        {"last item", Item::em_rowsize, "8^0", "8^0"},
    };
    // Each case starts from typical(), so only the item under test differs from the baseline, and
    // any shift in a neighbour shows up.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh writer per case keeps one case's value from leaking into the next.
        ReportSettingsLine w = typical();
        w.set(c.item, c.value);
        const rt::String line = w.build();

        // Whoever cuts the raw text at "^" and "=" sees 23 items, each with its one "=" after
        // the item's own name.
        ASSERT_EQ(host::xcnts(line, "^"), 23);
        // A plain split at "^" and then at "=" must find each item's own name and a single "=".
        // This holds only if the writer encodes "^" and "=" inside values; elsewhere in the
        // document they appear as %5E and %3D. Because "%5E%3D%25" must also come back literally,
        // "%" itself has to be encoded too.
        for (int i = 1; i <= 23; ++i) {
            // xsubs(text, sep, i) gives the i-th piece, counted from 1, of text cut at sep.
            const std::string raw = host::xsubs(line, "^", i).str();
            EXPECT_EQ(std::count(raw.begin(), raw.end(), '='), 1) << "item " << i;
            EXPECT_EQ(host::xsubs(rt::String(raw), "=", 1).str(),
                      ReportSettingsLine::name(static_cast<Item>(i)));
        }
        // The designer's reading: piece 23 from its 12th character.
        EXPECT_EQ(host::xsubs(line, "^", 23).str().substr(11), c.item == Item::em_rowsize ? "8%5E0" : "80");

        // Unlike the raw cut just above, which starts at index 11 (the length of "em_rowsize=")
        // and so still sees the encoded "8%5E0", entries decodes every value.
        const auto entries = ReportSettingsLine::entries(line);
        ASSERT_EQ(entries.size(), 23u);
        for (int i = 1; i <= 23; ++i) {
            const Item it = static_cast<Item>(i);
            EXPECT_EQ(entries[i - 1].name.str(), ReportSettingsLine::name(it));
            // Items other than the one set must keep typical()'s value, so an encoded value never
            // moves or swallows a neighbour.
            EXPECT_EQ(entries[i - 1].value.str(),
                      it == c.item ? std::string(c.read_back) : typical().value(it).str())
                << ReportSettingsLine::name(it);
        }
        // The item is always present in a written line, so the optional is dereferenced without a
        // check.
        EXPECT_EQ(ReportSettingsLine::value_of(line, ReportSettingsLine::name(c.item))->str(), c.read_back);
    }
}

// Lines are read as stored, including hand-edited and older ones. Entries keep line order and the
// names' own spelling, and that includes duplicates, unknown names and empty pieces. value_of
// matches names without regard to case, and a later duplicate wins. Decoding accepts lower-case
// escapes and leaves a "%" that does not start a valid escape as it is.
TEST(ReportSettingsLineTest, ReadsItemsInLineOrderAsStored) {
    struct Case {
        const char* name;
        rt::String line;
        std::vector<std::pair<const char*, const char*>> entries;
        // The lookup uses capitals on purpose, so each case also checks that the match ignores
        // case.
        const char* zoom;  // value_of("EM_ZOOM"); nullptr when there is none
    } cases[] = {
        {"null line", rt::String::null(), {}, nullptr},
        {"empty line", "", {}, nullptr},
        {"one item", "em_zoom=150^", {{"em_zoom", "150"}}, "150"},
        {"no closing caret", "em_zoom=150", {{"em_zoom", "150"}}, "150"},
        {"later duplicate wins",
         "em_zoom=90^em_t=5^em_zoom=120^",
         {{"em_zoom", "90"}, {"em_t", "5"}, {"em_zoom", "120"}},
         "120"},
        {"names in capitals kept, found without case",
         "EM_Zoom=75^SLE_TITLE=Abc^",
         {{"EM_Zoom", "75"}, {"SLE_TITLE", "Abc"}},
         "75"},
        {"empty piece keeps positions",
         "em_t=1^^em_zoom=60^",
         {{"em_t", "1"}, {"", ""}, {"em_zoom", "60"}},
         "60"},
        {"unknown names and an item without equals",
         "colour=red^junk^em_zoom=30^",
         {{"colour", "red"}, {"junk", ""}, {"em_zoom", "30"}},
         "30"},
        {"unescaped title of an old line keeps its first piece",
         "sle_title=a=b^em_zoom=40^",
         {{"sle_title", "a"}, {"em_zoom", "40"}},
         "40"},
        {"stray percent and lower-case escapes",
         "sle_title=50%^em_t=%5e%3d%25%zz%^",
         {{"sle_title", "50%"}, {"em_t", "^=%%zz%"}},
         nullptr},
        {"truncated in the middle of an item",
         "em_t=96.00^em_b=9",
         {{"em_t", "96.00"}, {"em_b", "9"}},
         nullptr},
    };
    // For every case, entries and entry_at must agree position by position. Null and empty lines
    // give no entries at all.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A trailing piece with no closing caret is still an item. A value such as "a=b" in an old
        // unescaped line keeps only the text up to the second "=".
        const auto got = ReportSettingsLine::entries(c.line);
        ASSERT_EQ(got.size(), c.entries.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].name.str(), c.entries[i].first) << i;
            EXPECT_EQ(got[i].value.str(), c.entries[i].second) << i;
            // Position i + 1 must give the same entry as index i, which ties entry_at's 1-based
            // positions to the order of entries.
            const auto at = ReportSettingsLine::entry_at(c.line, static_cast<int>(i) + 1);
            ASSERT_TRUE(at.has_value());
            EXPECT_EQ(at->name.str(), got[i].name.str());
            EXPECT_EQ(at->value.str(), got[i].value.str());
        }
        // Both position 0 and one past the last item yield nothing instead of an empty entry.
        EXPECT_FALSE(ReportSettingsLine::entry_at(c.line, static_cast<int>(got.size()) + 1).has_value());
        EXPECT_FALSE(ReportSettingsLine::entry_at(c.line, 0).has_value());
        const auto zoom = ReportSettingsLine::value_of(c.line, "EM_ZOOM");
        if (c.zoom) {
            ASSERT_TRUE(zoom.has_value());
            EXPECT_EQ(zoom->str(), c.zoom);
        } else {
            EXPECT_FALSE(zoom.has_value());
        }
    }
}

// The title holds carets, "=" signs and a fake em_rowsize item. The row height must still be the
// real item at position 23, and the title must come back whole at position 10.
TEST(ReportSettingsLineTest, RowHeightIsTheTwentyThirdItem) {
    ReportSettingsLine w = typical();
    w.set(Item::sle_title, "月报^em_rowsize=1^=^");
    w.set(Item::em_rowsize, "124");
    const rt::String line = w.build();
    const auto e = ReportSettingsLine::entry_at(line, 23);
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->name.str(), "em_rowsize");
    EXPECT_EQ(e->value.str(), "124");
    // The raw 23rd piece is exactly the real item, so the title's separators were encoded and
    // added no pieces.
    EXPECT_EQ(host::xsubs(line, "^", 23).str(), "em_rowsize=124");
    // The final caret closes item 23 and does not start an empty 24th item. An empty piece between
    // two carets does count, as the reading test shows.
    EXPECT_FALSE(ReportSettingsLine::entry_at(line, 24).has_value());
    EXPECT_EQ(ReportSettingsLine::entry_at(line, 10)->value.str(), "月报^em_rowsize=1^=^");
}

TEST(ReportSettingsLineTest, NamesAndItems) {
    EXPECT_STREQ(ReportSettingsLine::name(Item::em_t), "em_t");
    EXPECT_STREQ(ReportSettingsLine::name(Item::sle_title), "sle_title");
    EXPECT_STREQ(ReportSettingsLine::name(Item::em_rowsize), "em_rowsize");
    // The enum values are the item positions, which tests elsewhere rely on when they cast
    // positions to Item.
    EXPECT_EQ(static_cast<int>(Item::sle_title), 10);
    EXPECT_EQ(static_cast<int>(Item::em_rowsize), 23);
    // item_named ignores case, and it gives nothing for an unknown, empty or null name.
    EXPECT_EQ(ReportSettingsLine::item_named("DDPLB_Border"), Item::ddplb_border);
    EXPECT_EQ(ReportSettingsLine::item_named("cbx_1"), Item::cbx_1);
    EXPECT_FALSE(ReportSettingsLine::item_named("cbx_2").has_value());
    EXPECT_FALSE(ReportSettingsLine::item_named("").has_value());
    EXPECT_FALSE(ReportSettingsLine::item_named(rt::String::null()).has_value());
}

// Each test gets its own temporary directory named after the process id and the test name, so
// concurrent runs do not share INI files. Leftovers from an earlier run are removed before the
// directory is created.
class ReportSettingsLineIniTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = fs::temp_directory_path() / ("quovane_rsl_" + std::to_string(::getpid()) + "_" + info->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    // Builds a path inside the test's directory; the default file name is shared by the cases that
    // write.
    rt::String ini(const char* name = "host.ini") const { return rt::String((dir_ / name).string()); }
    fs::path dir_;
};

// The table tells the three states apart. A key never written reads as Missing and returns the
// "WQ_TECH" sentinel as its raw text. Storing that sentinel explicitly reads back as Missing too.
// An empty value is Empty, and any other text, even a single item, is a Line.
TEST_F(ReportSettingsLineIniTest, TellsTheThreeKeyStatesApart) {
    const rt::String key = "商品档案[打印预览]";
    const rt::String line = typical().build();
    struct Case {
        const char* name;
        std::optional<const char*> stored;  // nullopt: nothing written for the key
        KeyState state;
        const char* raw;
    } cases[] = {
        {"missing", std::nullopt, KeyState::Missing, "WQ_TECH"},
        {"sentinel stored", "WQ_TECH", KeyState::Missing, "WQ_TECH"},
        {"empty after the default button", "", KeyState::Empty, ""},
        {"a line", line.str().c_str(), KeyState::Line, line.str().c_str()},
        {"a single item", "em_zoom=150^", KeyState::Line, "em_zoom=150^"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the "missing" case begins with 'm', and it reads a file that nothing ever writes.
        // The other cases overwrite the same key in one shared file, one after another.
        const rt::String file = ini(c.name[0] == 'm' ? "none.ini" : "host.ini");
        if (c.stored) {
            ASSERT_TRUE(ReportSettingsLine::store(file, key, *c.stored).ok());
        }
        const auto got = ReportSettingsLine::read(file, key);
        EXPECT_EQ(got.state, c.state);
        EXPECT_EQ(got.raw.str(), c.raw);
        // state_of classifies raw text alone, and it must reach the same state that read reports
        // for the file.
        EXPECT_EQ(ReportSettingsLine::state_of(rt::String(c.raw)), c.state);
    }
    // Both a null raw text and a null file name count as Missing.
    EXPECT_EQ(ReportSettingsLine::state_of(rt::String::null()), KeyState::Missing);
    EXPECT_EQ(ReportSettingsLine::read(rt::String::null(), key).state, KeyState::Missing);
}

// Two reports share one file and one section. Storing, reading and clearing one key must leave the
// other's line untouched.
TEST_F(ReportSettingsLineIniTest, StoresReadsAndClearsOneReportWithoutTouchingAnother) {
    const rt::String mine = "商品档案[打印预览]";
    const rt::String other = "供应商档案[打印预览]";
    ReportSettingsLine w = typical();
    // The title holds "=", "^", a blank and quotes, so the stored text must be encoded and still
    // come back whole.
    w.set(Item::sle_title, "A=B^C 'x'");
    ASSERT_TRUE(ReportSettingsLine::store(ini(), other, "em_zoom=80^").ok());
    ASSERT_TRUE(ReportSettingsLine::store(ini(), mine, w.build()).ok());

    auto got = ReportSettingsLine::read(ini(), mine);
    ASSERT_EQ(got.state, KeyState::Line);
    EXPECT_EQ(got.raw.str(), w.build().str());
    EXPECT_EQ(ReportSettingsLine::value_of(got.raw, "sle_title")->str(), "A=B^C 'x'");
    // The row height is typical()'s 80, even though the title contains a caret.
    EXPECT_EQ(ReportSettingsLine::entry_at(got.raw, 23)->value.str(), "80");
    // The raw text in the file holds the escaped title.
    EXPECT_EQ(rt::ProfileString(ini(), "print_set", mine, "").str().find("sle_title=A%3DB%5EC 'x'^"),
              std::string("em_t=96.00^em_b=96.00^em_r=110.00^em_l=110.00^page_size=9  ^rb_c=false^rb_i=true^"
                          "em_long=0.0^em_width=0.0^")
                  .size());

    // Clearing leaves an empty value, which reads as Empty and not as Missing.
    ASSERT_TRUE(ReportSettingsLine::clear(ini(), mine).ok());
    got = ReportSettingsLine::read(ini(), mine);
    EXPECT_EQ(got.state, KeyState::Empty);
    EXPECT_EQ(got.raw.str(), "");
    EXPECT_EQ(ReportSettingsLine::read(ini(), other).raw.str(), "em_zoom=80^");
}

}  // namespace

namespace {

// Every title a preview can carry finds its line again, each under its own key; a title that was a
// key before keeps the key it had, so lines stored earlier still load.
TEST_F(ReportSettingsLineIniTest, EveryTitleStoresItsOwnLineAndOldKeysStayWhereTheyWere) {
    // These titles include empty ones, bracketed ones, ones holding "=", ";" or something like an
    // escape sequence, and two that differ only in case. Each must get a key of its own.
    const char* titles[] = {
        "",                  // a preview whose title is gone
        "[打印预览]",        // an empty report name
        "[月报][打印预览]",  // a report name starting with "["
        "A=B[打印预览]",     // "=" in the name
        "a=b[打印预览]",     // differs from the one above in case only
        "=",
        " ",
        "商品档案[打印预览]",  // an ordinary title
        "%5B[打印预览]",       // looks like an encoded title
        ";注释[打印预览]",
    };
    // store reports success through an empty reason text, and the test expects that for every
    // title.
    for (std::size_t i = 0; i < std::size(titles); ++i) {
        SCOPED_TRACE(std::string("store \"") + titles[i] + "\"");
        EXPECT_EQ(
            ReportSettingsLine::store(ini(), titles[i], rt::String("em_zoom=" + std::to_string(i) + "^"))
                .reason,
            "");
    }
    // Every line must come back under its own title, so "A=B" and "a=b" stay apart even though
    // they differ only in case.
    for (std::size_t i = 0; i < std::size(titles); ++i) {
        SCOPED_TRACE(std::string("read \"") + titles[i] + "\"");
        const auto got = ReportSettingsLine::read(ini(), titles[i]);
        EXPECT_EQ(got.state, KeyState::Line);
        EXPECT_EQ(got.raw.str(), "em_zoom=" + std::to_string(i) + "^");
    }
    // A title that is a key as it stands is stored under itself, where older lines are.
    EXPECT_EQ(rt::ProfileString(ini(), "print_set", "商品档案[打印预览]", "").str(), "em_zoom=7^");
    // The "print_set" section is written directly under the plain title, the way an older line
    // would sit. read must find it there, which shows that plain titles are kept under themselves.
    ASSERT_EQ(rt::SetProfileString(ini(), "print_set", "供应商档案[打印预览]", "em_zoom=55^"), 1);
    EXPECT_EQ(ReportSettingsLine::read(ini(), "供应商档案[打印预览]").raw.str(), "em_zoom=55^");
    // The default button's empty line works for any title too.
    ASSERT_TRUE(ReportSettingsLine::clear(ini(), "[打印预览]").ok());
    EXPECT_EQ(ReportSettingsLine::read(ini(), "[打印预览]").state, KeyState::Empty);
    EXPECT_EQ(ReportSettingsLine::read(ini(), "[月报][打印预览]").raw.str(), "em_zoom=2^");
}

}  // namespace
