/*
 * Translates one statement in the server dialect into SQLite's. It tokenizes the text, refuses
 * what it cannot carry by throwing Unsupported, and rewrites the tokens in place. The rewrites
 * drop dbo. prefixes, rename or adjust calls, move TOP n to LIMIT, turn alias = expr into expr AS
 * alias, turn + between texts into ||, and reshape UPDATE and DELETE. translate_to_sqlite turns a
 * refusal into a failed Translation carrying the reason, and DialectCache keeps every result by
 * its exact text.
 */
#include "runtime/sql/dialect.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "runtime/sql/dialect_tokens.h"

namespace rt::sql {

namespace {

using namespace dialect;

// ---- function calls ------------------------------------------------------------------------

const char* const kTextFunctions[] = {"ltrim", "rtrim", "upper",   "lower", "substring",
                                      "left",  "right", "replace", "char",  "space",
                                      "str",   "nchar", "reverse", "stuff", "replicate"};

// Decides whether a call yields text, for the + rewrite. convert counts when its first argument is
// a string token starting 'char, 'varchar, 'nchar or 'nvarchar; rewrite_calls has already turned
// convert(varchar(10), x) into convert('varchar(10)', x). isnull, ifnull and coalesce count when a
// top-level argument is a string literal, and the listed functions always count.
bool is_text_function(const Token& name, const Toks& t, std::size_t open) {
    std::string l = lower(name.name);
    if (l == "convert") {
        std::size_t a = next_sig(t, open + 1);
        if (a < t.size() && t[a].kind == Tok::String) {
            std::string ty = lower(t[a].text);
            return ty.rfind("'char", 0) == 0 || ty.rfind("'varchar", 0) == 0 || ty.rfind("'nchar", 0) == 0 ||
                   ty.rfind("'nvarchar", 0) == 0;
        }
        return false;
    }
    if (l == "isnull" || l == "ifnull" || l == "coalesce") {
        // Text when a fallback is text: isnull(name, '') + …
        std::size_t close = match_paren(t, open);
        int depth = 0;
        for (std::size_t k = open + 1; k < close; ++k) {
            if (t[k].kind == Tok::LParen) ++depth;
            if (t[k].kind == Tok::RParen) --depth;
            // depth is 0 only outside nested parentheses, so in isnull(x, upper('a')) the 'a' does
            // not count.
            if (depth == 0 && t[k].kind == Tok::String) return true;
        }
        return false;
    }
    for (const char* f : kTextFunctions) {
        if (l == f) return true;
    }
    return false;
}

// For every "(", the position of its ")" (npos when it has none), found in one pass.
std::vector<std::size_t> matching_parens(const Toks& t) {
    // A stack of open positions. A ")" with nothing open is skipped, and a "(" never closed keeps
    // npos.
    std::vector<std::size_t> close(t.size(), std::string::npos);
    std::vector<std::size_t> open;
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (t[i].kind == Tok::LParen) open.push_back(i);
        if (t[i].kind == Tok::RParen && !open.empty()) {
            close[open.back()] = i;
            open.pop_back();
        }
    }
    return close;
}

// Drops the tokens a rewrite emptied, in one pass over the statement.
void drop_emptied(Toks& t) {
    // Only emptied tokens are removed: a blank the text really had is a Space whose text is not
    // empty, so it stays.
    t.erase(std::remove_if(t.begin(), t.end(),
                           [](const Token& k) { return k.kind == Tok::Space && k.text.empty(); }),
            t.end());
}

void rewrite_calls(Toks& t, SqliteTarget target) {
    // A rewritten first argument leaves its place empty rather than closing the gap, so positions
    // (and the matching parentheses found up front) hold for the whole pass.
    std::vector<std::size_t> close_of = matching_parens(t);
    bool emptied = false;
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (t[i].kind != Tok::Ident) continue;
        std::size_t open = next_sig(t, i + 1);
        if (open >= t.size() || t[open].kind != Tok::LParen) continue;
        // Not a call when the name qualifies a column list, as in "INSERT INTO t (…)".
        std::size_t before = prev_sig(t, i);
        // A name after INTO, TABLE, ON, INDEX or VIEW, or after a dot, is a table or column
        // qualifier and is not treated as a call.
        if (before != std::string::npos &&
            (is_kw(t[before], "into") || is_kw(t[before], "table") || is_kw(t[before], "on") ||
             is_kw(t[before], "index") || is_kw(t[before], "view") || t[before].kind == Tok::Dot))
            continue;
        const std::string l = lower(t[i].name);
        if (target == SqliteTarget::OdbcDriver && l == "getdate") {
            // Rewritten in place (no token is added) so the parentheses found up front still hold.
            const std::size_t close = close_of[open];
            if (close == std::string::npos) throw Unsupported{"unbalanced parentheses"};
            if (next_sig(t, open + 1) != close) throw Unsupported{"getdate with arguments"};
            t[i].text = "strftime";
            // The "(" token's text now holds the strftime arguments. Because getdate has no
            // arguments, the call's existing ")" closes them.
            t[open].text = "('%Y-%m-%d %H:%M:%S', 'now', 'localtime'";
        } else if (target == SqliteTarget::OdbcDriver && l == "object_id") {
            // object_id(x) → (SELECT id FROM sysobjects WHERE name = (x) COLLATE NOCASE)
            const std::size_t close = close_of[open];
            if (close == std::string::npos) throw Unsupported{"unbalanced parentheses"};
            // The name becomes the opening of a subquery and the call's own "(" stays to wrap x.
            // The ")" then closes both, so object_id(x) becomes (SELECT id FROM sysobjects WHERE
            // name = (x) COLLATE NOCASE).
            t[i].text = "(SELECT id FROM sysobjects WHERE name = ";
            t[close].text = ") COLLATE NOCASE)";
        } else if (l == "isnull") {
            t[i].text = "ifnull";
        } else if (l == "left" || l == "right") {
            // LEFT and RIGHT are join keywords in SQLite: the quoted name calls the function.
            // "LEFT (" opening a join's parenthesised table is not a call.
            std::size_t first = next_sig(t, open + 1);
            // In "LEFT (SELECT …)" the name begins a join on a subquery, so it is left unquoted.
            if (first < t.size() && is_kw(t[first], "select")) continue;
            t[i].text = "\"" + l + "\"";
        } else if (l == "convert" || l == "dateadd" || l == "datediff" || l == "datepart" ||
                   l == "datename") {
            // The first argument is a type or a date part, not an expression: it becomes text.
            const std::size_t close = close_of[open];
            if (close == std::string::npos) throw Unsupported{"unbalanced parentheses"};
            // Finds the first comma outside nested parentheses. If it reaches close, the call has
            // one argument only.
            std::size_t end = open + 1;
            int depth = 0;
            for (; end < close; ++end) {
                if (t[end].kind == Tok::LParen) ++depth;
                if (t[end].kind == Tok::RParen) --depth;
                if (depth == 0 && t[end].kind == Tok::Comma) break;
            }
            if (end == close) throw Unsupported{l + " without a second argument"};
            if (next_sig(t, open + 1) >= end) throw Unsupported{l + " without a first argument"};
            // Names are taken lower-cased, string literals lower-cased without their quotes, and
            // other tokens as written, with blanks dropped. For example, dateadd(Day, 1, d) gives
            // 'day', and convert(VarChar(10), x) gives 'varchar(10)'.
            std::string arg;
            for (std::size_t k = open + 1; k < end; ++k) {
                if (t[k].kind == Tok::Space) continue;
                if (t[k].kind == Tok::Quoted || t[k].kind == Tok::Ident)
                    arg += lower(t[k].name);
                else if (t[k].kind == Tok::String)
                    arg += lower(t[k].text.substr(1, t[k].text.size() - 2));
                else
                    arg += t[k].text;
            }
            // The first token of the argument becomes the string literal and the rest, up to the
            // comma, become empty Space tokens. This keeps every index and close_of entry valid
            // until drop_emptied runs once at the end.
            t[open + 1] = make(Tok::String, quote_text(arg));
            for (std::size_t k = open + 2; k < end; ++k) t[k] = Token{Tok::Space, {}, {}};
            emptied = true;
        }
    }
    if (emptied) drop_emptied(t);
}

