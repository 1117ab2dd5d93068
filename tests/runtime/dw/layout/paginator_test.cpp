#include "runtime/dw/layout/paginator.h"

#include <gtest/gtest.h>
#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <map>
#include <new>
#include <string>
#include <vector>

// Heap bytes in use by this program, counted by its operator new and delete (what a laid-out
// document keeps is the difference around its pagination). Every plain form is replaced, so that
// memory from any of them goes back through the same count.
namespace {
std::atomic<long long> g_heap_in_use{0};

void* counted_alloc(std::size_t n) noexcept {
    void* p = std::malloc(n == 0 ? 1 : n);
    if (p) g_heap_in_use.fetch_add(static_cast<long long>(malloc_usable_size(p)), std::memory_order_relaxed);
    return p;
}

void counted_free(void* p) noexcept {
    if (!p) return;
    g_heap_in_use.fetch_sub(static_cast<long long>(malloc_usable_size(p)), std::memory_order_relaxed);
    std::free(p);
}
}  // namespace

void* operator new(std::size_t n) {
    if (void* p = counted_alloc(n)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
    if (void* p = counted_alloc(n)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    return counted_alloc(n);
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
    return counted_alloc(n);
}
void operator delete(void* p) noexcept {
    counted_free(p);
}
void operator delete[](void* p) noexcept {
    counted_free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    counted_free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    counted_free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    counted_free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    counted_free(p);
}

namespace rt::dw {
namespace {

// Bands 100 high on a sheet of 1000: the rows have 800 between header and footer (8 rows).
constexpr const char* kList = R"dw(release 10;
datawindow(units=0 processing=1 )
header(height=100 )
summary(height=100 )
footer(height=100 )
detail(height=100 )
table(column=(type=char(10) name=code dbname="t.code" )
 column=(type=long name=cls dbname="t.cls" )
 column=(type=char(200) name=note dbname="t.note" )
 retrieve="SELECT code, cls, note FROM t" )
text(band=header text="Code" x="9" y="8" height="56" width="300" name=code_t )
column(band=detail id=1 x="9" y="4" height="64" width="300" name=code )
compute(band=footer expression="'第 ' + page() + '页 共 ' + pageCount() + '页'" x="9" y="4" height="64" width="600" name=page_no )
)dw";

// The same with a group on cls; `extra` goes into the group (newpage, resetpagecount).
std::string grouped(const std::string& extra) {
    std::string s = kList;
    const std::string at = "text(band=header";
    s.insert(s.find(at), "group(level=1 header.height=50 trailer.height=50 by=(\"cls\" ) " + extra + " )\n");
    return s;
}

// A form whose detail grows with its text; 10 units of room below the note.
constexpr const char* kAutosize = R"dw(release 10;
datawindow(units=0 processing=0 )
header(height=0 )
summary(height=0 )
footer(height=0 )
detail(height=80 height.autosize=yes )
table(column=(type=char(200) name=note dbname="t.note" )
 retrieve="SELECT note FROM t" )
column(band=detail id=1 x="9" y="10" height="60" width="400" name=note height.autosize=yes )
)dw";

// A composite: its detail holds a nested list (below) that continues over the pages.
constexpr const char* kNested = R"dw(release 10;
datawindow(units=0 processing=1 )
header(height=60 )
summary(height=40 )
footer(height=0 )
detail(height=100 )
table(column=(type=char(10) name=code dbname="t.code" )
 retrieve="SELECT code FROM t" )
text(band=header text="Code" x="9" y="4" height="50" width="300" name=code_t )
column(band=detail id=1 x="9" y="4" height="64" width="300" name=code )
)dw";

constexpr const char* kComposite = R"dw(release 10;
datawindow(units=0 processing=5 )
header(height=100 )
footer(height=100 )
detail(height=104 height.autosize=yes )
summary(height=100 )
text(band=header text="报表标题" x="9" y="8" height="60" width="600" name=report_name )
compute(band=footer expression="'第 ' + page() + '页 共 ' + pageCount() + '页'" x="9" y="4" height="64" width="600" name=t_page_number )
report(band=detail dataobject="d_nested" x="41" y="4" height="100" width="2000" border="2" height.autosize=yes name=rep_detail )
bitmap(band=background filename="logo.png" x="0" y="0" height="200" width="200" name=logo )
text(band=foreground text="样本" x="500" y="500" height="60" width="300" name=stamp )
)dw";

