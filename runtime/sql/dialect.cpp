#include "runtime/sql/dialect.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <vector>

namespace rt::sql {

namespace {

enum class Tok { Ident, Quoted, String, Number, Param, Op, LParen, RParen, Comma, Dot, Semi, Space };

struct Token {
    Tok kind;
    std::string text;  // the text written out
    std::string name;  // identifiers: the bare name (brackets and quotes removed)
};

struct Unsupported {
    std::string what;
};

std::string lower(std::string_view s) {
    std::string r(s);
    for (char& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return r;
}

bool ident_char(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$' || c == '@' || c == '#' ||
           (static_cast<unsigned char>(c) & 0x80);
}

// Words that cannot stand bare as a name in SQLite; a bracketed name that is one of them, or
// that is not a plain word, is written in double quotes.
bool needs_quotes(std::string_view name) {
    static const char* const kReserved[] = {"abort",
                                            "action",
                                            "add",
                                            "after",
                                            "all",
                                            "alter",
                                            "analyze",
                                            "and",
                                            "as",
                                            "asc",
                                            "attach",
                                            "autoincrement",
                                            "before",
                                            "begin",
                                            "between",
                                            "by",
                                            "cascade",
                                            "case",
                                            "cast",
                                            "check",
                                            "collate",
                                            "column",
                                            "commit",
                                            "conflict",
                                            "constraint",
                                            "create",
                                            "cross",
                                            "current",
                                            "current_date",
                                            "current_time",
                                            "current_timestamp",
                                            "database",
                                            "default",
                                            "deferrable",
                                            "deferred",
                                            "delete",
                                            "desc",
                                            "detach",
                                            "distinct",
                                            "do",
                                            "drop",
                                            "each",
                                            "else",
                                            "end",
                                            "escape",
                                            "except",
                                            "exclusive",
                                            "exists",
                                            "explain",
                                            "fail",
                                            "filter",
                                            "for",
                                            "foreign",
                                            "from",
                                            "full",
                                            "glob",
                                            "group",
                                            "having",
                                            "if",
                                            "ignore",
                                            "immediate",
                                            "in",
                                            "index",
                                            "indexed",
                                            "initially",
                                            "inner",
                                            "insert",
                                            "instead",
                                            "intersect",
                                            "into",
                                            "is",
                                            "isnull",
                                            "join",
                                            "key",
                                            "left",
                                            "like",
                                            "limit",
                                            "match",
                                            "natural",
                                            "no",
                                            "not",
                                            "nothing",
                                            "notnull",
                                            "null",
                                            "of",
                                            "offset",
                                            "on",
                                            "or",
                                            "order",
                                            "outer",
                                            "over",
                                            "plan",
                                            "pragma",
                                            "primary",
                                            "query",
                                            "raise",
                                            "recursive",
                                            "references",
                                            "regexp",
                                            "reindex",
                                            "release",
                                            "rename",
                                            "replace",
                                            "restrict",
                                            "right",
                                            "rollback",
                                            "row",
                                            "savepoint",
                                            "select",
                                            "set",
                                            "table",
                                            "temp",
                                            "temporary",
                                            "then",
                                            "to",
                                            "transaction",
                                            "trigger",
                                            "union",
                                            "unique",
                                            "update",
                                            "using",
                                            "vacuum",
                                            "values",
                                            "view",
                                            "virtual",
                                            "when",
                                            "where",
                                            "window",
                                            "with",
                                            "without"};
    if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0]))) return true;
    for (char c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' &&
            !(static_cast<unsigned char>(c) & 0x80))
            return true;
    }
    std::string l = lower(name);
    for (const char* r : kReserved) {
        if (l == r) return true;
    }
    return false;
}

