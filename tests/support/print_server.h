// A print server of the test's own, as the tests have a database of their own: cupsd started from
// a temporary folder (its configuration, spool, logs and socket all inside), with raw queues that
// print to nothing and keep every document they were sent in the spool, where a test reads it
// back. While it lives, this thread's print requests go to it; the machine's own print server, if
// one runs, is neither used nor changed. It ends with the object, or with the test process. It can
// be stopped where it is (suspend), as a server that hangs.
//
// Where the server cannot start (no cupsd installed, a configuration it refuses), failure() says
// why; a test then fails with that text rather than pass without having printed anything.
#pragma once

#include <cups/cups.h>
#include <grp.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <functional>
#include <string>
#include <vector>

#include "support/wait.h"

namespace support {

class PrintServer {
public:
    static constexpr const char* kCupsd = "/usr/sbin/cupsd";

    // A job as the server keeps it: its queue, its name and the document it was sent.
    struct Job {
        int id = 0;
        std::string queue;
        std::string name;
        std::string format;
        ipp_jstate_t state = IPP_JSTATE_PENDING;
        std::string document;  // the bytes received (the spool file)
    };

    // Starts the server with raw queues named `queues`; the first is the default one.
    explicit PrintServer(const std::vector<std::string>& queues) {
        if (!dir_.isValid()) {
            failure_ = "no temporary folder for the print server";
            return;
        }
        start();
        if (!started_) return;
        for (const std::string& q : queues)
            if (!add_queue(q)) return;
        if (!queues.empty() && !set_default(queues.front())) return;
        cupsSetServer(socket().c_str());
        ready_ = true;
    }

    ~PrintServer() {
        stop();
        cupsSetServer(nullptr);
    }
    PrintServer(const PrintServer&) = delete;
    PrintServer& operator=(const PrintServer&) = delete;

    // Whether the server started with its queues and takes this thread's requests.
    bool running() const { return ready_ && cupsd_.state() == QProcess::Running; }
    // Why the server did not start, or why the last administration request failed.
    const std::string& failure() const { return failure_; }
    std::string socket() const { return path("cups.sock"); }

    // Ends the server; this thread's print requests still go to its socket, where none answers,
    // until the object goes (then where the environment says).
    void stop() {
        if (cupsd_.state() == QProcess::NotRunning) return;
        resume();
        cupsd_.terminate();
        if (!cupsd_.waitForFinished(10000)) {
            cupsd_.kill();
            cupsd_.waitForFinished(5000);
        }
        pid_ = 0;
    }

    // Stops the server where it is, as a hung or overloaded server stops: it takes connections and
    // answers nothing, reads nothing, until resume(). Safe on any thread.
    bool suspend() { return pid_ > 0 && ::kill(static_cast<pid_t>(pid_), SIGSTOP) == 0; }
    bool resume() { return pid_ > 0 && ::kill(static_cast<pid_t>(pid_), SIGCONT) == 0; }

    // ---- administration, each true when the server did it ---------------------------------------
    bool add_queue(const std::string& name) {
        return admin(IPP_OP_CUPS_ADD_MODIFY_PRINTER, name, [](ipp_t* r) {
            ippAddString(r, IPP_TAG_PRINTER, IPP_TAG_URI, "device-uri", nullptr, "file:///dev/null");
            ippAddBoolean(r, IPP_TAG_PRINTER, "printer-is-accepting-jobs", 1);
            ippAddInteger(r, IPP_TAG_PRINTER, IPP_TAG_ENUM, "printer-state", IPP_PSTATE_IDLE);
        });
    }
    bool remove_queue(const std::string& name) { return admin(IPP_OP_CUPS_DELETE_PRINTER, name); }
    // The queue's default paper, a PWG media name ("iso_a5_148x210mm").
    bool set_default_paper(const std::string& name, const std::string& media) {
        return admin(IPP_OP_CUPS_ADD_MODIFY_PRINTER, name, [&media](ipp_t* r) {
            ippAddString(r, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, "media-default", nullptr, media.c_str());
        });
    }
    bool set_default(const std::string& name) { return admin(IPP_OP_CUPS_SET_DEFAULT, name); }
    bool reject(const std::string& name) { return admin(IPP_OP_CUPS_REJECT_JOBS, name); }
    bool accept(const std::string& name) { return admin(IPP_OP_CUPS_ACCEPT_JOBS, name); }
    bool pause(const std::string& name) { return admin(IPP_OP_PAUSE_PRINTER, name); }

