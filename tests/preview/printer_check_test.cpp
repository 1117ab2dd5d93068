// The preview's printer check asks 当前电脑没有安装打印机… only when the program knows there is no
// printer: the print server answered that it has no default queue. A server that answers late (as
// the program starts, it is asked in the background) or not at all is no missing printer: the
// preview opens, and a print tells the server's real state.
#include <QPointer>
#include <QThread>
#include <string>
#include <vector>

#include "preview_fixture.h"
#include "runtime/print/print_server.h"
#include "runtime/print/printers.h"
#include "support/print_server.h"
#include "support/silent_print_server.h"

using preview::pub_w_report_preview_quov;

namespace {

class PrinterCheck : public PreviewTest {
protected:
    void SetUp() override {
        PreviewTest::SetUp();
        if (HasFatalFailure()) return;
        goods(3);
        caller_list();
        rt::set_pdf_default_printer("");
    }

    // How many times the question was asked since the last clear.
    long questions() const {
        long n = 0;
        for (const std::string& m : messages())
            n += m ==
                 "食品安全台账: 当前电脑没有安装打印机, 将不能打印数据, 是否继续? \n如果需要安装打印机, "
                 "请在[控制面板]中安装打印机!";
        return n;
    }
    void close(pub_w_report_preview_quov* w) {
        rt::Close(w);
        flush();
    }
};

TEST_F(PrinterCheck, AServerThatAnswersLateOrNotAtAllIsNoMissingPrinter) {
    {
        SCOPED_TRACE("a working server that answers only once the first preview has opened");
        support::PrintServer server({"office"});
        ASSERT_TRUE(server.running()) << "the test's print server did not start: " << server.failure();
        ASSERT_TRUE(server.suspend());
        rt::print_server::learn_default();  // as the program starts
        dialogs_.clear();
        pub_w_report_preview_quov* first = open_preview(record());
        EXPECT_NE(first, nullptr);
        EXPECT_EQ(questions(), 0);
        // The ask begun as the program started is answered now, within its bound.
        ASSERT_TRUE(server.resume());
        if (first) close(first);
        // Once it answered, the preview names its default queue.
        EXPECT_TRUE(wait_for_known_default());
        pub_w_report_preview_quov* later = open_preview(record());
        ASSERT_NE(later, nullptr);
        EXPECT_EQ(questions(), 0);
        EXPECT_EQ(later->dw_report->Describe("DataWindow.Printer"), "office");
        close(later);
    }
    {
        SCOPED_TRACE("a server that never answers");
        const support::SilentPrintServer server(support::SilentPrintServer::Kind::Socket);
        ASSERT_TRUE(server.listening());
        rt::print_server::learn_default();
        dialogs_.clear();
        for (int preview = 1; preview <= 2; ++preview) {
            pub_w_report_preview_quov* w = open_preview(record());
            ASSERT_NE(w, nullptr) << preview;
            close(w);
        }
        EXPECT_EQ(questions(), 0);
    }
}

TEST_F(PrinterCheck, AServerWithoutADefaultQueueMakesThePreviewAsk) {
    support::PrintServer server({});
    ASSERT_TRUE(server.running()) << "the test's print server did not start: " << server.failure();
    ASSERT_TRUE(wait_for_known_default());
    dialogs_.clear();
    dialogs_.message_answers.push_back(2);  // No: the preview closes
    EXPECT_EQ(open_preview(record()), nullptr);
    EXPECT_EQ(questions(), 1);
    dialogs_.message_answers.push_back(1);  // Yes: a preview that cannot print
    pub_w_report_preview_quov* w = open_preview(record());
    EXPECT_NE(w, nullptr);
    EXPECT_EQ(questions(), 2);
    if (w) close(w);
    // A PDF file standing in for the default printer is a printer.
    rt::set_pdf_default_printer(pdf_);
    dialogs_.clear();
    w = open_preview(record());
    EXPECT_NE(w, nullptr);
    EXPECT_EQ(questions(), 0);
}

}  // namespace
