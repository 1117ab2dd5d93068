/*
 * Reads the definition language into syntax trees and writes them back as text. Reader walks the
 * text byte by byte and keeps the line and column of where it stands. Parser builds on Reader:
 * entry() reads a kind and its named items, list() and item() read nested lists, and value()
 * chooses quoted, list or bare. Each parse function keeps only the first error it meets, stops at
 * it, and returns whatever it had read up to that point. write_value() and write_entry() turn a
 * tree back into text that entry() can read again.
 */
#include "runtime/dw/syntax/parser.h"

#include <cctype>
#include <cstdlib>

namespace rt::dw {

namespace {

// Lists nest only a few levels in real texts; the bound keeps hostile input from exhausting the stack.
constexpr int kMaxDepth = 32;

// The six characters std::isspace accepts in the C locale, tested directly so the result does not
// depend on the current locale.
bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}
// '.' and '#' are name characters, so a dotted target such as a.b reads as one name.
bool is_name_char(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '#';
}

// A cursor over the text: p_ is a byte offset, and line_ and column_ count from 1. peek() past the
// end gives '\0', so a comparison with a real character fails there instead of reading out of
// range.
class Reader {
public:
    explicit Reader(std::string_view text) : t_(text) {}

    bool eof() const { return p_ >= t_.size(); }
    char peek(std::size_t k = 0) const { return p_ + k < t_.size() ? t_[p_ + k] : '\0'; }
    // Does nothing at the end. For "aé" the column goes 1, 2, 3: é is two bytes, and only the
    // first of them counts.
    void advance() {
        if (p_ >= t_.size()) return;
        if (t_[p_] == '\n') {
            ++line_;
            column_ = 1;
        } else if ((static_cast<unsigned char>(t_[p_]) & 0xC0) != 0x80) {
            ++column_;  // columns count characters: UTF-8 continuation bytes add none
        }
        ++p_;
    }
    void skip_space() {
        while (!eof() && is_space(peek())) advance();
    }
    bool at_space_or_end() const { return eof() || is_space(peek()); }

    // Kept up to date by advance(), so that asking for it costs nothing however long the line is.
    SourcePos pos() const { return {line_, column_}; }

    // A view into the text, not a copy. It is empty, and the cursor does not move, when the next
    // character is not a name character.
    std::string_view name() {
        std::size_t start = p_;
        while (!eof() && is_name_char(peek())) advance();
        return t_.substr(start, p_ - start);
    }

    // Holds line and column as well as the offset, so reset() also restores what pos() reports.
    struct Mark {
        std::size_t p;
        int line, column;
    };
    Mark mark() const { return {p_, line_, column_}; }
    void reset(const Mark& m) {
        p_ = m.p;
        line_ = m.line;
        column_ = m.column;
    }

private:
    std::string_view t_;
    std::size_t p_ = 0;
    int line_ = 1;
    int column_ = 1;
};

class Parser {
public:
    explicit Parser(std::string_view text) : r_(text) {}

    Reader& reader() { return r_; }
    std::optional<SyntaxError>& error() { return error_; }

    // A later failure never replaces the first one, because the first one points at where reading
    // went wrong. It always returns false, so a caller can write return fail(...).
    bool fail(SourcePos pos, std::string message) {
        if (!error_) error_ = SyntaxError{pos, std::move(message)};
        return false;
    }

    // Reads a quoted text starting at the opening quote. `separator` gets where the first tab that
    // may part a default value from its expression stands (a tab or ~t; an escaped tab, "~" and a
    // tab, is only a character); npos when there is none.
    bool quoted(std::string& out, std::optional<std::size_t>* separator = nullptr) {
        // An unterminated string is reported at its opening quote. q is whichever quote opened the
        // text, so the other kind of quote is an ordinary character inside it.
        const SourcePos start = r_.pos();
        const char q = r_.peek();
        r_.advance();
        if (separator) *separator = std::string::npos;
        // Records only the first separating tab: for a~tb<tab>c, out becomes a, tab, b, tab, c and
        // separator is 1.
        auto separating_tab = [&] {
            if (separator && **separator == std::string::npos) *separator = out.size();
            out += '\t';
        };
        for (;;) {
            if (r_.eof()) return fail(start, "unterminated string");
            char c = r_.peek();
            r_.advance();
            if (c == q) return true;
            if (c == '~') {
                if (r_.eof()) return fail(start, "unterminated string");
                char e = r_.peek();
                r_.advance();
                switch (e) {
                    case 'r': out += '\r'; break;
                    case 'n': out += '\n'; break;
                    case 't': separating_tab(); break;
                    // Any other character after ~ stands for itself: ~" gives a quote, ~~ a tilde,
                    // and ~ followed by a real tab gives a tab that separates nothing.
                    default: out += e;
                }
                continue;
            }
            if (c == '\t')
                separating_tab();
            else
                out += c;
        }
    }

