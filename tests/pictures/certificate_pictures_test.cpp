// The picture window of one certificate, driven through its buttons over the module's tables.
#include <gmock/gmock.h>

#include <functional>

#include "pictures/picture_file.h"
#include "pictures/w_pic_quov.h"
#include "pictures_fixture.h"
#include "runtime/value/gbk.h"

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

namespace {

// Class name of the picture window under test; each test opens it through the fixture's open with
// a text of the form "number,kind".
constexpr const char* kWindow = "w_pic_quov";

// Adds two helpers on top of the shared pictures fixture, whose tables, dialogs, log and message
// capture every test here reads back.
class CertificatePicturesTest : public PicturesTest {
protected:
    // Passes the text unchanged as the window's open parameter; the tests below show that the kind
    // is taken after the last comma and that everything before it is the number.
    pictures::picture_window* open_certificate(const char* parm) { return open(kWindow, rt::String(parm)); }
    void pictures_table(const std::string& constraint);
};

// No stored row matches A-12 of kind item_hgzm, so the window offers one unsaved row with sequence
// 1 and no path. Saving inserts that row with no bytes and leaves the unrelated B-1 row as it was.
TEST_F(CertificatePicturesTest, ACertificateWithoutPicturesOffersItsFirstOneAndSavesItWithoutAFile) {
    stored("item_hgzm", "B-1", 1);
    auto* w = open_certificate("A-12,item_hgzm");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Title().str(), "图片编辑");
    // Each rows_of entry reads kind|number|sequence|path, and NULL marks an absent value.
    EXPECT_THAT(rows_of(w), ElementsAre("item_hgzm|A-12|1|NULL"));
    EXPECT_TRUE(w->p_1->picture_size().isEmpty());
    EXPECT_EQ(w->p_1->note(), QString());

    press(w, "b_save");
    EXPECT_THAT(messages(), ElementsAre("提示: 保存成功"));
    EXPECT_EQ(transaction_end(), "COMMIT");
    // stored_rows adds a fifth field, the byte count of the stored picture, which is NULL when no
    // bytes were written.
    EXPECT_THAT(stored_rows(), ElementsAre("item_hgzm|A-12|1|NULL|NULL", "item_hgzm|B-1|1||NULL"));
    // A successful save resets the row states, so nothing is left pending for a later save.
    EXPECT_EQ(w->dw_1->ModifiedCount(), 0);
}

TEST_F(CertificatePicturesTest, StoredPicturesAreListedBySequenceAndTheFirstIsShown) {
    const std::string first = picture_file("first.jpg", QSize(120, 80));
    const std::string second = picture_file("second.png", QSize(60, 90), Qt::red);
    // Sequence 2 is stored before sequence 1 to show that the listing is ordered by sequence, not
    // by insertion.
    stored("item_jyzm", "J-1", 2, rt::Value(second));
    stored("item_jyzm", "J-1", 1, rt::Value(first));
    // These two rows must not be listed: the kind must match, and J-10 shows that the number is
    // matched whole rather than as a prefix.
    stored("item_hgzm", "J-1", 3);   // another kind
    stored("item_jyzm", "J-10", 4);  // another number
    auto* w = open_certificate("J-1,item_jyzm");
    EXPECT_THAT(rows_of(w), ElementsAre("item_jyzm|J-1|1|" + first, "item_jyzm|J-1|2|" + second));
    EXPECT_EQ(w->dw_1->GetRow(), 1);
    EXPECT_EQ(w->p_1->picture_size(), QSize(120, 80));
    EXPECT_THAT(messages(), IsEmpty());
}

