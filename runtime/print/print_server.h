// The print server that takes the program's jobs: the CUPS server of the environment
// (CUPS_SERVER, the client configuration, else the machine's own). Printers are its queues, named
// as the server names them ("office", or "office/instance" for an instance of one).
//
// No request holds its caller for long: each goes over a connection of its own, on a thread of its
// own, and its caller holds it to the clock: kConnectMs to connect (the encryption the client
// configuration asks for included) and kAnswerMs for every answer, counted from the request and,
// while a document goes, from the last part of it the server took. Whatever the server sends (a
// byte at a time included), the connection is cut at the bound and the caller answered at once. A
// server that takes the connection and does not finish its answer within the bound is told as one
// that does not answer (没有应答), with its address.
//
// Every answer that refuses says why in words for a clerk, with the server's own reason after
// them: a queue that does not exist, one that does not accept jobs, a server that cannot be
// reached or does not answer.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class QIODevice;

namespace rt::print_server {

// Milliseconds a connection may take to open, and the server to answer.
inline constexpr int kConnectMs = 3000;
inline constexpr int kAnswerMs = 5000;

// Why a request came to nothing.
enum class Fault {
    None,
    NotFound,     // no such queue, or no default one
    Refused,      // the server answered with a refusal
    Unreachable,  // no connection could be opened
    NoAnswer,     // connected, but no answer within the bound
    Lost,         // the server ended the connection before it answered
    Cancelled,    // the person stopped the sending, or abandoned the wait (see Waiting)
    // The job's whole document went, but the server's answer to it was not heard (the server did
    // not answer, or the person's stop cut the wait for it), and the server did not say afterwards
    // that it took the job back or ended it unprinted: it may still print it, or may have printed
    // it (Submission::job and the queue say which job).
    MayStillPrint,
};

// Called on the asking thread every few hundredths of a second while a request runs on its thread
// (it may run events, paint a progress display). False abandons the wait: the call answers
// Fault::Cancelled at once, and the request's connection is cut.
using Waiting = std::function<bool()>;

// A queue as the server described it when asked.
struct Queue {
    std::string name;       // as the server names it, without an instance
    bool accepting = true;  // takes new jobs
    bool stopped = false;   // holds its jobs without printing (paused, or stopped after a device error)
    std::string message;    // the server's own words on the queue's state ("Paused", a device error)
    // Its default paper in millimetres, portrait; 0 when the server names none, or none that a
    // report is laid out on (see known_default_paper).
    double paper_width_mm = 0;
    double paper_length_mm = 0;
};

// The answer to a look-up: the queue, if there is one, and why no job can go to it: there is none,
// the server did not answer, or the queue does not accept jobs (fault Refused, the queue given).
struct Lookup {
    std::optional<Queue> queue;
    Fault fault = Fault::None;
    std::string failure;  // in words for a clerk
};

// The server's address as messages name it: the path of its socket, its host, or host:port.
std::string address();

// Starts asking the server this thread uses for its default queue and paper in the background,
// unless an answer is fresh (half a minute) or an ask runs already; never waits. The program calls
// it as it starts, so that the default is known by the first preview.
void learn_default();

// Whether such an ask of the server this thread uses runs now; never asks. A caller that must know
// how an ask ended (a test) waits for this rather than for the clock.
bool learning_default();

// What is known of the default queue without waiting on the server at all: the environment's
// naming, else the last answer of an ask in the background (learn_default, or a print's look-up of
// the default queue). Asks again in the background when that is older than half a minute.
struct KnownDefault {
    enum class State {
        Unknown,  // not asked yet, the ask has not ended, or the server did not answer or could not
                  // be reached (a server elsewhere)
        Queue,    // `queue` is the default: named by the environment, or the server's answer
        None,     // the server answered that it has no default queue, or no print server listens
                  // on this computer (its socket does not exist, or refuses the connection;
                  // only until the socket takes connections, asked of it at each call)
    };
    State state = State::Unknown;
    std::string queue;
};
KnownDefault known_default();

// The default queue as far as it is known without waiting on the server: the one the environment
// names (LPDEST, PRINTER, the user's or the machine's lpoptions), else the server's last answer.
// The server is asked again in the background when its answer is older than half a minute (or
// there is none yet). "" when none is known.
std::string known_default_queue();

// The default paper of the default queue, as far as it is known without waiting on the server
// (as known_default_queue): width and length in millimetres, portrait; nullopt when none is known,
// or the server's default is no paper a report is laid out on (a side under 25 mm or over the
// 1189 mm of ISO A0's long side).
std::optional<std::pair<double, double>> known_default_paper();

// The default queue, asked of the server now (within the bounds): "" when there is none or the
// server does not answer.
std::string default_queue();

// The queues the server offers, in its order ("" entries never), with the instances lpoptions
// defines of them; or why there are none (fault and failure, as a Lookup's).
struct QueueList {
    std::vector<std::string> names;
    Fault fault = Fault::None;
    std::string failure;
};
QueueList list_queues(const Waiting& waiting = {});
// The same, asked on a thread of its own of the server the calling thread uses: `done` is called
// once, on that other thread, with the answer (within the bounds). Never waits.
void list_queues_async(std::function<void(QueueList)> done);
// The names alone (none when the server does not answer), waited for.
std::vector<std::string> queue_names();

// The queue `queue` ("" for the default one) and its state, asked of the server now; a queue that
// does not accept jobs comes with the refusal (see Lookup). With `waiting`, see Waiting.
Lookup find_queue(const std::string& queue, const Waiting& waiting = {});

// Document formats a job may carry.
inline constexpr const char* kPdf = "application/pdf";
inline constexpr const char* kRaw = "application/vnd.cups-raw";  // bytes the printer reads as they are

// Hears how far a document has gone (bytes sent of the total); false stops the sending. Once the
// sending has stopped and the job is being taken back (after a cancel or a failure), it is called
// with `sent` kTakingBack so that the display can say so and keep painting; its answer is then
// ignored.
using Progress = std::function<bool(std::int64_t sent, std::int64_t total)>;
inline constexpr std::int64_t kTakingBack = -1;

// The end of a submission.
struct Submission {
    int id = 0;   // the job's number on the server, above 0 once it has the whole document
    int job = 0;  // the job's number once the server created it (also for a job that failed)
    Fault fault = Fault::None;
    // Why the job did not get there (empty for a cancel); for MayStillPrint, that the job may still
    // print, with its queue and number, so that a retry is a knowing one (and, where the person
    // stopped it, that the stop came after the whole document had gone).
    std::string failure;
    // For a job taken by a stopped queue: the job waits, and why. For a cancelled job the server
    // did not answer the take-back of: that it is taken back once the server answers again, and
    // told at the program's end if it is not by then (finish_take_backs).
    std::string notice;
};

// Hands the rest of `document` to `queue` as one job named `title`, of `format`. The document is
// sent on a thread of its own; with `progress`, `progress` is called on this one every few
// hundredths of a second meanwhile (it may run events), and its false stops the sending.
//
// A job that does not get there (stopped, refused, cut short, or whose answer does not come) is
// taken back on a connection of its own, the server asked first what became of it: a job it
// printed meanwhile is told as printed. A whole document whose answer was not heard may print
// whatever the program does: where the server cannot say the job is gone (it does not answer, will
// not cancel it, or knows no such job, as a server that keeps no finished jobs answers for one it
// printed), Fault::MayStillPrint, also when the person stopped it once it had all gone. A job the
// server did not answer about that the person stopped, or that went only in part, is asked to go
// again every few seconds in the background until the server answers, or until the program's end
// (finish_take_backs); a cancel in part told so in `notice`. Once the job is taken, the queue's
// state is asked within a second, for the notice of a stopped queue. Until the call returns,
// `document` is read on the sending thread; never after.
Submission submit(const std::string& queue, const std::string& title, const char* format, QIODevice& document,
                  const Progress& progress = {});

// What is left to take back as the program ends.
struct TakeBacksLeft {
    std::vector<std::string> jobs;  // as the clerk finds them in their queue's list: "office-12"
    std::string words;              // in words for a clerk, with the queues to look at; "" for none
};

// How long the program's end waits in all for the jobs it takes back (finish_take_backs): a
// connect's bound and one answer's, whatever the servers do and however many jobs are left.
inline constexpr int kFinishTakeBacksMs = 6000;

// For the program's end: every job still waiting in the background to be taken back (see submit)
// is asked to go once more, all side by side, each on a connection of its own within the bounds of
// a take-back, and all of them within kFinishTakeBacksMs of the call: a server slow to connect, one
// that answers a byte at a time or not at all, or one whose every answer takes nearly its bound
// holds the end no longer. With `waiting`, it is called on this thread every few hundredths of a
// second meanwhile (it may run events, paint a box that says the program waits); its false stops
// the wait at once. The answer names the jobs that still could not be taken back, those not
// answered by the deadline or the stop among them (their connections cut). The background's list
// is emptied (an ask of its already under way ends within its bounds).
TakeBacksLeft finish_take_backs(const Waiting& waiting = {});

}  // namespace rt::print_server
