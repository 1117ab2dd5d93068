#include "runtime/dw/data/rows.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <new>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <type_traits>
#include <utility>

#include "runtime/value/strings.h"

namespace rt::dw::detail {

namespace {
std::atomic<std::uint64_t> next_row_id{1};
std::atomic<std::uint64_t> next_generation{1};
}  // namespace

std::uint64_t fresh_generation() {
    return next_generation.fetch_add(1, std::memory_order_relaxed);
}

// ---- packed items -----------------------------------------------------------------------------

namespace {

// A tag byte: the value's type in the low four bits, its form in the next two.
enum Form : std::uint8_t { Null = 0, InSlot = 1, InTail = 2 };

std::uint8_t tag(ValueType t, Form f) {
    return static_cast<std::uint8_t>(static_cast<std::uint8_t>(t) | (f << 4));
}
ValueType tag_type(std::uint8_t t) {
    return static_cast<ValueType>(t & 0x0f);
}
Form tag_form(std::uint8_t t) {
    return static_cast<Form>((t >> 4) & 0x03);
}

// Bytes of a slot, by type: as many as the packed form of the type's values takes.
constexpr std::uint8_t kSlotWidth[16] = {
    8,  // String (never in a slot)
    4,  // Long
    2,  // Integer
    8,  // Decimal: a 56-bit mantissa and the scale
    8,  // Double
    1,  // Boolean
    4,  // Date
    8,  // Time
    8,  // DateTime
    8,  // Blob (never in a slot)
    8, 8, 8, 8, 8, 8,
};
std::size_t slot_width(ValueType t) {
    return kSlotWidth[static_cast<std::uint8_t>(t) & 0x0f];
}

constexpr std::int64_t kSlotMantissa = std::int64_t{1} << 55;

static_assert(std::is_trivially_copyable_v<Decimal> && std::is_trivially_copyable_v<Date> &&
              std::is_trivially_copyable_v<Time> && std::is_trivially_copyable_v<DateTime>);

bool in(int v, int lo, int hi) {
    return v >= lo && v <= hi;
}

std::optional<std::uint64_t> pack_date(const Date& d) {
    if (!in(d.year, -32768, 32767) || !in(d.month, 0, 255) || !in(d.day, 0, 255)) return std::nullopt;
    return (static_cast<std::uint64_t>(static_cast<std::uint16_t>(d.year)) << 16) |
           (static_cast<std::uint64_t>(d.month) << 8) | static_cast<std::uint64_t>(d.day);
}
Date unpack_date(std::uint64_t s) {
    return Date{static_cast<std::int16_t>(static_cast<std::uint16_t>(s >> 16)),
                static_cast<int>((s >> 8) & 0xff), static_cast<int>(s & 0xff)};
}

std::optional<std::uint64_t> pack_time(const Time& t) {
    if (!in(t.hour, 0, 255) || !in(t.minute, 0, 255) || !in(t.second, 0, 255) ||
        !in(t.microsecond, 0, 0xffffff))
        return std::nullopt;
    return (static_cast<std::uint64_t>(t.hour) << 40) | (static_cast<std::uint64_t>(t.minute) << 32) |
           (static_cast<std::uint64_t>(t.second) << 24) | static_cast<std::uint64_t>(t.microsecond);
}
Time unpack_time(std::uint64_t s) {
    return Time{static_cast<int>((s >> 40) & 0xff), static_cast<int>((s >> 32) & 0xff),
                static_cast<int>((s >> 24) & 0xff), static_cast<int>(s & 0xffffff)};
}

// year 16 bits, month 4, day 5, hour 5, minute 6, second 6, microsecond 20.
[[gnu::always_inline]] inline std::optional<std::uint64_t> pack_datetime(const DateTime& v) {
    const Date& d = v.date;
    const Time& t = v.time;
    if (!in(d.year, -32768, 32767) || !in(d.month, 0, 15) || !in(d.day, 0, 31) || !in(t.hour, 0, 31) ||
        !in(t.minute, 0, 63) || !in(t.second, 0, 63) || !in(t.microsecond, 0, 0xfffff))
        return std::nullopt;
    return (static_cast<std::uint64_t>(static_cast<std::uint16_t>(d.year)) << 46) |
           (static_cast<std::uint64_t>(d.month) << 42) | (static_cast<std::uint64_t>(d.day) << 37) |
           (static_cast<std::uint64_t>(t.hour) << 32) | (static_cast<std::uint64_t>(t.minute) << 26) |
           (static_cast<std::uint64_t>(t.second) << 20) | static_cast<std::uint64_t>(t.microsecond);
}
DateTime unpack_datetime(std::uint64_t s) {
    return DateTime{Date{static_cast<std::int16_t>(static_cast<std::uint16_t>(s >> 46)),
                         static_cast<int>((s >> 42) & 0x0f), static_cast<int>((s >> 37) & 0x1f)},
                    Time{static_cast<int>((s >> 32) & 0x1f), static_cast<int>((s >> 26) & 0x3f),
                         static_cast<int>((s >> 20) & 0x3f), static_cast<int>(s & 0xfffff)}};
}

// Members without initialisers: a row's list of these is filled item by item, not cleared first
// (aggregate initialisation zeroes what a return leaves out).
using Packed = PackedItem;

Packed in_slot(ValueType t, std::uint64_t slot) {
    return Packed{tag(t, InSlot), slot, nullptr, 0};
}

template <class T>
Packed raw(ValueType t, const T& v) {
    return Packed{tag(t, InTail), 0, &v, sizeof(T)};
}

// Texts, short or long, are kept in the tail: a text's length then never changes the row's shape.
Packed text(ValueType t, const void* data, std::size_t size) {
    return Packed{tag(t, InTail), 0, data, size};
}

[[gnu::always_inline]] inline Packed pack(const Value& v) {
    const ValueType t = v.type();
    if (v.is_null()) return Packed{tag(t, Null), 0, nullptr, 0};
    switch (t) {
        case ValueType::String: return text(t, v.as_string().data(), v.as_string().size());
        case ValueType::Blob: return text(t, v.as_blob().data(), v.as_blob().size());
        case ValueType::Long:
            return in_slot(t, static_cast<std::uint64_t>(static_cast<std::int64_t>(v.as_long())));
        case ValueType::Integer:
            return in_slot(t, static_cast<std::uint64_t>(static_cast<std::int64_t>(v.as_integer())));
        case ValueType::Boolean: return in_slot(t, v.as_bool() ? 1u : 0u);
        case ValueType::Double: return in_slot(t, std::bit_cast<std::uint64_t>(v.as_double()));
        case ValueType::Decimal: {
            const Decimal& d = v.as_decimal();
            const Int128 m = d.mantissa();
            if (m > -kSlotMantissa && m < kSlotMantissa)
                return in_slot(t, (static_cast<std::uint64_t>(static_cast<std::int64_t>(m)) << 8) |
                                      static_cast<std::uint64_t>(d.scale()));
            return raw(t, d);
        }
        case ValueType::Date:
            if (auto s = pack_date(v.as_date())) return in_slot(t, *s);
            return raw(t, v.as_date());
        case ValueType::Time:
            if (auto s = pack_time(v.as_time())) return in_slot(t, *s);
            return raw(t, v.as_time());
        case ValueType::DateTime:
            if (auto s = pack_datetime(v.as_datetime())) return in_slot(t, *s);
            return raw(t, v.as_datetime());
        case ValueType::Any: break;
    }
    return Packed{tag(t, Null), 0, nullptr, 0};
}

template <class T>
T load(const std::uint8_t* p) {
    T v;
    std::memcpy(&v, p, sizeof(T));
    return v;
}

// A slot of `width` bytes, written and read as the low bytes of a 64-bit word.
[[gnu::always_inline]] inline void store_slot(std::uint8_t* at, std::uint64_t s, std::size_t width) {
    switch (width) {
        case 1: *at = static_cast<std::uint8_t>(s); break;
        case 2: {
            const auto v = static_cast<std::uint16_t>(s);
            std::memcpy(at, &v, 2);
            break;
        }
        case 4: {
            const auto v = static_cast<std::uint32_t>(s);
            std::memcpy(at, &v, 4);
            break;
        }
        default: std::memcpy(at, &s, 8); break;
    }
}
[[gnu::always_inline]] inline std::uint64_t load_slot(const std::uint8_t* at, std::size_t width) {
    switch (width) {
        case 1: return *at;
        case 2: return load<std::uint16_t>(at);
        case 4: return load<std::uint32_t>(at);
        default: return load<std::uint64_t>(at);
    }
}

}  // namespace

// ---- shapes -----------------------------------------------------------------------------------

// A row shape: the tag of every item and where the item is kept, made once for every row that has
// it. The tags (type and form, null included) decide everything else: a slot item's place is the
// byte where its slot begins, a tail item's the index of its end among the row's tail ends.
struct Shape {
    std::atomic<std::uint32_t> refs;
    std::uint32_t count;
    std::uint32_t fixed;  // bytes of the slots
    std::uint32_t tails;  // items kept in the tail
    std::size_t hash;
    // Followed by places[count] (32 bits each), then tags[count].
    const std::uint32_t* places() const { return reinterpret_cast<const std::uint32_t*>(this + 1); }
    std::uint32_t* places() { return reinterpret_cast<std::uint32_t*>(this + 1); }
    const std::uint8_t* tags() const { return reinterpret_cast<const std::uint8_t*>(places() + count); }
    std::uint8_t* tags() { return reinterpret_cast<std::uint8_t*>(places() + count); }
};
static_assert(sizeof(Shape) % alignof(std::uint32_t) == 0);

namespace {

// Shapes in use are found in the shape table (see row_memory.h) by the hash of their tags. Rows of
// one retrieve mostly share one shape, or a few where some columns are sometimes null; a shape goes
// with the last row that has it.
std::size_t hash_tags(const std::uint8_t* tags, std::size_t count) {
    return std::hash<std::string_view>{}(std::string_view(reinterpret_cast<const char*>(tags), count));
}

void retain_shape(const Shape* s) {
    if (s) const_cast<Shape*>(s)->refs.fetch_add(1, std::memory_order_relaxed);
}

void release_shape(const Shape* s) {
    if (!s) return;
    auto* shape = const_cast<Shape*>(s);
    if (shape->refs.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    // Nobody holds it, and intern() never takes a shape back from nobody: it can go.
    ShapeTable& table = shape_table();
    {
        std::lock_guard<std::mutex> lock(table.lock);
        auto [from, to] = table.shapes.equal_range(shape->hash);
        for (auto it = from; it != to; ++it)
            if (it->second == shape) {
                table.shapes.erase(it);
                break;
            }
    }
    shape->~Shape();
    std::free(shape);
}

// The shape of the items tagged `tags`, held once more for the caller.
const Shape* intern(const std::uint8_t* tags, std::size_t count) {
    const std::size_t hash = hash_tags(tags, count);
    ShapeTable& table = shape_table();
    std::lock_guard<std::mutex> lock(table.lock);
    auto [from, to] = table.shapes.equal_range(hash);
    for (auto it = from; it != to; ++it) {
        Shape* s = it->second;
        if (s->count != count || std::memcmp(s->tags(), tags, count) != 0) continue;
        // A shape whose last holder is letting it go is not taken back; a new one is made.
        std::uint32_t refs = s->refs.load(std::memory_order_relaxed);
        while (refs != 0)
            if (s->refs.compare_exchange_weak(refs, refs + 1, std::memory_order_relaxed)) return s;
    }
    void* at = std::malloc(sizeof(Shape) + count * (sizeof(std::uint32_t) + 1));
    if (!at) throw std::bad_alloc();
    auto* s = ::new (at) Shape{{1}, static_cast<std::uint32_t>(count), 0, 0, hash};
    std::memcpy(s->tags(), tags, count);
    for (std::size_t i = 0; i < count; ++i) {
        switch (tag_form(tags[i])) {
            case InSlot:
                s->places()[i] = s->fixed;
                s->fixed += static_cast<std::uint32_t>(slot_width(tag_type(tags[i])));
                break;
            case InTail: s->places()[i] = s->tails++; break;
            default: s->places()[i] = 0; break;
        }
    }
    try {
        table.shapes.emplace(hash, s);
    } catch (...) {
        std::free(s);
        throw;
    }
    return s;
}

}  // namespace

// ---- cells ----------------------------------------------------------------------------------------

void Cells::free_block() {
    if (bytes_ & kInArena)
        RowArena::release(block_, block_bytes());
    else if (block_)
        heap_release(block_, block_bytes());
    release_shape(shape_);
}

std::size_t Cells::block_bytes() const {
    return bytes_ & ~(kInArena | kWideEnds);
}
std::size_t Cells::end_width() const {
    return (bytes_ & kWideEnds) ? 4 : 2;
}
std::uint8_t* Cells::ends() const {
    return block_ + shape_->fixed;
}
std::uint8_t* Cells::tail() const {
    return ends() + end_width() * shape_->tails;
}
// Where the tail item whose end is `k`th begins and ends.
std::pair<std::size_t, std::size_t> Cells::tail_span(std::size_t k) const {
    const std::uint8_t* e = ends();
    if (bytes_ & kWideEnds)
        return {k ? load<std::uint32_t>(e + 4 * (k - 1)) : 0, load<std::uint32_t>(e + 4 * k)};
    return {k ? load<std::uint16_t>(e + 2 * (k - 1)) : 0, load<std::uint16_t>(e + 2 * k)};
}

Cells::Cells(std::span<const Value> values) {
    if (values.empty()) return;
    // At most 64 items are packed on the stack; wider rows take the heap for the lists.
    Packed small[64];
    std::uint8_t small_tags[64];
    std::vector<Packed> large;
    std::vector<std::uint8_t> large_tags;
    Packed* packed = small;
    std::uint8_t* tags = small_tags;
    if (values.size() > 64) {
        large.resize(values.size());
        large_tags.resize(values.size());
        packed = large.data();
        tags = large_tags.data();
    }
    std::size_t tail_bytes = 0;
    for (std::size_t i = 0; i < values.size(); ++i) {
        packed[i] = pack(values[i]);
        tags[i] = packed[i].tag;
        tail_bytes += packed[i].size;
    }
    const Shape* shape = intern(tags, values.size());
    try {
        *this = Cells(packed, shape, nullptr, tail_bytes);
    } catch (...) {
        release_shape(shape);
        throw;
    }
    release_shape(shape);
}

Cells::Cells(const PackedItem* packed, const Shape* shape, RowArena* arena, std::size_t tail_bytes)
    : count_(shape->count) {
    const bool wide = tail_bytes > 0xffff;
    const std::size_t end_width = wide ? 4 : 2;
    const std::size_t bytes = shape->fixed + end_width * shape->tails + tail_bytes;
    if (bytes > (kWideEnds - 1)) throw std::length_error("a row too large to keep");
    bytes_ = static_cast<std::uint32_t>(bytes) | (wide ? kWideEnds : 0);
    if (bytes != 0) {
        if (arena && (block_ = static_cast<std::uint8_t*>(arena->allocate(bytes))) != nullptr) {
            bytes_ |= kInArena;
        } else {
            block_ = static_cast<std::uint8_t*>(heap_allocate(bytes));
        }
    }
    retain_shape(shape);
    shape_ = shape;
    std::uint8_t* slot = block_;
    std::uint8_t* end = block_ + shape->fixed;
    std::uint8_t* tail = end + end_width * shape->tails;
    std::uint32_t used = 0;
    for (std::size_t i = 0; i < count_; ++i) {
        const Packed& p = packed[i];
        switch (tag_form(p.tag)) {
            case InSlot: {
                const std::size_t width = slot_width(tag_type(p.tag));
                store_slot(slot, p.slot, width);
                slot += width;
                break;
            }
            case InTail: {
                if (p.size != 0) std::memcpy(tail + used, p.bytes, p.size);
                used += static_cast<std::uint32_t>(p.size);
                store_slot(end, used, end_width);
                end += end_width;
                break;
            }
            default: break;
        }
    }
}

CellsBuilder::CellsBuilder(std::size_t count)
    : packed_(count, Packed{tag(ValueType::Any, Null), 0, nullptr, 0}), tags_(count) {
    held_.resize(count);
}

CellsBuilder::~CellsBuilder() {
    release_shape(shape_);
}

PackedItem CellsBuilder::hold(std::size_t i, Value v) {
    held_[i] = std::move(v);
    return pack(held_[i]);
}

// Inlined into both callers: a retrieve packs every item of every row through it. The tail bytes
// and whether a tag changed are kept by the caller, so that a row's run of items keeps them in
// registers rather than writing them back to the builder after every item.
[[gnu::always_inline]] inline bool CellsBuilder::put(std::size_t i, ValueType t, const sql::Item& item,
                                                     bool& reshaped, std::size_t& tail) {
    Packed p;
    switch (item.kind) {
        case sql::Item::Kind::Other: return false;
        case sql::Item::Kind::Null: p = Packed{tag(t, Null), 0, nullptr, 0}; break;
        case sql::Item::Kind::Whole: p = in_slot(t, static_cast<std::uint64_t>(item.whole)); break;
        case sql::Item::Kind::Text: p = text(t, item.text.data(), item.text.size()); break;
        case sql::Item::Kind::Decimal: {
            const Int128 m = item.decimal.mantissa();
            if (m <= -kSlotMantissa || m >= kSlotMantissa) {
                p = hold(i, Value(item.decimal));
                break;
            }
            p = in_slot(t, (static_cast<std::uint64_t>(static_cast<std::int64_t>(m)) << 8) |
                               static_cast<std::uint64_t>(item.decimal.scale()));
            break;
        }
        case sql::Item::Kind::DateTime: {
            const auto s = pack_datetime(item.datetime);
            p = s ? in_slot(t, *s) : hold(i, Value(item.datetime));
            break;
        }
        default: return false;
    }
    // Stored member by member: the list is read that way, and a copy of the whole would make the
    // processor wait for the parts just written.
    Packed& to = packed_[i];
    reshaped |= to.tag != p.tag;
    tail += p.size - to.size;
    to.tag = p.tag;
    to.slot = p.slot;
    to.bytes = p.bytes;
    to.size = p.size;
    return true;
}

bool CellsBuilder::set(std::size_t i, ValueType t, const sql::Item& item) {
    return put(i, t, item, reshaped_, tail_);
}

std::size_t CellsBuilder::set_items(std::span<const ValueType> types, std::span<const sql::Item> items,
                                    std::size_t from) {
    bool reshaped = reshaped_;
    std::size_t tail = tail_;
    std::size_t i = from;
    while (i < items.size() && put(i, types[i], items[i], reshaped, tail)) ++i;
    reshaped_ = reshaped;
    tail_ = tail;
    return i;
}

void CellsBuilder::set(std::size_t i, Value v) {
    const Packed p = hold(i, std::move(v));
    reshaped_ |= packed_[i].tag != p.tag;
    tail_ += p.size - packed_[i].size;
    packed_[i] = p;
}

Cells CellsBuilder::build() {
    if (packed_.empty()) return Cells();
    if (reshaped_ || !shape_) {
        for (std::size_t i = 0; i < packed_.size(); ++i) tags_[i] = packed_[i].tag;
        const Shape* shape = intern(tags_.data(), tags_.size());
        release_shape(shape_);
        shape_ = shape;
        reshaped_ = false;
    }
    return Cells(packed_.data(), shape_, &arena_, tail_);
}

Cells::Cells(const Cells& o)
    : block_(nullptr), shape_(o.shape_), count_(o.count_), bytes_(o.bytes_ & ~kInArena) {
    retain_shape(shape_);
    if (!o.block_) return;
    try {
        block_ = static_cast<std::uint8_t*>(heap_allocate(block_bytes()));
    } catch (...) {
        release_shape(shape_);
        throw;
    }
    std::memcpy(block_, o.block_, block_bytes());
}

Cells::Cells(Cells&& o) noexcept
    : block_(std::exchange(o.block_, nullptr)),
      shape_(std::exchange(o.shape_, nullptr)),
      count_(std::exchange(o.count_, 0)),
      bytes_(std::exchange(o.bytes_, 0)) {}

Cells& Cells::operator=(const Cells& o) {
    if (this != &o) *this = Cells(o);
    return *this;
}

Cells& Cells::operator=(Cells&& o) noexcept {
    if (this != &o) {
        free_block();
        block_ = std::exchange(o.block_, nullptr);
        shape_ = std::exchange(o.shape_, nullptr);
        count_ = std::exchange(o.count_, 0);
        bytes_ = std::exchange(o.bytes_, 0);
    }
    return *this;
}

Cells::~Cells() {
    free_block();
}

bool Cells::is_null(std::size_t i) const {
    return i >= count_ || tag_form(shape_->tags()[i]) == Null;
}

Value Cells::get(std::size_t i) const {
    if (i >= count_) return Value();
    const std::uint8_t tg = shape_->tags()[i];
    const ValueType t = tag_type(tg);
    const Form f = tag_form(tg);
    if (f == Null) return Value::null(t);
    const std::uint32_t place = shape_->places()[i];
    if (f == InTail) {
        const auto [from, to] = tail_span(place);
        const std::uint8_t* p = tail() + from;
        const std::size_t n = to - from;
        switch (t) {
            case ValueType::String: return Value(std::string(reinterpret_cast<const char*>(p), n));
            case ValueType::Blob: return Value(Blob(p, p + n));
            case ValueType::Decimal: return Value(load<Decimal>(p));
            case ValueType::Date: return Value(load<Date>(p));
            case ValueType::Time: return Value(load<Time>(p));
            case ValueType::DateTime: return Value(load<DateTime>(p));
            default: return Value::null(t);
        }
    }
    const std::uint64_t s = load_slot(block_ + place, slot_width(t));
    switch (t) {
        case ValueType::Long: return Value(static_cast<std::int32_t>(static_cast<std::uint32_t>(s)));
        case ValueType::Integer: return Value(static_cast<std::int16_t>(static_cast<std::uint16_t>(s)));
        case ValueType::Boolean: return Value(s != 0);
        case ValueType::Double: return Value(std::bit_cast<double>(s));
        case ValueType::Decimal:
            return Value(Decimal::from_parts(static_cast<std::int64_t>(s) >> 8, static_cast<int>(s & 0xff)));
        case ValueType::Date: return Value(unpack_date(s));
        case ValueType::Time: return Value(unpack_time(s));
        case ValueType::DateTime: return Value(unpack_datetime(s));
        default: return Value::null(t);
    }
}

std::vector<Value> Cells::values() const {
    std::vector<Value> out;
    out.reserve(count_);
    for (std::size_t i = 0; i < count_; ++i) out.push_back(get(i));
    return out;
}

void Cells::set(std::size_t i, const Value& v) {
    if (i >= count_) return;
    const Packed p = pack(v);
    const std::uint8_t old_tag = shape_->tags()[i];
    if (p.tag == old_tag) {
        // The same shape: written in place, unless a tail item changes its length.
        const std::uint32_t place = shape_->places()[i];
        switch (tag_form(p.tag)) {
            case Null: return;
            case InSlot: store_slot(block_ + place, p.slot, slot_width(tag_type(p.tag))); return;
            default: {
                const auto [from, to] = tail_span(place);
                if (to - from != p.size) break;
                if (p.size != 0) std::memmove(tail() + from, p.bytes, p.size);
                return;
            }
        }
    }
    // The shape or a length changes: the block is built again from the values.
    std::vector<Value> all = values();
    all[i] = v;
    *this = Cells(all);
}

// ---- rows ---------------------------------------------------------------------------------------

namespace {

// Unpacked items handed out by reference, by row identity, write count and column: a row's id is
// never reused and its version changes with every write, so an entry is never stale.
struct CachedItem {
    std::uint64_t id = 0;
    std::uint32_t version = 0;
    int column = 0;
    Value value;
};
constexpr std::size_t kItemCache = 4096;

}  // namespace

Row::Row() noexcept : id(next_row_id.fetch_add(1, std::memory_order_relaxed)) {}

void* Row::operator new(std::size_t bytes) {
    return heap_allocate(bytes);
}

void Row::operator delete(Row* r, std::destroying_delete_t) {
    const bool in_arena = r->in_arena_;
    r->~Row();
    if (in_arena)
        RowArena::release(r, sizeof(Row));
    else
        heap_release(r, sizeof(Row));
}

std::unique_ptr<Row> CellsBuilder::build_row() {
    std::unique_ptr<Row> r;
    if (void* at = arena_.allocate(sizeof(Row))) {
        r.reset(::new (at) Row());
        r->in_arena_ = true;
    } else {
        r = std::make_unique<Row>();
    }
    r->set_cells(build());
    return r;
}

Value Row::item(int column) const {
    if (column < 1) return Value();
    return cells.get(static_cast<std::size_t>(column - 1));
}

const Value& Row::item_ref(int column) const {
    thread_local std::vector<CachedItem> cache(kItemCache);
    const std::uint64_t h =
        (id * 0x9E3779B97F4A7C15ull) ^ (static_cast<std::uint64_t>(column) * 0xC2B2AE3D27D4EB4Full);
    CachedItem& e = cache[static_cast<std::size_t>(h >> 52) & (kItemCache - 1)];
    if (e.id != id || e.version != version || e.column != column) {
        e.id = id;
        e.version = version;
        e.column = column;
        e.value = item(column);
    }
    return e.value;
}

void Row::set_item(int column, const Value& v) {
    if (column < 1) return;
    cells.set(static_cast<std::size_t>(column - 1), v);
    ++version;
}

void Row::set_items(std::span<const Value> values) {
    cells = Cells(values);
    ++version;
}

bool Row::any_modified() const {
    if (!changes) return false;
    return std::any_of(changes->modified.begin(), changes->modified.end(),
                       [](std::uint8_t m) { return m != 0; });
}

RowChanges& Row::track() {
    if (!changes) {
        changes = std::make_unique<RowChanges>();
        changes->original = cells;
        changes->modified.assign(cells.size(), 0);
    }
    return *changes;
}

RowStatus Row::status() const {
    const bool m = any_modified();
    if (is_new) return m ? RowStatus::NewModified : RowStatus::New;
    return m ? RowStatus::DataModified : RowStatus::NotModified;
}

std::unique_ptr<Row> Row::clone() const {
    auto r = std::make_unique<Row>();
    r->cells = cells;
    if (changes) r->changes = std::make_unique<RowChanges>(*changes);
    r->is_new = is_new;
    r->selected = selected;
    return r;
}

Store::~Store() {
    leave_row_list(primary);
}

}  // namespace rt::dw::detail
