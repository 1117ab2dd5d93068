// Save As: every writer's file read back gives the rows and headings that were written.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/dw/data/datawindow.h"
#include "runtime/dw/data/xlsx_file.h"
#include "support.h"
#include "support/file_conditions.h"
#include "support/sheet_cells_fixture.h"
#include "support/wait.h"

using rt::Value;
using rt::dw::DataWindow;
using rt::dw::SaveAsOptions;
using rt::dw::SaveAsType;

namespace {

using Table = std::vector<std::vector<std::string>>;

std::vector<std::string> split(const std::string& s, const std::string& sep) {
    std::vector<std::string> out;
    std::size_t at = 0;
    for (std::size_t p; (p = s.find(sep, at)) != std::string::npos; at = p + sep.size())
        out.push_back(s.substr(at, p - at));
    out.push_back(s.substr(at));
    return out;
}

Table read_text(const std::string& text) {
    Table t;
    auto lines = split(text, "\r\n");
    EXPECT_EQ(lines.back(), "");  // every line ends with CR LF
    lines.pop_back();
    for (const auto& l : lines) t.push_back(split(l, "\t"));
    return t;
}

Table read_csv(const std::string& text) {
    Table t(1);
    std::string field;
    bool quoted = false, in_field = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == '"' && !in_field) {
            quoted = in_field = true;
        } else if (c == ',') {
            t.back().push_back(field);
            field.clear();
            in_field = false;
        } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            t.back().push_back(field);
            field.clear();
            in_field = false;
            t.emplace_back();
            ++i;
        } else {
            field += c;
            in_field = true;
        }
    }
    t.pop_back();  // after the last line break
    return t;
}

std::string unescape_xml(const std::string& s) {
    const std::pair<std::string_view, char> entities[] = {{"&lt;", '<'},   {"&gt;", '>'},    {"&quot;", '"'},
                                                          {"&#39;", '\''}, {"&apos;", '\''}, {"&amp;", '&'}};
    std::string out;
    for (std::size_t i = 0; i < s.size();) {
        bool done = false;
        for (const auto& [from, to] : entities) {
            if (std::string_view(s).substr(i, from.size()) == from) {
                out += to;
                i += from.size();
                done = true;
                break;
            }
        }
        if (!done) out += s[i++];
    }
    return out;
}

Table read_html(const std::string& text) {
    Table t;
    const std::regex row("<tr>(.*?)</tr>"), cell("<t[hd]>(.*?)</t[hd]>");
    for (auto r = std::sregex_iterator(text.begin(), text.end(), row); r != std::sregex_iterator(); ++r) {
        const std::string inner = (*r)[1];
        t.emplace_back();
        for (auto c = std::sregex_iterator(inner.begin(), inner.end(), cell); c != std::sregex_iterator();
             ++c)
            t.back().push_back(unescape_xml((*c)[1]));
    }
    return t;
}

std::uint32_t le(const std::string& s, std::size_t at, int bytes) {
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(s[at + static_cast<std::size_t>(i)]);
    return v;
}

// One member of a zip archive, found through the central directory and inflated.
std::string unzip(const std::string& zip, const std::string& member) {
    const std::size_t eocd = zip.rfind(std::string("PK\x05\x06", 4));
    if (eocd == std::string::npos) return {};
    std::size_t at = le(zip, eocd + 16, 4);
    const std::uint32_t entries = le(zip, eocd + 10, 2);
    for (std::uint32_t e = 0; e < entries; ++e) {
        const std::uint32_t method = le(zip, at + 10, 2), csize = le(zip, at + 20, 4),
                            usize = le(zip, at + 24, 4);
        const std::uint32_t nlen = le(zip, at + 28, 2), xlen = le(zip, at + 30, 2),
                            clen = le(zip, at + 32, 2);
        const std::uint32_t local = le(zip, at + 42, 4);
        const std::string name = zip.substr(at + 46, nlen);
        at += 46 + nlen + xlen + clen;
        if (name != member) continue;
        const std::size_t data = local + 30 + le(zip, local + 26, 2) + le(zip, local + 28, 2);
        if (method == 0) return zip.substr(data, csize);
        std::string out(usize, '\0');
        z_stream zs{};
        inflateInit2(&zs, -MAX_WBITS);
        zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zip.data() + data));
        zs.avail_in = csize;
        zs.next_out = reinterpret_cast<Bytef*>(out.data());
        zs.avail_out = usize;
        inflate(&zs, Z_FINISH);
        inflateEnd(&zs);
        return out;
    }
    return {};
}

