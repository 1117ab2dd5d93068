// Exporting a DataWindow to .xlsx: the file is read back and compared with what the list shows.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "host/f_export_excel.h"
#include "host_fixture.h"
#include "runtime/dw/data/datawindow.h"
#include "support/sheet_cells_fixture.h"
#include "xlsx_reader.h"

namespace {

class ExportExcel : public HostFixture {
protected:
    QTemporaryDir dir_;
    rt::dw::DataWindow dw_;

    void SetUp() override {
        HostFixture::SetUp();
        QFile f(QStringLiteral(QUOVANE_FIXTURES "/host/export_goods.srd"));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        auto loaded = rt::dw::Definition::parse(f.readAll().toStdString(), {}, "export_goods");
        ASSERT_TRUE(loaded.ok());
        dw_.SetDefinition(std::move(loaded.definition));
        add("G001", "纯牛奶", "1234.5", rt::DateTime{rt::Date{2024, 3, 5}, rt::Time{}}, "1", "x");
        add("G002", "面包 \"全麦\"", "-2", rt::DateTime{rt::Date{2024, 12, 31}, rt::Time{}}, "2", "y");
        const long r = dw_.InsertRow(0);  // a row of nulls
        dw_.SetItem(r, "code", rt::Value("G003"));
    }
    void add(const char* code, const char* name, const char* qty, rt::DateTime made, const char* kind,
             const char* secret) {
        const long r = dw_.InsertRow(0);
        dw_.SetItem(r, "code", rt::Value(code));
        dw_.SetItem(r, "name", rt::Value(name));
        dw_.SetItem(r, "qty", rt::Value(*rt::Decimal::parse(qty)));
        dw_.SetItem(r, "made", rt::Value(made));
        dw_.SetItem(r, "kind", rt::Value(kind));
        dw_.SetItem(r, "secret", rt::Value(secret));
    }
    std::string path(const char* name) const { return dir_.filePath(QString::fromUtf8(name)).toStdString(); }
};

TEST_F(ExportExcel, WritesTheShownColumnsInScreenOrderWithTheirHeadingsAndValues) {
    ASSERT_EQ(host::export_excel(dw_, path("goods.xlsx")), 1);
    const auto sheet = xlsx::read(QString::fromStdString(path("goods.xlsx")));
    ASSERT_TRUE(sheet);

    // Columns by x: code, name, made (927), qty (1236), kind (1545); the hidden and the
    // undisplayed columns are left out.
    const std::vector<std::vector<std::string>> expected = {
        {"商品编码", "商品名称", "生产日期", "数量", "付款"},
        {"G001", "纯牛奶", "45356", "1234.5", "现金"},  // dates as day numbers of date cells
        {"G002", "面包 \"全麦\"", "45657", "-2", "转账"},
        {"G003", "", "", "", ""},
    };
    for (int r = 0; r < static_cast<int>(expected.size()); ++r)
        for (int c = 0; c < static_cast<int>(expected[static_cast<size_t>(r)].size()); ++c) {
            auto it = sheet->find({r, c});
            const std::string got = it == sheet->end() ? std::string() : it->second.text;
            EXPECT_EQ(got, expected[static_cast<size_t>(r)][static_cast<size_t>(c)])
                << "row " << r << " col " << c;
        }
    for (const auto& [at, cell] : *sheet) EXPECT_LT(at.second, 5) << cell.text;

    const xlsx::Cell qty = sheet->at({1, 3});
    EXPECT_TRUE(qty.number);
    EXPECT_EQ(xlsx::number_format(QString::fromStdString(path("goods.xlsx")), qty.style), "#,##0.00");
    EXPECT_FALSE(sheet->at({1, 0}).number);
    const xlsx::Cell made = sheet->at({1, 2});
    EXPECT_TRUE(made.number);
    EXPECT_EQ(xlsx::number_format(QString::fromStdString(path("goods.xlsx")), made.style), "yyyy-mm-dd");
    EXPECT_FALSE(sheet->at({1, 4}).number);  // a code table's display text
}

// Every kind of value a spreadsheet holds differently, read back through an independent reader.
TEST_F(ExportExcel, DatesAreDateCellsAndDecimalsExactNumbers) {
    QFile f(QStringLiteral(QUOVANE_FIXTURES "/dw/data/d_sheet_cells.srd"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    auto loaded = rt::dw::Definition::parse(f.readAll().toStdString(), {}, "d_sheet_cells");
    ASSERT_TRUE(loaded.ok());
    rt::dw::DataWindow dw;
    dw.SetDefinition(std::move(loaded.definition));
    sheet_cells::fill(dw);
    ASSERT_EQ(host::export_excel(dw, path("cells.xlsx")), 1);

    sheet_cells::expect_cells(path("cells.xlsx"));
}

TEST_F(ExportExcel, TheUserChoosesTheFile) {
    const std::string chosen = path("台账");  // no extension typed
    dialogs_.file_answers.push_back(rt::FileChoice{chosen, "台账"});
    EXPECT_EQ(f_export_excel(dw_), 1);
    EXPECT_TRUE(QFile::exists(QString::fromStdString(chosen + ".xlsx")));
    ASSERT_EQ(dialogs_.calls().size(), 1u);
    EXPECT_EQ(dialogs_.calls()[0].kind, "save");

    dialogs_.file_answers.push_back(std::nullopt);  // cancelled
    EXPECT_EQ(f_export_excel(dw_), 0);
    EXPECT_EQ(dialogs_.calls().size(), 2u);

    dialogs_.file_answers.push_back(rt::FileChoice{path("no/such/folder/x.xlsx"), "x.xlsx"});
    EXPECT_EQ(f_export_excel(dw_), -1);
    ASSERT_EQ(dialogs_.calls().size(), 4u);
    EXPECT_EQ(dialogs_.calls()[3].kind, "messagebox");
}

}  // namespace

namespace {

using DataSort = ExportExcel;

TEST_F(DataSort, SortsByTheColumnUnderTheHeading) {
    struct Case {
        int x, ascending;
        const char* column;
        std::vector<std::string> codes;  // rows after the sort
    };
    const Case cases[] = {
        {927 + 10, 0, "made", {"G002", "G001", "G003"}},  // inside the date column, descending
        {927, 1, "made", {"G003", "G001", "G002"}},       // its left edge, ascending (null first)
        {1240, 1, "qty", {"G003", "G002", "G001"}},
        {9, 0, "code", {"G003", "G002", "G001"}},
        {1600, 1, "kind", {"G003", "G001", "G002"}},
        {1230, 0, "qty", {"G001", "G002", "G003"}},  // in no column: the nearest left edge
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pub_u_func::pub_f_datasort(dw_, c.x, c.ascending), c.column) << c.x;
        EXPECT_EQ(dw_.Describe("datawindow.table.sort"), std::string(c.column) + (c.ascending ? " A" : " D"));
        std::vector<std::string> codes;
        for (long r = 1; r <= dw_.RowCount(); ++r) codes.push_back(dw_.GetItemString(r, "code").str());
        EXPECT_EQ(codes, c.codes) << c.x;
    }
    rt::dw::DataWindow empty;
    EXPECT_EQ(pub_u_func::pub_f_datasort(empty, 10, 1), "");
}

}  // namespace
