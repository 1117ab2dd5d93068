// Sorting the list by double-clicks on its headings, and the arrow that marks the sorted column.
#include "sheets/header_sort.h"

#include <gmock/gmock.h>

#include "sheet_checks_fixture.h"

namespace {

constexpr const char* kUp = "\u00F1";    // the symbol font's up arrow
constexpr const char* kDown = "\u00F2";  // and its down arrow

// Fixture: a supplier grid holding three rows whose codes start out of order (S2, S3, S1), so that
// any sort visibly changes the order, plus the direction flag that header_dwsort keeps between
// clicks.
class HeaderSortTest : public SheetChecksTest {
protected:
    // The direction flag is shared by every dwsort call in one test, so each double-click sees
    // what the one before left: empty before any sort, "A" after an ascending sort, "D" after a
    // descending one.
    rt::String is_pre_sort_name{""};

    void SetUp() override {
        SheetChecksTest::SetUp();
        // Stops the test if the grid gets no definition, since every later step reads that
        // definition.
        ASSERT_EQ(grid_.SetDataObject("dw_sup_info_grid"), 1);
        const std::pair<const char*, const char*> rows[] = {{"S2", "Beta"}, {"S3", "Alpha"}, {"S1", "Gamma"}};
        for (const auto& [no, name] : rows) {
            // Writes to the row number InsertRow returns instead of assuming where the row went.
            const long r = grid_.InsertRow(0);
            grid_.SetItem(r, "supc_no", rt::Value(no));
            grid_.SetItem(r, "supc_name", rt::Value(name));
        }
    }

    // dwo is the name of the clicked object (nullopt for none) and row is the clicked row; the
    // defaults are a double-click on a heading, which has no data row.
    void dwsort(std::optional<std::string> dwo, std::optional<long> row = 0) {
        sheets::header_dwsort(grid_, dwo, row, is_pre_sort_name);
    }

    // Joins one column's values in display order with commas, e.g. "S1,S2,S3"; an empty grid gives
    // an empty string.
    std::string column(std::string_view name) const {
        std::string out;
        for (long r = 1; r <= grid_.RowCount(); ++r) {
            if (r > 1) out += ",";
            out += grid_.GetItemString(r, name).str();
        }
        return out;
    }

    // Each arrow is a definition object, so its presence in the definition shows whether an arrow
    // of that direction exists.
    bool exists(std::string_view object) const { return grid_.definition().object(object) != nullptr; }

    // What the arrow of that name shows (on any row: it reads only the sort criteria).
    std::string arrow(std::string_view object) const {
        const rt::dw::Object* o = grid_.definition().object(object);
        // Each failure gives its own marker, so a failing expectation shows which step went wrong.
        if (!o) return "(none)";
        const rt::dw::Property* e = o->get("expression");
        if (!e) return "(no expression)";
        const auto v = grid_.Evaluate(e->value, 1);
        return v ? v->to_string().str() : "(does not evaluate)";
    }
};

// Clicking the same heading three times goes ascending, descending, ascending; each time the arrow
// of the other direction is removed, so at most one arrow exists.
TEST_F(HeaderSortTest, ThreeDoubleClicksSortUpDownUpWithTheMatchingArrow) {
    struct Step {
        const char* order;
        const char* flag;
        const char* arrow_name;
        const char* gone_name;
        const char* shown;
    } steps[] = {
        {"S1,S2,S3", "A", "zelmo_sort_a", "zelmo_sort_d", kUp},
        {"S3,S2,S1", "D", "zelmo_sort_d", "zelmo_sort_a", kDown},
        {"S1,S2,S3", "A", "zelmo_sort_a", "zelmo_sort_d", kUp},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.order);
        dwsort("supc_no_t");
        EXPECT_EQ(column("supc_no"), s.order);
        EXPECT_EQ(is_pre_sort_name.str(), s.flag);
        EXPECT_FALSE(exists(s.gone_name));
        EXPECT_EQ(arrow(s.arrow_name), s.shown);
        // Placed over the sorted column, 10 units from the band's top.
        EXPECT_EQ(grid_.Describe(std::string(s.arrow_name) + ".x"), "178");
        EXPECT_EQ(grid_.Describe(std::string(s.arrow_name) + ".width"), "560");
        EXPECT_EQ(grid_.Describe(std::string(s.arrow_name) + ".y"), "10");
        EXPECT_EQ(grid_.Describe(std::string(s.arrow_name) + ".band"), "header");
    }
}