// Cells of the first worksheet by position; strings are written inline by the writer.
Table read_xlsx(const std::string& file) {
    const std::string xml = unzip(*dwdata::read_file(file), "xl/worksheets/sheet1.xml");
    EXPECT_FALSE(xml.empty());
    Table t;
    const std::regex row("<row r=\"(\\d+)\"[^>]*>(.*?)</row>");
    const std::regex cell("<c r=\"([A-Z]+)\\d+\"[^>]*?(?:/>|>(.*?)</c>)");
    const std::regex value("<v>(.*?)</v>|<t[^>]*>(.*?)</t>");
    for (auto r = std::sregex_iterator(xml.begin(), xml.end(), row); r != std::sregex_iterator(); ++r) {
        const std::size_t index = std::stoul((*r)[1]) - 1;
        if (t.size() <= index) t.resize(index + 1);
        const std::string inner = (*r)[2];
        for (auto c = std::sregex_iterator(inner.begin(), inner.end(), cell); c != std::sregex_iterator();
             ++c) {
            const std::string ref = (*c)[1];
            std::size_t col = 0;
            for (char ch : ref) col = col * 26 + static_cast<std::size_t>(ch - 'A' + 1);
            if (t[index].size() < col) t[index].resize(col);
            std::smatch v;
            const std::string content = (*c)[2];
            if (std::regex_search(content, v, value))
                t[index][col - 1] = unescape_xml(v[1].matched ? v[1].str() : v[2].str());
        }
    }
    return t;
}

namespace fs = std::filesystem;