TEST_F(CertificatePicturesTest, TheFileDialogOffersPicturesAndStartsWhereTheLastFileWasChosen) {
    const std::string file = picture_file("scan.png", QSize(20, 20));
    auto* w = open_certificate("A-12,item_hgzm");
    // With no answer queued the dialog is cancelled, and the window stays as it was.
    press(w, "b_path");  // cancelled
    answer_file(file);
    press(w, "b_path");
    std::vector<std::string> opened;
    // Each recorded open call carries the filter text, a newline, then the folder the dialog
    // starts in.
    for (const auto& c : dialogs_.calls())
        if (c.kind == "open") {
            EXPECT_EQ(c.title, "Open");
            opened.push_back(c.text.substr(c.text.find('\n') + 1));
            const std::string filter = c.text.substr(0, c.text.find('\n'));
            for (const char* pattern :
                 {"*.gif;*.GIF", "*.jpg;*.JPG", "*.jpeg;*.JPEG", "*.png;*.PNG", "*.bmp;*.BMP"})
                EXPECT_THAT(filter, HasSubstr(pattern));
            EXPECT_THAT(filter, HasSubstr(",*.*"));
        }
    // The cancelled first call and the second call both start in the home folder, because no file
    // had been chosen before either of them.
    EXPECT_THAT(opened, ElementsAre(QDir::homePath().toStdString(), QDir::homePath().toStdString()));
    answer_file(file);
    press(w, "b_path");
    // After a file has been chosen, the third dialog starts in that file's folder, dir_.path().
    EXPECT_EQ(dialogs_.calls().back().text.substr(dialogs_.calls().back().text.find('\n') + 1),
              QDir(dir_.path()).absolutePath().toStdString());
    EXPECT_THAT(messages(), IsEmpty());
}

TEST_F(CertificatePicturesTest, ALargeFileIsStoredWholeAndShownAtItsOwnSize) {
    const std::string big = picture_file("big.png", QSize(300, 300), Qt::black, true);
    const rt::Blob bytes = bytes_of(big);
    // Makes sure the generated file really is larger than this bound, so the test covers the
    // large-file case its name describes.
    ASSERT_GT(bytes.size(), 32765u * 4);
    auto* w = open_certificate("A-12,item_hgzm");
    answer_file(big);
    press(w, "b_path");
    EXPECT_THAT(rows_of(w), ElementsAre("item_hgzm|A-12|1|" + big));
    EXPECT_EQ(w->p_1->picture_size(), QSize(300, 300));
    // Choosing a file sets is_fullname to the whole path and is_filename to its last component
    // only.
    EXPECT_EQ(w->is_fullname.str(), big);
    EXPECT_EQ(w->is_filename.str(), "big.png");

    press(w, "b_save");
    EXPECT_THAT(messages(), ElementsAre("提示: 保存成功"));
    // The bytes read back from the table equal the file's bytes exactly, and the size field
    // matches them.
    EXPECT_EQ(stored_bytes("item_hgzm", "A-12", 1), bytes);
    EXPECT_THAT(stored_rows(), ElementsAre("item_hgzm|A-12|1|" + big + "|" + std::to_string(bytes.size())));
}

TEST_F(CertificatePicturesTest, ChoosingAnotherFileReplacesPathAndBytes) {
    const std::string jpeg = picture_file("old.jpg", QSize(40, 30));
    const std::string png = picture_file("new.png", QSize(50, 70), Qt::blue);
    auto* w = open_certificate("W-9,supc_wsxkz");
    answer_file(jpeg);
    press(w, "b_path");
    press(w, "b_save");
    // The first save inserts the offered row together with the JPEG bytes.
    EXPECT_EQ(stored_bytes("supc_wsxkz", "W-9", 1), bytes_of(jpeg));

    answer_file(png);
    press(w, "b_path");
    press(w, "b_save");
    EXPECT_THAT(messages(), ElementsAre("提示: 保存成功", "提示: 保存成功"));
    // Choosing again on the same row and saving overwrites the stored bytes and path in place; no
    // second row is added.
    EXPECT_EQ(stored_bytes("supc_wsxkz", "W-9", 1), bytes_of(png));
    EXPECT_THAT(stored_rows(),
                ElementsAre("supc_wsxkz|W-9|1|" + png + "|" + std::to_string(bytes_of(png).size())));

    // Opened again, it shows the new picture.
    rt::Close(w);
    // Every Close in these tests is followed by flush before the window is opened again.
    flush();
    w = open_certificate("W-9,supc_wsxkz");
    EXPECT_THAT(rows_of(w), ElementsAre("supc_wsxkz|W-9|1|" + png));
    EXPECT_EQ(w->p_1->picture_size(), QSize(50, 70));
}

