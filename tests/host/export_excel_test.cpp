// Exporting a DataWindow to .xlsx: the file is read back and compared with what the list shows.
#include <QDir>
#include <QFile>
#include <QStandardPaths>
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

// A text with bytes that are not UTF-8 or characters XML does not allow is written so that a
// spreadsheet's reader opens the file.
TEST_F(ExportExcel, CharactersASheetCannotHoldAreReplaced) {
    const auto cases = sheet_cells::unfit_texts();
    for (const auto& c : cases)
        add("K", c.given.c_str(), "1", rt::DateTime{rt::Date{2024, 1, 1}, rt::Time{}}, "1", "");
    ASSERT_EQ(host::export_excel(dw_, path("bytes.xlsx")), 1);
    const auto sheet = xlsx_cells::read(path("bytes.xlsx"));
    ASSERT_TRUE(sheet);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const int row = static_cast<int>(i) + 4;  // after the heading and the fixture's three rows
        ASSERT_TRUE(sheet->count({row, 1})) << row;
        EXPECT_EQ(sheet->at({row, 1}).value, cases[i].read) << row;
        EXPECT_EQ(sheet->at({row, 3}).value, "1") << row;
    }
}

// A text longer than a cell holds is cut at the limit, the rest of the sheet written, and the
// user told once at the end which column it was.
TEST_F(ExportExcel, ATextLongerThanACellHoldsIsCut) {
    std::string long_text;
    for (int i = 0; i < sheet_cells::kCellLimit + 1; ++i) long_text += i % 2 ? "a" : "油";
    add("L1", long_text.c_str(), "5", rt::DateTime{rt::Date{2024, 1, 1}, rt::Time{}}, "1", "");
    add("L2", long_text.c_str(), "6", rt::DateTime{rt::Date{2024, 1, 1}, rt::Time{}}, "2", "");
    dialogs_.file_answers.push_back(rt::FileChoice{path("long.xlsx"), "long.xlsx"});
    ASSERT_EQ(f_export_excel(dw_), 1);

    const auto sheet = xlsx_cells::read(path("long.xlsx"));
    ASSERT_TRUE(sheet);
    std::string cut;
    for (int i = 0; i < sheet_cells::kCellLimit; ++i) cut += i % 2 ? "a" : "油";
    EXPECT_EQ(sheet->at({4, 1}).value, cut);
    EXPECT_EQ(sheet->at({5, 1}).value, cut);
    EXPECT_EQ(sheet->at({5, 3}).value, "6");
    EXPECT_EQ(sheet->at({5, 4}).value, "转账");
    std::vector<std::string> said;
    for (const auto& call : dialogs_.calls())
        if (call.kind == "messagebox") said.push_back(call.text);
    ASSERT_EQ(said.size(), 1u);
    EXPECT_NE(said[0].find("商品名称"), std::string::npos) << said[0];
}

// An export of many rows shows its progress; Cancel stops it, leaves no file behind and keeps a
// file of the chosen name as it was. A short list is written without it.
TEST_F(ExportExcel, ALongExportShowsItsProgressAndCanBeCancelled) {
    const long extra = host::kExportProgressRows + 1500;
    for (long i = 0; i < extra; ++i)
        dw_.SetItem(dw_.InsertRow(0), "code", rt::Value("R" + std::to_string(i)));
    const long rows = dw_.RowCount();
    const std::string file = path("long.xlsx");
    {
        QFile old(QString::fromStdString(file));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    dialogs_.file_answers.push_back(rt::FileChoice{file, "long.xlsx"});
    dialogs_.cancel_job_after = 3;
    EXPECT_EQ(f_export_excel(dw_), 0);
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("long.xlsx")});
    QFile kept(QString::fromStdString(file));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("old"));
    kept.close();
    ASSERT_EQ(dialogs_.calls().size(), 2u);  // the file dialog and the progress; nothing more said
    EXPECT_EQ(dialogs_.calls()[1].kind, "job");
    EXPECT_EQ(dialogs_.calls()[1].answer, 2);

    dialogs_.clear();
    dialogs_.file_answers.push_back(rt::FileChoice{file, "long.xlsx"});
    EXPECT_EQ(f_export_excel(dw_), 1);
    ASSERT_GE(dialogs_.calls().size(), 2u);
    EXPECT_EQ(dialogs_.calls()[1].kind, "job");
    EXPECT_EQ(dialogs_.calls()[1].answer, rows / host::kExportStepRows);
    const auto sheet = xlsx_cells::read(file);
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->at({static_cast<int>(rows), 0}).value, "R" + std::to_string(extra - 1));
    EXPECT_FALSE(sheet->count({static_cast<int>(rows) + 1, 0}));

    // A short list: no progress.
    while (dw_.RowCount() > host::kExportProgressRows) dw_.DeleteRow(dw_.RowCount());
    dialogs_.clear();
    dialogs_.file_answers.push_back(rt::FileChoice{file, "long.xlsx"});
    EXPECT_EQ(f_export_excel(dw_), 1);
    for (const auto& call : dialogs_.calls()) EXPECT_NE(call.kind, "job");
}

