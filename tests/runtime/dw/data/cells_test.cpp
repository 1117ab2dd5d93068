// The packed items of a row: every kind of value comes back as it went in, and writes that change
// the block's shape (null to value, a text that grows) keep the other items intact.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "runtime/dw/data/datawindow.h"
#include "runtime/dw/data/rows.h"
#include "support.h"

using rt::Blob;
using rt::Date;
using rt::DateTime;
using rt::Decimal;
using rt::Time;
using rt::Value;
using rt::ValueType;
using rt::dw::detail::Cells;
using rt::dw::detail::Row;

namespace {

// Values at the edges of each packed form: what fits a slot and what must go to the tail.
std::vector<Value> edge_values() {
    const rt::Int128 big = static_cast<rt::Int128>(std::numeric_limits<std::int64_t>::max()) * 1000;
    return {
        Value(),
        Value::null(ValueType::String),
        Value::null(ValueType::DateTime),
        Value(""),
        Value("1234567"),
        Value("12345678"),
        Value("食品安全台账 receiving"),  // UTF-8 bytes
        Value(std::string("a\0b", 3)),    // an embedded zero byte
        Value(std::numeric_limits<std::int32_t>::min()),
        Value(std::numeric_limits<std::int32_t>::max()),
        Value(static_cast<std::int16_t>(-32768)),
        Value(true),
        Value(false),
        Value(-0.0),
        Value(3.141592653589793),
        Value(std::numeric_limits<double>::infinity()),
        Value(Decimal::from_parts(-12345, 4)),
        Value(Decimal::from_parts((rt::Int128{1} << 55) - 1, 18)),  // the largest mantissa in a slot
        Value(Decimal::from_parts(-(rt::Int128{1} << 55), 2)),      // one past it: the tail
        Value(Decimal::from_parts(big, 6)),
        Value(Date{2024, 2, 29}),
        Value(Date{-40000, 300, 1}),  // outside the packed ranges: kept whole
        Value(Time{23, 59, 59, 999999}),
        Value(Time{300, 0, 0, 0}),
        Value(DateTime{Date{2009, 12, 31}, Time{23, 59, 59, 999999}}),
        Value(DateTime{Date{1900, 1, 1}, Time{}}),
        Value(DateTime{Date{70000, 1, 1}, Time{0, 0, 0, 0}}),
        Value(Blob{}),
        Value(Blob{0, 1, 2, 255, 254, 253, 7, 8, 9}),
    };
}

TEST(Cells, EveryKindOfValueComesBackAsItWentIn) {
    const std::vector<Value> values = edge_values();
    const Cells cells(values);
    ASSERT_EQ(cells.size(), values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        EXPECT_EQ(cells.get(i), values[i]) << "item " << i;
        EXPECT_EQ(cells.get(i).type(), values[i].type()) << "item " << i;
        EXPECT_EQ(cells.is_null(i), values[i].is_null()) << "item " << i;
    }
    EXPECT_EQ(cells.get(values.size()), Value());  // past the end: a typeless null
    // A copy is a copy: writing to it leaves the original alone.
    Cells copy = cells;
    copy.set(4, Value("changed and longer than before"));
    EXPECT_EQ(cells.get(4), Value("1234567"));
    EXPECT_EQ(copy.get(4), Value("changed and longer than before"));
    EXPECT_EQ(copy.values().size(), values.size());
}

TEST(Cells, WritesOfEveryShapeKeepTheOtherItems) {
    struct Write {
        const char* what;
        std::size_t item;
        Value value;
    };
    std::vector<Value> expected = edge_values();
    Cells cells(expected);
    const Write writes[] = {
        {"null to a value", 1, Value("now a long text in the tail")},
        {"a value to null", 6, Value::null(ValueType::String)},
        {"a tail text grows", 5, Value("a good deal longer than eight bytes")},
        {"a tail text shrinks", 5, Value("shorter!!")},
        {"a tail text of the same length, in place", 5, Value("SHORTER??")},
        {"a short text grows", 4, Value("no longer as short as it was")},
        {"a decimal leaves the slot", 16, Value(Decimal::from_parts(rt::Int128{1} << 100, 3))},
        {"a decimal comes back to the slot", 19, Value(Decimal::from_parts(7, 1))},
        {"a typeless null gets a type", 0, Value(static_cast<std::int32_t>(42))},
        {"a datetime to null and back", 2, Value(DateTime{Date{2010, 5, 6}, Time{7, 8, 9, 10}})},
        {"a blob grows", 28, Value(Blob(100, 0x5a))},
        {"a text past 64 KiB widens every tail end", 7, Value(std::string(70'000, 'w'))},
        {"a text past 64 KiB written in place", 7, Value(std::string(70'000, 'v'))},
        {"and the ends narrow again as it shrinks", 7, Value("small")},
        {"the same value again", 8, expected[8]},
    };
    for (const Write& w : writes) {
        cells.set(w.item, w.value);
        expected[w.item] = w.value;
        for (std::size_t i = 0; i < expected.size(); ++i)
            ASSERT_EQ(cells.get(i), expected[i]) << w.what << ": item " << i;
    }
    cells.set(expected.size(), Value("past the end"));  // ignored
    EXPECT_EQ(cells.values(), expected);
}

TEST(Cells, RowsWiderThanTheItemsPackedOnTheStack) {
    // 130 items, every third one null.
    std::vector<Value> values;
    for (int i = 0; i < 130; ++i)
        values.push_back(i % 3 == 0 ? Value::null(ValueType::Long) : Value(static_cast<std::int32_t>(i)));
    Cells cells(values);
    cells.set(129, Value::null(ValueType::Long));
    values[129] = Value::null(ValueType::Long);
    cells.set(63, Value(static_cast<std::int32_t>(-63)));
    values[63] = Value(static_cast<std::int32_t>(-63));
    cells.set(64, Value(static_cast<std::int32_t>(-64)));
    values[64] = Value(static_cast<std::int32_t>(-64));
    EXPECT_EQ(cells.values(), values);
}

TEST(Cells, ARowHoldsTheBytesOfItsValuesOnly) {
    // Slots as wide as their type needs, texts at their length with a 16-bit end each (32-bit once
    // the tail passes 64 KiB), nulls nothing: what a row's type and null pattern say is shared by
    // every row alike and is not in the block.
    struct Case {
        const char* what;
        std::vector<Value> values;
        std::size_t bytes;
    };
    const Case cases[] = {
        {"whole numbers and a boolean",
         {Value(static_cast<std::int32_t>(-7)), Value(static_cast<std::int16_t>(7)), Value(true)},
         4 + 2 + 1},
        {"a date, a time, a date-time and a double",
         {Value(Date{2026, 12, 15}), Value(Time{8, 30, 0, 0}),
          Value(DateTime{Date{2026, 12, 15}, Time{8, 30, 0, 0}}), Value(0.5)},
         4 + 8 + 8 + 8},
        {"a decimal in its slot, another too large for it",
         {Value(Decimal::from_parts(12345, 2)), Value(Decimal::from_parts(rt::Int128{1} << 100, 2))},
         8 + 2 + sizeof(Decimal)},
        {"nulls of any type", {Value(), Value::null(ValueType::String), Value::null(ValueType::Decimal)}, 0},
        {"texts", {Value(""), Value("abc"), Value("goods 123")}, 3 * 2 + 0 + 3 + 9},
        {"a tail past 64 KiB", {Value(std::string(70'000, 'x')), Value("y")}, 2 * 4 + 70'001},
    };
    for (const Case& c : cases) {
        const Cells cells(c.values);
        EXPECT_EQ(cells.block_bytes(), c.bytes) << c.what;
        EXPECT_EQ(cells.values(), c.values) << c.what;
    }
}

TEST(Cells, RowsSharingAShapeOutliveEachOtherAndTheirBuilder) {
    // Rows of a retrieve share their shape with the builder, with each other and with copies
    // (a row's original items): whichever goes first, the others still read their own items.
    // Several threads build and drop rows of the same shapes at once.
    auto value_of = [](int r, int c) {
        if ((r + c) % 3 == 0) return c == 1 ? Value::null(ValueType::String) : Value::null(ValueType::Long);
        return c == 1 ? Value("goods " + std::to_string(r)) : Value(static_cast<std::int32_t>(r * c));
    };
    auto run = [&](int rows_made) {
        std::vector<std::unique_ptr<Row>> rows;
        std::vector<Cells> copies;
        {
            rt::dw::detail::CellsBuilder builder(3);
            for (int r = 0; r < rows_made; ++r) {
                for (int c = 0; c < 3; ++c) builder.set(static_cast<std::size_t>(c), value_of(r, c));
                rows.push_back(builder.build_row());
                if (r % 7 == 0) copies.push_back(rows.back()->cells);
            }
        }
        for (std::size_t r = 0; r < rows.size(); r += 2) rows[r].reset();
        for (std::size_t k = 0; k < copies.size(); ++k)
            for (int c = 0; c < 3; ++c)
                if (copies[k].get(static_cast<std::size_t>(c)) != value_of(static_cast<int>(k * 7), c))
                    return false;
        copies.clear();
        for (std::size_t r = 1; r < rows.size(); r += 2)
            for (int c = 0; c < 3; ++c)
                if (rows[r]->item(c + 1) != value_of(static_cast<int>(r), c)) return false;
        return true;
    };
    EXPECT_TRUE(run(1000));
    std::vector<std::thread> threads;
    std::vector<int> ok(4, 0);
    for (std::size_t t = 0; t < ok.size(); ++t) threads.emplace_back([&, t] { ok[t] = run(20'000) ? 1 : 0; });
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(ok, std::vector<int>(4, 1));
}

TEST(Cells, TheRowsReferenceFollowsWritesAndOtherRows) {
    // References handed out by item_ref are looked up by row and write: a write or another row
    // never shows through a reference taken afterwards.
    std::vector<Row> rows(300);
    for (std::size_t i = 0; i < rows.size(); ++i)
        rows[i].set_items(
            std::vector<Value>{Value("row " + std::to_string(i)), Value(static_cast<std::int32_t>(i))});
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].item_ref(1), Value("row " + std::to_string(i)));
        rows[i].set_item(1, Value("written " + std::to_string(i)));
        EXPECT_EQ(rows[i].item_ref(1), Value("written " + std::to_string(i)));
        EXPECT_EQ(rows[i].item_ref(2), Value(static_cast<std::int32_t>(i)));
        EXPECT_EQ(rows[i].item_ref(3), Value());
    }
}

TEST(Cells, AShareOfPercentagesSortedAndFilteredOverManyRows) {
    // The expression reads an item and an aggregate over every row in one evaluation: the item
    // must not be overwritten by the rows the aggregate reads.
    rt::dw::DataWindow dw{dwdata::library()};
    dwdata::open(dw, "d_goods");
    for (int i = 1; i <= 500; ++i) {
        const long n = dw.InsertRow(0);
        dw.SetItem(n, "code", Value("c" + std::to_string(1000 - i)));
        dw.SetItem(n, "name", Value("goods with a long name " + std::to_string(i)));
        dw.SetItem(n, "qty", Value(static_cast<std::int32_t>(i)));
    }
    EXPECT_EQ(dw.Describe("evaluate('qty * 125250 / sum(qty for all)', 10)"), "10");
    EXPECT_EQ(dw.Describe("evaluate('string(qty) + name', 7)"), "7goods with a long name 7");
    ASSERT_EQ(dw.SetSort("code A"), 1);
    ASSERT_EQ(dw.Sort(), 1);
    EXPECT_EQ(dw.GetItemNumber(1, "qty"), 500.0);
    ASSERT_EQ(dw.SetFilter("qty > 250 and name <> 'x'"), 1);
    ASSERT_EQ(dw.Filter(), 1);
    EXPECT_EQ(dw.RowCount(), 250);
    EXPECT_EQ(dw.Find("qty = 251", 1, dw.RowCount()), 250);
    EXPECT_EQ(dw.GetItemString(250, "name").str(), "goods with a long name 251");
}

}  // namespace

#if defined(__SANITIZE_ADDRESS__)
// Rows of a large retrieve are carved from mapped chunks, not taken from the heap one by one: the
// sanitizer build must still report a row read after it was freed, or past the end of its block.
// Each fault runs in a child process that the sanitizer's report ends.
namespace {

// Rows enough (about 3 MB) that the last ones come from a chunk rather than the heap.
std::vector<std::unique_ptr<Row>> chunk_rows() {
    rt::dw::detail::CellsBuilder builder(2);
    std::vector<std::unique_ptr<Row>> rows;
    for (int r = 0; r < 20'000; ++r) {
        builder.set(0, Value(static_cast<std::int32_t>(r)));
        builder.set(1, Value(std::string(100, 'x')));
        rows.push_back(builder.build_row());
    }
    return rows;
}

std::uint8_t read_byte(const void* at) {
    return *static_cast<const volatile std::uint8_t*>(at);
}

TEST(CellsDeathTest, TheSanitizerSeesRowsCarvedFromChunks) {
    struct Case {
        const char* fault;
        std::uint8_t (*run)();
    };
    const Case cases[] = {
        {"a block read after its row was freed",
         [] {
             auto rows = chunk_rows();
             const void* block = rows.back()->cells.data();
             rows.back().reset();
             return read_byte(block);
         }},
        {"a row read after it was freed",
         [] {
             auto rows = chunk_rows();
             const Row* row = rows.back().get();
             rows.back().reset();
             return read_byte(&row->id);
         }},
        {"a read just past the end of a live block",
         [] {
             auto rows = chunk_rows();
             const auto* block = static_cast<const std::uint8_t*>(rows.back()->cells.data());
             return read_byte(block + rows.back()->cells.block_bytes());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        EXPECT_DEATH(c.run(), "AddressSanitizer: use-after-poison");
    }
}

}  // namespace
#endif
