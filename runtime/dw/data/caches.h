// Internal: caches a DataWindow keeps between calls.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "runtime/dw/data/datawindow.h"
#include "runtime/sql/refusal_words.h"
#include "runtime/sql/transaction.h"

namespace rt::dw {

// Prepared statements of retrieve and update by statement text, reused while the transaction
// stays the same (SetTransObject with another one drops them).
struct DataWindow::StatementCache {
    Transaction* txn = nullptr;
    std::map<std::string, Statement, std::less<>> by_text;

    Statement* get(Transaction& t, const std::string& sql) {
        if (txn != &t) {
            by_text.clear();
            txn = &t;
        }
        auto it = by_text.find(sql);
        if (it == by_text.end()) {
            Statement st = t.prepare(sql);
            if (!st.valid()) return nullptr;
            it = by_text.emplace(sql, std::move(st)).first;
        }
        return &it->second;
    }

    // Runs a cached statement; a refusal names fields as `heading` does. A statement of a
    // connection that has since been closed fails without a database error code: it is prepared
    // again on the open connection and run once more.
    Statement* run(Transaction& t, const std::string& sql, std::span<const Value> params,
                   const sql::FieldHeading& heading = {}) {
        Statement* st = get(t, sql);
        if (st && st->execute(params, heading) >= 0) return st;
        if (!st || t.SQLDBCode != 0 || !t.connected()) return nullptr;
        by_text.erase(sql);
        st = get(t, sql);
        return st && st->execute(params, heading) >= 0 ? st : nullptr;
    }
};

// Group boundaries of the primary buffer: for each level, the first row of every group, worked out
// for one generation of the rows.
struct DataWindow::GroupCache {
    std::uint64_t generation = 0;
    std::vector<std::vector<long>> starts;  // starts[level - 1], ascending, 1-based rows
};

}  // namespace rt::dw
