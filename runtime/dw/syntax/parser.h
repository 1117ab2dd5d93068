// Parsers for the three texts of the DataWindow language: definitions, Modify texts and Describe
// texts. They build plain syntax trees; the model (runtime/dw/model) gives them meaning.
//
// DEFINITION TEXT (a data object file, DataWindow.Syntax, the body of Modify's "create")
//
//   file   := header* entry*
//   header := "release" NUMBER ";"          -- optional, kept as the release number
//           | a line starting with "$"       -- file header line, skipped
//   entry  := KIND "(" item* ")"             -- datawindow(...) header(...) table(...) text(...) ...
//   item   := NAME "=" value                  -- blanks around "=" are allowed
//           | value                           -- positional, inside lists only
//   value  := '"' chars '"' | "'" chars "'"   -- quoted; raw line breaks are allowed inside
//           | "(" item* ")"                   -- a list: column=(type=char(10) name=a)  by=("a", "b")
//                                             --         arguments=(("as_no", string), ("adt", datetime))
//           | BARE                            -- 10  yes  item_no  char(10)  decimal(4)
//
//   KIND and NAME are letters, digits, "_", "." and "#" (font.face, header.1, import.xml).
//   A BARE value runs to a blank, "," or ")"; a "(" inside it opens a balanced group, so char(10)
//   is one value. Commas between list items are optional. Entry kinds and names are case-insensitive
//   and reach the tree lower-cased.
//
//   Inside quotes "~" is the escape character: ~~ ~' ~" ~r ~n ~t, and "~" before any other
//   character stands for that character. Backslash is not an escape: 'bitmap\hand.cur'.
//
//   The model accepts these entries: datawindow, header, detail, summary, footer, group, table
//   (column=(...) items, retrieve, arguments, update, updatewhere, updatekeyinplace, sort, filter),
//   and the objects text, column, compute, report, bitmap, line, rectangle, roundrectangle, ellipse,
//   groupbox, button. Other entries are kept and written back unchanged.
//
//   An expression-valued property is written as its default value, a tab (~t) and the expression:
//   visible="1~tif(amount > 0, 1, 0)". The first tab or ~t of a quoted value parts the two; a tab
//   escaped with "~" (a "~" followed by a tab) is only a character of the text, so a heading or
//   title holding a tab is written that way.
//
// MODIFY TEXT
//
//   text      := statement*                   -- separated by blanks (any white space)
//   statement := "create" KIND "(" item* ")"  -- an object entry as above
//              | "destroy" ["column"] NAME
//              | TARGET "=" value             -- t_title.X = '300'   DataWindow.Grid.Lines=2
//   TARGET runs to a blank or "="; a value is quoted (either quote) or bare (runs to a blank).
//
// DESCRIBE TEXT
//
//   text := ( PATH | "evaluate(" quoted "," ROW ")" )*   -- separated by blanks
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "runtime/dw/syntax/text.h"

namespace rt::dw {

struct SyntaxItem;

struct SyntaxValue {
    std::string text;  // scalar text with escapes resolved
    bool quoted = false;
    // Of a quoted value: where the tab between a default value and its expression stands, npos
    // when no tab parts it; unset: the first tab (a value not read from text).
    std::optional<std::size_t> separator;
    bool is_list = false;
    std::vector<SyntaxItem> items;  // the list's items when is_list
};

struct SyntaxItem {
    std::string name;  // lower-cased; empty for a positional value
    SyntaxValue value;
    SourcePos pos;
};

struct SyntaxEntry {
    std::string kind;  // lower-cased
    std::vector<SyntaxItem> items;
    SourcePos pos;
};

struct SyntaxFile {
    std::string release;  // empty when the text has no release line
    std::vector<SyntaxEntry> entries;
};

// A definition text. On error, `file` holds the entries read before it.
struct ParsedDefinition {
    SyntaxFile file;
    std::optional<SyntaxError> error;
};
ParsedDefinition parse_definition(std::string_view text);

struct Assignment {
    std::string target;  // as written, e.g. "t_title.X"
    std::string value;   // escapes resolved
    bool quoted = false;
    std::optional<std::size_t> separator;  // as SyntaxValue::separator
    SourcePos pos;
};
struct CreateStatement {
    SyntaxEntry entry;
    SourcePos pos;
};
struct DestroyStatement {
    std::string name;
    bool column_keyword = false;
    SourcePos pos;
};
using ModifyStatement = std::variant<Assignment, CreateStatement, DestroyStatement>;

// A Modify text. On a syntax error `statements` holds the statements before it, which the model
// still applies.
struct ParsedModify {
    std::vector<ModifyStatement> statements;
    std::optional<SyntaxError> error;
};
ParsedModify parse_modify(std::string_view text);

struct DescribeItem {
    enum class Kind { Path, Evaluate, Invalid };
    Kind kind = Kind::Invalid;
    std::string path;        // Path: as written
    std::string expression;  // Evaluate: the expression, escapes resolved
    long row = 0;            // Evaluate: the row argument
};
std::vector<DescribeItem> parse_describe(std::string_view text);

// Writes one entry back in definition syntax (used for entries the model keeps verbatim).
std::string write_entry(const SyntaxEntry& entry);
std::string write_value(const SyntaxValue& value);

// True when `text` can stand as a bare value in definition syntax.
bool is_bare_safe(std::string_view text);

}  // namespace rt::dw