void put(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::vector<std::string> names_in(const fs::path& dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

// What the files this process holds open are (an unlinked one ends in "(deleted)").
std::vector<std::string> open_files() {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        out.push_back(fs::read_symlink(e.path(), ec).string());
    }
    std::sort(out.begin(), out.end());
    return out;
}

class SaveAs : public ::testing::Test {
protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() / ("quovane_saveas_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        dwdata::open(dw, "d_goods");
        struct R {
            const char* code;
            Value name;
            const char* qty;
            const char* made;
            std::int32_t cls;
        };
        for (const R& r : {R{"a1", Value("酱油, \"特级\""), "1234.5", "2026-01-02 03:04:05", 1},
                           R{"b&2", Value::null(rt::ValueType::String), "0.25", "", 2},
                           R{"c<3>", Value("tab\there"), "-7", "2026-12-31 00:00:00", 3}}) {
            const long n = dw.InsertRow(0);
            dw.SetItem(n, "code", r.code);
            dw.SetItem(n, "name", r.name);
            dw.SetItem(n, "qty", r.qty);
            dw.SetItem(n, "made", r.made);
            dw.SetItem(n, "cls", r.cls);
        }
        // Display names of the class drop-down, put in by script.
        DataWindow* classes = dw.child("cls");
        ASSERT_NE(classes, nullptr);
        for (std::int32_t c : {1, 2}) {
            classes->InsertRow(0);
            classes->SetItem(c, "cls_code", c);
            classes->SetItem(c, "cls_name", c == 1 ? "饮料" : "调味品");
        }
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string path(const char* name) const { return (dir / name).string(); }

    std::filesystem::path dir;
    DataWindow dw{dwdata::library()};
};

const std::vector<std::string> kHeadings{"编码", "名称", "数量", "生产日期", "cls"};
const Table kRaw{{"a1", "酱油, \"特级\"", "1234.5", "2026-01-02 03:04:05", "1"},
                 {"b&2", "", "0.25", "", "2"},
                 {"c<3>", "tab\there", "-7", "2026-12-31 00:00:00", "3"}};

TEST_F(SaveAs, EveryWriterReadsBackEqual) {
    Table with_headings = kRaw;
    with_headings.insert(with_headings.begin(), kHeadings);

    ASSERT_EQ(dw.SaveAs(path("g.csv"), SaveAsType::CSV), 1);
    EXPECT_EQ(read_csv(*dwdata::read_file(path("g.csv"))), with_headings);

    ASSERT_EQ(dw.SaveAs(path("g.html"), SaveAsType::HTMLTable), 1);
    EXPECT_EQ(read_html(*dwdata::read_file(path("g.html"))), with_headings);

    ASSERT_EQ(dw.SaveAs(path("g.xlsx"), SaveAsType::XLSX), 1);
    EXPECT_EQ(read_xlsx(path("g.xlsx")),
              // Datetimes are date cells: days since 1899-12-30, the time as the fraction.
              (Table{kHeadings,
                     {"a1", "酱油, \"特级\"", "1234.5", "46024.12783564815", "1"},
                     {"b&2", "", "0.25", "", "2"},
                     {"c<3>", "tab\there", "-7", "46387", "3"}}));

    // Tab-separated text: a tab inside a value cannot be told from a separator, so that row is
    // checked without it.
    dw.SetItem(3, "name", "no tab");
    Table text_rows = with_headings;
    text_rows[3][1] = "no tab";
    ASSERT_EQ(dw.SaveAs(path("g.txt"), SaveAsType::Text), 1);
    EXPECT_EQ(read_text(*dwdata::read_file(path("g.txt"))), text_rows);
}

TEST_F(SaveAs, WithoutHeadingsOnlyRows) {
    dw.SetItem(3, "name", "no tab");
    Table rows = kRaw;
    rows[2][1] = "no tab";
    ASSERT_EQ(dw.SaveAs(path("g.txt"), SaveAsType::Text, SaveAsOptions{false, false}), 1);
    EXPECT_EQ(read_text(*dwdata::read_file(path("g.txt"))), rows);
    ASSERT_EQ(dw.SaveAs(path("g.xlsx"), SaveAsType::XLSX, SaveAsOptions{false, false}), 1);
    EXPECT_EQ(read_xlsx(path("g.xlsx")).front().front(), "a1");
}

TEST_F(SaveAs, FormattedValuesUseDisplayFormatsAndDropDownTexts) {
    ASSERT_EQ(dw.SaveAs(path("f.csv"), SaveAsType::CSV, SaveAsOptions{true, true}), 1);
    const Table t = read_csv(*dwdata::read_file(path("f.csv")));
    ASSERT_EQ(t.size(), 4u);
    EXPECT_EQ(t[1], (std::vector<std::string>{"a1", "酱油, \"特级\"", "1,234.50", "2026/01/02", "饮料"}));
    EXPECT_EQ(t[2], (std::vector<std::string>{"b&2", "", "0.25", "", "调味品"}));
    EXPECT_EQ(t[3][2], "-7.00");
    EXPECT_EQ(t[3][4], "3");  // not in the drop-down: the value itself
}

// A text a spreadsheet would take for a formula when it opens the CSV file starts with an
// apostrophe; numbers, negative ones too, stay numbers.
TEST_F(SaveAs, CsvTextsASpreadsheetWouldRunStartWithAnApostrophe) {
    struct Case {
        const char* name;
        const char* written;
    };
    const Case cases[] = {
        {"=HYPERLINK(\"http://x\",\"y\")", "'=HYPERLINK(\"http://x\",\"y\")"},
        {"+86 10 1234", "'+86 10 1234"},
        {"-2 盒", "'-2 盒"},
        {"@SUM(A1)", "'@SUM(A1)"},
        {"a=b", "a=b"},  // only the first character counts
        {"'quoted", "'quoted"},
    };
    for (const Case& c : cases) {
        dw.SetItem(3, "name", c.name);
        for (bool formatted : {false, true}) {
            ASSERT_EQ(dw.SaveAs(path("f.csv"), SaveAsType::CSV, SaveAsOptions{true, formatted}), 1);
            const Table t = read_csv(*dwdata::read_file(path("f.csv")));
            ASSERT_EQ(t.size(), 4u);
            EXPECT_EQ(t[3][1], c.written) << c.name;
            EXPECT_EQ(t[3][2], formatted ? "-7.00" : "-7");  // a number
        }
    }
}

// The last column of a line is guarded as every other: a text column written last, and a code
// table's display text in the last column, while a number there stays a number.
TEST_F(SaveAs, CsvGuardsATextInTheLastColumnToo) {
    DataWindow classes{dwdata::library()};
    dwdata::open(classes, "d_class");  // cls_code, then the text cls_name last
    for (const auto& [code, name] :
         {std::pair{1, "=HYPERLINK(\"http://x\",\"y\")"}, std::pair{-2, "-2 盒"}}) {
        const long n = classes.InsertRow(0);
        classes.SetItem(n, "cls_code", std::int32_t{code});
        classes.SetItem(n, "cls_name", name);
    }
    ASSERT_EQ(classes.SaveAs(path("c.csv"), SaveAsType::CSV), 1);
    EXPECT_EQ(read_csv(*dwdata::read_file(path("c.csv"))),
              (Table{{"cls_code", "cls_name"}, {"1", "'=HYPERLINK(\"http://x\",\"y\")"}, {"-2", "'-2 盒"}}));

    // The goods' class is last: its drop-down text is guarded when formatted, its number is not.
    dw.child("cls")->SetItem(1, "cls_name", "@SUM(A1)");
    dw.SetItem(3, "cls", std::int32_t{-5});
    ASSERT_EQ(dw.SaveAs(path("g.csv"), SaveAsType::CSV), 1);
    Table t = read_csv(*dwdata::read_file(path("g.csv")));
    ASSERT_EQ(t.size(), 4u);
    EXPECT_EQ(t[1].back(), "1");
    EXPECT_EQ(t[3].back(), "-5");
    ASSERT_EQ(dw.SaveAs(path("g.csv"), SaveAsType::CSV, SaveAsOptions{true, true}), 1);
    t = read_csv(*dwdata::read_file(path("g.csv")));
    ASSERT_EQ(t.size(), 4u);
    EXPECT_EQ(t[1].back(), "'@SUM(A1)");
}

TEST_F(SaveAs, UnwritablePathFails) {
    EXPECT_EQ(dw.SaveAs(path("missing/dir/g.csv"), SaveAsType::CSV), -1);
    EXPECT_EQ(dw.SaveAs(path("missing/dir/g.xlsx"), SaveAsType::XLSX), -1);
    EXPECT_EQ(dw.SaveAs("", SaveAsType::Text), -1);
}

// Both Save As modes write the same typed cells for the shared case (it has no code table).
TEST(SaveAsCells, DatesAreDateCellsAndDecimalsExactNumbers) {
    DataWindow dw{dwdata::library()};
    dwdata::open(dw, "d_sheet_cells");
    sheet_cells::fill(dw);
    const std::string file = (std::filesystem::temp_directory_path() /
                              ("quovane_sheet_cells_" + std::to_string(::getpid()) + ".xlsx"))
                                 .string();
    for (bool formatted : {false, true}) {
        SCOPED_TRACE(formatted ? "formatted" : "raw");
        ASSERT_EQ(dw.SaveAs(file, SaveAsType::XLSX, SaveAsOptions{true, formatted}), 1);
        sheet_cells::expect_cells(file);
    }
    std::filesystem::remove(file);
}

// A text with bytes that are not UTF-8 or characters XML does not allow would make the sheet
// unreadable: a spreadsheet's reader finds replacement characters in their place, and the rest of
// the row as it was.
TEST(SaveAsCells, CharactersASheetCannotHoldAreReplaced) {
    DataWindow dw{dwdata::library()};
    dwdata::open(dw, "d_sheet_cells");
    const auto cases = sheet_cells::unfit_texts();
    for (const auto& c : cases) {
        const long r = dw.InsertRow(0);
        dw.SetItem(r, "code", Value("k"));
        dw.SetItem(r, "name", Value(c.given));
    }
    const std::string file = (std::filesystem::temp_directory_path() /
                              ("quovane_not_utf8_" + std::to_string(::getpid()) + ".xlsx"))
                                 .string();
    for (bool formatted : {false, true}) {
        SCOPED_TRACE(formatted ? "formatted" : "raw");
        ASSERT_EQ(dw.SaveAs(file, SaveAsType::XLSX, SaveAsOptions{true, formatted}), 1);
        const auto sheet = xlsx_cells::read(file);
        ASSERT_TRUE(sheet);
        for (std::size_t i = 0; i < cases.size(); ++i) {
            const int row = static_cast<int>(i) + 1;
            ASSERT_TRUE(sheet->count({row, 1})) << row;
            EXPECT_EQ(sheet->at({row, 1}).value, cases[i].read) << row;
            EXPECT_EQ(sheet->at({row, 0}).value, "k") << row;
        }
    }
    std::filesystem::remove(file);
}

// A text longer than a cell holds is cut at the limit and the user told once, by the column's
// heading; every other cell is written.
TEST(SaveAsCells, ATextLongerThanACellHoldsIsCut) {
    DataWindow dw{dwdata::library()};
    dwdata::open(dw, "d_sheet_cells");
    std::vector<std::pair<std::string, std::string>> told;
    dw.events().show_error = [&](const std::string& title, const std::string& text) {
        told.emplace_back(title, text);
    };
    std::string long_text;
    for (int i = 0; i < sheet_cells::kCellLimit + 10; ++i) long_text += "酱";
    for (const char* code : {"A1", "B2"}) {
        const long r = dw.InsertRow(0);
        dw.SetItem(r, "code", Value(code));
        dw.SetItem(r, "name", Value(long_text));
        dw.SetItem(r, "price", Value(*rt::Decimal::parse("7")));
    }
    const std::string file = (std::filesystem::temp_directory_path() /
                              ("quovane_long_text_" + std::to_string(::getpid()) + ".xlsx"))
                                 .string();
    ASSERT_EQ(dw.SaveAs(file, SaveAsType::XLSX), 1);
    const auto sheet = xlsx_cells::read(file);
    ASSERT_TRUE(sheet);
    for (int row : {1, 2}) {
        ASSERT_TRUE(sheet->count({row, 1})) << row;
        EXPECT_EQ(sheet->at({row, 1}).value, long_text.substr(0, 3 * sheet_cells::kCellLimit)) << row;
        EXPECT_EQ(sheet->at({row, 6}).value, "7") << row;
    }
    EXPECT_EQ(sheet->at({2, 0}).value, "B2");
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].second.find("名称"), std::string::npos) << told[0].second;

    // The other writers hold any length: nothing is cut or said.
    told.clear();
    ASSERT_EQ(dw.SaveAs(file + ".csv", SaveAsType::CSV), 1);
    EXPECT_TRUE(told.empty());
    std::filesystem::remove(file);
    std::filesystem::remove(file + ".csv");
}

