// Fixtures of the data layer's tests: an in-memory database with a small goods table (and the
// module's tables where a test uses the module's data objects), and a library that finds the
// small definitions in tests/fixtures/dw/data and the module's data objects.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "dataobjects/dataobjects.h"
#include "runtime/dw/data/datawindow.h"
#include "runtime/sql/transaction.h"
#include "shell/module_ddl.h"
#include "support/files.h"
#include "support/print_values.h"

namespace dwdata {

using support::read_file;

inline rt::dw::Library library() {
    rt::dw::Library lib = support::fixture_library("dw/data");
    lib.add([](std::string_view name) { return dataobjects::library().find(name); });
    return lib;
}

// The goods table of the small fixtures and its class table, in the server dialect.
inline void create_goods(rt::Transaction& t) {
    ASSERT_EQ(t.execute_immediate(
                  "CREATE TABLE [goods] ([code] [varchar] (10) NOT NULL , [name] [varchar] (40) NULL , "
                  "[qty] [numeric](14, 2) NULL , [made] [datetime] NULL , [cls] [int] NULL , "
                  "CONSTRAINT [PK_goods] PRIMARY KEY CLUSTERED ([code]) ON [PRIMARY])"),
              0)
        << t.SQLErrText;
    ASSERT_EQ(t.execute_immediate(
                  "CREATE TABLE [goods_class] ([cls_code] [int] NOT NULL , [cls_name] [varchar] (20) NULL)"),
              0)
        << t.SQLErrText;
    ASSERT_EQ(t.commit(), 0);
}

// The module's tables, from the program's own server-dialect texts.
inline void create_module_tables(rt::Transaction& t) {
    ASSERT_EQ(t.execute_immediate(kDbObjVerInfoDdl), 0) << t.SQLErrText;
    for (const ModuleTableDdl& table : kModuleTableDdl)
        ASSERT_EQ(t.execute_immediate(table.ddl), 0) << table.table << ": " << t.SQLErrText;
    ASSERT_EQ(t.commit(), 0);
}

// A connected in-memory database with the goods tables.
struct Db {
    rt::Transaction t;
    Db() {
        EXPECT_EQ(t.connect("sqlite::memory:"), 0) << t.SQLErrText;
        create_goods(t);
    }
    void exec(const std::string& sql, std::initializer_list<rt::Value> params = {}) {
        ASSERT_EQ(t.execute(sql, params), 0) << sql << ": " << t.SQLErrText;
    }
    // One column of a query as texts, "null" for NULL.
    std::vector<std::string> column(const std::string& sql) {
        std::vector<std::string> out;
        rt::Statement st = t.prepare(sql);
        EXPECT_TRUE(st.valid()) << t.SQLErrText;
        if (!st.valid() || st.execute() < 0) return out;
        while (st.next()) {
            rt::Value v = st.get(0);
            out.push_back(v.is_null() ? "null" : v.to_string().str());
        }
        return out;
    }
};

// A DataWindow of a fixture data object bound to the database.
inline void open(rt::dw::DataWindow& dw, std::string_view dataobject, rt::Transaction* t = nullptr) {
    ASSERT_EQ(dw.SetDataObject(dataobject), 1) << dataobject;
    if (t) dw.SetTransObject(*t);
}

inline std::vector<std::string> column_texts(const rt::dw::DataWindow& dw, rt::dw::ColumnRef c,
                                             rt::dw::Buffer b = rt::dw::Buffer::Primary) {
    std::vector<std::string> out;
    for (long r = 1; r <= dw.RowCount(b); ++r) {
        rt::String s = dw.GetItemString(r, c, b);
        out.push_back(s.is_null() ? "null" : s.str());
    }
    return out;
}

}  // namespace dwdata