std::vector<Token> tokenize(std::string_view s) {
    std::vector<Token> out;
    std::size_t i = 0;
    const std::size_t n = s.size();
    auto push = [&](Tok k, std::size_t from, std::size_t to, std::string name = {}) {
        out.push_back({k, std::string(s.substr(from, to - from)), std::move(name)});
    };
    while (i < n) {
        const char c = s[i];
        const std::size_t start = i;
        if (std::isspace(static_cast<unsigned char>(c))) {
            while (i < n && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
            push(Tok::Space, start, i);
        } else if (c == '-' && i + 1 < n && s[i + 1] == '-') {
            while (i < n && s[i] != '\n') ++i;
            out.push_back({Tok::Space, " ", {}});
        } else if (c == '/' && i + 1 < n && s[i + 1] == '*') {
            std::size_t e = s.find("*/", i + 2);
            if (e == std::string_view::npos) throw Unsupported{"unterminated comment"};
            i = e + 2;
            out.push_back({Tok::Space, " ", {}});
        } else if (c == '\'' || ((c == 'N' || c == 'n') && i + 1 < n && s[i + 1] == '\'')) {
            std::size_t j = (c == '\'') ? i + 1 : i + 2;
            while (true) {
                if (j >= n) throw Unsupported{"unterminated text literal"};
                if (s[j] == '\'') {
                    if (j + 1 < n && s[j + 1] == '\'') {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            // N'…' is the same literal in SQLite without its prefix.
            std::size_t lit = (c == '\'') ? i : i + 1;
            out.push_back({Tok::String, std::string(s.substr(lit, j + 1 - lit)), {}});
            i = j + 1;
        } else if (c == '[') {
            std::size_t e = s.find(']', i + 1);
            if (e == std::string_view::npos) throw Unsupported{"unterminated bracketed name"};
            std::string name(s.substr(i + 1, e - i - 1));
            i = e + 1;
            std::string text = needs_quotes(name) ? "\"" + name + "\"" : name;
            out.push_back({Tok::Quoted, text, name});
        } else if (c == '"') {
            std::size_t e = s.find('"', i + 1);
            if (e == std::string_view::npos) throw Unsupported{"unterminated quoted name"};
            std::string name(s.substr(i + 1, e - i - 1));
            i = e + 1;
            push(Tok::Quoted, start, i, name);
        } else if (std::isdigit(static_cast<unsigned char>(c)) ||
                   (c == '.' && i + 1 < n && std::isdigit(static_cast<unsigned char>(s[i + 1])))) {
            while (i < n && (std::isalnum(static_cast<unsigned char>(s[i])) || s[i] == '.')) ++i;
            push(Tok::Number, start, i);
        } else if (ident_char(c)) {
            while (i < n && ident_char(s[i])) ++i;
            std::string name(s.substr(start, i - start));
            if (name[0] == '@') throw Unsupported{"variable or system function " + name};
            if (name[0] == '#') throw Unsupported{"temporary table " + name};
            push(Tok::Ident, start, i, name);
        } else if (c == ':' && i + 1 < n && ident_char(s[i + 1])) {
            std::size_t j = i + 1;
            while (j < n && ident_char(s[j])) ++j;
            throw Unsupported{"host variable " + std::string(s.substr(i, j - i)) +
                              " (values are bound as ? parameters)"};
        } else if (c == '?') {
            ++i;
            push(Tok::Param, start, i);
        } else if (c == '(') {
            ++i;
            push(Tok::LParen, start, i);
        } else if (c == ')') {
            ++i;
            push(Tok::RParen, start, i);
        } else if (c == ',') {
            ++i;
            push(Tok::Comma, start, i);
        } else if (c == '.') {
            ++i;
            push(Tok::Dot, start, i);
        } else if (c == ';') {
            ++i;
            push(Tok::Semi, start, i);
        } else {
            static const char* const kOps[] = {"<>", "!=", "<=", ">=", "||", "!<", "!>", "=", "<", ">",
                                               "+",  "-",  "*",  "/",  "%",  "&",  "|",  "^", "~"};
            bool found = false;
            for (const char* op : kOps) {
                std::string_view o(op);
                if (s.substr(i, o.size()) == o) {
                    i += o.size();
                    std::string text(o);
                    if (o == "!<") text = ">=";
                    if (o == "!>") text = "<=";
                    out.push_back({Tok::Op, text, {}});
                    found = true;
                    break;
                }
            }
            if (!found) throw Unsupported{std::string("character '") + c + "'"};
        }
    }
    return out;
}

// ---- helpers over a token vector ----------------------------------------------------------

using Toks = std::vector<Token>;

bool is_kw(const Token& t, std::string_view kw) {
    return t.kind == Tok::Ident && t.name.size() == kw.size() && lower(t.name) == kw;
}

bool is_name(const Token& t) {
    return t.kind == Tok::Ident || t.kind == Tok::Quoted;
}

std::size_t next_sig(const Toks& t, std::size_t i) {
    while (i < t.size() && t[i].kind == Tok::Space) ++i;
    return i;
}

std::size_t prev_sig(const Toks& t, std::size_t i) {  // last significant index before i, or npos
    while (i > 0) {
        --i;
        if (t[i].kind != Tok::Space) return i;
    }
    return std::string::npos;
}

std::size_t match_paren(const Toks& t, std::size_t open) {
    int depth = 0;
    for (std::size_t i = open; i < t.size(); ++i) {
        if (t[i].kind == Tok::LParen) ++depth;
        if (t[i].kind == Tok::RParen && --depth == 0) return i;
    }
    throw Unsupported{"unbalanced parentheses"};
}

std::size_t match_paren_back(const Toks& t, std::size_t close) {
    int depth = 0;
    for (std::size_t i = close + 1; i-- > 0;) {
        if (t[i].kind == Tok::RParen) ++depth;
        if (t[i].kind == Tok::LParen && --depth == 0) return i;
    }
    throw Unsupported{"unbalanced parentheses"};
}

std::string join(const Toks& t, std::size_t from = 0, std::size_t to = std::string::npos) {
    std::string s;
    to = std::min(to, t.size());
    for (std::size_t i = from; i < to; ++i) s += t[i].text;
    return s;
}

Token make(Tok k, std::string text) {
    Token t{k, text, {}};
    if (k == Tok::Ident) t.name = text;
    return t;
}

std::string quote_text(std::string_view s) {
    std::string r = "'";
    for (char c : s) {
        r += c;
        if (c == '\'') r += '\'';
    }
    return r + "'";
}

// ---- function calls ------------------------------------------------------------------------

const char* const kTextFunctions[] = {"ltrim", "rtrim", "upper",   "lower", "substring",
                                      "left",  "right", "replace", "char",  "space",
                                      "str",   "nchar", "reverse", "stuff", "replicate"};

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
            if (depth == 0 && t[k].kind == Tok::String) return true;
        }
        return false;
    }
    for (const char* f : kTextFunctions) {
        if (l == f) return true;
    }
    return false;
}

void rewrite_calls(Toks& t) {
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (t[i].kind != Tok::Ident) continue;
        std::size_t open = next_sig(t, i + 1);
        if (open >= t.size() || t[open].kind != Tok::LParen) continue;
        // Not a call when the name qualifies a column list, as in "INSERT INTO t (…)".
        std::size_t before = prev_sig(t, i);
        if (before != std::string::npos &&
            (is_kw(t[before], "into") || is_kw(t[before], "table") || is_kw(t[before], "on") ||
             is_kw(t[before], "index") || is_kw(t[before], "view") || t[before].kind == Tok::Dot))
            continue;
        const std::string l = lower(t[i].name);
        if (l == "isnull") {
            t[i].text = "ifnull";
        } else if (l == "left" || l == "right") {
            // LEFT and RIGHT are join keywords in SQLite: the quoted name calls the function.
            // "LEFT (" opening a join's parenthesised table is not a call.
            std::size_t first = next_sig(t, open + 1);
            if (first < t.size() && is_kw(t[first], "select")) continue;
            t[i].text = "\"" + l + "\"";
        } else if (l == "convert" || l == "dateadd" || l == "datediff" || l == "datepart" ||
                   l == "datename") {
            // The first argument is a type or a date part, not an expression: it becomes text.
            std::size_t close = match_paren(t, open);
            std::size_t end = open + 1;
            int depth = 0;
            for (; end < close; ++end) {
                if (t[end].kind == Tok::LParen) ++depth;
                if (t[end].kind == Tok::RParen) --depth;
                if (depth == 0 && t[end].kind == Tok::Comma) break;
            }
            if (end == close) throw Unsupported{l + " without a second argument"};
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
            t.erase(t.begin() + static_cast<std::ptrdiff_t>(open + 1),
                    t.begin() + static_cast<std::ptrdiff_t>(end));
            t.insert(t.begin() + static_cast<std::ptrdiff_t>(open + 1), make(Tok::String, quote_text(arg)));
        }
    }
}