// ---- `alias = expr` select items and TOP n --------------------------------------------------

bool ends_select_list(const Token& t) {
    // These keywords, met outside parentheses, end the select list.
    static const char* const kEnds[] = {"from",  "into",  "where",  "group",    "having",
                                        "order", "union", "except", "intersect"};
    for (const char* k : kEnds) {
        if (is_kw(t, k)) return true;
    }
    return false;
}

// End of the SELECT that starts at `sel`: the closing parenthesis of its level or the end.
std::size_t select_end(const Toks& t, std::size_t sel) {
    int depth = 0;
    for (std::size_t i = sel + 1; i < t.size(); ++i) {
        if (t[i].kind == Tok::LParen) ++depth;
        // A ")" below the SELECT's own level closes the subquery it sits in, and a ";" at its
        // level ends the statement.
        if (t[i].kind == Tok::RParen && --depth < 0) return i;
        if (t[i].kind == Tok::Semi && depth == 0) return i;
    }
    return t.size();
}

// For example, "SELECT TOP 5 total = qty * price FROM t" becomes "SELECT qty * price AS total FROM
// t LIMIT 5". TOP (expr) moves the tokens inside the parentheses into the LIMIT.
void rewrite_select(Toks& t, std::size_t sel) {
    std::size_t i = next_sig(t, sel + 1);
    if (i < t.size() && (is_kw(t[i], "distinct") || is_kw(t[i], "all"))) i = next_sig(t, i + 1);
    std::optional<std::string> limit;
    if (i < t.size() && is_kw(t[i], "top")) {
        std::size_t j = next_sig(t, i + 1);
        std::size_t last = j;
        if (j < t.size() && t[j].kind == Tok::Number) {
            limit = t[j].text;
        } else if (j < t.size() && t[j].kind == Tok::LParen) {
            last = match_paren(t, j);
            limit = join(t, j + 1, last);
        } else {
            throw Unsupported{"TOP without a number"};
        }
        std::size_t after = next_sig(t, last + 1);
        if (after < t.size() && is_kw(t[after], "percent")) throw Unsupported{"TOP … PERCENT"};
        if (after < t.size() && is_kw(t[after], "with")) throw Unsupported{"TOP … WITH TIES"};
        // Erases TOP, its count and the blanks after them, up to the first select item.
        t.erase(t.begin() + static_cast<std::ptrdiff_t>(i),
                t.begin() + static_cast<std::ptrdiff_t>(next_sig(t, last + 1)));
    }
    // Select items: split at commas of this level up to the end of the list.
    std::size_t item = i;
    int depth = 0;
    std::size_t k = i;
    // `alias = expression` items, rewritten together once the list has been read.
    struct AliasItem {
        std::size_t alias, expr, last;
    };
    std::vector<AliasItem> aliased;
    // Records an item whose first significant token is a name followed by "=": the alias position,
    // the start of the expression and the item's last significant token. Positions are only
    // recorded here, so the list scan is never disturbed.
    auto fix_item = [&](std::size_t from, std::size_t to) {
        std::size_t a = next_sig(t, from);
        if (a >= to || !is_name(t[a])) return;
        std::size_t eq = next_sig(t, a + 1);
        if (eq >= to || t[eq].kind != Tok::Op || t[eq].text != "=") return;
        std::size_t e = next_sig(t, eq + 1);
        if (e >= to) return;  // "alias =" without an expression: left for the engine to refuse
        aliased.push_back({a, e, prev_sig(t, to)});
    };
    for (; k < t.size(); ++k) {
        const Token& tk = t[k];
        if (tk.kind == Tok::LParen) ++depth;
        if (tk.kind == Tok::RParen) {
            // A ")" at depth 0 closes the subquery this list belongs to.
            if (depth == 0) break;
            --depth;
        }
        if (depth == 0 && (tk.kind == Tok::Semi || ends_select_list(tk))) break;
        if (depth == 0 && tk.kind == Tok::Comma) {
            fix_item(item, k);
            item = k + 1;
        }
    }
    fix_item(item, k);
    // INTO right after the list means SELECT … INTO a table.
    if (k < t.size() && is_kw(t[k], "into")) throw Unsupported{"SELECT … INTO a table"};
    if (!aliased.empty()) {
        // alias = expression  →  expression AS alias, in one copy of the statement
        Toks out;
        out.reserve(t.size() + 3 * aliased.size());
        std::size_t copied = 0;
        // Items are recorded in list order, so each one's tokens lie after the previous item's.
        // The alias, its "=" and the blanks between them are skipped, and " AS alias" is added
        // after the expression.
        for (const AliasItem& f : aliased) {
            out.insert(out.end(), t.begin() + static_cast<std::ptrdiff_t>(copied),
                       t.begin() + static_cast<std::ptrdiff_t>(f.alias));
            out.insert(out.end(), t.begin() + static_cast<std::ptrdiff_t>(f.expr),
                       t.begin() + static_cast<std::ptrdiff_t>(f.last + 1));
            out.push_back(make(Tok::Space, " "));
            out.push_back(make(Tok::Ident, "AS"));
            out.push_back(make(Tok::Space, " "));
            out.push_back(t[f.alias]);
            copied = f.last + 1;
        }
        out.insert(out.end(), t.begin() + static_cast<std::ptrdiff_t>(copied), t.end());
        t = std::move(out);
    }
    // The LIMIT position is taken after the alias copy, which shifts tokens. It goes before
    // trailing blanks and before the ")" or ";" found by select_end, so "(SELECT TOP 1 x FROM t)"
    // becomes "(SELECT x FROM t LIMIT 1)".
    if (limit) {
        std::size_t end = select_end(t, sel);
        Toks add = {make(Tok::Space, " "), make(Tok::Ident, "LIMIT"), make(Tok::Space, " "),
                    make(Tok::Number, *limit)};
        // Keep trailing blanks after the LIMIT, as they stood.
        std::size_t at = end;
        while (at > sel && t[at - 1].kind == Tok::Space) --at;
        t.insert(t.begin() + static_cast<std::ptrdiff_t>(at), add.begin(), add.end());
    }
}