    // A bare value: runs to a blank, "," or ")"; a "(" opens a balanced group.
    void bare(std::string& out) {
        // Parentheses at depth above 0 keep blanks and commas inside the value: f(a, b) x reads as
        // f(a, b). A ")" at depth 0 ends the value, so depth never goes below 0. An unclosed "("
        // reads to the end of the text.
        int depth = 0;
        while (!r_.eof()) {
            char c = r_.peek();
            if (depth == 0 && (is_space(c) || c == ')' || c == ',')) break;
            if (c == '(') ++depth;
            if (c == ')') --depth;
            out += c;
            r_.advance();
        }
    }

    bool value(SyntaxValue& v, int depth) {
        const char c = r_.peek();
        if (c == '"' || c == '\'') {
            v.quoted = true;
            return quoted(v.text, &v.separator);
        }
        if (c == '(') {
            v.is_list = true;
            return list(v.items, depth + 1);
        }
        // A value cannot be empty unless it is quoted, so at the end of the text or before ")" or
        // "," this is an error.
        if (r_.eof() || c == ')' || c == ',') return fail(r_.pos(), "missing value");
        bare(v.text);
        return true;
    }

    // Reads "(" item* ")" into items; positional items are allowed.
    bool list(std::vector<SyntaxItem>& items, int depth) {
        // The depth is checked before the "(" is taken. entry() passes 1 and the first nested list
        // gets 2, so 31 levels of lists are accepted. Commas are optional and repeated commas are
        // skipped: (a,,b) gives two items.
        if (depth > kMaxDepth) return fail(r_.pos(), "lists nested too deeply");
        const SourcePos open = r_.pos();
        r_.advance();  // "("
        for (;;) {
            r_.skip_space();
            if (r_.eof()) return fail(open, "missing \")\"");
            char c = r_.peek();
            if (c == ')') {
                r_.advance();
                return true;
            }
            if (c == ',') {
                r_.advance();
                continue;
            }
            SyntaxItem item;
            if (!this->item(item, true, depth)) return false;
            items.push_back(std::move(item));
        }
    }

    // A name counts as an item name only when "=" follows, after any blanks. Otherwise the cursor
    // goes back to m and the same characters are read again as a value. In (x y=1), x becomes a
    // positional item and y=1 a named one. Names are lowercased; values keep their case.
    bool item(SyntaxItem& item, bool positional_ok, int depth) {
        item.pos = r_.pos();
        const Reader::Mark m = r_.mark();
        std::string_view n = r_.name();
        if (!n.empty()) {
            Reader::Mark after = r_.mark();
            r_.skip_space();
            if (r_.peek() == '=') {
                r_.advance();
                r_.skip_space();
                item.name = ascii_lower(n);
                return value(item.value, depth);
            }
            r_.reset(after);
        }
        if (!positional_ok) {
            if (n.empty()) return fail(item.pos, std::string("unexpected character \"") + r_.peek() + "\"");
            return fail(item.pos, "expected \"=\" after \"" + std::string(n) + "\"");
        }
        r_.reset(m);
        return value(item.value, depth);
    }

    // KIND "(" item* ")" with named items only at the top level.
    bool entry(SyntaxEntry& e) {
        // The kind is lowercased. Top-level items must be named, while lists nested inside them
        // may hold positional items.
        e.pos = r_.pos();
        std::string_view kind = r_.name();
        if (kind.empty()) {
            if (r_.eof()) return fail(e.pos, "unexpected end of text");
            return fail(e.pos, std::string("unexpected character \"") + r_.peek() + "\"");
        }
        e.kind = ascii_lower(kind);
        r_.skip_space();
        if (r_.peek() != '(') return fail(r_.pos(), "expected \"(\" after \"" + std::string(kind) + "\"");
        const SourcePos open = r_.pos();
        r_.advance();
        for (;;) {
            r_.skip_space();
            if (r_.eof()) return fail(open, "missing \")\"");
            if (r_.peek() == ')') {
                r_.advance();
                return true;
            }
            SyntaxItem it;
            if (!item(it, false, 1)) return false;
            e.items.push_back(std::move(it));
        }
    }

private:
    Reader r_;
    std::optional<SyntaxError> error_;
};

// True only at the start of the text or right after a newline: blanks before "$" move the column,
// so an indented "$" line is not a comment.
bool at_line_start(const Reader& r) {
    return r.pos().column == 1;
}

}  // namespace

