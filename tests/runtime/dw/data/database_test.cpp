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
// without a heading (and, in a list, without a label in its line) is not named, never by its
// column. Only the window's own save names its headings.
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
         "数据库错误: 保存第 4 行（新增）时数据库出错。\n必填的内容不能为空。\nNOT NULL constraint failed: "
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
    EXPECT_EQ(db.t.SQLErrText, "必填的内容不能为空。\nNOT NULL constraint failed: goods.code");
}

// A form's field without a heading of its own is named by the label the form shows beside it:
// the nearest text on its line to its left, else the nearest above it; a text with another field
// between labels that field. Without such a label the field is not named at all.
TEST_F(Goods, AFormNamesAFieldWithoutAHeadingByTheLabelBesideIt) {
    // The edits of a small goods form: the code on the second line, the name to its right and
    // the quantity above the name.
    const auto edit = [](int id, const char* name, int x, int y) {
        return "column(band=detail id=" + std::to_string(id) + " x=\"" + std::to_string(x) + "\" y=\"" +
               std::to_string(y) + "\" height=\"64\" width=\"300\" name=" + name + " )\n";
    };
    const auto text = [](const char* band, const char* words, int x, int y, int width,
                         const char* more = "") {
        return "text(band=" + std::string(band) + " text=\"" + words + "\" x=\"" + std::to_string(x) +
               "\" y=\"" + std::to_string(y) + "\" height=\"56\" width=\"" + std::to_string(width) + "\" " +
               more + " )\n";
    };
    const std::string quantity_above_name = edit(3, "qty", 1200, 4);
    const std::string nameless = "必填的内容不能为空。\nNOT NULL constraint failed: goods.code";
    struct Case {
        const char* name;
        std::string objects;  // the texts, and the name's edit where it is not right of the code's
        std::string told;
    };
    const std::vector<Case> cases = {
        {"a label on its line", text("detail", "商品编码", 9, 108, 380),
         "“商品编码”不能为空。\nNOT NULL constraint failed: goods.code"},
        {"a label ending in a colon", text("detail", "商品编码：", 9, 108, 380),
         "“商品编码”不能为空。\nNOT NULL constraint failed: goods.code"},
        {"a label above it", text("detail", "商品编码", 400, 20, 200),
         "“商品编码”不能为空。\nNOT NULL constraint failed: goods.code"},
        {"the nearest of two labels, the one on its line first",
         text("detail", "条码", 9, 108, 150) + text("detail", "商品编码", 200, 108, 180) +
             text("detail", "编码", 400, 20, 200),
         "“商品编码”不能为空。\nNOT NULL constraint failed: goods.code"},
        {"its heading before any label",
         text("header", "编码", 9, 8, 300, "name=code_t") + text("detail", "商品编码", 9, 108, 380),
         "“编码”不能为空。\nNOT NULL constraint failed: goods.code"},
        {"a label with another field between", text("detail", "名称", 9, 108, 80) + edit(2, "name", 100, 100),
         nameless},
        {"a label to its right", text("detail", "商品编码", 720, 108, 200), nameless},
        {"a label of another band", text("header", "商品编码", 9, 8, 380), nameless},
        {"a hidden label", text("detail", "商品编码", 9, 108, 380, "visible=\"0\""), nameless},
        {"no label at all", "", nameless},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name_edit =
            c.objects.find("name=name ") == std::string::npos ? edit(2, "name", 1200, 100) : "";
        auto form = rt::dw::Definition::parse(
            "datawindow(processing=0)\n"
            "header(height=72)\ndetail(height=200)\n"
            "table(column=(type=char(10) update=yes updatewhereclause=yes key=yes name=code "
            "dbname=\"goods.code\")\n"
            " column=(type=char(40) update=yes updatewhereclause=yes name=name dbname=\"goods.name\")\n"
            " column=(type=decimal(2) update=yes updatewhereclause=yes name=qty dbname=\"goods.qty\")\n"
            " retrieve=\"SELECT goods.code, goods.name, goods.qty FROM goods\" update=\"goods\" "
            "updatewhere=0)\n" +
            c.objects + edit(1, "code", 400, 100) + name_edit + quantity_above_name);
        ASSERT_TRUE(form.ok()) << form.error->text();
        DataWindow goods_form;
        goods_form.SetDefinition(form.definition);
        goods_form.SetTransObject(db.t);
        goods_form.events().show_error = [](const std::string&, const std::string&) {};
        const long r = goods_form.InsertRow(0);
        goods_form.SetItem(r, "name", "fig");
        EXPECT_EQ(goods_form.Update(), -1);
        EXPECT_EQ(db.t.SQLErrText, c.told);
        ASSERT_EQ(db.t.rollback(), 0);
    }
}

