// The print options window against print servers as a store meets them: it opens at once whatever
// the server does, with the default printer and the PDF entry ready, and takes the server's queues
// into its list when they come (or says why none came), keeping what is chosen; an answer that
// comes after the window closed goes nowhere. And it opens with what the report will print: the
// printer, copies, range and collation chosen before, a printer the list does not hold included.
#include "support/print_options.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QThread>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "host/host_dataobjects.h"
#include "host/pub_w_print_options.h"
#include "host/uo_cb.h"
#include "host_fixture.h"
#include "runtime/dw/model/definition.h"
#include "runtime/print/print_server.h"
#include "runtime/ui/controls.h"
#include "runtime/ui/dw_control.h"
#include "support/print_server.h"
#include "support/silent_print_server.h"

namespace {

class PrintOptionsQueues : public HostFixture {
protected:
    void SetUp() override {
        HostFixture::SetUp();
        if (HasFatalFailure()) return;
        report = new rt::DataWindowControl(&holder, "dw_report");
        report->SetDefinition(rt::dw::Definition::parse(host::find_dataobject("pub_dw_dummy")).definition);
    }

    // Opens the window over the report; `act` plays the person once it is open. The time from the
    // call to the window being there.
    std::chrono::milliseconds open_options(std::function<void(pub_w_print_options&)> act) {
        const auto start = std::chrono::steady_clock::now();
        std::chrono::milliseconds opened{-1};
        dialogs_.response_drivers.push_back([&](rt::Window& w) {
            opened = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                           start);
            act(dynamic_cast<pub_w_print_options&>(w));
        });
        QPointer<pub_w_print_options> w;
        rt::OpenWithParm(w, rt::PowerObjectRef(static_cast<QObject*>(report)));
        return opened;
    }

    static std::vector<std::string> entries(const pub_w_print_options& w) {
        std::vector<std::string> out;
        for (int i = 1; i <= w.ddlb_printer->TotalItems(); ++i)
            out.push_back(w.ddlb_printer->text_of(i).str());
        return out;
    }

    rt::Response holder;
    rt::DataWindowControl* report = nullptr;
};

// Against a server that never answers: open at once, the default printer and the PDF entry to choose
// meanwhile, and within the bound the reason there is no list.
TEST_F(PrintOptionsQueues, AgainstASilentServerTheWindowOpensAtOnceAndSaysWhyItHasNoList) {
    const support::SilentPrintServer server(support::SilentPrintServer::Kind::Socket);
    ASSERT_TRUE(server.listening());
    std::string said;
    std::vector<std::string> at_open;
    const auto opened = open_options([&](pub_w_print_options& w) {
        at_open = entries(w);
        said = w.st_queues->Text().str();
        const auto start = std::chrono::steady_clock::now();
        EXPECT_TRUE(support::wait_for_queue_list(w));
        EXPECT_LT(std::chrono::steady_clock::now() - start, support::kLongestPrintWait);
        EXPECT_EQ(w.st_queues->Text().str(),
                  "无法读取打印机列表：打印服务器“" + server.address() + "”没有应答。");
        EXPECT_EQ(entries(w), at_open);
        w.cb_cancel->click();
    });
    // A window that asked the server before it opened would wait out the bound of an answer at
    // least; one that opens at once opens before it, however busy the machine.
    EXPECT_GE(opened.count(), 0);
    EXPECT_LT(opened, std::chrono::milliseconds(rt::print_server::kAnswerMs));
    EXPECT_EQ(at_open, (std::vector<std::string>{"默认打印机", "PDF 文件"}));
    EXPECT_EQ(said, "正在读取打印机列表…");
}

