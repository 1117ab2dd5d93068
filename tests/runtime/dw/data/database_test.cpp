// Retrieve and Update against an in-memory database.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "runtime/dw/data/datawindow.h"
#include "runtime/value/datetime.h"
#include "support.h"

using rt::Value;
using rt::dw::Buffer;
using rt::dw::DataWindow;
using rt::dw::RowStatus;

namespace {

class Goods : public ::testing::Test {
protected:
    void SetUp() override {
        rt::Clock::pin(rt::DateTime{{2026, 3, 14}, {9, 30, 0}});
        db.exec(
            "INSERT INTO goods (code, name, qty, made, cls) VALUES ('a', 'apple', 1.5, '2026-01-01 "
            "08:00:00', 1)");
        db.exec(
            "INSERT INTO goods (code, name, qty, made, cls) VALUES ('b', 'banana', 0, '2026-01-31 23:59:59', "
            "2)");
        db.exec(
            "INSERT INTO goods (code, name, qty, made, cls) VALUES ('c', 'cherry', 3, '2026-02-01 00:00:00', "
            "1)");
        ASSERT_EQ(db.t.commit(), 0);
        dwdata::open(dw, "d_goods", &db.t);
        db.t.set_statement_log([this](std::string_view s) { log.emplace_back(s); });
    }
    void TearDown() override { rt::Clock::pin(std::nullopt); }

    std::vector<std::string> writes() const {
        std::vector<std::string> out;
        for (const auto& s : log)
            if (s.starts_with("INSERT") || s.starts_with("UPDATE") || s.starts_with("DELETE"))
                out.push_back(s);
        return out;
    }

