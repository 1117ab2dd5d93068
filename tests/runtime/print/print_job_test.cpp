// Line print jobs: job numbers, the answers for bad calls, the calls the capture back end records,
// the bytes the raw back end sends, and the rendered back end's PDF read back with poppler.
#include "runtime/print/print_job.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <string>
#include <vector>

#include "runtime/print/printers.h"
#include "runtime/ui/pdf_text.h"

namespace rt::test {
namespace {

using Kind = PrintJobCall::Kind;

// Checks line print jobs by what PrintOpen, PrintDefineFont, PrintSetFont, Print and PrintClose
// answer and record. Each test starts on the capture back end with its record emptied, so
// captured_print_calls holds only that test's calls. Tests that need the raw or rendered back end
// switch the settings themselves. TearDown restores the settings, the record and the PDF default
// printer so nothing carries into the next test. The call helper builds the expected records, and
// the rendered PDF is read back page by page with the pdf_text helpers.
class PrintJobTest : public ::testing::Test {
protected:
    void SetUp() override {
        clear_captured_print_calls();
        set_print_job_settings({PrintJobBackend::Capture, {}});
    }
    void TearDown() override {
        set_print_job_settings({});
        clear_captured_print_calls();
        set_pdf_default_printer({});
    }
    QTemporaryDir dir;
};

// Builds one expected record. Fields a kind does not use stay at their defaults (font 0, empty
// text, empty definition), and the captured records must match them exactly; an Open record, for
// example, carries only its kind and job.
PrintJobCall call(Kind kind, long job, int font = 0, std::string text = {}, PrintJobFont def = {}) {
    PrintJobCall c;
    c.kind = kind;
    c.job = job;
    c.font = font;
    c.text = std::move(text);
    c.definition = std::move(def);
    return c;
}

TEST_F(PrintJobTest, JobsGetTheirOwnNumbersAndEachCallIsRecordedInOrder) {
    const long a = PrintOpen();
    const long b = PrintOpen();
    ASSERT_GT(a, 0);
    // Numbers are given in sequence, so the second open gets the first one's number plus one.
    EXPECT_EQ(b, a + 1);
    const PrintJobFont title{"隶书", -18, 700, 0, 5, false, false};
    const PrintJobFont body{"宋体", -9, 400, 0, 5, true, true};
    EXPECT_EQ(PrintDefineFont(a, 1, "隶书", -18, 700, 0, 5, false, false), 1);
    EXPECT_EQ(PrintDefineFont(a, 2, "宋体", -9, 400, 0, 5, true, true), 1);
    // A print before any PrintSetFont is recorded with font 0, as the expected list shows.
    EXPECT_EQ(Print(a, "before any font"), 1);
    EXPECT_EQ(PrintSetFont(a, 1), 1);
    EXPECT_EQ(Print(a, "标题"), 1);
    EXPECT_EQ(PrintSetFont(a, 2), 1);
    EXPECT_EQ(Print(a, "第一行\r\n第二行"), 1);
    // An empty line is still a print call and is recorded like any other.
    EXPECT_EQ(Print(a, ""), 1);
    EXPECT_EQ(PrintClose(a), 1);
    EXPECT_EQ(PrintClose(b), 1);

    // Both Opens come first because the record keeps the order of calls across all jobs, not per
    // job.
    const std::vector<PrintJobCall> expected = {
        call(Kind::Open, a),
        call(Kind::Open, b),
        call(Kind::DefineFont, a, 1, {}, title),
        call(Kind::DefineFont, a, 2, {}, body),
        call(Kind::Print, a, 0, "before any font"),
        call(Kind::SetFont, a, 1),
        call(Kind::Print, a, 1, "标题"),
        call(Kind::SetFont, a, 2),
        call(Kind::Print, a, 2, "第一行\r\n第二行"),
        call(Kind::Print, a, 2, ""),
        call(Kind::Close, a),
        call(Kind::Close, b),
    };
    EXPECT_EQ(captured_print_calls(), expected);
    // Only the Print records appear here, each paired with the font in force when it ran.
    const std::vector<std::pair<int, std::string>> lines = {
        {0, "before any font"}, {1, "标题"}, {2, "第一行\r\n第二行"}, {2, ""}};
    EXPECT_EQ(captured_print_lines(), lines);
    // A closed job's number is not given again.
    EXPECT_GT(PrintOpen(), b);
}

TEST_F(PrintJobTest, CallsOnNoOpenJobOrNoDefinedFontAnswerMinusOneAndRecordNothing) {
    const long job = PrintOpen();
    ASSERT_GT(job, 0);
    ASSERT_EQ(PrintDefineFont(job, 1, "宋体", -9, 400, 0, 5, false, false), 1);
    const long closed = PrintOpen();
    ASSERT_EQ(PrintClose(closed), 1);
    // The record is cleared after the setup calls so the check below sees only what the bad calls
    // left.
    clear_captured_print_calls();

    struct Case {
        const char* what;
        long answer;
    };
    // Each answer is taken while the array is built, so every call runs in this order before any
    // check is made.
    const Case cases[] = {
        {"font 0 cannot be defined", PrintDefineFont(job, 0, "宋体", -9, 400, 0, 5, false, false)},
        {"negative font number", PrintDefineFont(job, -1, "宋体", -9, 400, 0, 5, false, false)},
        {"font never defined", PrintSetFont(job, 2)},
        {"define on a job never opened", PrintDefineFont(job + 100, 1, "宋体", -9, 400, 0, 5, false, false)},
        {"font on a closed job", PrintSetFont(closed, 1)},
        {"print on a closed job", Print(closed, "x")},
        {"print on job -1", Print(-1, "x")},
        {"close a closed job", PrintClose(closed)},
        {"close job 0", PrintClose(0)},
    };
    for (const Case& c : cases) EXPECT_EQ(c.answer, -1) << c.what;
    EXPECT_TRUE(captured_print_calls().empty());
    // A font defined again takes the new definition; the job still prints.
    EXPECT_EQ(PrintDefineFont(job, 1, "黑体", -12, 700, 1, 2, false, false), 1);
    EXPECT_EQ(PrintSetFont(job, 1), 1);
    EXPECT_EQ(Print(job, "ok"), 1);
    EXPECT_EQ(PrintClose(job), 1);
}

TEST_F(PrintJobTest, RawBytesAreGbkEndedByCarriageReturnAndLineFeed) {
    struct Case {
        std::string text, bytes;
    };
    // Each expected value is the text's GBK bytes with CR LF appended. Text that already ends in
    // CR LF LF still gets one more, and a character GBK lacks, like the emoji, becomes '?'.
    const Case cases[] = {
        {"", "\r\n"},
        {"abc 12.50", "abc 12.50\r\n"},
        {"序号", "\xD0\xF2\xBA\xC5\r\n"},
        {"第1页\r\n\n",
         "\xB5\xDA"
         "1\xD2\xB3\r\n\n\r\n"},
        {"￥", "\xA3\xA4\r\n"},
        {"a😀b", "a?b\r\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(raw_print_bytes(c.text), c.bytes) << c.text;
}

TEST_F(PrintJobTest, ARawJobWithoutItsQueueAndARenderedJobWithoutAPrinterAreNotOpened) {
    // A raw job naming a queue that does not exist gets -1 from PrintOpen.
    set_print_job_settings({PrintJobBackend::Raw, "quovane-no-such-queue"});
    EXPECT_EQ(PrintOpen(), -1);
    set_print_job_settings({PrintJobBackend::Rendered, {}});
    // With no PDF default printer set, the rendered back end has no printer, so no job opens.
    set_pdf_default_printer({});
    EXPECT_EQ(PrintOpen(), -1);
    // A PDF file that cannot be written opens no job either.
    set_pdf_default_printer(dir.filePath(QStringLiteral("no/such/folder/job.pdf")).toStdString());
    EXPECT_EQ(PrintOpen(), -1);
}

TEST_F(PrintJobTest, TheRenderedJobPrintsItsLinesInOrderOverAsManyPagesAsTheyFill) {
    // The PDF is read back with poppler's tools, so the test stops early without them.
    ASSERT_TRUE(pdf_tools()) << "poppler-utils (pdfinfo, pdftotext) must be installed";
    const std::string pdf = dir.filePath(QStringLiteral("job.pdf")).toStdString();
    set_pdf_default_printer(pdf);
    set_print_job_settings({PrintJobBackend::Rendered, {}});

    const long job = PrintOpen();
    ASSERT_GT(job, 0);
    ASSERT_EQ(PrintDefineFont(job, 1, "隶书", -18, 700, 0, 5, false, false), 1);
    ASSERT_EQ(PrintDefineFont(job, 2, "宋体", -9, 400, 0, 5, false, false), 1);
    ASSERT_EQ(PrintSetFont(job, 1), 1);
    ASSERT_EQ(Print(job, "销售单标题"), 1);
    ASSERT_EQ(PrintSetFont(job, 2), 1);
    ASSERT_EQ(Print(job, "上一行\r\n下一行"), 1);
    // 150 lines at 9 points overflow one A4 sheet; the page checks below depend on that.
    const int items = 150;
    for (int i = 1; i <= items; ++i) ASSERT_EQ(Print(job, "item " + std::to_string(1000 + i)), 1);
    // Trailing line feeds move the paper only: they start no empty sheet.
    ASSERT_EQ(Print(job, std::string(400, '\n')), 1);
    ASSERT_EQ(PrintClose(job), 1);

    const int pages = pdf_pages(pdf);
    ASSERT_GE(pages, 2) << "150 lines of 9 points need more than one A4 sheet";
    std::string all;
    std::vector<std::string> page_text;
    for (int p = 1; p <= pages; ++p) {
        page_text.push_back(pdf_page_text(pdf, p));
        all += page_text.back();
    }
    EXPECT_NE(page_text.front().find("销售单标题"), std::string::npos);
    // The embedded CR LF splits the text into two lines.
    const auto up = page_text.front().find("上一行"), down = page_text.front().find("下一行");
    ASSERT_NE(up, std::string::npos);
    ASSERT_NE(down, std::string::npos);
    EXPECT_NE(page_text.front().substr(up, down - up).find('\n'), std::string::npos);
    // Every item once, in order; page breaks fall between lines and every page carries some.
    std::size_t at = 0;
    for (int i = 1; i <= items; ++i) {
        const std::string line = "item " + std::to_string(1000 + i);
        const auto found = all.find(line, at);
        ASSERT_NE(found, std::string::npos) << line;
        EXPECT_EQ(all.find(line, found + 1), std::string::npos) << line;
        at = found + line.size();
    }
    // Every page carries an item and the last item is not on the first page, so the lines really
    // span pages and no page is left empty.
    for (const std::string& t : page_text) EXPECT_NE(t.find("item "), std::string::npos);
    EXPECT_NE(page_text.back().find("item " + std::to_string(1000 + items)), std::string::npos);
    EXPECT_EQ(page_text.front().find("item " + std::to_string(1000 + items)), std::string::npos);
}

}  // namespace
}  // namespace rt::test
