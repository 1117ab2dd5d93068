/*
 * Splits expression text into tokens one per call. Lexer::next skips blanks, then reads a number,
 * a quoted string with its ~ escapes resolved, a #n column number, a name or an operator. Anything
 * else becomes an Error token whose text is the message. Each token keeps its byte offset, which
 * char_position turns into the 1-based character position shown in errors.
 */
#include "runtime/dw/expr/lexer.h"

namespace rt::dw::detail {
namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// Any byte of 0x80 or above may start or continue a name, so the bytes of a non-ASCII UTF-8 letter
// are kept together in one name.
bool name_start(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' ||
           static_cast<unsigned char>(c) >= 0x80;
}

// $ and # may appear inside a name but not start it; a leading # followed by digits is read as a
// column number instead.
bool name_char(char c) {
    return name_start(c) || is_digit(c) || c == '$' || c == '#';
}

}  // namespace

// Counts the bytes before `offset` that are not UTF-8 continuation bytes (10xxxxxx), plus one. In
// "é+", offset 2 (the "+") gives position 2.
int char_position(std::string_view src, std::size_t offset) {
    int n = 1;
    for (std::size_t i = 0; i < offset && i < src.size(); ++i)
        if ((static_cast<unsigned char>(src[i]) & 0xC0) != 0x80) ++n;
    return n;
}

Token Lexer::next() {
    while (pos_ < src_.size() &&
           (src_[pos_] == ' ' || src_[pos_] == '\t' || src_[pos_] == '\r' || src_[pos_] == '\n'))
        ++pos_;
    Token t;
    t.offset = pos_;
    // At the end of the text, the default token is returned with the end offset.
    if (pos_ >= src_.size()) return t;
    const char c = src_[pos_];

    // A number starts with a digit, or with a point followed by a digit, so ".5" is a number and a
    // lone "." falls through to the error path.
    if (is_digit(c) || (c == '.' && pos_ + 1 < src_.size() && is_digit(src_[pos_ + 1]))) {
        const std::size_t start = pos_;
        while (pos_ < src_.size() && is_digit(src_[pos_])) ++pos_;
        if (pos_ < src_.size() && src_[pos_] == '.') {
            ++pos_;
            while (pos_ < src_.size() && is_digit(src_[pos_])) ++pos_;
        }
        // The e is taken only when a digit follows it and its optional sign. In "2e", the e stays
        // unread, and the check below then makes the token an error.
        if (pos_ < src_.size() && (src_[pos_] == 'e' || src_[pos_] == 'E')) {
            std::size_t p = pos_ + 1;
            if (p < src_.size() && (src_[p] == '+' || src_[p] == '-')) ++p;
            if (p < src_.size() && is_digit(src_[p])) {
                pos_ = p;
                while (pos_ < src_.size() && is_digit(src_[pos_])) ++pos_;
            }
        }
        t.kind = Token::Number;
        t.text = std::string(src_.substr(start, pos_ - start));
        // A number running straight into a name character, as in "12abc", is one error token
        // rather than two tokens.
        if (pos_ < src_.size() && name_char(src_[pos_])) {
            t.kind = Token::Error;
            t.text = "invalid number";
        }
        return t;
    }

    if (c == '\'' || c == '"') {
        ++pos_;
        std::string s;
        while (pos_ < src_.size() && src_[pos_] != c) {
            char ch = src_[pos_++];
            // ~ takes the next character literally, except that n, t and r become control
            // characters; ~' keeps the quote inside the string.
            if (ch == '~' && pos_ < src_.size()) {
                ch = src_[pos_++];
                if (ch == 'n')
                    ch = '\n';
                else if (ch == 't')
                    ch = '\t';
                else if (ch == 'r')
                    ch = '\r';
            }
            s += ch;
        }
        // Reaching the end without a closing quote is an error reported at the string's opening
        // offset.
        if (pos_ >= src_.size()) {
            t.kind = Token::Error;
            t.text = "unterminated string";
            return t;
        }
        ++pos_;
        t.kind = Token::String;
        t.text = std::move(s);
        return t;
    }

    // # is a column number only when a digit follows; otherwise it falls through to the error
    // path.
    if (c == '#' && pos_ + 1 < src_.size() && is_digit(src_[pos_ + 1])) {
        const std::size_t start = ++pos_;
        while (pos_ < src_.size() && is_digit(src_[pos_])) ++pos_;
        t.kind = Token::ColumnNumber;
        t.text = std::string(src_.substr(start, pos_ - start));
        return t;
    }

    if (name_start(c)) {
        const std::size_t start = pos_;
        while (pos_ < src_.size() && name_char(src_[pos_])) ++pos_;
        t.kind = Token::Name;
        t.text = std::string(src_.substr(start, pos_ - start));
        return t;
    }

    t.kind = Token::Op;
    // The two-character operators are tried first, so "<=" is not read as "<" and then "=".
    if (pos_ + 1 < src_.size()) {
        const std::string_view two = src_.substr(pos_, 2);
        if (two == "<>" || two == "<=" || two == ">=") {
            pos_ += 2;
            t.text = std::string(two);
            return t;
        }
    }
    if (std::string_view("=<>+-*/^(),").find(c) != std::string_view::npos) {
        ++pos_;
        t.text = std::string(1, c);
        return t;
    }
    t.kind = Token::Error;
    // The whole character, which may be several bytes.
    std::size_t n = 1;
    while (pos_ + n < src_.size() && (static_cast<unsigned char>(src_[pos_ + n]) & 0xC0) == 0x80) ++n;
    t.text = "unexpected \"" + std::string(src_.substr(pos_, n)) + "\"";
    return t;
}

}  // namespace rt::dw::detail
