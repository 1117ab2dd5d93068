// The spreadsheet writers' shared case: a DataWindow of tests/fixtures/dw/data/d_sheet_cells.srd
// with one row of every kind a spreadsheet holds differently, a row of nulls and a date before 1900,
// and the cells an independent reader must find in the written file (no column has a code table,
// so the display formats only tell whether a datetime shows its time).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/dw/data/datawindow.h"
#include "support/file_conditions.h"
#include "support/xlsx_cells.h"

namespace sheet_cells {

inline void fill(rt::dw::DataWindow& dw) {
    const long r = dw.InsertRow(0);
    dw.SetItem(r, "code", rt::Value("A1"));
    dw.SetItem(r, "name", rt::Value("酱油, \"特级\"\n第二行"));
    dw.SetItem(r, "made", rt::Value(rt::Date{2027, 6, 30}));
    dw.SetItem(r, "expiry", rt::Value(rt::DateTime{rt::Date{2027, 12, 31}, rt::Time{}}));
    dw.SetItem(r, "checked", rt::Value(rt::DateTime{rt::Date{2026, 3, 5}, rt::Time{14, 30, 15}}));
    dw.SetItem(r, "arrived", rt::Value(rt::Time{8, 30, 15}));
    dw.SetItem(r, "price", rt::Value(*rt::Decimal::parse("7")));
    dw.SetItem(r, "total", rt::Value(*rt::Decimal::parse("123456789012345.67")));  // 17 digits
    dw.SetItem(dw.InsertRow(0), "code", rt::Value("B2"));
    const long c3 = dw.InsertRow(0);
    dw.SetItem(c3, "code", rt::Value("C3"));
    dw.SetItem(c3, "made", rt::Value(rt::Date{1850, 1, 1}));  // before the spreadsheet's first day
}

inline xlsx_cells::Sheet expected() {
    using C = xlsx_cells::Cell;
    return {
        {{0, 0}, C{'s', "General", "编码"}},
        {{0, 1}, C{'s', "General", "名称"}},
        {{0, 2}, C{'s', "General", "生产日期"}},
        {{0, 3}, C{'s', "General", "有效期至"}},
        {{0, 4}, C{'s', "General", "检验时间"}},
        {{0, 5}, C{'s', "General", "到货时刻"}},
        {{0, 6}, C{'s', "General", "单价"}},
        {{0, 7}, C{'s', "General", "金额"}},
        {{1, 0}, C{'s', "General", "A1"}},
        {{1, 1}, C{'s', "General", "酱油, \"特级\"\n第二行"}},
        {{1, 2}, C{'d', "yyyy-mm-dd", "2027-06-30 00:00:00"}},
        {{1, 3}, C{'d', "yyyy-mm-dd", "2027-12-31 00:00:00"}},  // its display format has no time
        {{1, 4}, C{'d', "yyyy-mm-dd hh:mm:ss", "2026-03-05 14:30:15"}},
        {{1, 5}, C{'d', "hh:mm:ss", "08:30:15"}},
        {{1, 6}, C{'n', "0.00", "7"}},
        {{1, 7}, C{'s', "General", "123456789012345.67"}},  // a number cell would round it
        {{2, 0}, C{'s', "General", "B2"}},                  // nulls leave their cells empty
        {{3, 0}, C{'s', "General", "C3"}},
        {{3, 2}, C{'s', "General", "1850-01-01"}},  // kept as text, not turned into a wrong day
    };
}

// The most characters a spreadsheet cell holds.
inline constexpr int kCellLimit = 32767;

// Texts a sheet cannot hold as they are, as a value read from an old file, another encoding or a
// pasted text may hold them: bytes that are not UTF-8, and characters that are UTF-8 but that XML
// does not allow. A spreadsheet's reader must find one replacement character for each stray byte
// or character, and the well-formed characters around it as they were.
struct TextCase {
    std::string given, read;
};
inline std::vector<TextCase> unfit_texts() {
    return {
        {"a\xFF"
         "b",
         "a\uFFFD"
         "b"},                                             // a byte that never starts a character
        {"\xBD\xB4\xD3\xCD", "\uFFFD\uFFFD\uFFFD\uFFFD"},  // "酱油" in GBK
        {"酱\xE6\xB2", "酱\uFFFD\uFFFD"},                  // a character cut short at the end
        {"\xC0\xAF/", "\uFFFD\uFFFD/"},                    // an overlong form
        {"\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},            // a surrogate half
        {"x\uFFFEy", "x\uFFFDy"},                          // UTF-8, but not a character XML allows
        {"\uFFFF", "\uFFFD"},
        {"a\x01"
         "b\x1F",
         "a\uFFFD"
         "b\uFFFD"},                       // control characters in a plain ASCII text
        {"油\x0B", "油\uFFFD"},            // and in a text of Chinese characters
        {"a\tb\nc", "a\tb\nc"},            // tab and line feed stay
        {"\uFFFD\uFFFC", "\uFFFD\uFFFC"},  // the characters just below stay
    };
}

using FileSizeLimit = support::FileSizeLimit;

// Rows enough that their sheet is far larger than kPackedLimit while the packed workbook stays
// below it: a writer that lost rows unseen would still end with a file that passes for written.
inline constexpr rlim_t kPackedLimit = 256 * 1024;
inline void fill_many(rt::dw::DataWindow& dw) {
    for (int i = 0; i < 20000; ++i) {
        const long r = dw.InsertRow(0);
        dw.SetItem(r, "code", rt::Value("R" + std::to_string(i)));
        dw.SetItem(r, "name", rt::Value(std::string("酱油 特级 500ml")));
    }
}

// Every expected cell is in `file` and nothing else is.
inline void expect_cells(const std::string& file) {
    const auto sheet = xlsx_cells::read(file);
    ASSERT_TRUE(sheet) << file;
    const xlsx_cells::Sheet want = expected();
    for (const auto& [at, cell] : want) {
        const auto it = sheet->find(at);
        ASSERT_NE(it, sheet->end()) << "no cell " << at.first << "," << at.second;
        EXPECT_EQ(it->second, cell) << "cell " << at.first << "," << at.second << ": " << it->second.type
                                    << " " << it->second.format << " " << it->second.value;
    }
    EXPECT_EQ(sheet->size(), want.size());
}

}  // namespace sheet_cells
