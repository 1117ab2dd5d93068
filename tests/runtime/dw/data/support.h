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

namespace rt {
inline void PrintTo(const String& s, std::ostream* os) {
    *os << (s.is_null() ? "null" : "\"" + s.str() + "\"");
}
inline void PrintTo(const Value& v, std::ostream* os) {
    *os << type_name(v.type()) << " " << (v.is_null() ? "null" : v.to_string().str());
}
}  // namespace rt

namespace dwdata {

inline std::optional<std::string> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline rt::dw::Library library() {
    rt::dw::Library lib([](std::string_view name) -> std::optional<std::string> {
        for (char c : name)
            if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return std::nullopt;
        return read_file(std::string(QUOVANE_FIXTURES) + "/dw/data/" + std::string(name) + ".srd");
    });
    lib.add([](std::string_view name) -> std::optional<std::string> {
        std::string_view text = dataobjects::find(name);
        if (text.empty()) return std::nullopt;
        return std::string(text);
    });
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
