// Tokens of the expression language.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace rt::dw::detail {

struct Token {
    enum Kind { End, Number, String, Name, ColumnNumber, Op, Error };
    Kind kind = End;
    std::string text;        // Number: the digits; String: the unescaped text; Name: as written;
                             // Op: the operator; Error: the message
    std::size_t offset = 0;  // byte offset of the token in the source
};

class Lexer {
public:
    explicit Lexer(std::string_view src) : src_(src) {}
    Token next();

private:
    std::string_view src_;
    std::size_t pos_ = 0;
};

// 1-based character position of a byte offset.
int char_position(std::string_view src, std::size_t offset);

}  // namespace rt::dw::detail