void rewrite_selects(Toks& t) {
    std::vector<std::size_t> sels;
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (is_kw(t[i], "select")) sels.push_back(i);
    }
    // Works from the last SELECT back. Each rewrite changes only tokens after its own SELECT, so
    // the earlier positions in sels stay valid.
    for (auto it = sels.rbegin(); it != sels.rend(); ++it) rewrite_select(t, *it);
}

// ---- `+` between texts → `||` ---------------------------------------------------------------

struct Operand {
    // first and last are the operand's outer significant tokens. text is set only for a string
    // literal or a call that is_text_function accepts.
    std::size_t first, last;
    bool text;
};

// Reading back from the "+", the operand is a string literal, a call, a parenthesised group, or a
// name, number or parameter together with any dotted qualifiers such as t.name. Anything else
// gives none.
std::optional<Operand> operand_before(const Toks& t, std::size_t plus) {
    std::size_t e = prev_sig(t, plus);
    if (e == std::string::npos) return std::nullopt;
    if (t[e].kind == Tok::String) return Operand{e, e, true};
    if (t[e].kind == Tok::RParen) {
        std::size_t o = match_paren_back(t, e);
        std::size_t f = prev_sig(t, o);
        // The keywords keep a group such as "and (…)" or "then (…)" from being read as a call on
        // the keyword.
        if (f != std::string::npos && t[f].kind == Tok::Ident && !ends_select_list(t[f]) &&
            !is_kw(t[f], "and") && !is_kw(t[f], "or") && !is_kw(t[f], "not") && !is_kw(t[f], "in") &&
            !is_kw(t[f], "select") && !is_kw(t[f], "then") && !is_kw(t[f], "else") && !is_kw(t[f], "when"))
            return Operand{f, e, is_text_function(t[f], t, o)};
        // A parenthesised group is not counted as text, whatever it holds.
        return Operand{o, e, false};
    }
    if (is_name(t[e]) || t[e].kind == Tok::Number || t[e].kind == Tok::Param) {
        std::size_t f = e;
        while (true) {
            std::size_t d = prev_sig(t, f);
            if (d == std::string::npos || t[d].kind != Tok::Dot) break;
            std::size_t q = prev_sig(t, d);
            if (q == std::string::npos || !is_name(t[q])) break;
            f = q;
        }
        return Operand{f, e, false};
    }
    return std::nullopt;
}