// The window's names go with its own statements alone: a statement its events run on the same
// transaction while it saves (the error event of a refused row, the end of a save) names no field
// of the window.
TEST_F(Goods, AStatementOfAnEventDuringTheSaveIsNotNamedByTheWindow) {
    ASSERT_EQ(dw.Retrieve(), 3);
    std::string told;
    const auto refused_elsewhere = [&] {
        EXPECT_EQ(db.t.execute_immediate("insert into goods (name) values ('fig')"), -1);
        told = db.t.SQLErrText;
    };
    dw.events().dberror = [&](long, const std::string&, const std::string&, Buffer, long) {
        refused_elsewhere();
        return 1;
    };
    dw.events().updateend = [&](long, long, long) { refused_elsewhere(); };
    struct Case {
        const char* name;
        const char* code;  // the new row's key: none is refused, a new one saved
        int rc;
    };
    const Case cases[] = {
        {"the error event of a refused row", nullptr, -1},
        {"the end of a save", "d", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const long r = dw.InsertRow(0);
        if (c.code) dw.SetItem(r, "code", c.code);
        dw.SetItem(r, "name", "fig");
        told.clear();
        EXPECT_EQ(dw.Update(), c.rc);
        EXPECT_EQ(told, "必填的内容不能为空。\nNOT NULL constraint failed: goods.code");
        ASSERT_EQ(db.t.rollback(), 0);
        dw.DeleteRow(r);
    }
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

// The module's goods form shows its code without a heading of its own, under the label 商品编码
// to its left: a refused code is named by that label.
TEST(GoodsForm, ARefusedCodeIsNamedByTheLabelBesideIt) {
    rt::Transaction t;
    ASSERT_EQ(t.connect("sqlite::memory:"), 0) << t.SQLErrText;
    dwdata::create_module_tables(t);
    ASSERT_EQ(t.execute("INSERT INTO sp_t_item_info (item_no, item_name) VALUES ('6901', '酱油')", {}), 0);
    ASSERT_EQ(t.commit(), 0);
    DataWindow form(dwdata::library());
    dwdata::open(form, "dw_item_info_freeform", &t);
    ASSERT_EQ(form.Describe("item_no_t.text"), "!");  // no heading of its own
    form.events().show_error = [](const std::string&, const std::string&) {};
    struct Case {
        const char* name;
        const char* code;  // nullptr: left empty
        std::string told;
    };
    const Case cases[] = {
        {"an empty code", nullptr,
         "“商品编码”不能为空。\nNOT NULL constraint failed: sp_t_item_info.item_no"},
        {"a code of other goods", "6901",
         "已有“商品编码”相同的记录，不能重复。\nUNIQUE constraint failed: sp_t_item_info.item_no"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const long r = form.InsertRow(0);
        if (c.code) form.SetItem(r, "item_no", c.code);
        form.SetItem(r, "item_name", "醋");
        EXPECT_EQ(form.Update(), -1);
        EXPECT_EQ(t.SQLErrText, c.told);
        ASSERT_EQ(t.rollback(), 0);
        form.DeleteRow(r);
    }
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
