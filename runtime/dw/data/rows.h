// Internal: rows, the shared row set, and the expression views of a DataWindow's rows.
#pragma once

#include <cstdint>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "runtime/dw/data/datawindow.h"
#include "runtime/dw/data/row_memory.h"
#include "runtime/dw/expr/expression.h"
#include "runtime/sql/item.h"

namespace rt::dw::detail {

// The items of one row, packed into one block. What each item is (its type, and whether it is
// null, in a slot or in the tail) makes the row's shape, which rows alike share (see Shape in the
// source): the block holds only the items' bytes. First a slot per item kept in one, as wide as
// its type needs (a Long 4 bytes, a Boolean 1, a decimal with a mantissa of up to 56 bits, a date,
// a time or a date-time 8 at most); then, for the items kept in the tail (texts, blobs, and the
// rare decimal or date too large for a slot), where each one ends, in 16 bits (32 when the tail
// is larger); then their bytes. A null takes nothing. A write that keeps the shape and a tail
// item's length is made in place; any other write builds the block again at its exact size.
// Reading an item builds a Value.
// How one item is kept: its tag, its slot, and the bytes it needs in the tail (copied from
// `bytes` when the block is built).
struct PackedItem {
    std::uint8_t tag;
    std::uint64_t slot;
    const void* bytes;
    std::size_t size;
};

struct Row;

class Cells {
public:
    Cells() = default;
    explicit Cells(std::span<const Value> values);
    Cells(const Cells& o);
    Cells(Cells&& o) noexcept;
    Cells& operator=(const Cells& o);
    Cells& operator=(Cells&& o) noexcept;
    ~Cells();

    std::size_t size() const { return count_; }
    Value get(std::size_t i) const;
    bool is_null(std::size_t i) const;
    void set(std::size_t i, const Value& v);
    std::vector<Value> values() const;
    // Bytes of the block (for measuring).
    std::size_t block_bytes() const;
    // Where the block lives, for a read-ahead hint.
    const void* data() const { return block_; }

private:
    friend class CellsBuilder;
    // A block of `shape`, from `arena` where it gives one, its items from `packed` and their tails
    // `tail_bytes` long.
    Cells(const PackedItem* packed, const Shape* shape, RowArena* arena, std::size_t tail_bytes);
    static constexpr std::uint32_t kInArena = std::uint32_t{1} << 31;   // in bytes_: from a RowArena
    static constexpr std::uint32_t kWideEnds = std::uint32_t{1} << 30;  // in bytes_: 32-bit tail ends
    void free_block();
    std::size_t end_width() const;
    std::uint8_t* ends() const;
    std::uint8_t* tail() const;
    std::pair<std::size_t, std::size_t> tail_span(std::size_t k) const;

    std::uint8_t* block_ = nullptr;
    const Shape* shape_ = nullptr;  // held: every Cells of a shape counts once
    std::uint32_t count_ = 0;
    std::uint32_t bytes_ = 0;  // of the whole block, and the flags above
};

// The items of rows read one after another, packed straight from a statement's items where their
// kind allows (no Value built), through a Value otherwise. Reused from row to row: build() makes
// the current row's Cells; a column not set again keeps its item of the row before.
class CellsBuilder {
public:
    explicit CellsBuilder(std::size_t count);
    ~CellsBuilder();
    CellsBuilder(const CellsBuilder&) = delete;
    CellsBuilder& operator=(const CellsBuilder&) = delete;
    // Column i (0-based) of target type t from a statement's item; false when the item is of kind
    // Other (the caller then sets the Value).
    bool set(std::size_t i, ValueType t, const sql::Item& item);
    // Columns `from` onwards from a row's items, column i of target type types[i] from items[i],
    // up to the first item of kind Other: its column is returned (the caller sets its Value and
    // goes on after it), or items.size() once every column is set.
    std::size_t set_items(std::span<const ValueType> types, std::span<const sql::Item> items,
                          std::size_t from = 0);
    void set(std::size_t i, Value v);
    Cells build();
    // A new row holding build(), carved from the same chunks as its block where they are used.
    std::unique_ptr<Row> build_row();

private:
    bool put(std::size_t i, ValueType t, const sql::Item& item, bool& reshaped, std::size_t& tail);
    // Keeps `v` as column i's item until build(), and says how it is packed.
    PackedItem hold(std::size_t i, Value v);
    RowArena arena_;
    std::vector<PackedItem> packed_;
    std::vector<Value> held_;         // the items that keep bytes of their own until build()
    std::vector<std::uint8_t> tags_;  // of packed_, gathered when the shape changes
    const Shape* shape_ = nullptr;    // of the row built last, held
    bool reshaped_ = false;           // a tag of packed_ changed since
    std::size_t tail_ = 0;            // bytes of packed_'s tails
};

// What an edited row remembers: the values as retrieved (or as last saved), for the WHERE clause
// of Update, and which items changed since. Made at the first change, so that retrieving rows
// costs one copy of the values only.
struct RowChanges {
    Cells original;
    std::vector<std::uint8_t> modified;
};

struct Row {
    Row() noexcept;
    // Rows live behind pointers only: where one was made (see CellsBuilder::build_row) is known to
    // its delete, so it is never copied or moved.
    Row(const Row&) = delete;
    Row& operator=(const Row&) = delete;
    // A row made on its own (new Row, make_unique) comes from the heap through heap_allocate, one
    // of a retrieve from its arena (see CellsBuilder::build_row); the delete gives each back where
    // it came from. The row's own new and delete are a pair any file making and dropping rows can
    // see as one, without the bodies in rows.cpp.
    static void* operator new(std::size_t bytes);
    static void operator delete(Row* r, std::destroying_delete_t);
    std::uint64_t id;  // unique for the life of the process: what a pending edit refers to
    Cells cells;
    std::unique_ptr<RowChanges> changes;
    std::uint32_t version = 0;  // changes with every write of an item (see item_ref)
    bool is_new = false;
    bool selected = false;