TEST_F(CertificatePicturesTest, DeletingWaitsForTheSave) {
    stored("item_sjzm", "S-5", 1, rt::Value("/nowhere/1.jpg"));
    stored("item_sjzm", "S-5", 2, rt::Value("/nowhere/2.jpg"));
    auto* w = open_certificate("S-5,item_sjzm");

    // A message answer of 2 declines the confirmation and 1 accepts it. Each answer list is used
    // for the next press.
    dialogs_.message_answers = {2};  // declined
    press(w, "b_del");
    // Declining leaves both rows in place.
    EXPECT_EQ(w->dw_1->RowCount(), 2);
    dialogs_.message_answers = {1};
    press(w, "b_del");
    EXPECT_THAT(messages(), ElementsAre("提示: 确认要删除此条记录吗?", "提示: 确认要删除此条记录吗?"));
    // Accepting removes the current row, row 1, so only sequence 2 remains in the window.
    EXPECT_THAT(rows_of(w), ElementsAre("item_sjzm|S-5|2|/nowhere/2.jpg"));
    // Closed without saving: both pictures stay.
    rt::Close(w);
    flush();
    // A deletion lives only in the window until 保存, so closing without saving keeps both stored
    // rows.
    EXPECT_EQ(stored_rows().size(), 2u);

    w = open_certificate("S-5,item_sjzm");
    dialogs_.message_answers = {1};
    press(w, "b_del");
    press(w, "b_save");
    EXPECT_EQ(last_message(), "提示: 保存成功");
    // This time the save runs, and it removes sequence 1 from the table.
    EXPECT_THAT(stored_rows(), ElementsAre("item_sjzm|S-5|2|/nowhere/2.jpg|NULL"));

    // Deleting the only row leaves an empty one, and 新增 adds nothing while it is untouched.
    dialogs_.message_answers = {1};
    press(w, "b_del");
    // Removing the last row leaves one empty row in which every field is absent.
    EXPECT_THAT(rows_of(w), ElementsAre("NULL|NULL|NULL|NULL"));
    press(w, "b_new");
    EXPECT_EQ(w->dw_1->RowCount(), 1);
    press(w, "b_save");
    // The save also deletes the stored sequence 2. The empty row is not written, so the table ends
    // with no rows.
    EXPECT_THAT(stored_rows(), IsEmpty());
}

TEST_F(CertificatePicturesTest, PreviousAndNextStopAtTheEndsWithAMessage) {
    const std::string a = picture_file("a.png", QSize(10, 10));
    const std::string b = picture_file("b.png", QSize(20, 20));
    const std::string c = picture_file("c.bmp", QSize(30, 30));
    stored("item_hgzm", "N", 1, rt::Value(a));
    stored("item_hgzm", "N", 2, rt::Value(b));
    stored("item_hgzm", "N", 3, rt::Value(c));
    auto* w = open_certificate("N,item_hgzm");
    // row is the expected current row after the press, size is the square picture's side (10, 20
    // and 30 belong to rows 1 to 3), and message is the one expected prompt, or nullptr for none.
    struct Step {
        const char* button;
        long row;
        int size;
        const char* message;
    } steps[] = {
        {"b_pro", 1, 10, "提示: 已到第一条记录"},    {"b_next", 2, 20, nullptr}, {"b_next", 3, 30, nullptr},
        {"b_next", 3, 30, "提示: 已到最后一条记录"}, {"b_pro", 2, 20, nullptr},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(std::string(s.button) + " to row " + std::to_string(s.row));
        // Clearing the dialogs before each step makes messages() hold only what that press
        // produced.
        dialogs_.clear();
        press(w, s.button);
        EXPECT_EQ(w->dw_1->GetRow(), s.row);
        EXPECT_EQ(w->p_1->picture_size(), QSize(s.size, s.size));
        EXPECT_EQ(messages(), s.message ? std::vector<std::string>{s.message} : std::vector<std::string>{});
    }

    // With one row neither button says anything.
    auto* one = open_certificate("only,item_hgzm");
    dialogs_.clear();
    press(one, "b_pro");
    press(one, "b_next");
    EXPECT_THAT(messages(), IsEmpty());
}