    dwdata::Db db;
    DataWindow dw{dwdata::library()};
    std::vector<std::string> log;
};

TEST_F(Goods, RetrieveReadsRowsInTheDatabasesOrder) {
    std::vector<std::string> events;
    dw.events().retrievestart = [&] {
        events.push_back("start");
        return 0;
    };
    dw.events().retrieveend = [&](long n) { events.push_back("end " + std::to_string(n)); };
    EXPECT_EQ(dw.Retrieve(), 3);
    EXPECT_EQ(dwdata::column_texts(dw, "code"), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(dw.GetItemDecimal(1, "qty"), rt::Decimal::parse("1.5"));
    EXPECT_EQ(dw.GetItemDateTime(2, "made"), (rt::DateTime{{2026, 1, 31}, {23, 59, 59}}));
    EXPECT_EQ(dw.GetItemStatus(1, 0), RowStatus::NotModified);
    EXPECT_EQ(dw.GetRow(), 1);
    EXPECT_EQ(db.t.SQLCode, 0);
    EXPECT_EQ(events, (std::vector<std::string>{"start", "end 3"}));

    // A second retrieve replaces the rows and drops pending changes.
    dw.SetItem(1, "name", "changed");
    dw.DeleteRow(2);
    EXPECT_EQ(dw.Retrieve(), 3);
    EXPECT_EQ(dw.ModifiedCount(), 0);
    EXPECT_EQ(dw.DeletedCount(), 0);
    EXPECT_EQ(dw.GetItemString(1, "name"), rt::String("apple"));
}

TEST_F(Goods, RetrieveBindsTypedArgumentsAndFiltersAfterwards) {
    DataWindow args(dwdata::library());
    dwdata::open(args, "d_goods_args", &db.t);
    struct Case {
        const char* name;
        std::vector<Value> args;
        std::vector<std::string> codes;  // qty > 0 filter of the definition applied
    };
    const rt::DateTime end_of_january{{2026, 1, 31}, {23, 59, 59, 900000}};
    const Case cases[] = {
        {"a null name matches every name",
         {Value::null(rt::ValueType::String), Value(end_of_january)},
         {"a"}},
        {"the name pattern is bound, not spliced",
         {Value("%an%"), Value(rt::DateTime{{2027, 1, 1}, {}})},
         {}},
        {"a pattern and the day's last fraction",
         {Value("%e%"), Value(rt::DateTime{{2027, 1, 1}, {}})},
         {"a", "c"}},
        {"a date argument becomes a datetime", {Value("%"), Value(rt::Date{2026, 2, 1})}, {"a", "c"}},
        {"a quote in an argument is only text", {Value("x' OR '1'='1"), Value(end_of_january)}, {}},
        {"missing arguments are null", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const long n = args.Retrieve(c.args);
        EXPECT_EQ(n, static_cast<long>(c.codes.size()));
        EXPECT_EQ(dwdata::column_texts(args, "code"), c.codes);
    }
    // Banana (qty 0) was read but is in the filter buffer.
    args.Retrieve({Value::null(rt::ValueType::String), Value(end_of_january)});
    EXPECT_EQ(args.FilteredCount(), 1);
    EXPECT_EQ(args.GetItemString(1, "code", Buffer::Filter), rt::String("b"));
}

TEST_F(Goods, RetrieveSortsBeforeItTellsOfTheNewRows) {
    // Whatever looks at the rows when they are announced sees them in their final order, and what
    // it worked out then (the group boundaries) holds afterwards.
    auto def = rt::dw::Definition::parse(
        "datawindow(processing=0)\n"
        "table(column=(type=char(10) key=yes name=code dbname=\"goods.code\")\n"
        " column=(type=long name=cls dbname=\"goods.cls\")\n"
        " retrieve=\"SELECT goods.code, goods.cls FROM goods ORDER BY goods.code\" sort=\"cls A, code A\")\n"
        "group(level=1 by=(\"cls\"))\n");
    ASSERT_TRUE(def.ok()) << def.error->text();
    DataWindow grouped;
    grouped.SetDefinition(def.definition);
    grouped.SetTransObject(db.t);
    std::vector<std::string> seen;
    grouped.events().data_changed = [&] {
        const auto g = grouped.group_range(1, 1);
        seen.push_back(std::to_string(g.first) + "-" + std::to_string(g.last));
    };
    ASSERT_EQ(grouped.Retrieve(), 3);
    EXPECT_EQ(dwdata::column_texts(grouped, "code"), (std::vector<std::string>{"a", "c", "b"}));
    EXPECT_EQ(seen, (std::vector<std::string>{"1-2"}));
    EXPECT_EQ(grouped.group_range(1, 1).last, 2);
}

TEST_F(Goods, RetrieveFailureAnswersMinusOne) {
    DataWindow bad(dwdata::library());
    dwdata::open(bad, "d_goods", &db.t);
    rt::Transaction closed;
    bad.SetTransObject(closed);
    EXPECT_EQ(bad.Retrieve(), -1);
    db.exec("DROP TABLE goods");
    EXPECT_EQ(dw.Retrieve(), -1);
    EXPECT_EQ(db.t.SQLCode, -1);
}

TEST_F(Goods, InsertEditSaveRefreshRoundTrip) {
    ASSERT_EQ(dw.Retrieve(), 3);
    const long r = dw.InsertRow(0);
    dw.SetItem(r, "code", "d");
    dw.SetItem(r, "name", "date");
    dw.SetItem(r, "qty", "4.25");
    dw.SetItem(2, "name", "BANANA");
    dw.SetItem(3, "qty", Value());  // null
    ASSERT_EQ(dw.Update(), 1);
    EXPECT_EQ(db.t.SQLCode, 0);
    ASSERT_EQ(db.t.commit(), 0);
    EXPECT_EQ(dw.ModifiedCount(), 0);
    EXPECT_EQ(dw.GetItemStatus(r, 0), RowStatus::NotModified);
    // Only the changed columns of the changed rows are written; the new row's "today" goes in.
    EXPECT_EQ(writes(), (std::vector<std::string>{
                            "UPDATE goods SET name = ? WHERE code = ?",
                            "UPDATE goods SET qty = ? WHERE code = ?",
                            "INSERT INTO goods (code, name, qty, made) VALUES (?, ?, ?, ?)",
                        }));

    DataWindow again(dwdata::library());
    dwdata::open(again, "d_goods", &db.t);
    ASSERT_EQ(again.Retrieve(), 4);
    EXPECT_EQ(dwdata::column_texts(again, "name"),
              (std::vector<std::string>{"apple", "BANANA", "cherry", "date"}));
    EXPECT_EQ(dwdata::column_texts(again, "qty"), (std::vector<std::string>{"1.5", "0", "null", "4.25"}));
    EXPECT_EQ(again.GetItemDateTime(4, "made"), (rt::DateTime{{2026, 3, 14}, {9, 30, 0}}));
}

TEST_F(Goods, EditedKeyUpdatesTheRowItWasReadFrom) {
    ASSERT_EQ(dw.Retrieve(), 3);
    dw.SetItem(2, "code", "b2");
    dw.SetItem(2, "qty", "7");
    ASSERT_EQ(dw.Update(), 1);
    ASSERT_EQ(db.t.commit(), 0);
    EXPECT_EQ(db.column("SELECT code || ':' || name || ':' || qty FROM goods ORDER BY code"),
              (std::vector<std::string>{"a:apple:1.5", "b2:banana:7", "c:cherry:3"}));
    // The saved key is now the row's original: a second edit finds it by b2.
    dw.SetItem(2, "name", "blueberry");
    ASSERT_EQ(dw.Update(), 1);
    EXPECT_EQ(db.column("SELECT name FROM goods WHERE code = 'b2'"), (std::vector<std::string>{"blueberry"}));
}

TEST_F(Goods, NewRowsWithoutValuesAreNotInserted) {
    ASSERT_EQ(dw.Retrieve(), 3);
    dw.InsertRow(0);  // New: initial values only
    dw.InsertRow(1);
    EXPECT_EQ(dw.ModifiedCount(), 0);
    EXPECT_EQ(dw.Update(), 1);
    EXPECT_TRUE(writes().empty());
    EXPECT_EQ(db.column("SELECT count(*) FROM goods"), (std::vector<std::string>{"3"}));
}

TEST_F(Goods, FailedSaveKeepsEveryChangeUntilASaveSucceeds) {
    ASSERT_EQ(dw.Retrieve(), 3);
    int shown = 0;
    std::string shown_text;
    dw.events().show_error = [&](const std::string&, const std::string& text) {
        ++shown;
        shown_text = text;
    };
    dw.DeleteRow(3);                   // pending delete of c
    dw.SetItem(1, "name", "apricot");  // pending update of a
    const long r = dw.InsertRow(0);
    dw.SetItem(r, "code", "b");  // duplicate key
    dw.SetItem(r, "name", "blackberry");

    EXPECT_EQ(dw.Update(), -1);
    EXPECT_LT(db.t.SQLCode, 0);
    EXPECT_FALSE(db.t.SQLErrText.empty());
    EXPECT_EQ(shown, 1);  // the default of the error event, once
    // A Chinese sentence says what failed on which row; the database's own text follows.
    EXPECT_EQ(shown_text, "保存第 " + std::to_string(r) + " 行（新增）时数据库出错。\n" + db.t.SQLErrText);
    EXPECT_EQ(dw.ModifiedCount(), 2);
    EXPECT_EQ(dw.DeletedCount(), 1);
    EXPECT_EQ(dw.GetItemStatus(1, 0), RowStatus::DataModified);
    EXPECT_EQ(dw.GetItemStatus(r, 0), RowStatus::NewModified);
    ASSERT_EQ(db.t.rollback(), 0);

    dw.SetItem(r, "code", "e");
    log.clear();
    EXPECT_EQ(dw.Update(), 1);
    EXPECT_EQ(db.t.SQLCode, 0);
    ASSERT_EQ(db.t.commit(), 0);
    EXPECT_EQ(writes().front(), "DELETE FROM goods WHERE code = ?");  // deletes first
    EXPECT_EQ(dw.DeletedCount(), 0);
    EXPECT_EQ(dw.ModifiedCount(), 0);
    EXPECT_EQ(db.column("SELECT code || ':' || name FROM goods ORDER BY code"),
              (std::vector<std::string>{"a:apricot", "b:banana", "e:blackberry"}));
}

// A refusal of the database names the field by the heading the window shows for it; a column
// without a heading by its column. Only the window's own save names its headings.
TEST_F(Goods, ARefusalNamesTheFieldByItsHeading) {
    ASSERT_EQ(dw.Retrieve(), 3);
    std::string shown;
    dw.events().show_error = [&](const std::string& title, const std::string& text) {
        shown = title + ": " + text;
    };
    struct Case {
        const char* name;
        const char* code;  // the new row's key; nullptr for none
        bool headed;       // the key's heading (code_t) in place
        std::string told;
    };
    const Case cases[] = {
        {"an empty key", nullptr, true,
         "数据库错误: 保存第 4 行（新增）时数据库出错。\n“编码”不能为空。\nNOT NULL constraint failed: "
         "goods.code"},
        {"a key another row holds", "b", true,
         "数据库错误: 保存第 4 行（新增）时数据库出错。\n已有“编码”相同的记录，不能重复。\n"
         "UNIQUE constraint failed: goods.code"},
        {"an empty key without its heading", nullptr, false,
         "数据库错误: 保存第 4 行（新增）时数据库出错。\n“code”不能为空。\nNOT NULL constraint failed: "
         "goods.code"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.headed) {
            ASSERT_EQ(dw.Modify("destroy code_t"), "");
        }
        const long r = dw.InsertRow(0);
        if (c.code) dw.SetItem(r, "code", c.code);
        dw.SetItem(r, "name", "fig");
        shown.clear();
        EXPECT_EQ(dw.Update(), -1);
        EXPECT_EQ(shown, c.told);
        EXPECT_EQ(db.t.SQLDBCode, 19);
        ASSERT_EQ(db.t.rollback(), 0);
        dw.DeleteRow(r);
    }
    EXPECT_EQ(db.t.execute_immediate("insert into goods (name) values ('fig')"), -1);
    EXPECT_EQ(db.t.SQLErrText, "“code”不能为空。\nNOT NULL constraint failed: goods.code");
}

TEST_F(Goods, RowChangedByAnotherUserFailsWithAClearText) {
    ASSERT_EQ(dw.Retrieve(), 3);
    db.exec("DELETE FROM goods WHERE code = 'b'");
    ASSERT_EQ(db.t.commit(), 0);
    std::vector<std::string> raised;
    dw.events().dberror = [&](long, const std::string& text, const std::string& sql, Buffer b, long row) {
        raised.push_back(text + " | " + sql + " | " + std::to_string(static_cast<int>(b)) + ":" +
                         std::to_string(row));
        return 1;  // handled: no default message
    };
    int shown = 0;
    dw.events().show_error = [&](const std::string&, const std::string&) { ++shown; };
    dw.SetItem(2, "name", "gone");
    EXPECT_EQ(dw.Update(), -1);
    EXPECT_EQ(db.t.SQLCode, -1);
    EXPECT_EQ(db.t.SQLErrText, "读取之后这一行已被修改或删除：表 goods 中已没有与读取时相同的行");
    ASSERT_EQ(raised.size(), 1u);
    EXPECT_EQ(raised[0], db.t.SQLErrText + " | UPDATE goods SET name = ? WHERE code = ? | 0:2");
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(dw.GetItemStatus(2, 0), RowStatus::DataModified);

    // A pending delete of a row that is already gone fails the same way.
    dw.SetItemStatus(2, 0, Buffer::Primary, RowStatus::NotModified);
    dw.DeleteRow(2);
    EXPECT_EQ(dw.Update(), -1);
    EXPECT_EQ(dw.DeletedCount(), 1);
}

TEST_F(Goods, UpdateWhereDecidesWhichChangesOfOthersAreConflicts) {
    // updatewhere 0: key only; 1: key and every updatable column; 2: key and the modified columns.
    struct Case {
        const char* mode;
        const char* other_change;  // what another user changed in row a meanwhile
        int rc;
    };
    const Case cases[] = {
        {"0", "UPDATE goods SET qty = 9 WHERE code = 'a'", 1},
        {"1", "UPDATE goods SET qty = 9 WHERE code = 'a'", -1},
        {"2", "UPDATE goods SET qty = 9 WHERE code = 'a'", 1},
        {"2", "UPDATE goods SET name = 'other' WHERE code = 'a'", -1},
    };
    const std::string text = *dwdata::read_file(std::string(QUOVANE_FIXTURES) + "/dw/data/d_goods.srd");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("updatewhere=") + c.mode + ", " + c.other_change);
        std::string variant = text;
        variant.replace(variant.find("updatewhere=0"), 13, std::string("updatewhere=") + c.mode);
        auto loaded = rt::dw::Definition::parse(variant, dwdata::library(), "d_goods");
        ASSERT_TRUE(loaded.ok());
        DataWindow w(dwdata::library());
        w.SetDefinition(std::move(loaded.definition));
        w.SetTransObject(db.t);
        ASSERT_EQ(w.Retrieve(), 3);
        db.exec(c.other_change);
        ASSERT_EQ(db.t.commit(), 0);
        w.SetItem(1, "name", "mine");
        EXPECT_EQ(w.Update(), c.rc);
        db.t.rollback();
        db.exec("UPDATE goods SET name = 'apple', qty = 1.5 WHERE code = 'a'");
        ASSERT_EQ(db.t.commit(), 0);
    }
}

TEST_F(Goods, UpdateWithoutResetKeepsFlagsForTheCaller) {
    ASSERT_EQ(dw.Retrieve(), 3);
    dw.SetItem(1, "name", "x");
    dw.DeleteRow(2);
    EXPECT_EQ(dw.Update(true, false), 1);
    EXPECT_EQ(dw.ModifiedCount(), 1);
    EXPECT_EQ(dw.DeletedCount(), 1);
    dw.ResetUpdate();
    EXPECT_EQ(dw.ModifiedCount(), 0);
    EXPECT_EQ(dw.DeletedCount(), 0);
}

TEST_F(Goods, UpdateAcceptsThePendingEditFirst) {
    ASSERT_EQ(dw.Retrieve(), 3);
    dw.SetColumn("name");
    dw.SetText("edited");
    EXPECT_EQ(dw.Update(), 1);
    EXPECT_EQ(db.column("SELECT name FROM goods WHERE code = 'a'"), (std::vector<std::string>{"edited"}));
    // A refused edit stops the update before any statement.
    dw.SetColumn("qty");
    dw.SetText("not a number");
    log.clear();
    EXPECT_EQ(dw.Update(), -1);
    EXPECT_TRUE(writes().empty());
}

// The module's inspection list: an identity key and display columns of the joined goods table.
class Inspections : public ::testing::Test {
protected:
    void SetUp() override {
        rt::Clock::pin(rt::DateTime{{2026, 3, 14}, {9, 30, 0}});
        ASSERT_EQ(t.connect("sqlite::memory:"), 0);
        dwdata::create_module_tables(t);
        ASSERT_EQ(t.execute("INSERT INTO sp_t_item_info (item_no, item_name, item_size) VALUES (?, ?, ?)",
                            {Value("6901"), Value("酱油"), Value("500ml")}),
                  0)
            << t.SQLErrText;
        ASSERT_EQ(t.commit(), 0);
        dwdata::open(dw, "dw_jianyan_grid", &t);
        t.set_statement_log([this](std::string_view s) {
            if (!s.starts_with("SELECT")) log.emplace_back(s);
        });
    }
    void TearDown() override { rt::Clock::pin(std::nullopt); }