    int width() const { return static_cast<int>(cells.size()); }
    // Items by 1-based column; a typeless null past the row's width.
    Value item(int column) const;
    // The item as a reference for callers that need one (the renderer's and the expression
    // views): read from a small per-thread cache of unpacked items. It stays valid until the next
    // item_ref() of this thread; callers that hold several at once copy them.
    const Value& item_ref(int column) const;
    void set_item(int column, const Value& v);
    void set_items(std::span<const Value> values);
    void set_cells(Cells c) {
        cells = std::move(c);
        ++version;
    }

    bool modified(int column) const {
        return changes && changes->modified[static_cast<std::size_t>(column - 1)] != 0;
    }
    bool any_modified() const;
    Value original(int column) const {
        return changes ? changes->original.get(static_cast<std::size_t>(column - 1)) : item(column);
    }
    RowChanges& track();  // the change record, made on first use
    void clear_changes() { changes.reset(); }
    RowStatus status() const;
    std::unique_ptr<Row> clone() const;

private:
    friend class CellsBuilder;
    bool in_arena_ = false;
};

// A generation number never handed out before, by any row set: caches keyed by it (aggregates,
// group boundaries) cannot mistake one row set for another, even when an instance moves to another
// set by ShareData.
std::uint64_t fresh_generation();

// One set of rows, shared by every instance of a share group.
struct Store {
    Store() = default;
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;
    // A large primary list leaves its emptied pointer list for the next retrieve (see take_row_list).
    ~Store();
    std::vector<std::unique_ptr<Row>> primary, filter, deleted;
    std::vector<DataWindow*> members;  // members[0] is the primary of the share
    std::uint64_t generation = fresh_generation();
};

// Names of a definition for the expression compiler: its columns and computed fields.
class DefinitionSchema final : public Schema {
public:
    explicit DefinitionSchema(const Definition& d) : d_(d) {}
    NameInfo resolve(std::string_view name) const override;
    NameInfo resolve_number(int n) const override;
    int group_count() const override { return static_cast<int>(d_.groups().size()); }

private:
    const Definition& d_;
};

// One buffer of a DataWindow in its current order, as the expression evaluator sees it.
class RowsContext final : public EvalContext {
public:
    RowsContext(const DataWindow& dw, const std::vector<std::unique_ptr<Row>>& rows, bool primary)
        : dw_(dw), rows_(rows), primary_(primary) {}
    long row_count() const override { return static_cast<long>(rows_.size()); }
    const Value& item(long row, int column) const override;
    const Value& item_at(long row, int column, Value& scratch) const override;
    long current_row() const override;
    RowRange group_range(int level, long row) const override;
    std::string describe(std::string_view request) const override;
    Value lookup_display(int column, long row) const override;
    std::optional<std::uint64_t> generation() const override;
    long page() const override;
    long page_count() const override;
    // The row whose printed page page() and pagecount() answer.
    void set_page_row(long row) { page_row_ = row; }

private:
    long page_row_ = 0;
    const DataWindow& dw_;
    const std::vector<std::unique_ptr<Row>>& rows_;
    bool primary_;
};

}  // namespace rt::dw::detail
