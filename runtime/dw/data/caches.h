// Internal: caches a DataWindow keeps between calls.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "runtime/dw/data/datawindow.h"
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
};

// Group boundaries of the primary buffer: for each level, the first row of every group, worked out
// for one generation of the rows.
struct DataWindow::GroupCache {
    std::uint64_t generation = 0;
    std::vector<std::vector<long>> starts;  // starts[level - 1], ascending, 1-based rows
};

}  // namespace rt::dw