    // Every job the server has taken, finished or not, oldest first.
    std::vector<Job> jobs() const {
        std::vector<Job> out;
        http_t* http = connect();
        if (!http) return out;
        cups_job_t* list = nullptr;
        const int n = cupsGetJobs2(http, &list, nullptr, 0, CUPS_WHICHJOBS_ALL);
        for (int i = 0; i < n; ++i) {
            Job j;
            j.id = list[i].id;
            j.queue = list[i].dest ? list[i].dest : "";
            j.name = list[i].title ? list[i].title : "";
            j.format = list[i].format ? list[i].format : "";
            j.state = list[i].state;
            QFile spool(QString::fromStdString(path("spool/d" + padded(j.id) + "-001")));
            if (spool.open(QIODevice::ReadOnly)) j.document = spool.readAll().toStdString();
            out.push_back(std::move(j));
        }
        cupsFreeJobs(n, list);
        httpClose(http);
        std::sort(out.begin(), out.end(), [](const Job& a, const Job& b) { return a.id < b.id; });
        return out;
    }

    // The end of the server's error log, for a failure's message.
    std::string log_tail() const {
        QFile log(QString::fromStdString(path("log/error_log")));
        if (!log.open(QIODevice::ReadOnly)) return {};
        const QByteArray all = log.readAll();
        return all.right(1500).toStdString();
    }

private:
    std::string path(const std::string& name) const {
        return dir_.filePath(QString::fromStdString(name)).toStdString();
    }

    static std::string padded(int id) {
        std::string s = std::to_string(id);
        return std::string(s.size() < 5 ? 5 - s.size() : 0, '0') + s;
    }

    static bool write(const std::string& file, const std::string& text) {
        QFile f(QString::fromStdString(file));
        return f.open(QIODevice::WriteOnly) &&
               f.write(text.data(), static_cast<qint64>(text.size())) == static_cast<qint64>(text.size());
    }

    // The server runs its jobs as an unprivileged user when started by root (as CI does), else as
    // the user who runs the tests.
    static std::string accounts() {
        if (geteuid() == 0) return "User lp\nGroup lp\nSystemGroup root\n";
        const passwd* user = getpwuid(geteuid());
        const group* grp = getgrgid(getegid());
        if (!user || !grp) return {};
        return std::string("User ") + user->pw_name + "\nGroup " + grp->gr_name + "\nSystemGroup " +
               grp->gr_name + "\n";
    }

