// The print server through libcups (see print_server.h).
#include "runtime/print/print_server.h"

#include <cups/cups.h>
#include <sys/socket.h>

#include <QIODevice>
#include <array>

namespace rt::print_server {

namespace {

// Answers up to this status are successes (0x0000 to 0x00ff in IPP's numbering).
constexpr int kLastSuccess = 0x00ff;

struct QueueName {
    std::string name, instance;
};

QueueName split(const std::string& queue) {
    const auto slash = queue.find('/');
    if (slash == std::string::npos) return {queue, {}};
    return {queue.substr(0, slash), queue.substr(slash + 1)};
}

const char* or_null(const std::string& s) {
    return s.empty() ? nullptr : s.c_str();
}

// What the server said to the last request of this thread.
std::string said() {
    const char* text = cupsLastErrorString();
    return text && *text ? text : ippErrorString(cupsLastError());
}

// Whether the server answers at all. A look-up that could not ask anybody answers as if the queue
// did not exist, which would send the clerk looking for the wrong fault.
bool reachable() {
    http_t* http =
        httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 5000, nullptr);
    if (!http) return false;
    httpClose(http);
    return true;
}

// Why a queue was not found: the server's answer to that look-up is the latest one.
std::string not_found(const std::string& queue) {
    std::string why = said();
    if (!reachable()) why = "无法连接打印服务器“" + std::string(cupsServer()) + "”。";
    if (queue.empty()) return "没有默认打印机：" + why;
    return "找不到打印机“" + queue + "”：" + why;
}

// Why the server did not take a job for `name`. A job for a queue that is gone fails inside the
// library with a system error, so the queue is looked for again to say the real fault.
std::string refused(const std::string& name) {
    const std::string why = said();
    cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, name.c_str(), nullptr);
    if (!dest) return not_found(name);
    cupsFreeDests(1, dest);
    return "打印机“" + name + "”没有接受打印任务：" + why;
}

}  // namespace

std::string default_queue() {
    cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, nullptr, nullptr);
    if (!dest) return {};
    std::string name = dest->name ? dest->name : "";
    if (!name.empty() && dest->instance) name += std::string("/") + dest->instance;
    cupsFreeDests(1, dest);
    return name;
}

std::vector<std::string> queue_names() {
    cups_dest_t* dests = nullptr;
    const int n = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    std::vector<std::string> names;
    for (int i = 0; i < n; ++i) {
        if (!dests[i].name || !*dests[i].name) continue;
        std::string name = dests[i].name;
        if (dests[i].instance) name += std::string("/") + dests[i].instance;
        names.push_back(std::move(name));
    }
    cupsFreeDests(n, dests);
    return names;
}

std::optional<std::string> find_queue(const std::string& queue, std::string& failure) {
    const QueueName q = split(queue);
    cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, or_null(q.name), or_null(q.instance));
    if (!dest || !dest->name) {
        if (dest) cupsFreeDests(1, dest);
        failure = not_found(queue);
        return std::nullopt;
    }
    std::string name = dest->name;
    cupsFreeDests(1, dest);
    return name;
}

int submit(const std::string& queue, const std::string& title, const char* format, QIODevice& document,
           std::string& failure) {
    const std::string name = split(queue).name;
    const int id = cupsCreateJob(CUPS_HTTP_DEFAULT, name.c_str(), title.c_str(), 0, nullptr);
    if (id <= 0) {
        failure = refused(name);
        return 0;
    }
    // A job the server holds without its whole document is taken back.
    const auto abandon = [&](std::string why) {
        failure = std::move(why);
        cupsCancelJob2(CUPS_HTTP_DEFAULT, name.c_str(), id, 1);
        return 0;
    };
    if (cupsStartDocument(CUPS_HTTP_DEFAULT, name.c_str(), id, title.c_str(), format, 1) !=
        HTTP_STATUS_CONTINUE)
        return abandon(refused(name));
    std::array<char, 64 * 1024> chunk;
    while (!document.atEnd()) {
        const qint64 n = document.read(chunk.data(), static_cast<qint64>(chunk.size()));
        if (n < 0) {
            cupsFinishDocument(CUPS_HTTP_DEFAULT, name.c_str());
            return abandon("打印文档无法读出：" + document.errorString().toStdString());
        }
        if (n > 0 && cupsWriteRequestData(CUPS_HTTP_DEFAULT, chunk.data(), static_cast<size_t>(n)) !=
                         HTTP_STATUS_CONTINUE) {
            cupsFinishDocument(CUPS_HTTP_DEFAULT, name.c_str());
            return abandon(refused(name));
        }
    }
    if (cupsFinishDocument(CUPS_HTTP_DEFAULT, name.c_str()) > kLastSuccess) return abandon(refused(name));
    return id;
}

}  // namespace rt::print_server