// A workbook that cannot be written whole is not written: a disk that fills while the rows wait
// to be packed, or while packing copies them once more (a limit on file sizes stands in for it),
// answers why, leaves a file of that name as it was and nothing of its own beside it; a user's
// ".part" of that name is not its own and stays.
TEST(SaveAsCells, AWorkbookThatCannotBeWrittenWholeIsNotWritten) {
    DataWindow dw{dwdata::library()};
    dwdata::open(dw, "d_sheet_cells");
    sheet_cells::fill_many(dw);
    const fs::path dir = fs::temp_directory_path() / ("quovane_unwritten_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string file = (dir / "goods.xlsx").string();
    const auto names = [&dir] { return names_in(dir); };
    rt::dw::WorkbookOptions options;
    for (int c = 1; c <= 2; ++c) options.columns.push_back({c, {}});
    // The sheet's size when whole: its rows wait in a temporary file a few hundred bytes smaller,
    // and packing copies them once more.
    ASSERT_EQ(rt::dw::write_workbook(dw, file, options).rc, 1);
    const std::size_t sheet_size = unzip(*dwdata::read_file(file), "xl/worksheets/sheet1.xml").size();
    ASSERT_GT(sheet_size, sheet_cells::kPackedLimit);

    struct Case {
        const char* what;
        rlim_t size_limit;
        const char* reason;  // nullptr: any
    };
    const Case cases[] = {
        {"the disk fills", sheet_cells::kPackedLimit, "文件超出了允许的大小"},
        {"room for the rows once, not twice", sheet_size - 50, nullptr},
    };
    const std::vector<std::string> kept{"goods.xlsx", "goods.xlsx.part"};
    put(file + ".part", "the user's");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        put(file, "old");
        rt::dw::WorkbookResult result;
        {
            sheet_cells::FileSizeLimit limit(c.size_limit);
            result = rt::dw::write_workbook(dw, file, options);
        }
        EXPECT_EQ(result.rc, -1);
        if (c.reason) {
            EXPECT_EQ(result.reason, c.reason);
        } else {
            EXPECT_FALSE(result.reason.empty());
        }
        EXPECT_EQ(names(), kept);
        EXPECT_TRUE(dwdata::read_file(file) == "old");
    }

    // Save As goes the same way: refused under the limit, and once written it leaves nothing of its
    // own beside the file.
    {
        sheet_cells::FileSizeLimit limit(sheet_cells::kPackedLimit);
        EXPECT_EQ(dw.SaveAs(file, SaveAsType::XLSX), -1);
    }
    EXPECT_EQ(dw.save_as_failure(), "无法写入文件：" + file + "：\n文件超出了允许的大小");
    EXPECT_TRUE(dwdata::read_file(file) == "old");
    ASSERT_EQ(dw.SaveAs(file, SaveAsType::XLSX), 1);
    EXPECT_EQ(dw.save_as_failure(), "");
    EXPECT_EQ(names(), kept);
    EXPECT_TRUE(dwdata::read_file(file + ".part") == "the user's");
    const auto sheet = xlsx_cells::read(file);
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->at({20000, 0}).value, "R19999");
    fs::remove_all(dir);
}