    rt::Transaction t;
    DataWindow dw{dwdata::library()};
    std::vector<std::string> log;
};

TEST_F(Inspections, NewIdentityIsReadBackAndJoinedColumnsAreNeverWritten) {
    for (const char* batch : {"B1", "B2"}) {
        const long r = dw.InsertRow(0);
        dw.SetItem(r, "item_no", "6901");
        dw.SetItem(r, "batch_no", batch);
        dw.SetItem(r, "sp_t_item_info_item_name", "typed, never saved");
    }
    EXPECT_EQ(dw.GetItemDateTime(1, "check_date"), (rt::DateTime{{2026, 3, 14}, {9, 30, 0}}));
    ASSERT_EQ(dw.Update(), 1) << t.SQLErrText;
    ASSERT_EQ(t.commit(), 0);
    EXPECT_EQ(dw.GetItemNumber(1, "flow_id"), 1.0);
    EXPECT_EQ(dw.GetItemNumber(2, "flow_id"), 2.0);
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0], "INSERT INTO sp_t_yw_check_record (check_date, item_no, batch_no) VALUES (?, ?, ?)");

    // Edit after the save: the row is found by its new identity.
    dw.SetItem(2, "check_result", "合格");
    ASSERT_EQ(dw.Update(), 1) << t.SQLErrText;
    ASSERT_EQ(t.commit(), 0);

    DataWindow again(dwdata::library());
    dwdata::open(again, "dw_jianyan_grid", &t);
    ASSERT_EQ(again.Retrieve(), 2);
    EXPECT_EQ(dwdata::column_texts(again, "batch_no"), (std::vector<std::string>{"B1", "B2"}));
    EXPECT_EQ(dwdata::column_texts(again, "check_result"), (std::vector<std::string>{"null", "合格"}));
    EXPECT_EQ(dwdata::column_texts(again, "sp_t_item_info_item_name"),
              (std::vector<std::string>{"酱油", "酱油"}));

    // Only a joined display column changed: nothing to write, and the status says success even
    // when the statement before failed.
    again.SetItem(1, "sp_t_item_info_item_size", "1L");
    EXPECT_EQ(t.execute_immediate("SELECT nothing FROM nowhere"), -1);
    log.clear();
    EXPECT_EQ(again.Update(), 1);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(t.SQLCode, 0);
    EXPECT_EQ(again.ModifiedCount(), 0);
}