// A list whose detail nests the list itself (as deep as definitions nest), each level with a
// text that grows with its note.
constexpr const char* kSelfNesting = R"dw(release 10;
datawindow(units=0 processing=1 )
header(height=0 )
summary(height=0 )
footer(height=0 )
detail(height=200 height.autosize=yes )
table(column=(type=char(200) name=note dbname="t.note" )
 retrieve="SELECT note FROM t" )
column(band=detail id=1 x="9" y="4" height="50" width="400" name=note height.autosize=yes )
report(band=detail dataobject="d_self" x="9" y="100" height="100" width="1800" height.autosize=yes name=rep_self )
)dw";

Library library() {
    return Library([](std::string_view name) -> std::optional<std::string> {
        if (name == "d_self") return std::string(kSelfNesting);
        if (name == "d_nested") return std::string(kNested);
        if (name == "d_list") return std::string(kList);
        if (name == "d_composite") return std::string(kComposite);
        if (name == "d_autosize") return std::string(kAutosize);
        return std::nullopt;
    });
}

PrintSetup sheet(int height = 1000, int width = 2000) {
    PrintSetup s;
    s.page_width = width;
    s.page_height = height;
    return s;
}

// One line of 50 units for each text line; a line wraps after width / 20 characters.
int lines_measure(const Object&, const RowValues&, long, const std::string& text, int width) {
    const std::size_t per_line = static_cast<std::size_t>(std::max(1, width / 20));
    int lines = 0;
    std::size_t start = 0;
    for (;;) {
        std::size_t end = text.find('\n', start);
        std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines += static_cast<int>(std::max<std::size_t>(1, (line.size() + per_line - 1) / per_line));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return lines * 50;
}

struct Fixture {
    DataWindow dw{library()};
    std::unique_ptr<RowValues> values;
    explicit Fixture(std::string_view object, const std::string& text = {}) {
        if (text.empty()) {
            EXPECT_EQ(dw.SetDataObject(object), 1);
        } else {
            auto r = Definition::parse(text, library(), std::string(object));
            EXPECT_TRUE(r.ok());
            dw.SetDefinition(std::move(r.definition));
        }
        values = std::make_unique<RowValues>(dw);
    }
    void rows(std::initializer_list<std::pair<int, std::string>> cls_and_note) {
        for (const auto& [cls, note] : cls_and_note) {
            const long r = dw.InsertRow(0);
            dw.SetItem(r, "code", Value("c" + std::to_string(r)));
            dw.SetItem(r, "cls", Value(static_cast<std::int32_t>(cls)));
            dw.SetItem(r, "note", Value(note));
        }
    }
    void plain_rows(long n, int per_class = 0) {
        for (long i = 1; i <= n; ++i) {
            const long r = dw.InsertRow(0);
            dw.SetItem(r, "code", Value("c" + std::to_string(r)));
            dw.SetItem(r, "cls",
                       Value(static_cast<std::int32_t>(per_class > 0 ? (i - 1) / per_class + 1 : 1)));
        }
    }
    std::unique_ptr<PrintDocument> pages(const PrintSetup& s = sheet()) {
        return Paginator(dw, *values, lines_measure).paginate(s);
    }
};

// The flow of a page, as "band:row" texts without the page's header and footer.
std::vector<std::string> flow(const Page& p) {
    std::vector<std::string> out;
    for (const PageBand& b : p.bands) {
        if (b.band == "footer" || b.band == "background" || b.band == "foreground") continue;
        if (b.band == "header" && b.dw == p.bands.front().dw && b.y == 0) continue;
        out.push_back(b.band + ":" + std::to_string(b.row));
    }
    return out;
}

struct RowsCase {
    const char* name;
    long rows;
    std::vector<std::pair<long, long>> page_rows;  // first and last row of each page
    long summary_page;                             // 1-based
};

TEST(Paginator, RowsFillPagesBetweenHeaderAndFooterAndTheSummaryFollowsTheLastRow) {
    const std::vector<RowsCase> cases = {
        {"summary fits after the last rows", 20, {{1, 8}, {9, 16}, {17, 20}}, 3},
        {"summary does not fit: a page of its own", 24, {{1, 8}, {9, 16}, {17, 24}, {0, 0}}, 4},
        {"no rows: one page", 0, {{0, 0}}, 1},
        {"exactly one page of rows", 8, {{1, 8}, {0, 0}}, 2},
    };
    for (const RowsCase& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f("d_list");
        f.plain_rows(c.rows);
        const auto doc = f.pages();
        ASSERT_EQ(doc->page_count(), static_cast<long>(c.page_rows.size()));
        for (std::size_t i = 0; i < c.page_rows.size(); ++i) {
            const Page& p = doc->pages()[i];
            EXPECT_EQ(p.first_row, c.page_rows[i].first) << "page " << i + 1;
            EXPECT_EQ(p.last_row, c.page_rows[i].second) << "page " << i + 1;
            EXPECT_EQ(p.number, static_cast<long>(i + 1));
            EXPECT_EQ(p.count, doc->page_count());
            // Every page has its header on top and its footer at the bottom of the sheet.
            ASSERT_GE(p.bands.size(), 2u);
            EXPECT_EQ(p.bands.front().band, "header");
            EXPECT_EQ(p.bands.front().y, 0);
            EXPECT_EQ(p.bands.back().band, "footer");
            EXPECT_EQ(p.bands.back().y, 900);
            const bool has_summary = std::any_of(p.bands.begin(), p.bands.end(),
                                                 [](const PageBand& b) { return b.band == "summary"; });
            EXPECT_EQ(has_summary, static_cast<long>(i + 1) == c.summary_page) << "page " << i + 1;
        }
    }
}

TEST(Paginator, GroupsPutTheirHeaderBeforeAndTheirTrailerAfterTheirRows) {
    struct Case {
        const char* name;
        std::string group_props;
        std::vector<std::vector<std::string>> pages;
        std::vector<std::pair<long, long>> numbers;  // page number and count per page
    };
    const std::vector<Case> cases = {
        {"without newpage the next group follows",
         "",
         {{"header.1:1", "detail:1", "detail:2", "detail:3", "trailer.1:3", "header.1:4", "detail:4",
           "detail:5", "detail:6", "trailer.1:6"},
          {"summary:6"}},
         {{1, 2}, {2, 2}}},
        {"newpage starts a page for the next group",
         "newpage=yes",
         {{"header.1:1", "detail:1", "detail:2", "detail:3", "trailer.1:3"},
          {"header.1:4", "detail:4", "detail:5", "detail:6", "trailer.1:6", "summary:6"}},
         {{1, 2}, {2, 2}}},
        {"resetpagecount numbers each group's pages anew",
         "resetpagecount=yes",
         {{"header.1:1", "detail:1", "detail:2", "detail:3", "trailer.1:3"},
          {"header.1:4", "detail:4", "detail:5", "detail:6", "trailer.1:6", "summary:6"}},
         {{1, 1}, {1, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f("d_groups", grouped(c.group_props));
        f.rows({{1, ""}, {1, ""}, {1, ""}, {2, ""}, {2, ""}, {2, ""}});
        const auto doc = f.pages();
        ASSERT_EQ(doc->page_count(), static_cast<long>(c.pages.size()));
        for (std::size_t i = 0; i < c.pages.size(); ++i) {
            EXPECT_EQ(flow(doc->pages()[i]), c.pages[i]) << "page " << i + 1;
            EXPECT_EQ(doc->pages()[i].number, c.numbers[i].first);
            EXPECT_EQ(doc->pages()[i].count, c.numbers[i].second);
        }
    }
}

TEST(Paginator, OnlyABandTallerThanAPageIsSplit) {
    std::string tall = kList;
    tall.replace(tall.find("detail(height=100 )"), 19, "detail(height=1500 )");
    Fixture f("d_tall", tall);
    f.plain_rows(2);
    const auto doc = f.pages();
    // Row 1: 800 on page 1, 700 on page 2; row 2 (taller than a page too) starts a new page.
    std::vector<std::tuple<long, int, int, int>> parts;  // page, row, offset, height
    for (std::size_t i = 0; i < doc->pages().size(); ++i)
        for (const PageBand& b : doc->pages()[i].bands)
            if (b.band == "detail")
                parts.emplace_back(static_cast<long>(i + 1), static_cast<int>(b.row), b.offset, b.height);
    const std::vector<std::tuple<long, int, int, int>> expected = {
        {1, 1, 0, 800}, {2, 1, 800, 700}, {3, 2, 0, 800}, {4, 2, 800, 700}};
    EXPECT_EQ(parts, expected);
    EXPECT_EQ(doc->page_of_row(2), 2);
}

TEST(Paginator, AutosizeRowsTakeTheHeightOfTheirText) {
    Fixture f("d_autosize");
    const struct {
        const char* note;
        int height;  // band: 10 above the note, its lines of 50, 10 below it
    } cases[] = {
        {"one line", 80},
        {"first\r\nsecond\r\nthird", 170},  // CR LF starts a line
        {"a text that needs two lines of twenty", 120},
        {"", 80},  // never below the designed height
    };
    for (const auto& c : cases) {
        const long r = f.dw.InsertRow(0);
        f.dw.SetItem(r, "note", Value(std::string(c.note)));
    }
    const auto doc = f.pages();
    for (long r = 1; r <= 4; ++r) {
        SCOPED_TRACE(cases[r - 1].note);
        EXPECT_EQ(Paginator::band_height(*doc, f.dw, "detail", r), cases[r - 1].height);
    }
    // The rows stand one under the other with those heights.
    std::vector<int> ys;
    for (const PageBand& b : doc->pages()[0].bands)
        if (b.band == "detail") ys.push_back(b.y);
    EXPECT_EQ(ys, (std::vector<int>{0, 80, 250, 370}));
}

// In a band that grows, a static text with autosize grows it as its text needs; a line or a
// rectangle with autosize has no text and keeps its own height, so it never grows the band.
TEST(Paginator, AutosizeGrowsABandForItsStaticTextsButNotForItsShapes) {
    struct Case {
        const char* name;
        const char* object;
        int height;  // the detail band: 100 designed
    };
    const Case cases[] = {
        {"a static text of three lines of twenty",
         R"(text(band=detail text="a static text needing three lines of twenty characters" x="9" y="10" )"
         R"(height="50" width="400" name=t_note height.autosize=yes ))",
         200},  // 10 above, three lines of 50, the 40 designed below it
        {"a static text that fits",
         R"(text(band=detail text="short" x="9" y="10" height="50" width="400" name=t_note height.autosize=yes ))",
         100},
        {"a line", R"(line(band=detail x1="9" y1="90" x2="400" y2="90" name=l_rule height.autosize=yes ))",
         100},
        {"a rectangle",
         R"(rectangle(band=detail x="9" y="80" height="10" width="400" name=r_box height.autosize=yes ))",
         100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = std::string(R"dw(release 10;
datawindow(units=0 processing=0 )
header(height=0 )
summary(height=0 )
footer(height=0 )
detail(height=100 height.autosize=yes )
table(column=(type=char(10) name=code dbname="t.code" )
 retrieve="SELECT code FROM t" )
)dw") + c.object + "\n";
        Fixture f("d_shapes", text);
        ASSERT_EQ(f.dw.definition().objects().size(), 1u);
        f.dw.InsertRow(0);
        f.dw.InsertRow(0);
        const auto doc = f.pages();
        EXPECT_EQ(Paginator::band_height(*doc, f.dw, "detail", 1), c.height);
        std::vector<int> heights;
        for (const PageBand& b : doc->pages()[0].bands)
            if (b.band == "detail") heights.push_back(b.height);
        EXPECT_EQ(heights, (std::vector<int>{c.height, c.height}));
    }
}

TEST(Paginator, NewspaperColumnsFillTheNextColumnBeforeTheNextPage) {
    struct Case {
        const char* name;
        int column_width;
        int second_column_x;
    };
    for (const Case& c : {Case{"width given", 900, 900}, Case{"width 0 is the body's own", 0, 609}}) {
        SCOPED_TRACE(c.name);
        Fixture f("d_list");
        f.plain_rows(20);
        PrintSetup s = sheet();
        s.columns = 2;
        s.column_width = c.column_width;
        const auto doc = f.pages(s);
        ASSERT_EQ(doc->page_count(), 2);
        EXPECT_EQ(doc->pages()[0].first_row, 1);
        EXPECT_EQ(doc->pages()[0].last_row, 16);
        EXPECT_EQ(doc->pages()[1].first_row, 17);
        std::map<long, int> x_of_row;
        for (const PageBand& b : doc->pages()[0].bands)
            if (b.band == "detail") x_of_row[b.row] = b.x;
        EXPECT_EQ(x_of_row[8], 0);
        EXPECT_EQ(x_of_row[9], c.second_column_x);
        // A header over each column.
        EXPECT_EQ(std::count_if(doc->pages()[0].bands.begin(), doc->pages()[0].bands.end(),
                                [](const PageBand& b) { return b.band == "header"; }),
                  2);
    }
}

// A column width stored for newspaper columns means nothing with one column: the bands keep the
// body's whole width and the rows go on on the next page, not in a column beside.
TEST(Paginator, OneColumnKeepsTheBodyWidthWhateverColumnWidthIsStored) {
    Fixture f("d_list");
    f.plain_rows(20);
    PrintSetup s = sheet();
    s.columns = 1;
    s.column_width = 300;
    const auto doc = f.pages(s);
    ASSERT_EQ(doc->page_count(), 3);
    EXPECT_EQ(doc->pages()[0].last_row, 8);
    EXPECT_EQ(doc->pages()[1].first_row, 9);
    for (const Page& p : doc->pages())
        for (const PageBand& b : p.bands) {
            EXPECT_EQ(b.x, 0) << b.band.str() << " " << b.row;
            EXPECT_EQ(b.width, s.body_width()) << b.band.str() << " " << b.row;
        }
}

TEST(Paginator, ANestedReportFlowsOverPagesWithItsHeadingRepeated) {
    Fixture f("d_composite");
    DataWindow* body = f.dw.child("rep_detail");
    ASSERT_NE(body, nullptr);
    for (int i = 0; i < 20; ++i)
        body->SetItem(body->InsertRow(0), "code", Value("g" + std::to_string(i + 1)));
    const auto doc = f.pages();
    // 800 between header and footer: 4 of the composite's detail, then per page the nested
    // heading (60) and 7 rows of 100; the nested summary after the last row; then the summary.
    ASSERT_EQ(doc->page_count(), 3);
    for (const Page& p : doc->pages()) {
        EXPECT_EQ(p.bands.front().band, "background");
        EXPECT_EQ(p.bands.back().band, "foreground");
    }
    auto nested = [&](const Page& p) {
        std::vector<std::string> out;
        for (const PageBand& b : p.bands)
            if (b.dw == body) out.push_back(b.band + ":" + std::to_string(b.row));
        return out;
    };
    const Page& second = doc->pages()[1];
    const auto on_second = nested(second);
    ASSERT_FALSE(on_second.empty());
    EXPECT_EQ(on_second.front(), "header:1");
    EXPECT_EQ(on_second[1], "detail:8");
    EXPECT_EQ(on_second.back(), "detail:14");
    // The nested bands stand at the report object's x, under the composite's header.
    for (const PageBand& b : second.bands)
        if (b.dw == body && b.band == "header") {
            EXPECT_EQ(b.x, 41);
            EXPECT_EQ(b.y, 100);
        }
    const auto on_last = nested(doc->pages()[2]);
    EXPECT_EQ(on_last.back(), "summary:20");
    // The report's border frames its part on every page.
    for (const Page& p : doc->pages()) {
        ASSERT_EQ(p.frames.size(), 1u);
        EXPECT_EQ(p.frames[0].border, 2);
        EXPECT_EQ(p.frames[0].rect.x, 41);
        EXPECT_EQ(p.frames[0].rect.w, 2000);
    }
    // The composite's detail grows with its body.
    EXPECT_EQ(Paginator::band_height(*doc, f.dw, "detail", 0), 4 + 60 + 2000 + 40);
}

TEST(Paginator, PageTextsShowTheirPageOfTheCount) {
    Fixture f("d_composite");
    DataWindow* body = f.dw.child("rep_detail");
    for (int i = 0; i < 20; ++i) body->SetItem(body->InsertRow(0), "code", Value("g"));
    const auto doc = f.pages();
    const Object* page_no = f.dw.definition().object("t_page_number");
    ASSERT_NE(page_no, nullptr);
    std::vector<std::string> texts;
    for (const Page& p : doc->pages()) {
        doc->values(f.dw).set_page(p.number, p.count);
        texts.push_back(doc->values(f.dw).display_text(*page_no, 0));
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"第 1页 共 3页", "第 2页 共 3页", "第 3页 共 3页"}));
}

TEST(Paginator, MarginsThatLeaveNoRoomGiveOneEmptyPage) {
    for (const auto& [top, bottom] : {std::pair{400, 400}, std::pair{1000, 0}, std::pair{0, 2000}}) {
        Fixture f("d_list");
        f.plain_rows(3);
        PrintSetup s = sheet();
        s.margin_top = top;
        s.margin_bottom = bottom;
        const auto doc = f.pages(s);
        EXPECT_FALSE(doc->fits());
        ASSERT_EQ(doc->page_count(), 1);
        EXPECT_TRUE(doc->pages()[0].bands.empty());
    }
}

TEST(Paginator, MarginsMoveEverythingAndTheRowsFlowInWhatIsLeft) {
    Fixture f("d_list");
    f.plain_rows(10);
    PrintSetup s = sheet();
    s.margin_left = 110;
    s.margin_top = 50;
    s.margin_bottom = 150;  // 800 of body: 6 rows a page
    const auto doc = f.pages(s);
    ASSERT_EQ(doc->page_count(), 2);
    EXPECT_EQ(doc->pages()[0].last_row, 6);
    const PageBand& header = doc->pages()[0].bands.front();
    EXPECT_EQ(header.x, 110);
    EXPECT_EQ(header.y, 50);
    EXPECT_EQ(doc->pages()[0].bands.back().y, 750);  // the footer at the bottom of the body
}

TEST(Paginator, PageRangesListPagesOnceInTheirOrder) {
    const struct {
        const char* text;
        std::optional<std::vector<long>> pages;
    } cases[] = {
        {"", std::vector<long>{1, 2, 3, 4, 5}},
        {"1-3,5", std::vector<long>{1, 2, 3, 5}},
        {" 2 , 2-3 ", std::vector<long>{2, 3}},
        {"4-9", std::vector<long>{4, 5}},
        {"7", std::vector<long>{}},
        {"3-1", std::nullopt},
        {"0", std::nullopt},
        {"1,,2", std::nullopt},
        {"a", std::nullopt},
        {"1-", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(page_range(c.text, 5), c.pages) << c.text;
}

TEST(Paginator, PaperCodesAndOrientationGiveTheSheet) {
    paper_sources().stored = [] { return std::optional<PaperMm>(PaperMm{100, 150}); };
    paper_sources().printer_default = [] { return std::optional<PaperMm>(PaperMm{216, 279}); };
    const struct {
        const char* props;
        double width, length;
    } cases[] = {
        {"print.paper.size=9", 210, 297},
        {"print.paper.size=9 print.orientation=1", 297, 210},
        {"print.paper.size=9 print.orientation=2", 210, 297},
        {"print.paper.size=8", 297, 420},
        {"print.paper.size=0", 100, 150},  // the operator's stored paper
        {"print.paper.size=256", 100, 150},
        {"print.paper.size=99", 216, 279},  // unknown: the printer's default
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.props);
        const std::string text =
            std::string("release 10;\ndatawindow(units=0 processing=0 ") + c.props +
            " )\ndetail(height=10 )\ntable(column=(type=char(1) name=a dbname=\"t.a\" ) )\n";
        auto r = Definition::parse(text);
        ASSERT_TRUE(r.ok());
        const PrintSetup s = print_setup(r.definition);
        EXPECT_NEAR(s.paper.width, c.width, 0.01);
        EXPECT_NEAR(s.paper.length, c.length, 0.01);
        EXPECT_EQ(s.page_width, mm_to_units_x(c.width));
    }
    paper_sources().stored = {};
    EXPECT_NEAR(print_setup(Definition{}).paper.width, 216, 0.01);  // no stored paper: the printer's
    paper_sources().printer_default = {};
    EXPECT_NEAR(print_setup(Definition{}).paper.length, 297, 0.01);  // nothing known: A4
}

// Every code of the page set-up's paper list (1 to 41, beside 0 and 256 above) is a sheet of its
// own, and each orientation holds for each of them: 1 turns it wide, 2 tall, 0 keeps it as listed.
TEST(Paginator, EveryPaperCodeOfTheListHasASheetInEachOrientation) {
    for (int code = 1; code <= 41; ++code) {
        SCOPED_TRACE(code);
        const auto paper = paper_of_code(code);
        ASSERT_TRUE(paper.has_value());
        EXPECT_GT(paper->width, 50);
        EXPECT_GT(paper->length, 50);
        for (int orientation : {0, 1, 2}) {
            const std::string text =
                "release 10;\ndatawindow(units=0 processing=0 print.paper.size=" + std::to_string(code) +
                " print.orientation=" + std::to_string(orientation) +
                " )\ndetail(height=10 )\ntable(column=(type=char(1) name=a dbname=\"t.a\" ) )\n";
            auto r = Definition::parse(text);
            ASSERT_TRUE(r.ok());
            const PrintSetup s = print_setup(r.definition);
            EXPECT_EQ(s.landscape, orientation == 1);
            if (orientation == 1) {
                EXPECT_GE(s.paper.width, s.paper.length);
            }
            if (orientation == 2) {
                EXPECT_LE(s.paper.width, s.paper.length);
            }
            if (orientation == 0) {
                EXPECT_EQ(s.paper, *paper);
            }
        }
    }
    EXPECT_FALSE(paper_of_code(0).has_value());
    EXPECT_FALSE(paper_of_code(42).has_value());
    EXPECT_FALSE(paper_of_code(256).has_value());
}

TEST(Paginator, DefinitionsWithoutBandsOrWithOddValuesStillGivePages) {
    const char* texts[] = {
        "release 10;\ndatawindow(units=0 processing=0 )\n",
        "release 10;\ndatawindow(units=0 processing=4 )\nheader(height=-5 )\ndetail(height=0 )\n"
        "table(column=(type=char(1) name=a dbname=\"t.a\" ) )\n",
        "release 10;\ndatawindow(units=0 processing=1 print.columns=3 print.columns.width=0 )\n"
        "detail(height=100000 height.autosize=yes )\ntable(column=(type=char(1) name=a dbname=\"t.a\" ) )\n"
        "column(band=detail id=1 x=\"-50\" y=\"-9\" height=\"-1\" width=\"0\" name=a height.autosize=yes )\n",
    };
    for (const char* t : texts) {
        auto r = Definition::parse(t);
        ASSERT_TRUE(r.ok()) << t;
        DataWindow dw;
        dw.SetDefinition(std::move(r.definition));
        if (dw.definition().column_count() > 0) dw.InsertRow(0);
        RowValues v(dw);
        const auto doc = Paginator(dw, v).paginate(sheet());
        EXPECT_GE(doc->page_count(), 1) << t;
    }
}

// A row's bands are measured once for each time they are laid out: the height of a nested report
// is found once, not again for every row of the report around it (and so on down the nesting).
TEST(Paginator, ANestedReportIsMeasuredOncePerRowLaidOut) {
    Fixture f("d_self");
    int levels = 0;
    for (DataWindow* level = &f.dw; level; level = level->child("rep_self"), ++levels)
        for (int i = 0; i < 2; ++i)
            level->SetItem(level->InsertRow(0), "note", Value("第" + std::to_string(i)));
    ASSERT_GE(levels, 5);
    long measured = 0;
    const MeasureText counting = [&](const Object& o, const RowValues& v, long row, const std::string& text,
                                     int width) {
        ++measured;
        return lines_measure(o, v, row, text, width);
    };
    const auto doc = Paginator(f.dw, *f.values, counting).paginate(sheet());
    long laid_out = 0;  // detail bands placed (a band split over pages counts on each)
    for (const Page& p : doc->pages())
        for (const PageBand& b : p.bands) laid_out += b.band == "detail";
    ASSERT_GT(laid_out, 0);
    EXPECT_LE(measured, 2 * laid_out + 2 * levels) << laid_out << " detail bands laid out";
}

// Definitions that give a page or two for every row: a detail taller than a page, and a group
// that starts a page for every row.
struct ManyPagesCase {
    const char* name;
    std::string text;
    int per_class;
    long rows;
    long pages;
    int bands_per_page;
};

std::vector<ManyPagesCase> many_pages_cases() {
    std::string tall = kList;
    tall.replace(tall.find("detail(height=100 )"), 19, "detail(height=1500 )");
    return {{"a detail taller than a page", tall, 0, 10000, 20000, 3},
            {"a group with newpage on every row", grouped("newpage=yes"), 1, 20000, 20000, 5}};
}

// What a laid-out document keeps grows with its pages by little more than the pages' records and
// their band instances: no heap block, name or list of its own for each page.
TEST(PaginatorBounds, ADocumentOfManyPagesHoldsLittleMoreThanItsBandInstances) {
    for (const ManyPagesCase& c : many_pages_cases()) {
        SCOPED_TRACE(c.name);
        Fixture f("d_many", c.text);
        f.plain_rows(c.rows, c.per_class);
        const long long before = g_heap_in_use.load();
        const auto doc = f.pages();
        const long long held = g_heap_in_use.load() - before;
        ASSERT_GE(doc->page_count(), c.pages);
        long long bands = 0;
        for (const Page& p : doc->pages()) bands += static_cast<long long>(p.bands.size());
        EXPECT_LE(bands, static_cast<long long>(doc->page_count()) * (c.bands_per_page + 1));
        const long long records =
            static_cast<long long>(doc->page_count()) * static_cast<long long>(sizeof(Page)) +
            bands * static_cast<long long>(sizeof(PageBand));
        // A few bytes a page of slack, and the caches of the definition's layout.
        EXPECT_LE(held, records + 16LL * doc->page_count() + 256 * 1024)
            << held / doc->page_count() << " bytes a page";
        EXPECT_LE(held / doc->page_count(), 64 + 64LL * c.bands_per_page);
    }
}

// The progress hook hears of every page begun, in order, and stops the layout at once when it
// answers false: the pages laid out until then form a document marked incomplete whose pages
// are numbered among themselves and can be read as any other's.
TEST(PaginatorBounds, AProgressHookThatAnswersFalseStopsTheLayoutAtOnce) {
    const struct {
        const char* name;
        long stop_at;  // 0: never
        long pages;
        bool complete;
    } cases[] = {
        {"stopped after the first page", 1, 1, false},
        {"stopped after 500 pages", 500, 500, false},
        {"never stopped", 0, 20000, true},
    };
    const ManyPagesCase many = many_pages_cases()[1];
    Fixture f("d_many", many.text);
    f.plain_rows(many.rows, many.per_class);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<long> heard;
        const PageProgress progress = [&](long pages) {
            heard.push_back(pages);
            return c.stop_at == 0 || pages < c.stop_at;
        };
        const auto doc = Paginator(f.dw, *f.values, lines_measure, progress).paginate(sheet());
        EXPECT_EQ(doc->complete(), c.complete);
        EXPECT_TRUE(doc->fits());
        ASSERT_EQ(doc->page_count(), c.pages);
        // Told once for each page begun after the first, and not again once it said stop.
        ASSERT_EQ(heard.size(), static_cast<std::size_t>(c.pages - (c.complete ? 1 : 0)));
        for (std::size_t i = 0; i < heard.size(); ++i) ASSERT_EQ(heard[i], static_cast<long>(i + 1));
        const Page& last = doc->pages().back();
        EXPECT_EQ(last.number, c.pages);
        EXPECT_EQ(last.count, c.pages);
        EXPECT_EQ(last.first_row, c.pages);
        EXPECT_EQ(flow(last).front(), "header.1:" + std::to_string(c.pages));
        EXPECT_EQ(doc->page_of_row(c.pages), c.pages - 1);
        EXPECT_EQ(doc->page_of_row(many.rows), c.pages - 1);
    }
}

}  // namespace
}  // namespace rt::dw