// ---- `alias = expr` select items and TOP n --------------------------------------------------

bool ends_select_list(const Token& t) {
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
        if (t[i].kind == Tok::RParen && --depth < 0) return i;
        if (t[i].kind == Tok::Semi && depth == 0) return i;
    }
    return t.size();
}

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
        t.erase(t.begin() + static_cast<std::ptrdiff_t>(i),
                t.begin() + static_cast<std::ptrdiff_t>(next_sig(t, last + 1)));
    }
    // Select items: split at commas of this level up to the end of the list.
    std::size_t item = i;
    int depth = 0;
    std::size_t k = i;
    auto fix_item = [&](std::size_t from, std::size_t to) {
        std::size_t a = next_sig(t, from);
        if (a >= to || !is_name(t[a])) return;
        std::size_t eq = next_sig(t, a + 1);
        if (eq >= to || t[eq].kind != Tok::Op || t[eq].text != "=") return;
        // alias = expression  →  expression AS alias
        Token alias = t[a];
        std::size_t e = next_sig(t, eq + 1);
        if (e >= to) return;  // "alias =" without an expression: left for the engine to refuse
        std::size_t last = prev_sig(t, to);
        Toks expr(t.begin() + static_cast<std::ptrdiff_t>(e),
                  t.begin() + static_cast<std::ptrdiff_t>(last + 1));
        expr.push_back(make(Tok::Space, " "));
        expr.push_back(make(Tok::Ident, "AS"));
        expr.push_back(make(Tok::Space, " "));
        expr.push_back(alias);
        t.erase(t.begin() + static_cast<std::ptrdiff_t>(a),
                t.begin() + static_cast<std::ptrdiff_t>(last + 1));
        t.insert(t.begin() + static_cast<std::ptrdiff_t>(a), expr.begin(), expr.end());
        k += expr.size() - (last + 1 - a);
    };
    for (; k < t.size(); ++k) {
        const Token& tk = t[k];
        if (tk.kind == Tok::LParen) ++depth;
        if (tk.kind == Tok::RParen) {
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
    if (k < t.size() && is_kw(t[k], "into")) throw Unsupported{"SELECT … INTO a table"};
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
    for (auto it = sels.rbegin(); it != sels.rend(); ++it) rewrite_select(t, *it);
}

// ---- `+` between texts → `||` ---------------------------------------------------------------

struct Operand {
    std::size_t first, last;
    bool text;
};

std::optional<Operand> operand_before(const Toks& t, std::size_t plus) {
    std::size_t e = prev_sig(t, plus);
    if (e == std::string::npos) return std::nullopt;
    if (t[e].kind == Tok::String) return Operand{e, e, true};
    if (t[e].kind == Tok::RParen) {
        std::size_t o = match_paren_back(t, e);
        std::size_t f = prev_sig(t, o);
        if (f != std::string::npos && t[f].kind == Tok::Ident && !ends_select_list(t[f]) &&
            !is_kw(t[f], "and") && !is_kw(t[f], "or") && !is_kw(t[f], "not") && !is_kw(t[f], "in") &&
            !is_kw(t[f], "select") && !is_kw(t[f], "then") && !is_kw(t[f], "else") && !is_kw(t[f], "when"))
            return Operand{f, e, is_text_function(t[f], t, o)};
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
    // A chain a + b + 'x' is text throughout: spread along operands shared by neighbours.
    for (bool changed = true; changed;) {
        changed = false;
        for (std::size_t p = 0; p < pluses.size(); ++p) {
            if (conv[p]) continue;
            for (std::size_t q = 0; q < pluses.size(); ++q) {
                if (!conv[q] || q == p) continue;
                bool shares = (right[p] && left[q] && right[p]->first == left[q]->first &&
                               right[p]->last == left[q]->last) ||
                              (left[p] && right[q] && left[p]->first == right[q]->first &&
                               left[p]->last == right[q]->last);
                if (shares) {
                    conv[p] = true;
                    changed = true;
                    break;
                }
            }
        }
    }
    for (std::size_t p = 0; p < pluses.size(); ++p) {
        if (conv[p]) t[pluses[p]].text = "||";
    }
}

// ---- statements ----------------------------------------------------------------------------

bool is_text_type(const std::string& base) {
    return base == "char" || base == "varchar" || base == "nchar" || base == "nvarchar" || base == "text" ||
           base == "ntext" || base == "character";
}

// Skips "ON name" and "TEXTIMAGE_ON name" file-group clauses starting at i; returns the index
// after them.
std::size_t skip_filegroups(const Toks& t, std::size_t i) {
    while (true) {
        std::size_t a = next_sig(t, i);
        if (a >= t.size() || !(is_kw(t[a], "on") || is_kw(t[a], "textimage_on"))) return i;
        std::size_t b = next_sig(t, a + 1);
        if (b >= t.size() || !is_name(t[b])) return i;
        std::size_t c = next_sig(t, b + 1);
        if (c < t.size() && t[c].kind == Tok::LParen) return i;  // "ON table (cols)"
        i = b + 1;
    }
}

Toks strip_clustered(Toks item) {
    Toks out;
    for (auto& tk : item) {
        if (is_kw(tk, "clustered") || is_kw(tk, "nonclustered")) {
            if (!out.empty() && out.back().kind == Tok::Space) out.pop_back();
            continue;
        }
        out.push_back(std::move(tk));
    }
    return out;
}

Toks trim_toks(Toks t) {
    while (!t.empty() && t.front().kind == Tok::Space) t.erase(t.begin());
    while (!t.empty() && t.back().kind == Tok::Space) t.pop_back();
    return t;
}

std::vector<std::string> key_columns(const Toks& item) {
    std::vector<std::string> cols;
    for (std::size_t i = 0; i < item.size(); ++i) {
        if (item[i].kind != Tok::LParen) continue;
        std::size_t close = match_paren(item, i);
        for (std::size_t k = i + 1; k < close; ++k) {
            if (is_name(item[k]) && !is_kw(item[k], "asc") && !is_kw(item[k], "desc"))
                cols.push_back(lower(item[k].name));
        }
        break;
    }
    return cols;
}

void translate_create_table(Toks& t, std::size_t table_kw) {
    std::size_t name = next_sig(t, table_kw + 1);
    std::size_t open = next_sig(t, name + 1);
    while (open < t.size() && t[open].kind == Tok::Dot) open = next_sig(t, next_sig(t, open + 1) + 1);
    if (open >= t.size() || t[open].kind != Tok::LParen)
        throw Unsupported{"CREATE TABLE without a column list"};
    std::size_t close = match_paren(t, open);
    // Options after the column list: only file groups are allowed (and dropped).
    std::size_t tail = skip_filegroups(t, close + 1);
    std::size_t extra = next_sig(t, tail);
    if (extra < t.size() && t[extra].kind != Tok::Semi)
        throw Unsupported{"CREATE TABLE option " + t[extra].text};
    Toks trailing;
    for (std::size_t i = tail; i < t.size(); ++i) {
        if (t[i].kind == Tok::Space || t[i].kind == Tok::Semi) trailing.push_back(t[i]);
    }
    // Split the body into items.
    std::vector<Toks> items;
    std::vector<Toks> seps;  // the comma and the blanks around it, to keep the layout
    {
        Toks cur;
        int depth = 0;
        for (std::size_t i = open + 1; i < close; ++i) {
            if (t[i].kind == Tok::LParen) ++depth;
            if (t[i].kind == Tok::RParen) --depth;
            if (depth == 0 && t[i].kind == Tok::Comma) {
                items.push_back(cur);
                cur.clear();
                continue;
            }
            cur.push_back(t[i]);
        }
        items.push_back(cur);
    }
    // Find the identity column first: its key constraint is folded into it.
    std::string identity_col;
    for (const Toks& it : items) {
        for (std::size_t i = 0; i < it.size(); ++i) {
            if (!is_kw(it[i], "identity")) continue;
            std::size_t a = next_sig(it, 0);
            identity_col = lower(it[a].name);
        }
    }
    std::vector<Toks> out_items;
    Toks folded_tail;  // layout after a folded last item, kept before the closing parenthesis
    for (Toks& it : items) {
        folded_tail.clear();
        std::size_t a = next_sig(it, 0);
        if (a >= it.size()) throw Unsupported{"empty item in CREATE TABLE"};
        // Leading layout (line breaks, indentation) stays as written.
        Toks lead(it.begin(), it.begin() + static_cast<std::ptrdiff_t>(a));
        Toks body = trim_toks(Toks(it.begin() + static_cast<std::ptrdiff_t>(a), it.end()));
        Toks trail;
        for (std::size_t i = it.size(); i > a && it[i - 1].kind == Tok::Space; --i)
            trail.insert(trail.begin(), it[i - 1]);
        const bool constraint = is_kw(body[0], "constraint") || is_kw(body[0], "primary") ||
                                is_kw(body[0], "unique") || is_kw(body[0], "foreign") ||
                                is_kw(body[0], "check");
        if (constraint) {
            // Drop file groups after the key's column list.
            Toks b = strip_clustered(body);
            for (std::size_t i = 0; i < b.size(); ++i) {
                if (b[i].kind == Tok::LParen) {
                    std::size_t c = match_paren(b, i);
                    std::size_t rest = skip_filegroups(b, c + 1);
                    std::size_t more = next_sig(b, rest);
                    if (more < b.size() && is_kw(b[more], "with"))
                        throw Unsupported{"index option WITH in CREATE TABLE"};
                    b.erase(b.begin() + static_cast<std::ptrdiff_t>(c + 1),
                            b.begin() + static_cast<std::ptrdiff_t>(rest));
                    break;
                }
            }
            bool primary =
                std::any_of(b.begin(), b.end(), [](const Token& x) { return is_kw(x, "primary"); });
            if (primary && !identity_col.empty()) {
                auto cols = key_columns(b);
                if (cols.size() == 1 && cols[0] == identity_col) {  // folded into the column
                    folded_tail = trail;
                    continue;
                }
                throw Unsupported{"IDENTITY column that is not the whole primary key"};
            }
            Toks item = lead;
            item.insert(item.end(), b.begin(), b.end());
            item.insert(item.end(), trail.begin(), trail.end());
            out_items.push_back(item);
            continue;
        }
        // A column: name, type [(args)], then its constraints.
        std::size_t ty = next_sig(body, 1);
        if (ty >= body.size() || !is_name(body[ty]))
            throw Unsupported{"column " + body[0].text + " without a type"};
        std::string base = lower(body[ty].name);
        std::size_t ty_end = ty;
        std::size_t p = next_sig(body, ty + 1);
        if (p < body.size() && body[p].kind == Tok::LParen) ty_end = match_paren(body, p);
        Toks col;
        col.insert(col.end(), body.begin(), body.begin() + static_cast<std::ptrdiff_t>(ty));
        bool identity = false;
        Toks rest;
        for (std::size_t i = ty_end + 1; i < body.size(); ++i) {
            if (is_kw(body[i], "identity")) {
                identity = true;
                std::size_t o = next_sig(body, i + 1);
                if (o < body.size() && body[o].kind == Tok::LParen) {
                    std::size_t c = match_paren(body, o);
                    std::string args;
                    for (std::size_t k = o + 1; k < c; ++k)
                        if (body[k].kind != Tok::Space) args += body[k].text;
                    if (args != "1,1") throw Unsupported{"IDENTITY (" + args + ")"};
                    i = c;
                }
                continue;
            }
            if (is_kw(body[i], "rowguidcol")) throw Unsupported{"ROWGUIDCOL"};
            rest.push_back(body[i]);
        }
        rest = trim_toks(rest);
        if (identity) {
            if (base != "int" && base != "integer" && base != "bigint")
                throw Unsupported{"IDENTITY on a column of type " + base};
            col.push_back(make(Tok::Ident, "INTEGER PRIMARY KEY AUTOINCREMENT"));
        } else if (base == "image") {
            col.push_back(make(Tok::Ident, "BLOB"));
        } else {
            col.insert(col.end(), body.begin() + static_cast<std::ptrdiff_t>(ty),
                       body.begin() + static_cast<std::ptrdiff_t>(ty_end + 1));
            if (is_text_type(base)) {
                bool has_collate =
                    std::any_of(rest.begin(), rest.end(), [](const Token& x) { return is_kw(x, "collate"); });
                if (!has_collate) col.push_back(make(Tok::Ident, " COLLATE RTRIM"));
            }
        }
        if (!rest.empty()) {
            col.push_back(make(Tok::Space, " "));
            col.insert(col.end(), rest.begin(), rest.end());
        }
        Toks item = lead;
        item.insert(item.end(), col.begin(), col.end());
        item.insert(item.end(), trail.begin(), trail.end());
        out_items.push_back(item);
    }
    if (!out_items.empty() && !folded_tail.empty()) {
        Toks& last = out_items.back();
        while (!last.empty() && last.back().kind == Tok::Space) last.pop_back();
    }
    Toks out(t.begin(), t.begin() + static_cast<std::ptrdiff_t>(open + 1));
    for (std::size_t i = 0; i < out_items.size(); ++i) {
        if (i) out.push_back(make(Tok::Comma, ","));
        out.insert(out.end(), out_items[i].begin(), out_items[i].end());
    }
    out.insert(out.end(), folded_tail.begin(), folded_tail.end());
    out.push_back(t[close]);
    out.insert(out.end(), trailing.begin(), trailing.end());
    t = std::move(out);
}

void translate_create_index(Toks& t) {
    t = strip_clustered(std::move(t));
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (!is_kw(t[i], "on")) continue;
        std::size_t tbl = next_sig(t, i + 1);
        std::size_t open = next_sig(t, tbl + 1);
        if (open >= t.size() || t[open].kind != Tok::LParen) continue;
        std::size_t close = match_paren(t, open);
        std::size_t rest = skip_filegroups(t, close + 1);
        std::size_t more = next_sig(t, rest);
        if (more < t.size() && is_kw(t[more], "with")) throw Unsupported{"index option WITH"};
        t.erase(t.begin() + static_cast<std::ptrdiff_t>(close + 1),
                t.begin() + static_cast<std::ptrdiff_t>(rest));
        return;
    }
}

void translate_drop(Toks& t, std::size_t kind_at) {
    const Token& kind = t[kind_at];
    if (is_kw(kind, "procedure") || is_kw(kind, "proc"))
        throw Unsupported{"stored procedure (DROP PROCEDURE)"};
    if (!(is_kw(kind, "table") || is_kw(kind, "view") || is_kw(kind, "trigger") || is_kw(kind, "index")))
        throw Unsupported{"DROP " + kind.text};
    if (!is_kw(kind, "index")) return;
    // DROP INDEX table.index  /  DROP INDEX index ON table  →  DROP INDEX index
    std::size_t a = next_sig(t, kind_at + 1);
    std::size_t d = next_sig(t, a + 1);
    if (d < t.size() && t[d].kind == Tok::Dot) {
        t.erase(t.begin() + static_cast<std::ptrdiff_t>(a),
                t.begin() + static_cast<std::ptrdiff_t>(next_sig(t, d + 1)));
        return;
    }
    if (d < t.size() && is_kw(t[d], "on")) {
        std::size_t tbl = next_sig(t, d + 1);
        t.erase(t.begin() + static_cast<std::ptrdiff_t>(a + 1),
                t.begin() + static_cast<std::ptrdiff_t>(tbl + 1));
    }
}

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

Translation translate(std::string_view sql) {
    Toks t = tokenize(sql);
    // One statement per text: a trailing semicolon is allowed, a second statement is not.
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (t[i].kind == Tok::Semi && next_sig(t, i + 1) < t.size())
            throw Unsupported{"more than one statement in one text"};
    }
    // The owner prefix: dbo.name → name.
    for (std::size_t i = 0; i + 1 < t.size(); ++i) {
        if (is_name(t[i]) && lower(t[i].name) == "dbo" && t[i + 1].kind == Tok::Dot)
            t.erase(t.begin() + static_cast<std::ptrdiff_t>(i),
                    t.begin() + static_cast<std::ptrdiff_t>(i + 2));
    }
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (is_kw(t[i], "exec") || is_kw(t[i], "execute")) throw Unsupported{"EXEC"};
        if (is_kw(t[i], "declare")) throw Unsupported{"DECLARE"};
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
    const Token& head = t[first];
    if (is_kw(head, "create")) {
        std::size_t k = next_sig(t, first + 1);
        if (k < t.size() && (is_kw(t[k], "procedure") || is_kw(t[k], "proc")))
            throw Unsupported{"stored procedure (CREATE PROCEDURE)"};
        if (k < t.size() && is_kw(t[k], "function")) throw Unsupported{"CREATE FUNCTION"};
        if (k < t.size() && is_kw(t[k], "trigger"))
            throw Unsupported{"trigger in the server dialect (CREATE TRIGGER)"};
        rewrite_calls(t);
        if (k < t.size() && is_kw(t[k], "table")) {
            translate_create_table(t, k);
        } else {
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
        for (auto& tk : t) {
            if (is_kw(tk, "alter") && &tk != &t[first]) throw Unsupported{"ALTER COLUMN"};
        }
        rewrite_calls(t);
        rewrite_concat(t);
    } else {
        if (is_kw(head, "begin") || is_kw(head, "commit") || is_kw(head, "rollback") || is_kw(head, "save"))
            throw Unsupported{"transaction statement " + head.text +
                              " (use the transaction object's commit and rollback)"};
        if (is_kw(head, "set") || is_kw(head, "use") || is_kw(head, "go") || is_kw(head, "print") ||
            is_kw(head, "if") || is_kw(head, "while") || is_kw(head, "truncate"))
            throw Unsupported{head.text + " statement"};
        rewrite_calls(t);
        if (is_kw(head, "update")) translate_update(t, first);
        if (is_kw(head, "delete")) translate_delete(t, first);
        rewrite_selects(t);
        rewrite_concat(t);
    }
    return Translation{true, join(t), {}};
}

}  // namespace

Translation translate_to_sqlite(std::string_view server_sql) {
    try {
        return translate(server_sql);
    } catch (const Unsupported& u) {
        return Translation{false, {}, "Not supported by the embedded database: " + u.what};
    }
}

const Translation& DialectCache::get(std::string_view server_sql) {
    auto it = cache_.find(std::string(server_sql));
    if (it != cache_.end()) return it->second;
    return cache_.emplace(std::string(server_sql), translate_to_sqlite(server_sql)).first->second;
}

}  // namespace rt::sql
