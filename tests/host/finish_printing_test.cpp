// At the program's end the launcher asks once more for the print jobs the clerk cancelled while the
// print server did not answer, and tells the clerk what could not be taken back.
#include <cups/cups.h>
#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <cstdint>
#include <string>

#include "host/host_fixture.h"
#include "host/program_end.h"
#include "runtime/print/print_server.h"
#include "runtime/ui/dialogs.h"
#include "support/scripted_print_server.h"

namespace {

using support::ScriptedPrintServer;
using Reply = ScriptedPrintServer::Reply;

class FinishPrinting : public HostFixture {};

TEST_F(FinishPrinting, TellsTheClerkOfTheJobsThatCouldNotBeTakenBack) {
    // What earlier cases of this process left to take back is no part of this end.
    (void)rt::print_server::finish_take_backs();
    // A server that takes the job and then hangs up on every question about it.
    ScriptedPrintServer server([](const ScriptedPrintServer::Request& r) {
        if (r.operation == IPP_OP_CREATE_JOB) return Reply::job(5);
        if (r.operation == IPP_OP_SEND_DOCUMENT) return Reply::silence();
        return Reply::hang_up();
    });
    ASSERT_TRUE(server.listening());
    host_->gvar.apptitle = rt::String("食品安全台账");
    QByteArray bytes(3000, 'x');
    QBuffer document(&bytes);
    document.open(QIODevice::ReadOnly);
    // The clerk cancels once the server has the whole document (as its last part goes or while the
    // answer is awaited, as the sending thread comes: either way job 5 is left to take back).
    (void)rt::print_server::submit("office", "报表", rt::print_server::kPdf, document,
                                   [&](std::int64_t, std::int64_t) {
                                       for (const ScriptedPrintServer::Request& r : server.requests())
                                           if (r.operation == IPP_OP_SEND_DOCUMENT && !r.cut) return false;
                                       return true;
                                   });
    host::finish_printing(*host_);
    ASSERT_EQ(dialogs_.calls().size(), 1u);
    const rt::ScriptedDialogs::Call& told = dialogs_.calls()[0];
    EXPECT_EQ(told.kind, "messagebox");
    EXPECT_EQ(told.title, "食品安全台账");
    EXPECT_EQ(told.icon, rt::Icon::Exclamation);
    EXPECT_EQ(
        told.text,
        "打印服务器“" + server.socket() +
            "”中断了连接，已取消的打印任务 office-5 没有撤销。该任务可能仍会打印，请查看打印机“office”的打印"
            "队列。");
    // Told once: nothing is left for a second end.
    host::finish_printing(*host_);
    EXPECT_EQ(dialogs_.calls().size(), 1u);
}

}  // namespace