// The mirror of operand_before. Here an identifier followed by "(" is always read as a call, with
// no keyword exclusions.
std::optional<Operand> operand_after(const Toks& t, std::size_t plus) {
    std::size_t s = next_sig(t, plus + 1);
    if (s >= t.size()) return std::nullopt;
    if (t[s].kind == Tok::String) return Operand{s, s, true};
    if (t[s].kind == Tok::LParen) return Operand{s, match_paren(t, s), false};
    if (t[s].kind == Tok::Ident) {
        std::size_t o = next_sig(t, s + 1);
        if (o < t.size() && t[o].kind == Tok::LParen)
            return Operand{s, match_paren(t, o), is_text_function(t[s], t, o)};
    }
    if (is_name(t[s]) || t[s].kind == Tok::Number || t[s].kind == Tok::Param) {
        std::size_t e = s;
        while (true) {
            std::size_t d = next_sig(t, e + 1);
            if (d >= t.size() || t[d].kind != Tok::Dot) break;
            std::size_t q = next_sig(t, d + 1);
            if (q >= t.size() || !is_name(t[q])) break;
            e = q;
        }
        return Operand{s, e, false};
    }
    return std::nullopt;
}

// A "+" becomes "||" when either of its operands is text, and that mark spreads along a chain. In
// a + b + 'x', the second "+" has a text operand, and its left operand b is the first "+"'s right
// operand, so the result is a || b || 'x'.
void rewrite_concat(Toks& t) {
    std::vector<std::size_t> pluses;
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (t[i].kind == Tok::Op && t[i].text == "+") pluses.push_back(i);
    }
    if (pluses.empty()) return;
    std::vector<bool> conv(pluses.size(), false);
    std::vector<std::optional<Operand>> left(pluses.size()), right(pluses.size());
    for (std::size_t p = 0; p < pluses.size(); ++p) {
        left[p] = operand_before(t, pluses[p]);
        right[p] = operand_after(t, pluses[p]);
        conv[p] = (left[p] && left[p]->text) || (right[p] && right[p]->text);
    }
    // A chain a + b + 'x' is text throughout: spread along operands shared by neighbours (the
    // right operand of one `+` being the left operand of another), looked up by operand.
    using Span = std::pair<std::size_t, std::size_t>;
    // Each "+" is indexed by its left and right operand spans. A span shared between two "+" signs
    // links them into one chain.
    std::map<Span, std::vector<std::size_t>> by_left, by_right;
    for (std::size_t p = 0; p < pluses.size(); ++p) {
        if (left[p]) by_left[{left[p]->first, left[p]->last}].push_back(p);
        if (right[p]) by_right[{right[p]->first, right[p]->last}].push_back(p);
    }
    std::vector<std::size_t> pending;
    for (std::size_t p = 0; p < pluses.size(); ++p)
        if (conv[p]) pending.push_back(p);
    auto spread = [&](const std::map<Span, std::vector<std::size_t>>& index,
                      const std::optional<Operand>& o) {
        if (!o) return;
        auto it = index.find({o->first, o->last});
        if (it == index.end()) return;
        for (std::size_t q : it->second) {
            if (conv[q]) continue;
            conv[q] = true;
            pending.push_back(q);
        }
    };
    // A worklist: each "+" newly marked as text passes the mark to the "+" signs sharing its
    // operands. It is pushed only once, so the loop ends.
    while (!pending.empty()) {
        const std::size_t p = pending.back();
        pending.pop_back();
        spread(by_left, right[p]);
        spread(by_right, left[p]);
    }
    for (std::size_t p = 0; p < pluses.size(); ++p) {
        if (conv[p]) t[pluses[p]].text = "||";
    }
}

