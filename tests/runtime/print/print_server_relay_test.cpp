// The relay the print server's tests put between the program and their print server: what it adds
// is timing alone, so a job goes through it as it goes to the server, byte for byte, and its hook
// runs once the document is whole, before the server has its end.
#include "support/print_server_relay.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <atomic>
#include <chrono>
#include <string>
#include <vector>

#include "runtime/print/print_server.h"
#include "support/print_server.h"

namespace print_server_relay {

using Clock = std::chrono::steady_clock;
namespace ps = rt::print_server;

TEST(PrintServerRelay, PassesAJobOnWholeAndTimesItsDocumentsEnd) {
    support::PrintServer server({"office"});
    ASSERT_TRUE(server.running()) << server.failure();
    support::PrintServerRelay relay(server.socket());
    ASSERT_TRUE(relay.listening());
    // Every byte value, in chunks of the program's own size and a part of one.
    QByteArray document;
    for (int i = 0; i < 100 * 1024; ++i) document.append(static_cast<char>(i * 7 % 256));
    std::atomic<int> hooked{0};
    std::atomic<int> state_when_hooked{0};
    relay.when_document_whole([&] {
        ++hooked;
        // The server has not had the request's end: the job waits for its document.
        const std::vector<support::PrintServer::Job> jobs = server.jobs();
        if (jobs.size() == 1) state_when_hooked = jobs[0].state;
    });
    relay.hold_answers(std::chrono::milliseconds(700));
    QBuffer bytes(&document);
    bytes.open(QIODevice::ReadOnly);
    const Clock::time_point start = Clock::now();
    const ps::Submission sent = ps::submit("office", "转发", ps::kRaw, bytes);
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(700));
    ASSERT_GT(sent.id, 0) << sent.failure;
    EXPECT_EQ(hooked, 1);
    EXPECT_TRUE(state_when_hooked == IPP_JSTATE_PENDING || state_when_hooked == IPP_JSTATE_HELD)
        << "state " << state_when_hooked;
    EXPECT_EQ(relay.requests(IPP_OP_SEND_DOCUMENT), 1);
    EXPECT_EQ(relay.requests(IPP_OP_CREATE_JOB), 1);
    const std::vector<support::PrintServer::Job> jobs = server.jobs();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].name, "转发");
    EXPECT_TRUE(jobs[0].document == document.toStdString()) << "the document arrived changed";
}

}  // namespace print_server_relay