// Rows 1 and 3 exist for N/item_hgzm. The other number and the other kind must not affect the
// numbering.
TEST_F(CertificatePicturesTest, NewPicturesAreNumberedAfterTheStoredAndThePendingOnes) {
    stored("item_hgzm", "N", 1);
    stored("item_hgzm", "N", 3);
    stored("item_hgzm", "M", 9);  // another number
    stored("item_jyzm", "N", 7);  // another kind
    auto* w = open_certificate("N,item_hgzm");
    press(w, "b_new");
    // The new sequence is one more than the highest for this number and kind, 3 + 1 = 4. The row
    // is appended as row 3 with the kind copied and no number.
    EXPECT_EQ(row_text(w, 3), "item_hgzm|NULL|4|NULL");
    EXPECT_EQ(w->dw_1->GetRow(), 3);
    // Twice in a row: the row just added counts.
    press(w, "b_new");
    // The pending row holding 4 counts as well, so the next new row gets 5.
    EXPECT_EQ(row_text(w, 4), "item_hgzm|NULL|5|NULL");
    // Both new rows need a number before the save accepts them.
    w->dw_1->SetItem(3, "pic_no", rt::Value("N"));
    w->dw_1->SetItem(4, "pic_no", rt::Value("N"));
    press(w, "b_save");
    EXPECT_EQ(last_message(), "提示: 保存成功");
    EXPECT_THAT(stored_rows(),
                ElementsAre("item_hgzm|M|9||NULL", "item_hgzm|N|1||NULL", "item_hgzm|N|3||NULL",
                            "item_hgzm|N|4|NULL|NULL", "item_hgzm|N|5|NULL|NULL", "item_jyzm|N|7||NULL"));

    // Nothing stored: the unsaved first picture counts too.
    auto* fresh = open_certificate("Q,item_sjzm");
    press(fresh, "b_new");
    EXPECT_EQ(row_text(fresh, 2), "item_sjzm|NULL|2|NULL");
}

