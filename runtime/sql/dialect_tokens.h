// The token layer of the dialect translation: tokens of a server-dialect statement and the
// helpers that walk them. Internal to the SQL layer.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace rt::sql::dialect {

enum class Tok { Ident, Quoted, String, Number, Param, Op, LParen, RParen, Comma, Dot, Semi, Space };

struct Token {
    Tok kind;
    std::string text;  // the text written out
    std::string name;  // identifiers: the bare name (brackets and quotes removed)
};

// Thrown inside the translation only; translate_to_sqlite turns it into the error text.
struct Unsupported {
    std::string what;
};

using Toks = std::vector<Token>;

std::string lower(std::string_view s);
Toks tokenize(std::string_view s);

bool is_kw(const Token& t, std::string_view kw);     // an unquoted word, any case
bool is_name(const Token& t);                        // a word or a quoted name
std::size_t next_sig(const Toks& t, std::size_t i);  // first non-blank token at or after i
std::size_t prev_sig(const Toks& t, std::size_t i);  // last non-blank token before i, or npos
std::size_t match_paren(const Toks& t, std::size_t open);
std::size_t match_paren_back(const Toks& t, std::size_t close);
std::string join(const Toks& t, std::size_t from = 0, std::size_t to = std::string::npos);
Token make(Tok k, std::string text);
std::string quote_text(std::string_view s);

// DDL: CREATE TABLE / CREATE INDEX / DROP, rewritten in place.
void translate_create_table(Toks& t, std::size_t table_kw);
void translate_create_index(Toks& t);
void translate_drop(Toks& t, std::size_t kind_at);

}  // namespace rt::sql::dialect
