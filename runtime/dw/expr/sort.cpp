/*
 * Parses sort criteria text into compiled keys and orders rows of an evaluation context by them.
 * parse splits the text into keys, reads an optional trailing direction, compiles each key against
 * the schema and maps error positions back onto the whole text. compare_rows and both order
 * overloads compare the keys in sequence with sort_compare. The first nonzero result decides, and
 * it is reversed for descending keys. order stably sorts positions in the given row list and reads
 * each key at most once per row.
 */
#include "runtime/dw/expr/sort.h"

#include <algorithm>
#include <numeric>

#include "runtime/value/strings.h"

namespace rt::dw {

int sort_compare(const Value& a, const Value& b) {
    const bool na = a.is_null(), nb = b.is_null();
    // Two nulls tie, and a null sorts before any non-null value; the descending flip in callers
    // moves nulls last.
    if (na || nb) return na == nb ? 0 : (na ? -1 : 1);
    if (a.type() == ValueType::String && b.type() == ValueType::String) {
        const int c = a.as_string().compare(b.as_string());
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    const auto c = compare(a, b);
    // An empty result means the kinds do not compare, so the values count as equal and the next
    // key decides.
    if (!c) return 0;
    return *c < 0 ? -1 : (*c > 0 ? 1 : 0);
}

namespace {

// Counts UTF-8 characters by skipping continuation bytes (top bits 10), so error positions are in
// characters: a two-byte "é" counts as 1.
int char_count(std::string_view s) {
    int n = 0;
    for (char c : s)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    return n;
}

}  // namespace

SortKeys::Parsed SortKeys::parse(std::string_view text, const Schema& schema) {
    SortKeys out;
    if (trim(text, " \t").empty()) return out;
    // Keys are separated by commas outside quotes and parentheses.
    std::vector<std::pair<std::size_t, std::size_t>> pieces;
    std::size_t start = 0;
    int depth = 0;
    char quote = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        // A comma is simulated past the end so the last piece is emitted; the i == text.size()
        // test below emits it even with unbalanced parentheses or an unclosed quote.
        const char c = i < text.size() ? text[i] : ',';
        if (quote) {
            // Inside quotes, ~ escapes the next character, so ~' does not close a quoted text.
            if (c == '~')
                ++i;
            else if (c == quote)
                quote = 0;
            if (i < text.size()) continue;
        }
        if (c == '\'' || c == '"')
            quote = c;
        else if (c == '(')
            ++depth;
        else if (c == ')')
            --depth;
        else if (c == ',' && (depth == 0 || i == text.size())) {
            pieces.emplace_back(start, i);
            start = i + 1;
        }
    }
    for (const auto& [from, to] : pieces) {
        std::string_view piece = text.substr(from, to - from);
        // Characters before the piece, added to positions reported inside it.
        const int base = char_count(text.substr(0, from));
        std::string_view body = trim(piece, " \t");
        bool ascending = true;
        // Only the last blank-separated word is checked: "qty D" gives body "qty", descending,
        // while "f(x)" stays ascending with the whole text as its body.
        const std::size_t blank = body.find_last_of(" \t");
        if (blank != std::string_view::npos) {
            const std::string_view dir = body.substr(blank + 1);
            if (dir == "A" || dir == "a" || dir == "D" || dir == "d") {
                ascending = dir == "A" || dir == "a";
                body = trim(body.substr(0, blank), " \t");
            }
        }
        // The position just after the piece: in "a A, , b" the blank second piece starts at base 4
        // and holds one character, giving 6, the following comma.
        if (body.empty())
            return ExprError{base + char_count(piece.substr(0, piece.size())) + 1, "empty sort key"};
        auto compiled = Expression::compile(body, schema);
        if (!compiled) {
            ExprError e = compiled.error();
            const int lead =
                char_count(piece.substr(0, static_cast<std::size_t>(body.data() - piece.data())));
            // Positive positions are shifted by the characters before the piece and the leading
            // blanks trimmed from it.
            if (e.position > 0) e.position += base + lead;
            return e;
        }
        Key k{*compiled, ascending, compiled->column()};
        out.keys_.push_back(std::move(k));
    }
    return out;
}

std::string SortKeys::text() const {
    std::string out;
    for (const Key& k : keys_) {
        if (!out.empty()) out += ", ";
        out += k.expression.text();
        out += k.ascending ? " A" : " D";
    }
    return out;
}

int SortKeys::compare_rows(const EvalContext& ctx, long a, long b) const {
    for (const Key& k : keys_) {
        int c;
        if (k.column > 0) {
            Value sa, sb;
            c = sort_compare(ctx.item_at(a, k.column, sa), ctx.item_at(b, k.column, sb));
        } else
            c = sort_compare(k.expression.evaluate(ctx, a), k.expression.evaluate(ctx, b));
        // The first differing key decides; negating flips it for descending keys.
        if (c != 0) return k.ascending ? c : -c;
    }
    return 0;
}

std::vector<long> SortKeys::order(const EvalContext& ctx) const {
    // A negative row count yields no rows; the numbers start at 1.
    std::vector<long> rows(static_cast<std::size_t>(std::max(0L, ctx.row_count())));
    std::iota(rows.begin(), rows.end(), 1L);
    return order(ctx, rows);
}

std::vector<long> SortKeys::order(const EvalContext& ctx, std::span<const long> rows) const {
    std::vector<long> out(rows.begin(), rows.end());
    if (keys_.empty() || out.size() < 2) return out;
    // Each key is read at most once per row: expressions computed up front; columns when a
    // comparison first needs them (a later key only for rows the keys before it left tied), as
    // references into the buffer where the context keeps Values, otherwise unpacked into
    // `computed`. The comparisons then touch the context only for those first reads. `computed`
    // is reserved, never resized: its Values are built as they are read (no pass that fills a
    // whole column with empty Values first), and the reservation keeps the references valid.
    const std::size_t n = out.size();
    std::vector<std::vector<const Value*>> refs(keys_.size());
    std::vector<std::vector<Value>> computed(keys_.size());
    for (std::size_t k = 0; k < keys_.size(); ++k) {
        refs[k].assign(n, nullptr);
        computed[k].reserve(n);
        if (keys_[k].column <= 0) {
            for (std::size_t i = 0; i < n; ++i)
                computed[k].push_back(keys_[k].expression.evaluate(ctx, out[i]));
            for (std::size_t i = 0; i < n; ++i) refs[k][i] = &computed[k][i];
        }
    }
    const auto key = [&](std::size_t k, std::size_t x) -> const Value& {
        const Value*& r = refs[k][x];
        // item_at returns either a reference into the context's buffer or the Value just emplaced.
        // Each slot is filled once, so there are at most n emplaces per key and the reserve keeps
        // earlier pointers valid.
        if (!r) r = &ctx.item_at(out[x], keys_[k].column, computed[k].emplace_back());
        return *r;
    };
    std::vector<std::size_t> idx(n);
    std::iota(idx.begin(), idx.end(), std::size_t{0});
    // Sorting positions rather than row numbers lets refs and computed be indexed by x and y; tied
    // rows keep their given order.
    std::stable_sort(idx.begin(), idx.end(), [&](std::size_t x, std::size_t y) {
        for (std::size_t k = 0; k < keys_.size(); ++k) {
            const int c = sort_compare(key(k, x), key(k, y));
            if (c != 0) return keys_[k].ascending ? c < 0 : c > 0;
        }
        return false;
    });
    std::vector<long> sorted(n);
    for (std::size_t i = 0; i < n; ++i) sorted[i] = out[idx[i]];
    return sorted;
}

}  // namespace rt::dw