// The exact create statement for a descending arrow over supc_name; its x of 747 is the position
// checked on the placed arrow in OneDirectionFlagForTheWholeList.
TEST_F(HeaderSortTest, ArrowCreateText) {
    EXPECT_EQ(
        sheets::sort_arrow_create(grid_, "supc_name", "_d"),
        "create compute(band=header alignment=\"1\" expression=\"Case ( "
        "lower(describe('datawindow.table.sort')) when 'supc_name a' then '\u00F1'  when 'supc_name d' "
        "then '\u00F2' else '')\" border=\"0\" color=\"16711935\" x=\"747\" y=\"10\" height=\"64\" "
        "width=\"600\" name= zelmo_sort_d font.face=\"Wingdings\" font.height=\"-9\" font.weight=\"400\"  "
        "font.family=\"0\" font.pitch=\"2\" font.charset=\"2\" background.mode=\"1\" "
        "background.color=\"553648127\" )");
}

// The flag belongs to the list, not to a column: after an ascending sort on supc_no, the first
// click on supc_name sorts descending.
TEST_F(HeaderSortTest, OneDirectionFlagForTheWholeList) {
    dwsort("supc_no_t");
    dwsort("supc_name_t");  // right after an ascending sort: descending
    EXPECT_EQ(column("supc_name"), "Gamma,Beta,Alpha");
    EXPECT_EQ(is_pre_sort_name.str(), "D");
    EXPECT_EQ(arrow("zelmo_sort_d"), kDown);
    EXPECT_EQ(grid_.Describe("zelmo_sort_d.x"), "747");
    EXPECT_FALSE(exists("zelmo_sort_a"));
}

// The arrow's expression compares against the current sort, so after a sort by another column it
// evaluates to empty while the object is still there.
TEST_F(HeaderSortTest, TheArrowShowsOnlyWhileItsSortIsInForce) {
    dwsort("supc_no_t");
    ASSERT_EQ(arrow("zelmo_sort_a"), kUp);
    grid_.SetSort(rt::String("supc_name A"));
    grid_.Sort();
    EXPECT_EQ(arrow("zelmo_sort_a"), "");
}

// In every case the flag stays empty, no arrow is created and the grid has no sort criteria.
TEST_F(HeaderSortTest, ClicksThatDoNotSort) {
    struct Case {
        const char* name;
        std::optional<std::string> dwo;
        std::optional<long> row;
        bool empty_list;
    } cases[] = {
        {"a data row", "supc_no", 2, false},
        {"no object", std::nullopt, 0, false},
        {"the row-number heading", "zelmo_no_t", 0, false},
        {"the spacer heading", "Space_Name_T", 0, false},
        {"a spot without an object", "datawindow", 0, false},
        {"an object without a name", "", 0, false},
        {"a heading of an empty list", "supc_no_t", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Resets the flag so that each case starts as if no sort had happened.
        is_pre_sort_name = rt::String("");
        // Reset empties the grid for good, so the empty-list case has to stay last.
        if (c.empty_list) grid_.Reset();
        dwsort(c.dwo, c.row);
        EXPECT_EQ(is_pre_sort_name.str(), "");
        EXPECT_FALSE(exists("zelmo_sort_a"));
        EXPECT_EQ(grid_.Describe("datawindow.table.sort"), "?");
    }
}

// A null row on a heading is handled like row 0, so the click still sorts ascending.
TEST_F(HeaderSortTest, ANullRowOnAHeadingSorts) {
    dwsort("supc_no_t", std::nullopt);
    EXPECT_EQ(column("supc_no"), "S1,S2,S3");
}

}  // namespace