    void start() {
        if (!QFileInfo(QString::fromLatin1(kCupsd)).isExecutable()) {
            failure_ =
                std::string(kCupsd) + " is not installed (test.sh installs the Debian package cups-daemon)";
            return;
        }
        // The jobs' user must reach the spool under the folder.
        QFile::setPermissions(dir_.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                               QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                               QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                               QFileDevice::ExeOther);
        for (const char* sub : {"etc/ppd", "etc/ssl", "spool/tmp", "cache", "log", "state"})
            QDir(dir_.path()).mkpath(QString::fromLatin1(sub));
        const std::string conf =
            "LogLevel info\nPreserveJobFiles Yes\nListen " + socket() +
            "\nBrowsing No\nDefaultAuthType None\nWebInterface No\n"
            "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
            "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n";
        const std::string files = "ServerRoot " + path("etc") + "\nRequestRoot " + path("spool") +
                                  "\nTempDir " + path("spool/tmp") + "\nCacheDir " + path("cache") +
                                  "\nStateDir " + path("state") + "\nErrorLog " + path("log/error_log") +
                                  "\nAccessLog " + path("log/access_log") + "\nPageLog " +
                                  path("log/page_log") + "\nFileDevice Yes\n" + accounts() +
                                  "ServerBin /usr/lib/cups\nDataDir /usr/share/cups\n";
        if (!write(path("cupsd.conf"), conf) || !write(path("cups-files.conf"), files)) {
            failure_ = "the print server's configuration cannot be written in " + dir_.path().toStdString();
            return;
        }
        // Started from a copy of its own: the confinement profile a machine may have for the
        // installed cupsd (AppArmor's, say) lets it read only the system server's folders.
        const QString program = QString::fromStdString(path("cupsd"));
        if (!QFile::copy(QString::fromLatin1(kCupsd), program)) {
            failure_ = std::string(kCupsd) + " cannot be copied into " + dir_.path().toStdString();
            return;
        }
        // The server goes with the test process, even one that crashes.
        cupsd_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        cupsd_.setProcessChannelMode(QProcess::MergedChannels);
        cupsd_.start(program,
                     {QStringLiteral("-f"), QStringLiteral("-c"), QString::fromStdString(path("cupsd.conf")),
                      QStringLiteral("-s"), QString::fromStdString(path("cups-files.conf"))});
        if (!cupsd_.waitForStarted(static_cast<int>(std::chrono::milliseconds(kGiveUp).count()))) {
            failure_ = "cupsd did not start: " + cupsd_.errorString().toStdString();
            return;
        }
        pid_ = cupsd_.processId();
        QElapsedTimer waited;
        waited.start();
        while (std::chrono::milliseconds(waited.elapsed()) < kGiveUp) {
            if (cupsd_.state() != QProcess::Running) break;
            if (answers()) {
                started_ = true;
                return;
            }
            QThread::msleep(20);
        }
        cupsd_.waitForFinished(100);
        failure_ = "cupsd did not answer on " + socket() + ": " + cupsd_.readAll().toStdString() + log_tail();
        stop();
    }

    http_t* connect() const {
        return httpConnect2(socket().c_str(), ippPort(), nullptr, AF_LOCAL, HTTP_ENCRYPTION_IF_REQUESTED, 1,
                            30000, nullptr);
    }

    // Whether the server answers a request (any answer will do).
    bool answers() const {
        http_t* http = connect();
        if (!http) return false;
        ipp_t* response = cupsDoRequest(http, ippNewRequest(IPP_OP_CUPS_GET_DEFAULT), "/");
        const bool ok = response != nullptr;
        ippDelete(response);
        httpClose(http);
        return ok;
    }

    bool admin(ipp_op_t op, const std::string& queue, const std::function<void(ipp_t*)>& more = {}) {
        http_t* http = connect();
        if (!http) {
            failure_ = "the print server does not answer: " + log_tail();
            return false;
        }
        ipp_t* request = ippNewRequest(op);
        const std::string uri = "ipp://localhost/printers/" + queue;
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.c_str());
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
        if (more) more(request);
        ipp_t* response = cupsDoRequest(http, request, "/admin/");
        const bool ok = response && ippGetStatusCode(response) <= IPP_STATUS_OK_EVENTS_COMPLETE;
        if (!ok) failure_ = std::string(ippOpString(op)) + " " + queue + " failed: " + cupsLastErrorString();
        ippDelete(response);
        httpClose(http);
        return ok;
    }

    QTemporaryDir dir_;
    QProcess cupsd_;
    std::string failure_;
    qint64 pid_ = 0;        // cupsd's process
    bool started_ = false;  // cupsd answers
    bool ready_ = false;    // and has its queues
};

// The document of `job` written into `folder` as job<number>.pdf, for the PDF tools: the file's
// path ("" when it cannot be written).
inline std::string document_file(const PrintServer::Job& job, const QTemporaryDir& folder) {
    const QString file = folder.filePath(QStringLiteral("job%1.pdf").arg(job.id));
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly) ||
        f.write(job.document.data(), static_cast<qint64>(job.document.size())) !=
            static_cast<qint64>(job.document.size()))
        return {};
    return file.toStdString();
}

}  // namespace support
