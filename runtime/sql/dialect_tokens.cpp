/*
 * Splits one server-dialect statement into tokens that keep its layout, so that joining every
 * token's text gives back a SQLite statement. Comments become a single blank, bracketed names
 * become bare or double-quoted names, the N of N'…' is dropped, and !< and !> become >= and <=.
 * Anything with no SQLite form (@x, #x, :x, an unknown character, an unterminated literal, name or
 * comment) is thrown as Unsupported. The helpers below walk a token vector by index, skipping
 * blank tokens, and the DDL code uses them to edit tokens before join writes the text out.
 */
#include "runtime/sql/dialect_tokens.h"

#include <algorithm>
#include <cctype>

namespace rt::sql::dialect {

// Lowercases byte by byte; the cast to unsigned char keeps bytes above 127 valid arguments for
// std::tolower.
std::string lower(std::string_view s) {
    std::string r(s);
    for (char& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return r;
}

namespace {

// Bytes with the high bit set count as name characters, so a UTF-8 name stays one token; @ and #
// are included so that @x and #x are read whole and then refused by tokenize.
bool ident_char(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$' || c == '@' || c == '#' ||
           (static_cast<unsigned char>(c) & 0x80);
}

// Words that cannot stand bare as a name in SQLite; a bracketed name that is one of them, or
// that is not a plain word, is written in double quotes.
bool needs_quotes(std::string_view name) {
    // clang-format off
    static const char* const kReserved[] = {
        "abort", "action", "add", "after", "all", "alter", "analyze", "and", "as", "asc", "attach",
        "autoincrement", "before", "begin", "between", "by", "cascade", "case", "cast", "check",
        "collate", "column", "commit", "conflict", "constraint", "create", "cross", "current",
        "current_date", "current_time", "current_timestamp", "database", "default", "deferrable",
        "deferred", "delete", "desc", "detach", "distinct", "do", "drop", "each", "else", "end",
        "escape", "except", "exclusive", "exists", "explain", "fail", "filter", "for", "foreign",
        "from", "full", "glob", "group", "having", "if", "ignore", "immediate", "in", "index",
        "indexed", "initially", "inner", "insert", "instead", "intersect", "into", "is", "isnull",
        "join", "key", "left", "like", "limit", "match", "natural", "no", "not", "nothing",
        "notnull", "null", "of", "offset", "on", "or", "order", "outer", "over", "plan", "pragma",
        "primary", "query", "raise", "recursive", "references", "regexp", "reindex", "release",
        "rename", "replace", "restrict", "right", "rollback", "row", "savepoint", "select", "set",
        "table", "temp", "temporary", "then", "to", "transaction", "trigger", "union", "unique",
        "update", "using", "vacuum", "values", "view", "virtual", "when", "where", "window",
        "with", "without"};
    // clang-format on
    if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0]))) return true;
    // Any byte other than a letter, digit, underscore or high-bit byte forces quotes, e.g. "Order
    // Date"; so does an empty name or one starting with a digit.
    for (char c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' &&
            !(static_cast<unsigned char>(c) & 0x80))
            return true;
    }
    // The match ignores case, so [Order] is written "Order" in double quotes because "order" is
    // listed.
    std::string l = lower(name);
    for (const char* r : kReserved) {
        if (l == r) return true;
    }
    return false;
}

}  // namespace