// Accepts only a first top-level FROM that names the updated table itself, followed by nothing,
// WHERE or ";". For example, "UPDATE t SET x = 1 FROM t WHERE y" becomes "UPDATE t SET x = 1 WHERE
// y", losing the FROM, its table and the blanks before it. An alias after the name is refused.
void translate_update(Toks& t, std::size_t upd) {
    std::size_t tbl = next_sig(t, upd + 1);
    if (tbl >= t.size() || !is_name(t[tbl])) throw Unsupported{"UPDATE without a table"};
    const std::string target = lower(t[tbl].name);
    int depth = 0;
    for (std::size_t i = tbl + 1; i < t.size(); ++i) {
        if (t[i].kind == Tok::LParen) ++depth;
        if (t[i].kind == Tok::RParen) --depth;
        if (depth != 0 || !is_kw(t[i], "from")) continue;
        std::size_t a = next_sig(t, i + 1);
        std::size_t b = next_sig(t, a + 1);
        bool own = a < t.size() && is_name(t[a]) && lower(t[a].name) == target &&
                   (b >= t.size() || is_kw(t[b], "where") || t[b].kind == Tok::Semi);
        if (!own) throw Unsupported{"UPDATE … FROM other tables"};
        std::size_t from = i;
        while (from > 0 && t[from - 1].kind == Tok::Space) --from;
        t.erase(t.begin() + static_cast<std::ptrdiff_t>(from),
                t.begin() + static_cast<std::ptrdiff_t>(a + 1));
        return;
    }
}

