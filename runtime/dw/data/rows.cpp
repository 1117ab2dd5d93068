#include "runtime/dw/data/rows.h"

#include <algorithm>
#include <atomic>

#include "runtime/value/strings.h"

namespace rt::dw::detail {

namespace {
std::atomic<std::uint64_t> next_row_id{1};
std::atomic<std::uint64_t> next_generation{1};
}  // namespace

std::uint64_t fresh_generation() {
    return next_generation.fetch_add(1, std::memory_order_relaxed);
}

Row::Row() : id(next_row_id.fetch_add(1, std::memory_order_relaxed)) {}

bool Row::any_modified() const {
    if (!changes) return false;
    return std::any_of(changes->modified.begin(), changes->modified.end(),
                       [](std::uint8_t m) { return m != 0; });
}

RowChanges& Row::track() {
    if (!changes) {
        changes = std::make_unique<RowChanges>();
        changes->original = items;
        changes->modified.assign(items.size(), 0);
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
    r->items = items;
    if (changes) r->changes = std::make_unique<RowChanges>(*changes);
    r->is_new = is_new;
    r->selected = selected;
    return r;
}

NameInfo DefinitionSchema::resolve(std::string_view name) const {
    NameInfo info;
    if (int n = d_.column_number(name); n > 0) {
        info.kind = NameInfo::Kind::Column;
        info.column = n;
        info.type = d_.column(n).value_type();
        return info;
    }
    if (const Object* o = d_.object(name); o && o->kind == ObjectKind::Compute) {
        info.kind = NameInfo::Kind::Computed;
        info.expression = std::string(o->props.value("expression"));
    }
    return info;
}

NameInfo DefinitionSchema::resolve_number(int n) const {
    NameInfo info;
    if (n >= 1 && n <= d_.column_count()) {
        info.kind = NameInfo::Kind::Column;
        info.column = n;
        info.type = d_.column(n).value_type();
    }
    return info;
}

}  // namespace rt::dw::detail