// Each case breaks one key field of the offered row. 保存 and 新增 then both show that field's
// message, add no row and write nothing.
TEST_F(CertificatePicturesTest, OnlySaveAndNewCheckTheKey) {
    struct Case {
        const char* name;
        const char* column;
        rt::Value value;
        const char* message;
    } cases[] = {
        {"empty number", "pic_no", rt::Value(""), "提示: 请输入正确的图片编号"},
        {"sequence 0", "flow_id", rt::Value(std::int32_t{0}), "提示: 请输入正确的图片序号"},
        {"negative sequence", "flow_id", rt::Value(std::int32_t{-2}), "提示: 请输入正确的图片序号"},
        {"empty kind", "pic_type", rt::Value(""), "提示: 请输入正确的图片类型"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* w = open_certificate("A-12,item_hgzm");
        w->dw_1->SetItem(1, c.column, c.value);
        for (const char* button : {"b_save", "b_new"}) {
            dialogs_.clear();
            press(w, button);
            EXPECT_THAT(messages(), ElementsAre(c.message)) << button;
        }
        EXPECT_EQ(w->dw_1->RowCount(), 1);
        EXPECT_THAT(stored_rows(), IsEmpty());
        // The other buttons work on the row as it is.
        dialogs_.clear();
        // Only b_del asks anything, and its confirmation is declined. b_path finds no queued file,
        // so its dialog is cancelled.
        dialogs_.message_answers = {2};
        for (const char* button : {"b_pro", "b_next", "b_path", "b_del"}) press(w, button);
        EXPECT_THAT(messages(), ElementsAre("提示: 确认要删除此条记录吗?"));
        // The QPointer lets the check pass whether 退出 deleted the window or only closed it.
        QPointer<rt::Window> window(w);
        press(w, "b_exit");
        flush();
        EXPECT_TRUE(window.isNull() || !window->is_open());
    }
}

// 保存 refuses a key value left absent in any row it would write, with the message of an empty
// one and the cursor in that field, before any statement runs.
TEST_F(CertificatePicturesTest, AnAbsentKeyValueIsRefusedBeforeAnyStatement) {
    struct Case {
        const char* name;
        // Runs after 新增 has appended row 2, whose number is still absent.
        std::function<void(pictures::picture_window*)> edit;  // after 新增 added row 2
        const char* column;
        const char* message;
    } cases[] = {
        {"the new row's number left empty", [](pictures::picture_window*) {}, "pic_no",
         "提示: 请输入正确的图片编号"},
        {"saved from the first row", [](pictures::picture_window* w) { press(w, "b_pro"); }, "pic_no",
         "提示: 请输入正确的图片编号"},
        {"an absent sequence",
         [](pictures::picture_window* w) {
             w->dw_1->SetItem(2, "pic_no", rt::Value("N"));
             // Row 2 gets a number, but its sequence is made absent.
             w->dw_1->SetItem(2, "flow_id", rt::Value::null(rt::ValueType::Long));
         },
         "flow_id", "提示: 请输入正确的图片序号"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the single stored row N/1.
        exec("DELETE FROM sp_t_pic_info");
        stored("item_hgzm", "N", 1);
        auto* w = open_certificate("N,item_hgzm");
        press(w, "b_new");
        ASSERT_EQ(w->dw_1->RowCount(), 2);
        c.edit(w);
        dialogs_.clear();
        log_.clear();
        press(w, "b_save");
        EXPECT_THAT(messages(), ElementsAre(c.message));
        // An empty log shows that no SQL statement ran before the refusal.
        EXPECT_THAT(log_, IsEmpty());
        EXPECT_EQ(w->dw_1->GetRow(), 2);
        EXPECT_EQ(w->dw_1->GetColumnName(), c.column);
        EXPECT_THAT(stored_rows(), ElementsAre("item_hgzm|N|1||NULL"));
        rt::Close(w);
        flush();
    }
}

// A write the database refuses (here: a check standing in for a full disk) is told with the database's own
// reason after "保存失败", and nothing is kept.
TEST_F(CertificatePicturesTest, AFailedSaveNamesTheDatabasesReason) {
    // The check refuses any row whose picture bytes are not NULL, so the row with a chosen file
    // cannot be written.
    pictures_table("CONSTRAINT disk_full CHECK (pic_info IS NULL)");
    stored("item_hgzm", "N", 1);
    auto* w = open_certificate("N,item_hgzm");
    answer_file(picture_file("scan.png", QSize(14, 14)));
    press(w, "b_path");
    dialogs_.clear();
    press(w, "b_save");
    EXPECT_THAT(
        messages(),
        ElementsAre("提示: 保存失败：\n内容不符合数据库的检查规则。\nCHECK constraint failed: disk_full"));
    // The failure ends the transaction with ROLLBACK, so the stored row stays without bytes.
    EXPECT_EQ(transaction_end(), "ROLLBACK");
    EXPECT_THAT(stored_rows(), ElementsAre("item_hgzm|N|1||NULL"));
}

TEST_F(CertificatePicturesTest, ATextWithoutACommaIsAllNumberAndAsksForTheKind) {
    auto* w = open_certificate("A-12");
    // With no comma the whole text is the number and the kind is empty, so the save asks for the
    // kind.
    EXPECT_THAT(rows_of(w), ElementsAre("|A-12|1|NULL"));
    press(w, "b_save");
    EXPECT_THAT(messages(), ElementsAre("提示: 请输入正确的图片类型"));
    EXPECT_THAT(stored_rows(), IsEmpty());

    // An absent text: number "1", no kind.
    auto* absent = open(kWindow, rt::String::null());
    // A null text gives an absent kind, the number "1" and sequence 1.
    EXPECT_THAT(rows_of(absent), ElementsAre("NULL|1|1|NULL"));
}

TEST_F(CertificatePicturesTest, ANumberHoldingACommaFindsItsPictures) {
    stored("supc_wsxkz", "12,34", 1, rt::Value("/scans/w.jpg"));
    // Only the last comma separates the kind, so "12,34" stays whole as the number.
    auto* w = open_certificate("12,34,supc_wsxkz");
    EXPECT_THAT(rows_of(w), ElementsAre("supc_wsxkz|12,34|1|/scans/w.jpg"));
}

TEST_F(CertificatePicturesTest, PercentAndUnderscoreInANumberMatchOnlyThemselves) {
    // These stored numbers would match "A_1" and "A%" if the window treated underscore and percent
    // as LIKE wildcards.
    for (const char* number : {"A_1", "AB1", "A%", "AXYZ"}) stored("item_hgzm", number, 1);
    struct Case {
        const char* parm;
        std::vector<std::string> rows;
    } cases[] = {
        {"A_1,item_hgzm", {"item_hgzm|A_1|1|"}},
        {"A%,item_hgzm", {"item_hgzm|A%|1|"}},
        {"A-1,item_hgzm", {"item_hgzm|A-1|1|NULL"}},  // nothing stored: the first picture offered
        {"A_1,item_h%", {"item_h%|A_1|1|NULL"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.parm);
        auto* w = open_certificate(c.parm);
        EXPECT_EQ(rows_of(w), c.rows);
        rt::Close(w);
        flush();
    }
}

TEST_F(CertificatePicturesTest, AFileBelongsToTheRowItWasChosenFor) {
    const std::string a = picture_file("a.jpg", QSize(16, 16));
    const std::string b = picture_file("b.png", QSize(24, 24));
    stored("item_hgzm", "N", 1, rt::Value("/old/1.jpg"));
    stored("item_hgzm", "N", 2, rt::Value("/old/2.jpg"));
    stored("item_hgzm", "N", 3, rt::Value("/old/3.jpg"));
    auto* w = open_certificate("N,item_hgzm");
    answer_file(a);
    press(w, "b_path");  // row 1
    press(w, "b_next");
    press(w, "b_next");
    answer_file(b);
    // The file chosen on row 3 goes away with that row when it is deleted, and the cursor falls
    // back to row 2.
    press(w, "b_path");  // row 3, deleted before the save: its file goes with it
    dialogs_.message_answers = {1};
    press(w, "b_del");
    EXPECT_EQ(w->dw_1->GetRow(), 2);
    log_.clear();
    // The save runs while row 2 is current, yet it still writes the file chosen on row 1, which
    // shows that files follow their rows and not the cursor.
    press(w, "b_save");  // on row 2
    EXPECT_EQ(last_message(), "提示: 保存成功");
    EXPECT_THAT(stored_rows(), ElementsAre("item_hgzm|N|1|" + a + "|" + std::to_string(bytes_of(a).size()),
                                           "item_hgzm|N|2|/old/2.jpg|NULL"));
    // Counts the bytes-writing statements in the SQL log: exactly one, for row 1.
    int blob_writes = 0;
    for (const std::string& s : log_) blob_writes += s.find("SET pic_info") != std::string::npos ? 1 : 0;
    EXPECT_EQ(blob_writes, 1);

    // Saved files are not written again.
    log_.clear();
    press(w, "b_pro");
    press(w, "b_save");
    for (const std::string& s : log_) EXPECT_EQ(s.find("SET pic_info"), std::string::npos) << s;
    // After a successful save the window keeps no chosen files, so a later save issues no bytes
    // write.
    EXPECT_TRUE(w->chosen_files().empty());
}

TEST_F(CertificatePicturesTest, AFileThatCannotBeAPictureChangesNothing) {
    const std::string good = picture_file("good.jpg", QSize(33, 22));
    const std::string text = plain_file("note.txt", "not a picture");
    const std::string empty = plain_file("empty.png", QByteArray());
    std::string too_large = plain_file("huge.png", QByteArray());
    // Grows the empty file to one byte over the picture limit without writing any content.
    QFile(QString::fromStdString(too_large)).resize(pictures::kMaxPictureBytes + 1);
    const QString folder = QStringLiteral("很长的文件夹名称").repeated(6);  // 96 bytes on its own
    ASSERT_TRUE(QDir(dir_.path()).mkpath(folder));
    const std::string long_path = picture_file((folder.toStdString() + "/扫描件.png").c_str(), QSize(8, 8));
    // LenA counts bytes, not characters, so the path is measured against the column limit in
    // bytes.
    ASSERT_GT(rt::fn::LenA(rt::String(long_path)).value_or(0), pictures::kMaxPathBytes);
    struct Case {
        const char* name;
        std::string path;
        std::string message;
    } cases[] = {
        {"not a picture", text, "提示: 不能读取图片文件：" + text},
        {"an empty file", empty, "提示: 不能读取图片文件：" + empty},
        {"a missing file", dir_.filePath(QStringLiteral("gone.jpg")).toStdString(),
         "提示: 不能读取图片文件：" + dir_.filePath(QStringLiteral("gone.jpg")).toStdString()},
        {"above the size limit", too_large, "提示: 图片文件不能大于20MB：" + too_large},
        {"a path longer than the column", long_path,
         "提示: 图片文件的路径超过100个字节，请放到较短的路径下：" + long_path},
    };
    auto* w = open_certificate("A-12,item_hgzm");
    answer_file(good);
    press(w, "b_path");
    // A good file is already chosen. Every bad choice must show its message and leave the row, the
    // picture, its size and is_fullname unchanged.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs_.clear();
        answer_file(c.path);
        press(w, "b_path");
        EXPECT_THAT(messages(), ElementsAre(c.message));
        EXPECT_THAT(rows_of(w), ElementsAre("item_hgzm|A-12|1|" + good));
        EXPECT_EQ(w->p_1->picture_size(), QSize(33, 22));
        EXPECT_EQ(w->is_fullname.str(), good);
    }
    press(w, "b_save");
    // The save still stores the good file, so no refused choice replaced it.
    EXPECT_EQ(stored_bytes("item_hgzm", "A-12", 1), bytes_of(good));
}

TEST_F(CertificatePicturesTest, AChosenFileGoneBeforeTheSaveStopsItBeforeAnythingIsWritten) {
    const std::string file = picture_file("scan.jpg", QSize(12, 12));
    const rt::Blob bytes = bytes_of(file);
    auto* w = open_certificate("A-12,item_hgzm");
    answer_file(file);
    press(w, "b_path");
    // The file disappears after it was chosen. The bytes are read only when the save runs.
    ASSERT_TRUE(QFile::remove(QString::fromStdString(file)));
    log_.clear();
    press(w, "b_save");
    EXPECT_EQ(last_message(), "提示: 不能读取图片文件，没有保存：" + file);
    // The save stops with a message before any statement runs, and the row stays NewModified for
    // the next save.
    EXPECT_THAT(log_, IsEmpty());
    EXPECT_EQ(w->dw_1->GetItemStatus(1, 0), rt::dw::RowStatus::NewModified);

    // Back in place, the next save stores it.
    QFile f(QString::fromStdString(file));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
    f.close();
    press(w, "b_save");
    EXPECT_EQ(last_message(), "提示: 保存成功");
    EXPECT_EQ(stored_bytes("item_hgzm", "A-12", 1), bytes);
}

// Makes sp_t_pic_info again with `constraint` added, holding the rows it held.
void CertificatePicturesTest::pictures_table(const std::string& constraint) {
    // Copies only the key columns and save_path, so any stored picture bytes are lost when the
    // table is rebuilt.
    exec(
        "CREATE TABLE pic_copy (pic_type char(20) NOT NULL, pic_no char(30) NOT NULL, flow_id int NOT NULL, "
        "save_path char(100) NULL)");
    exec("INSERT INTO pic_copy SELECT pic_type, pic_no, flow_id, save_path FROM sp_t_pic_info");
    exec("DROP TABLE sp_t_pic_info");
    exec(
        "CREATE TABLE sp_t_pic_info (pic_type char(20) NOT NULL, pic_no char(30) NOT NULL, flow_id int NOT "
        "NULL, "
        "save_path char(100) NULL, other1 varchar(30) NULL, other2 varchar(30) NULL, other3 varchar(30) "
        "NULL, "
        "pic_info image NULL, CONSTRAINT PK_sp_t_pic_info PRIMARY KEY CLUSTERED (pic_type, pic_no, flow_id)" +
        (constraint.empty() ? std::string() : ", " + constraint) + ")");
    exec("INSERT INTO sp_t_pic_info (pic_type, pic_no, flow_id, save_path) SELECT * FROM pic_copy");
    exec("DROP TABLE pic_copy");
}

// Each way a save can fail after writing has begun: everything is rolled back, the rows stay
// pending, and once the cause is gone the next save writes them.
TEST_F(CertificatePicturesTest, AFailedSaveRollsBackAndKeepsTheRowsForTheNextOne) {
    struct Case {
        const char* name;
        std::function<void(pictures::picture_window*)> before;  // after the file is chosen
        std::function<void()> mend;
        const char* message;
    } cases[] = {
        {"a duplicate key",
         [this](pictures::picture_window* w) {
             stored("item_hgzm", "N", 2);
             w->dw_1->SetItem(1, "flow_id", rt::Value(std::int32_t{2}));
         },
         [this] { exec("DELETE FROM sp_t_pic_info WHERE flow_id = 2"); }, "提示: 保存失败"},
        {"the row removed behind the window's back",
         [this](pictures::picture_window*) { exec("DELETE FROM sp_t_pic_info WHERE flow_id = 1"); },
         [this] { stored("item_hgzm", "N", 1); }, "提示: 保存失败"},
        {"a refused picture write",
         [this](pictures::picture_window*) {
             pictures_table("CONSTRAINT no_bytes CHECK (pic_info IS NULL)");
         },
         [this] { pictures_table(""); },
         "提示: 保存失败：\n内容不符合数据库的检查规则。\nCHECK constraint failed: no_bytes"},
    };
    const std::string file = picture_file("scan.png", QSize(14, 14));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        exec("DELETE FROM sp_t_pic_info");
        stored("item_hgzm", "N", 1, rt::Value("/old.jpg"));
        stored("item_hgzm", "OTHER", 1, rt::Value("/other.jpg"));
        auto* w = open_certificate("N,item_hgzm");
        answer_file(file);
        press(w, "b_path");
        c.before(w);
        // The snapshot is taken after before() has changed the table, so the comparison shows that
        // the failed save changed nothing at all.
        const std::vector<std::string> before = stored_rows();
        dialogs_.clear();
        log_.clear();
        press(w, "b_save");
        EXPECT_EQ(last_message(), c.message);
        EXPECT_EQ(transaction_end(), "ROLLBACK");
        EXPECT_EQ(stored_rows(), before);
        // The row stays modified and its chosen file stays held, so the next save can try again.
        EXPECT_EQ(w->dw_1->ModifiedCount(), 1);
        EXPECT_EQ(w->chosen_files().size(), 1u);

        c.mend();
        press(w, "b_save");
        EXPECT_EQ(last_message(), "提示: 保存成功");
        // Reads the sequence back from the row, which is 2 in the duplicate case and 1 in the
        // others.
        EXPECT_EQ(stored_bytes("item_hgzm", "N", w->dw_1->GetItemNumber(1, "flow_id").value_or(0)),
                  bytes_of(file));
        EXPECT_EQ(w->dw_1->ModifiedCount(), 0);
        rt::Close(w);
        flush();
    }
}

TEST_F(CertificatePicturesTest, AStoredPathThatNamesNoPictureLeavesTheAreaEmptyWithALine) {
    // Stored relative paths are resolved against app_dir, which here is the test folder.
    app_.app_dir = dir_.path();
    ASSERT_TRUE(QDir(dir_.path()).mkpath(QStringLiteral("scans")));
    picture_file("scans/licence.png", QSize(45, 35));
    plain_file("scans/broken.jpg", "broken");
    // The backslash-separated relative path still finds the file under app_dir and shows it.
    stored("item_hgzm", "N", 1, rt::Value("scans\\licence.png"));  // a stored Windows path
    stored("item_hgzm", "N", 2, rt::Value("d:\\scans\\x.jpg"));
    stored("item_hgzm", "N", 3, rt::Value("scans\\broken.jpg"));
    auto* w = open_certificate("N,item_hgzm");
    EXPECT_EQ(w->p_1->picture_size(), QSize(45, 35));
    press(w, "b_next");
    EXPECT_TRUE(w->p_1->picture_size().isEmpty());
    // A path that cannot be found leaves the area empty, shows a note naming the stored path as
    // written, and raises no message box.
    EXPECT_EQ(w->p_1->note(), QStringLiteral("无法显示图片文件：d:\\scans\\x.jpg"));
    press(w, "b_next");
    EXPECT_EQ(w->p_1->note(), QStringLiteral("无法显示图片文件：scans\\broken.jpg"));
    EXPECT_THAT(messages(), IsEmpty());
}

TEST_F(CertificatePicturesTest, AFailedRetrievalShowsTheErrorOnceAndAnEmptyWindow) {
    // Dropping the table makes the retrieval fail when the window opens.
    exec("DROP TABLE sp_t_pic_info");
    auto* w = open_certificate("A-12,item_hgzm");
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_THAT(messages()[0], HasSubstr("sp_t_pic_info"));
    // After the failure no row is offered, unlike an empty result, which offers a first row.
    EXPECT_EQ(w->dw_1->RowCount(), 0);
    EXPECT_TRUE(w->p_1->picture_size().isEmpty());
    EXPECT_EQ(w->p_1->note(), QString());
}

}  // namespace