void translate_delete(Toks& t, std::size_t del) {
    std::size_t a = next_sig(t, del + 1);
    // "DELETE t WHERE …" gains the FROM that SQLite's syntax requires, giving "DELETE FROM t WHERE
    // …".
    if (a < t.size() && is_name(t[a]) && !is_kw(t[a], "from")) {
        t.insert(t.begin() + static_cast<std::ptrdiff_t>(a),
                 {make(Tok::Ident, "FROM"), make(Tok::Space, " ")});
    }
    // DELETE FROM t FROM … is the server's join delete.
    int depth = 0;
    int froms = 0;
    for (auto& tk : t) {
        if (tk.kind == Tok::LParen) ++depth;
        if (tk.kind == Tok::RParen) --depth;
        if (depth == 0 && is_kw(tk, "from")) ++froms;
    }
    if (froms > 1) throw Unsupported{"DELETE … FROM other tables"};
}

// The owner prefix: dbo.name → name, in one pass however many names carry it.
void drop_owner_prefix(Toks& t) {
    // The token right after a dropped prefix is kept as it stands, even another "dbo".
    std::size_t kept = 0;
    // Compacts in place: kept is where the next kept token goes. So "dbo.t" becomes "t", and
    // "dbo.dbo.t" becomes "dbo.t".
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (i + 1 < t.size() && is_name(t[i]) && lower(t[i].name) == "dbo" && t[i + 1].kind == Tok::Dot) {
            i += 2;  // past the name and its dot
            if (i >= t.size()) break;
        }
        if (kept != i) t[kept] = std::move(t[i]);
        ++kept;
    }
    t.resize(kept);
}