// The queues join the list between the default printer and the PDF entry, in the server's order
// (by name); what the person chose meanwhile, and a printer the report holds that the server does
// not name, stay chosen.
TEST_F(PrintOptionsQueues, TheServersQueuesJoinTheListAndWhatIsChosenStays) {
    support::PrintServer server({"office", "dotmatrix"});
    ASSERT_TRUE(server.running()) << "the test's print server did not start: " << server.failure();
    struct Case {
        const char* what;
        const char* report_printer;  // DataWindow.Printer before the window opens
        const char* chosen;          // chosen before the list comes; "" chooses nothing
        std::vector<std::string> list;
        const char* shown;
    };
    const Case cases[] = {
        {"nothing chosen", "", "", {"默认打印机", "dotmatrix", "office", "PDF 文件"}, "默认打印机"},
        {"the PDF entry chosen before the list came",
         "",
         "PDF 文件",
         {"默认打印机", "dotmatrix", "office", "PDF 文件"},
         "PDF 文件"},
        {"the report's printer, which the server names",
         "dotmatrix",
         "",
         {"默认打印机", "dotmatrix", "office", "PDF 文件"},
         "dotmatrix"},
        {"the report's printer, which the server does not name",
         "财务室",
         "",
         {"默认打印机", "dotmatrix", "office", "财务室", "PDF 文件"},
         "财务室"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(report->Modify(std::string("DataWindow.Printer='") + c.report_printer + "'"), "");
        ASSERT_TRUE(server.suspend());  // the list comes once the window is open
        open_options([&](pub_w_print_options& w) {
            if (*c.chosen) w.ddlb_printer->SelectItem(rt::String(c.chosen));
            ASSERT_TRUE(server.resume());
            ASSERT_TRUE(support::wait_for_queue_list(w));
            EXPECT_EQ(w.st_queues->Text().str(), "");
            EXPECT_EQ(entries(w), c.list);
            EXPECT_EQ(w.ddlb_printer->Text().str(), c.shown);
            w.cb_cancel->click();
        });
    }
}

// Counts the calls queued on the application object as they are delivered: how the window's
// answer, which comes on a thread of the server's, is handed to the GUI thread.
class CallsHandedToTheApp : public QObject {
public:
    CallsHandedToTheApp() { QCoreApplication::instance()->installEventFilter(this); }
    ~CallsHandedToTheApp() override { QCoreApplication::instance()->removeEventFilter(this); }
    int delivered = 0;

protected:
    bool eventFilter(QObject* to, QEvent* event) override {
        if (to == QCoreApplication::instance() && event->type() == QEvent::MetaCall) ++delivered;
        return false;
    }
};

// The window closes (and is gone) before the server answers: the answer, handed to the GUI thread
// once it comes, reaches no window (one that did would run on a window that no longer exists).
TEST_F(PrintOptionsQueues, AnAnswerAfterTheWindowClosedGoesNowhere) {
    support::PrintServer server({"office"});
    ASSERT_TRUE(server.running()) << "the test's print server did not start: " << server.failure();
    ASSERT_TRUE(server.suspend());
    QPointer<pub_w_print_options> window;
    open_options([&window](pub_w_print_options& w) {
        window = &w;
        w.cb_cancel->click();
    });
    flush();
    ASSERT_TRUE(window.isNull());
    const CallsHandedToTheApp handed;
    ASSERT_TRUE(server.resume());
    QElapsedTimer waited;
    waited.start();
    while (handed.delivered == 0 && waited.elapsed() < support::kLongestPrintWait.count()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    ASSERT_GE(handed.delivered, 1) << "the server's answer was not handed to the GUI thread";
    flush();
    EXPECT_EQ(app_.message().DoubleParm, 0);
    EXPECT_TRUE(app_.open_windows().empty());
}

// Reopened, the window shows what the report will print, as the last OK left it.
TEST_F(PrintOptionsQueues, ItOpensWithWhatTheReportWillPrint) {
    open_options([](pub_w_print_options& w) {
        EXPECT_EQ(w.ddlb_printer->Text().str(), "默认打印机");
        EXPECT_EQ(w.em_copies->Text().str(), "1");
        EXPECT_EQ(w.sle_range->Text().str(), "");
        EXPECT_TRUE(w.cbx_collate->Checked());
        // dotmatrix, which the server does not name here (there is none), 2 copies, uncollated.
        w.ddlb_printer->AddItem(rt::String("dotmatrix"));
        w.ddlb_printer->SelectItem(rt::String("dotmatrix"));
        w.em_copies->Text = rt::String("2");
        w.sle_range->Text = rt::String("2-3");
        w.cbx_collate->Checked = false;
        w.cb_ok->click();
    });
    ASSERT_EQ(app_.message().DoubleParm, 1);
    for (int again = 1; again <= 2; ++again) {
        SCOPED_TRACE(again);
        open_options([](pub_w_print_options& w) {
            EXPECT_EQ(w.ddlb_printer->Text().str(), "dotmatrix");
            EXPECT_EQ(w.em_copies->Text().str(), "2");
            EXPECT_EQ(w.sle_range->Text().str(), "2-3");
            EXPECT_FALSE(w.cbx_collate->Checked());
            // Still so once the list came (here: that there is none).
            EXPECT_TRUE(support::wait_for_queue_list(w));
            EXPECT_EQ(w.ddlb_printer->Text().str(), "dotmatrix");
            w.cb_ok->click();
        });
        EXPECT_EQ(report->Describe("DataWindow.Printer"), "dotmatrix");
        EXPECT_EQ(report->Describe("DataWindow.Print.Copies"), "2");
        EXPECT_EQ(report->Describe("DataWindow.Print.Collate"), "no");
    }
    // A report that prints to a PDF file opens on the PDF entry, the file offered again.
    dialogs_.file_answers.push_back(rt::FileChoice{"/tmp/报表.pdf", "报表.pdf"});
    open_options([](pub_w_print_options& w) {
        w.ddlb_printer->SelectItem(rt::String(pub_w_print_options::kPdfFile));
        w.cb_ok->click();
    });
    dialogs_.file_answers.push_back(std::nullopt);
    open_options([](pub_w_print_options& w) {
        EXPECT_EQ(w.ddlb_printer->Text().str(), pub_w_print_options::kPdfFile);
        w.cb_ok->click();
        w.cb_cancel->click();
    });
    const auto& calls = dialogs_.calls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back().kind, "save");
    EXPECT_NE(calls.back().text.find("/tmp/报表.pdf"), std::string::npos) << calls.back().text;
}

}  // namespace