TEST_F(Inspections, IdentityOfAFailedSaveIsNotKept) {
    const long ok = dw.InsertRow(0);
    dw.SetItem(ok, "item_no", "6901");
    const long bad = dw.InsertRow(0);
    dw.SetItem(bad, "batch_no", "no goods code");  // item_no NOT NULL
    EXPECT_EQ(dw.Update(), -1);
    EXPECT_TRUE(dw.GetItem(ok, "flow_id").is_null());
    EXPECT_EQ(dw.GetItemStatus(ok, 0), RowStatus::NewModified);
    t.rollback();
    dw.SetItem(bad, "item_no", "6901");
    ASSERT_EQ(dw.Update(), 1) << t.SQLErrText;
    EXPECT_EQ(dw.GetItemNumber(ok, "flow_id"), 1.0);
    EXPECT_EQ(dw.GetItemNumber(bad, "flow_id"), 2.0);
}

}  // namespace

namespace {

// Statements kept from an earlier connection are prepared again on the new one.
TEST(Reconnect, RetrieveAndUpdateWorkOnTheNewConnection) {
    const auto file =
        std::filesystem::temp_directory_path() / ("quovane_dwdata_" + std::to_string(::getpid()) + ".db");
    // The database and its log are removed after the sheet and the transaction, declared below,
    // are gone: until the sheet lets its statements go the connection stays open, and removing
    // the database alone then left its log behind.
    struct Removed {
        std::filesystem::path file;
        ~Removed() {
            for (const char* tail : {"", "-wal", "-shm"}) std::filesystem::remove(file.string() + tail);
        }
    } removed{file};
    std::filesystem::remove(file);
    rt::Transaction t;
    ASSERT_EQ(t.connect("sqlite:" + file.string()), 0) << t.SQLErrText;
    dwdata::create_goods(t);
    ASSERT_EQ(t.execute("INSERT INTO goods (code, name) VALUES ('a', 'apple')", {}), 0);
    ASSERT_EQ(t.commit(), 0);
    DataWindow dw(dwdata::library());
    dwdata::open(dw, "d_goods", &t);
    ASSERT_EQ(dw.Retrieve(), 1);
    dw.SetItem(1, "name", "first");
    ASSERT_EQ(dw.Update(), 1);
    ASSERT_EQ(t.commit(), 0);

    ASSERT_EQ(t.disconnect(), 0);
    ASSERT_EQ(t.connect("sqlite:" + file.string()), 0);
    dw.SetItem(1, "name", "second");
    EXPECT_EQ(dw.Update(), 1) << t.SQLErrText;
    ASSERT_EQ(t.commit(), 0);
    EXPECT_EQ(dw.Retrieve(), 1) << t.SQLErrText;
    EXPECT_EQ(dw.GetItemString(1, "name"), rt::String("second"));
}

}  // namespace