// The export proposes the list's title and today's date as the file name, in the user's documents
// folder at first and then in the folder last written to, and says where it wrote the file.
TEST_F(ExportExcel, ProposesTheTitleAndDateAndSaysWhereTheFileWent) {
    rt::Clock::pin(rt::DateTime{rt::Date{2026, 12, 14}, rt::Time{9, 30, 0}});
    struct NameCase {
        const char* title;
        const char* file;
    };
    const NameCase names[] = {
        {"进货验收查询", "进货验收查询_2026-12-14.xlsx"},
        {"a/b\\c:d*e?f\"g<h>i|j", "a_b_c_d_e_f_g_h_i_j_2026-12-14.xlsx"},
        {"", "导出_2026-12-14.xlsx"},
        {" .. ", "导出_2026-12-14.xlsx"},
        {"台账. ", "台账_2026-12-14.xlsx"},
    };
    for (const NameCase& c : names)
        EXPECT_EQ(host::proposed_export_file("/d", c.title), std::string("/d/") + c.file) << c.title;

    // A home without a documents folder: the home folder (a missing folder would send the file
    // dialog to the program's working folder). Then with one: the documents folder.
    QTemporaryDir home;
    const QByteArray old_home = qgetenv("HOME"), old_config = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", home.path().toUtf8());
    qunsetenv("XDG_CONFIG_HOME");
    const auto proposed = [this](std::size_t call) {
        const std::string& text = dialogs_.calls().at(call).text;
        return text.substr(text.find('\n') + 1);
    };
    dialogs_.file_answers.push_back(std::nullopt);
    EXPECT_EQ(f_export_excel(dw_), 0);
    EXPECT_EQ(proposed(0), (home.path() + QStringLiteral("/export_goods_2026-12-14.xlsx")).toStdString());
    ASSERT_TRUE(QDir(home.path()).mkdir(QStringLiteral("Documents")));
    dialogs_.file_answers.push_back(rt::FileChoice{path("first.xlsx"), "first.xlsx"});
    const int first = f_export_excel(dw_);
    if (old_home.isNull())
        qunsetenv("HOME");
    else
        qputenv("HOME", old_home);
    if (!old_config.isNull()) qputenv("XDG_CONFIG_HOME", old_config);
    ASSERT_EQ(first, 1);
    ASSERT_EQ(dialogs_.calls().size(), 3u);
    EXPECT_EQ(dialogs_.calls()[1].text,
              "Excel 文件 (*.xlsx),*.xlsx\n" +
                  (home.path() + QStringLiteral("/Documents/export_goods_2026-12-14.xlsx")).toStdString());
    EXPECT_EQ(dialogs_.calls()[2].kind, "messagebox");
    EXPECT_NE(dialogs_.calls()[2].text.find(path("first.xlsx")), std::string::npos)
        << dialogs_.calls()[2].text;

    dialogs_.file_answers.push_back(std::nullopt);
    EXPECT_EQ(f_export_excel(dw_), 0);
    EXPECT_EQ(proposed(3), path("export_goods_2026-12-14.xlsx"));
    rt::Clock::pin(std::nullopt);
}

TEST_F(ExportExcel, TheUserChoosesTheFile) {
    const std::string chosen = path("台账");  // no extension typed
    dialogs_.file_answers.push_back(rt::FileChoice{chosen, "台账"});
    EXPECT_EQ(f_export_excel(dw_), 1);
    EXPECT_TRUE(QFile::exists(QString::fromStdString(chosen + ".xlsx")));
    ASSERT_EQ(dialogs_.calls().size(), 2u);  // the file dialog, then where the file went
    EXPECT_EQ(dialogs_.calls()[0].kind, "save");
    EXPECT_EQ(dialogs_.calls()[1].kind, "messagebox");

    dialogs_.file_answers.push_back(std::nullopt);  // cancelled
    EXPECT_EQ(f_export_excel(dw_), 0);
    EXPECT_EQ(dialogs_.calls().size(), 3u);

    dialogs_.file_answers.push_back(rt::FileChoice{path("no/such/folder/x.xlsx"), "x.xlsx"});
    EXPECT_EQ(f_export_excel(dw_), -1);
    ASSERT_EQ(dialogs_.calls().size(), 5u);
    EXPECT_EQ(dialogs_.calls()[4].kind, "messagebox");
    EXPECT_EQ(dialogs_.calls()[4].text,
              "无法写入文件：" + path("no/such/folder/x.xlsx") + "：\n文件夹不存在");
}

// A disk that fills while a long list is exported (a limit on file sizes stands in for it): the
// export says it could not write the file and why, keeps the file of that name as it was and
// leaves nothing of its own beside it; a user's ".part" of that name is not its own and stays.
TEST_F(ExportExcel, AnExportThatCannotBeWrittenWholeSaysWhyAndLeavesNothing) {
    sheet_cells::fill_many(dw_);
    const std::string file = path("long.xlsx");
    for (const std::string& name : {file, file + ".part"}) {
        QFile old(QString::fromStdString(name));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    dialogs_.file_answers.push_back(rt::FileChoice{file, "long.xlsx"});
    int rc = 0;
    {
        sheet_cells::FileSizeLimit limit(sheet_cells::kPackedLimit);
        rc = f_export_excel(dw_);
    }
    EXPECT_EQ(rc, -1);
    ASSERT_FALSE(dialogs_.calls().empty());
    EXPECT_EQ(dialogs_.calls().back().kind, "messagebox");
    EXPECT_EQ(dialogs_.calls().back().text, "无法写入文件：" + file + "：\n文件超出了允许的大小");
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden),
              (QStringList{QStringLiteral("long.xlsx"), QStringLiteral("long.xlsx.part")}));
    for (const std::string& name : {file, file + ".part"}) {
        QFile kept(QString::fromStdString(name));
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), QByteArray("old"));
    }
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