// Entries that come before an error stay in out.file.entries alongside out.error.
ParsedDefinition parse_definition(std::string_view text) {
    ParsedDefinition out;
    // A UTF-8 byte order mark is not part of the text.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    Parser p(text);
    Reader& r = p.reader();
    for (;;) {
        r.skip_space();
        if (r.eof()) break;
        // The whole line is dropped, up to but not including its newline.
        if (r.peek() == '$' && at_line_start(r)) {
            while (!r.eof() && r.peek() != '\n') r.advance();
            continue;
        }
        const SourcePos at = r.pos();
        const auto m = r.mark();
        std::string_view word = r.name();
        // "release 12;" sets release to "12". A word followed by "(" is not a release line:
        // reset() below lets entry() read it as an entry of kind release.
        if (ascii_iequal(word, "release") && r.at_space_or_end()) {
            r.skip_space();
            std::string number;
            while (!r.eof() && std::isdigit(static_cast<unsigned char>(r.peek()))) {
                number += r.peek();
                r.advance();
            }
            r.skip_space();
            if (number.empty() || r.peek() != ';') {
                p.fail(at, "malformed release line");
                break;
            }
            r.advance();
            out.file.release = number;
            continue;
        }
        r.reset(m);
        SyntaxEntry e;
        if (!p.entry(e)) break;
        out.file.entries.push_back(std::move(e));
    }
    out.error = p.error();
    return out;
}

// Reads create, destroy and assignment statements, parted by blanks, in order. It stops at the
// first error and keeps the statements read before it.
ParsedModify parse_modify(std::string_view text) {
    ParsedModify out;
    Parser p(text);
    Reader& r = p.reader();
    for (;;) {
        r.skip_space();
        if (r.eof()) break;
        const SourcePos at = r.pos();
        const auto m = r.mark();
        std::string_view word = r.name();
        if (ascii_iequal(word, "create") && r.at_space_or_end()) {
            r.skip_space();
            CreateStatement c;
            c.pos = at;
            if (!p.entry(c.entry)) break;
            out.statements.emplace_back(std::move(c));
            continue;
        }
        if (ascii_iequal(word, "destroy") && r.at_space_or_end()) {
            r.skip_space();
            DestroyStatement d;
            d.pos = at;
            std::string_view n = r.name();
            // "destroy column x" names x and sets column_keyword. "destroy column" with nothing
            // after it names an object called column.
            if (ascii_iequal(n, "column") && r.at_space_or_end()) {
                const auto after = r.mark();
                r.skip_space();
                std::string_view n2 = r.name();
                if (!n2.empty()) {
                    d.column_keyword = true;
                    n = n2;
                } else {
                    r.reset(after);
                }
            }
            if (n.empty() || !r.at_space_or_end()) {
                p.fail(r.pos(), "expected an object name after \"destroy\"");
                break;
            }
            d.name = std::string(n);
            out.statements.emplace_back(std::move(d));
            continue;
        }
        r.reset(m);
        Assignment a;
        a.pos = at;
        // The target runs to a blank or "=", so a.b=1 and a.b = 1 both give the target a.b.
        while (!r.eof() && !is_space(r.peek()) && r.peek() != '=') {
            a.target += r.peek();
            r.advance();
        }
        if (a.target.empty()) {
            p.fail(at, "incorrect syntax");
            break;
        }
        r.skip_space();
        if (r.peek() != '=') {
            p.fail(r.pos(), "expected \"=\" after \"" + a.target + "\"");
            break;
        }
        r.advance();
        r.skip_space();
        if (r.eof()) {
            p.fail(r.pos(), "missing value for \"" + a.target + "\"");
            break;
        }
        // A quoted value must be followed by a blank or the end of the text. A bare value runs to
        // the next blank, and here, unlike in bare(), parentheses do not keep blanks inside it.
        if (r.peek() == '"' || r.peek() == '\'') {
            a.quoted = true;
            if (!p.quoted(a.value, &a.separator)) break;
            if (!r.at_space_or_end()) {
                p.fail(r.pos(), "expected a blank after the value of \"" + a.target + "\"");
                break;
            }
        } else {
            while (!r.at_space_or_end()) {
                a.value += r.peek();
                r.advance();
            }
        }
        out.statements.emplace_back(std::move(a));
    }
    out.error = p.error();
    return out;
}