Toks tokenize(std::string_view s) {
    std::vector<Token> out;
    std::size_t i = 0;
    const std::size_t n = s.size();
    // The token's text is the input slice [from, to); name is filled only for names.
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
            // The comment up to the line break becomes one blank; the line break itself then
            // becomes a blank token of its own.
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
                    // A doubled quote stands for one quote inside the literal, so 'it''s' stays a
                    // single String token.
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
            // text is what is written and name the bare name: [CustomerID] gives CustomerID,
            // [Order] gives "Order". The name ends at the first ']'.
            std::string text = needs_quotes(name) ? "\"" + name + "\"" : name;
            out.push_back({Tok::Quoted, text, name});
        } else if (c == '"') {
            std::size_t e = s.find('"', i + 1);
            if (e == std::string_view::npos) throw Unsupported{"unterminated quoted name"};
            std::string name(s.substr(i + 1, e - i - 1));
            i = e + 1;
            // A double-quoted name is kept as written, with name holding it without quotes.
            push(Tok::Quoted, start, i, name);
        } else if (std::isdigit(static_cast<unsigned char>(c)) ||
                   (c == '.' && i + 1 < n && std::isdigit(static_cast<unsigned char>(s[i + 1])))) {
            while (i < n && (std::isalnum(static_cast<unsigned char>(s[i])) || s[i] == '.')) ++i;
            push(Tok::Number, start, i);
        } else if (ident_char(c)) {
            while (i < n && ident_char(s[i])) ++i;
            std::string name(s.substr(start, i - start));
            // Only a leading @ or # is refused; they may appear inside a name.
            if (name[0] == '@') throw Unsupported{"variable or system function " + name};
            if (name[0] == '#') throw Unsupported{"temporary table " + name};
            push(Tok::Ident, start, i, name);
        } else if (c == ':' && i + 1 < n && ident_char(s[i + 1])) {
            std::size_t j = i + 1;
            while (j < n && ident_char(s[j])) ++j;
            throw Unsupported{"host variable " + std::string(s.substr(i, j - i)) +
                              " (values are bound as ? parameters)"};
        } else if (c == '?') {
            // A ? parameter is kept as its own token.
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
            // Two-character operators come before one-character ones, so "<>" is not read as "<"
            // then ">".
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

bool is_kw(const Token& t, std::string_view kw) {
    // Only unquoted words match, so [table] stays a name; kw must be given in lowercase, and the
    // sizes are compared first.
    return t.kind == Tok::Ident && t.name.size() == kw.size() && lower(t.name) == kw;
}

bool is_name(const Token& t) {
    return t.kind == Tok::Ident || t.kind == Tok::Quoted;
}

// Returns t.size() when only blanks remain; callers compare against the size before indexing.
std::size_t next_sig(const Toks& t, std::size_t i) {
    while (i < t.size() && t[i].kind == Tok::Space) ++i;
    return i;
}

// The loop stops once index 0 has been checked, so npos comes back without unsigned wraparound.
std::size_t prev_sig(const Toks& t, std::size_t i) {  // last significant index before i, or npos
    while (i > 0) {
        --i;
        if (t[i].kind != Tok::Space) return i;
    }
    return std::string::npos;
}

// open must index a "("; depth counts from it, and the returned index is its matching ")", e.g.
// the last token of "( a ( b ) )". Without a match the statement is refused.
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
    // i-- > 0 starting at close + 1 visits close first and stops after index 0.
    for (std::size_t i = close + 1; i-- > 0;) {
        if (t[i].kind == Tok::RParen) ++depth;
        if (t[i].kind == Tok::LParen && --depth == 0) return i;
    }
    throw Unsupported{"unbalanced parentheses"};
}

std::string join(const Toks& t, std::size_t from, std::size_t to) {
    std::string s;
    // The end is clamped to the vector's size, so the default npos joins through the last token.
    to = std::min(to, t.size());
    for (std::size_t i = from; i < to; ++i) s += t[i].text;
    return s;
}

Token make(Tok k, std::string text) {
    Token t{k, text, {}};
    // Ident tokens get name = text so that is_kw and is_name work on generated tokens; a
    // multi-word text such as " COLLATE RTRIM" therefore matches no single keyword.
    if (k == Tok::Ident) t.name = text;
    return t;
}

std::string quote_text(std::string_view s) {
    std::string r = "'";
    for (char c : s) {
        r += c;
        // Each single quote is doubled, so it's becomes 'it''s'.
        if (c == '\'') r += '\'';
    }
    return r + "'";
}

}  // namespace rt::sql::dialect
