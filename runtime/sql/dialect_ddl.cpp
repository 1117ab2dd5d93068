// DDL in the server dialect: CREATE TABLE with bracketed types, IDENTITY keys and file groups,
// CREATE INDEX, DROP.
#include <algorithm>

#include "runtime/sql/dialect_tokens.h"

namespace rt::sql::dialect {

namespace {

// base is the lowercased type name; a column of one of these types is given COLLATE RTRIM by
// translate_create_table unless it already has a COLLATE.
bool is_text_type(const std::string& base) {
    return base == "char" || base == "varchar" || base == "nchar" || base == "nvarchar" || base == "text" ||
           base == "ntext" || base == "character";
}

// Skips "ON name" and "TEXTIMAGE_ON name" file-group clauses starting at i; returns the index
// after them.
std::size_t skip_filegroups(const Toks& t, std::size_t i) {
    // Consumes any run of clauses, e.g. ") ON [PRIMARY] TEXTIMAGE_ON [PRIMARY];" returns the index
    // just past the second [PRIMARY], and callers erase from after the ")" up to it. It stops
    // without consuming when the name is followed by "(", because that is an index's "ON table
    // (cols)" and not a file group. The returned index never moves past blanks that follow the
    // last clause.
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

// Removes every CLUSTERED or NONCLUSTERED word and the one blank before it, so "PRIMARY KEY
// CLUSTERED (ID)" becomes "PRIMARY KEY (ID)"; the tokens are moved out of the by-value argument.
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

// Drops leading and trailing blank tokens; an all-blank input comes back empty.
Toks trim_toks(Toks t) {
    while (!t.empty() && t.front().kind == Tok::Space) t.erase(t.begin());
    while (!t.empty() && t.back().kind == Tok::Space) t.pop_back();
    return t;
}

// Lowercased names in the first parenthesized group only, skipping ASC and DESC, e.g. "CONSTRAINT
// PK PRIMARY KEY (ID ASC)" gives {"id"}. The constraint name before the group is not included, and
// there is no result when no "(" is present.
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

}  // namespace

// table_kw indexes the TABLE word. t is replaced by the rewritten statement: the column list is
// rebuilt item by item and the file groups after it are dropped.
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
    // From tail on only blanks and semicolons are kept, so the dropped clauses leave no text.
    for (std::size_t i = tail; i < t.size(); ++i) {
        if (t[i].kind == Tok::Space || t[i].kind == Tok::Semi) trailing.push_back(t[i]);
    }
    // Split the body into items.
    std::vector<Toks> items;
    std::vector<Toks> seps;  // the comma and the blanks around it, to keep the layout
    {
        Toks cur;
        // depth keeps commas inside nested parentheses, as in decimal(10, 2) or a key's column
        // list, from splitting items.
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
        // The last item follows the last comma. An empty list gives one empty item, which is
        // refused at the empty-item check.
        items.push_back(cur);
    }
    // Find the identity column first: its key constraint is folded into it.
    std::string identity_col;
    // Takes the first name of any item containing IDENTITY; if several do, the last one found
    // wins. The name is the bare name, so [ID] gives "id".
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
        // Cleared for each item, so it survives the loop only when the last item was the folded
        // key.
        folded_tail.clear();
        std::size_t a = next_sig(it, 0);
        if (a >= it.size()) throw Unsupported{"empty item in CREATE TABLE"};
        // Leading layout (line breaks, indentation) stays as written.
        Toks lead(it.begin(), it.begin() + static_cast<std::ptrdiff_t>(a));
        Toks body = trim_toks(Toks(it.begin() + static_cast<std::ptrdiff_t>(a), it.end()));
        Toks trail;
        // Blanks at the item's end, kept so that the layout before each comma stays as written.
        for (std::size_t i = it.size(); i > a && it[i - 1].kind == Tok::Space; --i)
            trail.insert(trail.begin(), it[i - 1]);
        // An item starting with one of these words is a table constraint; any other item is read
        // as a column.
        const bool constraint = is_kw(body[0], "constraint") || is_kw(body[0], "primary") ||
                                is_kw(body[0], "unique") || is_kw(body[0], "foreign") ||
                                is_kw(body[0], "check");
        if (constraint) {
            // Drop file groups after the key's column list.
            Toks b = strip_clustered(body);
            // Only the first parenthesized group is examined: file groups after it are erased, and
            // index options WITH (…) are refused.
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
            // With an identity column present, a primary key is accepted only when it is exactly
            // that column; its item is then dropped, because the column itself already carries
            // INTEGER PRIMARY KEY AUTOINCREMENT. E.g. "[ID] int IDENTITY (1, 1) NOT NULL,
            // CONSTRAINT [PK] PRIMARY KEY CLUSTERED ([ID])" becomes "ID INTEGER PRIMARY KEY
            // AUTOINCREMENT NOT NULL".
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
        // ty_end covers the type's arguments, so [varchar] (50) spans through its ")".
        if (p < body.size() && body[p].kind == Tok::LParen) ty_end = match_paren(body, p);
        Toks col;
        col.insert(col.end(), body.begin(), body.begin() + static_cast<std::ptrdiff_t>(ty));
        bool identity = false;
        Toks rest;
        // Copies the column's constraints into rest, removing IDENTITY and its arguments; IDENTITY
        // without arguments is accepted as well.
        for (std::size_t i = ty_end + 1; i < body.size(); ++i) {
            if (is_kw(body[i], "identity")) {
                identity = true;
                std::size_t o = next_sig(body, i + 1);
                if (o < body.size() && body[o].kind == Tok::LParen) {
                    std::size_t c = match_paren(body, o);
                    std::string args;
                    for (std::size_t k = o + 1; k < c; ++k)
                        if (body[k].kind != Tok::Space) args += body[k].text;
                    // The arguments are joined without blanks, so "(1, 1)" gives "1,1"; "(100, 1)"
                    // is refused as "IDENTITY (100,1)".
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
            // One token replaces the type, since SQLite numbers rows automatically only for a
            // column declared INTEGER PRIMARY KEY.
            col.push_back(make(Tok::Ident, "INTEGER PRIMARY KEY AUTOINCREMENT"));
        } else if (base == "image") {
            // The image type is replaced by BLOB.
            col.push_back(make(Tok::Ident, "BLOB"));
        } else {
            // Other types are copied as written, arguments included.
            col.insert(col.end(), body.begin() + static_cast<std::ptrdiff_t>(ty),
                       body.begin() + static_cast<std::ptrdiff_t>(ty_end + 1));
            if (is_text_type(base)) {
                bool has_collate =
                    std::any_of(rest.begin(), rest.end(), [](const Token& x) { return is_kw(x, "collate"); });
                // The leading blank is part of the token's text, because the type token has no
                // blank after it.
                if (!has_collate) col.push_back(make(Tok::Ident, " COLLATE RTRIM"));
            }
        }
        if (!rest.empty()) {
            // rest was trimmed, so one blank is put back between the type and constraints such as
            // "NOT NULL".
            col.push_back(make(Tok::Space, " "));
            col.insert(col.end(), rest.begin(), rest.end());
        }
        Toks item = lead;
        item.insert(item.end(), col.begin(), col.end());
        item.insert(item.end(), trail.begin(), trail.end());
        out_items.push_back(item);
    }
    // When the last item was folded away, the previous item loses its trailing blanks, and the
    // folded item's layout goes before ")" instead.
    if (!out_items.empty() && !folded_tail.empty()) {
        Toks& last = out_items.back();
        while (!last.empty() && last.back().kind == Tok::Space) last.pop_back();
    }
    // The rebuilt text is everything through "(", then the items joined by bare commas (blanks
    // around them come from each item's lead and trail), then ")" and the kept trailing tokens.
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

// CLUSTERED and NONCLUSTERED are removed anywhere in the statement, then the file groups after the
// first "ON name (cols)" are erased, with WITH options refused. A table written as more than one
// token before "(" matches no ON, and the statement is left as it is.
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

// kind_at indexes the word after DROP. TABLE, VIEW and TRIGGER pass unchanged, PROCEDURE or PROC
// gets its own message, and any other kind is refused.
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
    // "DROP INDEX T.IX" erases from T through the Dot and the blanks after it, leaving "DROP INDEX
    // IX".
    if (d < t.size() && t[d].kind == Tok::Dot) {
        t.erase(t.begin() + static_cast<std::ptrdiff_t>(a),
                t.begin() + static_cast<std::ptrdiff_t>(next_sig(t, d + 1)));
        return;
    }
    // "DROP INDEX IX ON T;" erases from just after IX through T, leaving "DROP INDEX IX;".
    if (d < t.size() && is_kw(t[d], "on")) {
        std::size_t tbl = next_sig(t, d + 1);
        t.erase(t.begin() + static_cast<std::ptrdiff_t>(a + 1),
                t.begin() + static_cast<std::ptrdiff_t>(tbl + 1));
    }
}

}  // namespace rt::sql::dialect
