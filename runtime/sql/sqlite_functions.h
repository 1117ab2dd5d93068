// Server functions registered on every embedded connection, and the catalogue views. The pure
// pieces are exposed for tests.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct sqlite3;

namespace rt::sql {

// Registers getdate, dateadd, datediff, convert, len, charindex, substring, left, right,
// object_id, catalog_id and like (server semantics) and creates the temporary catalogue views
// sysobjects and sysindexes. False with a message on failure.
bool register_server_functions(sqlite3* db, std::string& error);

// LIKE as the server compares blank-padded text: trailing blanks of the value and of the pattern
// ignored, ASCII letters compared without case, '%', '_', '[abc]', '[a-z]', '[^…]' and an optional
// escape character.
bool server_like(std::string_view pattern, std::string_view value,
                 std::optional<char32_t> escape = std::nullopt);

// The id the catalogue views give an object name (case-insensitive, positive).
std::int32_t catalog_id(std::string_view name);

}  // namespace rt::sql