Translation translate(std::string_view sql, SqliteTarget target) {
    Toks t = tokenize(sql);
    // One statement per text: a trailing semicolon is allowed, a second statement is not.
    for (std::size_t i = 0; i < t.size(); ++i) {
        // A ";" followed by any significant token means a second statement.
        if (t[i].kind == Tok::Semi && next_sig(t, i + 1) < t.size())
            throw Unsupported{"more than one statement in one text"};
    }
    // Owner prefixes are dropped first, so every later check sees plain names.
    drop_owner_prefix(t);
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (is_kw(t[i], "exec") || is_kw(t[i], "execute")) throw Unsupported{"EXEC"};
        if (is_kw(t[i], "declare")) throw Unsupported{"DECLARE"};
        // WITH followed by "(" and a name other than SELECT is read as a table hint and refused.
        if (is_kw(t[i], "with")) {
            std::size_t o = next_sig(t, i + 1);
            if (o < t.size() && t[o].kind == Tok::LParen) {
                std::size_t h = next_sig(t, o + 1);
                if (h < t.size() && t[h].kind == Tok::Ident && !is_kw(t[h], "select"))
                    throw Unsupported{"table hint WITH (" + t[h].name + ")"};
            }
        }
    }
    std::size_t first = next_sig(t, 0);
    if (first >= t.size()) throw Unsupported{"an empty statement"};
    // A copy: the rewrites below insert and erase tokens, which would leave a reference dangling.
    const Token head = t[first];
    if (is_kw(head, "create")) {
        std::size_t k = next_sig(t, first + 1);
        if (k < t.size() && (is_kw(t[k], "procedure") || is_kw(t[k], "proc")))
            throw Unsupported{"stored procedure (CREATE PROCEDURE)"};
        if (k < t.size() && is_kw(t[k], "function")) throw Unsupported{"CREATE FUNCTION"};
        if (k < t.size() && is_kw(t[k], "trigger"))
            throw Unsupported{"trigger in the server dialect (CREATE TRIGGER)"};
        rewrite_calls(t, target);
        if (k < t.size() && is_kw(t[k], "table")) {
            translate_create_table(t, k);
        } else {
            // Scans for the first of INDEX, VIEW or AS. Only an INDEX found before the others
            // marks CREATE [UNIQUE] INDEX, while CREATE VIEW … AS SELECT gets only the general
            // rewrites.
            std::size_t j = k;
            while (j < t.size() && !is_kw(t[j], "index") && !is_kw(t[j], "view") && !is_kw(t[j], "as"))
                j = next_sig(t, j + 1);
            if (j < t.size() && is_kw(t[j], "index")) translate_create_index(t);
        }
        rewrite_selects(t);
        rewrite_concat(t);
    } else if (is_kw(head, "drop")) {
        std::size_t k = next_sig(t, first + 1);
        if (k >= t.size()) throw Unsupported{"DROP without an object"};
        translate_drop(t, k);
    } else if (is_kw(head, "alter")) {
        for (std::size_t i = first + 1; i < t.size(); ++i) {
            // A second ALTER within the statement, as in ALTER TABLE t ALTER COLUMN, is refused.
            if (is_kw(t[i], "alter")) throw Unsupported{"ALTER COLUMN"};
        }
        rewrite_calls(t, target);
        rewrite_concat(t);
    } else {
        if (is_kw(head, "begin") || is_kw(head, "commit") || is_kw(head, "rollback") || is_kw(head, "save"))
            throw Unsupported{"transaction statement " + head.text +
                              " (use the transaction object's commit and rollback)"};
        if (is_kw(head, "set") || is_kw(head, "use") || is_kw(head, "go") || is_kw(head, "print") ||
            is_kw(head, "if") || is_kw(head, "while") || is_kw(head, "truncate"))
            throw Unsupported{head.text + " statement"};
        // rewrite_calls runs before rewrite_concat because is_text_function reads convert's type
        // only after it has become a string literal.
        rewrite_calls(t, target);
        if (is_kw(head, "update")) translate_update(t, first);
        if (is_kw(head, "delete")) translate_delete(t, first);
        rewrite_selects(t);
        rewrite_concat(t);
    }
    return Translation{true, join(t), {}};
}

}  // namespace

// Only Unsupported is caught. Its reason becomes the failed Translation's message.
Translation translate_to_sqlite(std::string_view server_sql, SqliteTarget target) {
    try {
        return translate(server_sql, target);
    } catch (const Unsupported& u) {
        return Translation{false, {}, "Not supported by the embedded database: " + u.what};
    }
}

// Results, refusals included, are kept by the exact statement text, so the same text is translated
// once for this cache's target. Text differing only in spacing or case is a separate entry.
const Translation& DialectCache::get(std::string_view server_sql) {
    auto it = cache_.find(std::string(server_sql));
    if (it != cache_.end()) return it->second;
    return cache_.emplace(std::string(server_sql), translate_to_sqlite(server_sql, target_)).first->second;
}

}  // namespace rt::sql