// However a workbook stops short, cancelled or refused by a full disk (a limit on file sizes
// stands in for it) while the rows wait or as they are packed, it leaves no file open: the rows'
// temporary file, unlinked from the start, would keep its disk space until the program ends.
TEST(SaveAsCells, AWorkbookThatStopsShortLeavesNoFileOpen) {
    const fs::path dir = fs::temp_directory_path() / ("quovane_stopped_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string file = (dir / "goods.xlsx").string();
    struct Case {
        const char* what;
        bool many_rows;
        bool cancel;
        rlim_t size_limit;
        int rc;
    };
    const Case cases[] = {
        {"cancelled", true, true, RLIM_INFINITY, 0},
        {"the disk fills as the rows wait", true, false, sheet_cells::kPackedLimit, -1},
        // Room for a few rows, but not for the start of the packed file.
        {"the disk fills as the rows are packed", false, false, 512, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DataWindow dw{dwdata::library()};
        dwdata::open(dw, "d_sheet_cells");
        if (c.many_rows) {
            sheet_cells::fill_many(dw);
        } else {
            dw.SetItem(dw.InsertRow(0), "code", Value("A1"));
        }
        rt::dw::WorkbookOptions options;
        for (int col = 1; col <= 2; ++col) options.columns.push_back({col, {}});
        if (c.cancel) options.progress = [](long done, long) { return done < 5000; };
        const std::vector<std::string> before = open_files();
        rt::dw::WorkbookResult result;
        {
            sheet_cells::FileSizeLimit limit(c.size_limit);
            result = rt::dw::write_workbook(dw, file, options);
        }
        EXPECT_EQ(result.rc, c.rc) << result.reason;
        EXPECT_EQ(open_files(), before);
        EXPECT_EQ(names_in(dir), std::vector<std::string>{});
    }
    fs::remove_all(dir);
}

// A Save As over an earlier file that does not finish leaves that file whole, in every format: the
// new file is written beside it and takes the name only when whole. A save cut short by a full disk
// (a limit on file sizes stands in for it) says so and leaves nothing of its own beside the file (a
// user's ".part" stays); a save killed on the way (here by the signal of that limit, which ends the
// process there and then) leaves the earlier file as it was, and what it had written of a private
// file (and a workbook's scratch files) readable by nobody else, until the next save of that name
// removes it.
TEST(SaveAsCells, ASaveThatDoesNotFinishKeepsTheEarlierFile) {
    DataWindow dw{dwdata::library()};
    dwdata::open(dw, "d_sheet_cells");
    sheet_cells::fill_many(dw);  // every format far past the limit below
    constexpr rlim_t kLimit = 64 * 1024;
    const fs::path dir = fs::temp_directory_path() / ("quovane_unfinished_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::pair<const char*, SaveAsType> formats[] = {
        {"goods.csv", SaveAsType::CSV},
        {"goods.txt", SaveAsType::Text},
        {"goods.html", SaveAsType::HTMLTable},
        {"goods.xlsx", SaveAsType::XLSX},
    };
    for (const auto& [name, type] : formats) {
        fs::remove_all(dir);
        fs::create_directories(dir);
        const fs::path file = dir / name;
        const std::vector<std::string> kept{name, std::string(name) + ".part"};
        put(file, "old");
        fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
        put(file.string() + ".part", "the user's");
        {
            SCOPED_TRACE(std::string(name) + ", cut short");
            {
                sheet_cells::FileSizeLimit limit(kLimit);
                EXPECT_EQ(dw.SaveAs(file.string(), type), -1);
            }
            EXPECT_EQ(dw.save_as_failure(), "无法写入文件：" + file.string() + "：\n文件超出了允许的大小");
            EXPECT_TRUE(dwdata::read_file(file.string()) == "old");
            EXPECT_EQ(names_in(dir), kept);
        }
        {
            SCOPED_TRACE(std::string(name) + ", killed");
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                const rlimit no_core{0, 0}, limit{kLimit, kLimit};
                ::setrlimit(RLIMIT_CORE, &no_core);
                ::setrlimit(RLIMIT_FSIZE, &limit);
                std::signal(SIGXFSZ, SIG_DFL);
                ::_exit(dw.SaveAs(file.string(), type) == 1 ? 0 : 1);
            }
            const int status = support::wait_for_child(child, support::kGiveUp);
            ASSERT_NE(status, -1);
            ASSERT_TRUE(WIFSIGNALED(status)) << "the save ended by itself: " << status;
            EXPECT_EQ(WTERMSIG(status), SIGXFSZ);
            EXPECT_TRUE(dwdata::read_file(file.string()) == "old");
            std::vector<std::string> left = names_in(dir);
            std::erase_if(left, [&](const std::string& n) { return n == kept[0] || n == kept[1]; });
            // Its temporary file, and for a workbook the folder of the library's scratch files.
            ASSERT_EQ(left.size(), type == SaveAsType::XLSX ? 2u : 1u);
            for (const std::string& n : left)
                EXPECT_EQ(fs::status(dir / n).permissions() & fs::perms::all,
                          fs::is_directory(dir / n) ? fs::perms::owner_all
                                                    : fs::perms::owner_read | fs::perms::owner_write)
                    << n;
        }
        ASSERT_EQ(dw.SaveAs(file.string(), type), 1);
        EXPECT_EQ(names_in(dir), kept);
        EXPECT_TRUE(dwdata::read_file(file.string() + ".part") == "the user's");
    }
    fs::remove_all(dir);
}

// A Save As over a file keeps the file's permissions, and one over a symbolic link replaces the
// file the link names and keeps the link.
TEST_F(SaveAs, ASaveOverAFileKeepsItsPermissionsAndItsLink) {
    for (const auto& [name, type] :
         {std::pair{"g.csv", SaveAsType::CSV}, std::pair{"g.xlsx", SaveAsType::XLSX}}) {
        SCOPED_TRACE(name);
        const fs::path file = dir / name, link = dir / (std::string("link_") + name);
        put(file, "old");
        fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
        fs::create_symlink(name, link);

        ASSERT_EQ(dw.SaveAs(link.string(), type), 1);
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(fs::read_symlink(link), name);
        EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
        const Table written =
            type == SaveAsType::CSV ? read_csv(*dwdata::read_file(file.string())) : read_xlsx(file.string());
        ASSERT_EQ(written.size(), 4u);
        EXPECT_EQ(written[1][0], "a1");
        EXPECT_EQ(names_in(dir), (std::vector<std::string>{name, link.filename().string()}));
        fs::remove(file);
        fs::remove(link);
    }
}

}  // namespace