// Splits a request into paths and evaluate(expression, row) items. A malformed evaluate pushes a
// default DescribeItem and ends the list.
std::vector<DescribeItem> parse_describe(std::string_view text) {
    std::vector<DescribeItem> out;
    Parser p(text);
    Reader& r = p.reader();
    for (;;) {
        r.skip_space();
        if (r.eof()) break;
        const auto m = r.mark();
        std::string_view word = r.name();
        // Blanks may come between evaluate and "(". If the word is not evaluate, reset() below
        // goes back over both the word and the blanks.
        r.skip_space();
        if (ascii_iequal(word, "evaluate") && r.peek() == '(') {
            DescribeItem item;
            r.advance();
            r.skip_space();
            bool ok = (r.peek() == '"' || r.peek() == '\'') && p.quoted(item.expression);
            if (ok) {
                r.skip_space();
                ok = r.peek() == ',';
                r.advance();
                r.skip_space();
            }
            std::string digits;
            if (ok) {
                if (r.peek() == '-' || r.peek() == '+') {
                    digits += r.peek();
                    r.advance();
                }
                while (std::isdigit(static_cast<unsigned char>(r.peek()))) {
                    digits += r.peek();
                    r.advance();
                }
                r.skip_space();
                const bool sign = !digits.empty() && (digits[0] == '-' || digits[0] == '+');
                // The row needs at least one digit and at most eleven characters, sign included,
                // so "-" alone fails and "+1234567890" is accepted.
                ok = digits.size() > (sign ? 1u : 0u) && digits.size() < 12 && r.peek() == ')';
                r.advance();
            }
            if (!ok) {
                out.push_back(DescribeItem{});  // Invalid; the rest of the text cannot be split reliably
                break;
            }
            item.kind = DescribeItem::Kind::Evaluate;
            // strtol accepts the leading "+" or "-" that the loop above kept.
            item.row = std::strtol(digits.c_str(), nullptr, 10);
            out.push_back(std::move(item));
            continue;
        }
        r.reset(m);
        DescribeItem item;
        item.kind = DescribeItem::Kind::Path;
        while (!r.at_space_or_end()) {
            item.path += r.peek();
            r.advance();
        }
        out.push_back(std::move(item));
    }
    return out;
}

// The characters write_value may leave unquoted. An empty text is never bare, so it is always
// written as "".
bool is_bare_safe(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '-' || c == '#'))
            return false;
    return true;
}

// In a list, a positional item is preceded by ", " and a named one by a blank: items 1 and 2 give
// (1, 2), while x and y=1 give (x y=1). Both forms read back the same way through list().
std::string write_value(const SyntaxValue& v) {
    if (v.is_list) {
        std::string out = "(";
        bool first = true;
        for (const SyntaxItem& it : v.items) {
            if (!first) out += it.name.empty() ? ", " : " ";
            first = false;
            if (!it.name.empty()) out += it.name + "=";
            out += write_value(it.value);
        }
        return out + ")";
    }
    if (!v.quoted && is_bare_safe(v.text)) return v.text;
    // The tab written as ~t is the recorded separator, or the first tab if none was recorded. A
    // separator of npos, set by quoted() when there was no tab, writes the text with no ~t.
    const std::size_t tab = v.separator ? *v.separator : v.text.find('\t');
    if (tab >= v.text.size()) return "\"" + escape_text(v.text) + "\"";
    return "\"" + escape_text(v.text.substr(0, tab)) + "~t" + escape_text(v.text.substr(tab + 1)) + "\"";
}

// Each item is followed by a blank, the last one too, as in text(name=a x=1 ). entry() skips that
// blank when it reads the text back.
std::string write_entry(const SyntaxEntry& e) {
    std::string out = e.kind + "(";
    for (const SyntaxItem& it : e.items) {
        out += it.name.empty() ? std::string() : it.name + "=";
        out += write_value(it.value);
        out += ' ';
    }
    return out + ")";
}

}  // namespace rt::dw
