// The print server's words for a clerk (see print_server_words.h).
#include "runtime/print/print_server_words.h"

#include <cups/cups.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "runtime/print/print_server.h"
#include "runtime/print/print_server_connection.h"

namespace rt::print_server::detail {

// What went wrong between the program and the server, in words for a clerk, without the full stop.
std::string trouble_clause(Fault fault, const Server& server) {
    switch (fault) {
        case Fault::Unreachable: return "无法连接打印服务器“" + server.address() + "”";
        case Fault::Lost: return "打印服务器“" + server.address() + "”中断了连接";
        default: return "打印服务器“" + server.address() + "”没有应答";
    }
}

// The same as a sentence; "" for a refusal, which the request's own words tell, and for a cancel.
std::string trouble(Fault fault, const Server& server) {
    if (fault != Fault::Unreachable && fault != Fault::NoAnswer && fault != Fault::Lost) return {};
    return trouble_clause(fault, server) + "。";
}

// A job as the clerk finds it in the queue's list.
std::string job_name(const std::string& queue, int job) {
    return queue + "-" + std::to_string(job);
}

std::string may_still_print(Fault fault, const Server& server, const std::string& queue, int job) {
    return trouble_clause(fault, server) + "，打印任务 " + job_name(queue, job) +
           " 可能仍会打印。重试之前请先查看打印机“" + queue + "”的打印队列。";
}

std::string cancelled_too_late(const Server& server, const std::string& queue, int job) {
    return "取消时打印任务 " + job_name(queue, job) + " 已全部送到打印服务器“" + server.address() +
           "”，可能仍会打印。请查看打印机“" + queue + "”的打印队列。";
}

std::string cut_job_printed(bool cancelled, const Server& server, const std::string& queue, int job) {
    return (cancelled ? "取消时打印任务 " + job_name(queue, job) + " 尚未"
                      : "打印任务 " + job_name(queue, job) + " 没有") +
           "全部送到打印服务器“" + server.address() +
           "”，服务器却已将送到的部分作为完成的任务，可能打印出了不完整的报表。请查看打印机“" + queue + "”。";
}

std::string taken_back_later(Fault fault, const Server& server, const std::string& queue, int job) {
    return trouble_clause(fault, server) + "，已取消的打印任务 " + job_name(queue, job) +
           " 将在打印服务器恢复应答后撤销；若到退出程序时仍未撤销，会另行提示；"
           "程序未及提示就结束时（如注销或关机），请查看打印机“" +
           queue + "”的打印队列。";
}

std::string not_taken_back(const std::vector<LeftJob>& left) {
    std::string words;
    std::vector<std::string> told, queues;
    for (const LeftJob& job : left) {
        const std::string address = job.server.address();
        if (std::find(told.begin(), told.end(), address) != told.end()) continue;
        told.push_back(address);
        std::string names;
        for (const LeftJob& same : left) {
            if (same.server.address() != address) continue;
            names += (names.empty() ? "" : "、") + job_name(same.queue, same.job);
            if (std::find(queues.begin(), queues.end(), same.queue) == queues.end())
                queues.push_back(same.queue);
        }
        words += trouble_clause(job.fault, job.server) + "，已取消的打印任务 " + names + " 没有撤销。";
    }
    if (left.empty()) return words;
    words += left.size() == 1 ? "该任务" : "这些任务";
    words += "可能仍会打印，请查看打印机";
    for (std::size_t i = 0; i < queues.size(); ++i) words += (i > 0 ? "、“" : "“") + queues[i] + "”";
    return words + "的打印队列。";
}

// Why `queue` did not take a job, by the server's status.
std::string job_refused(const std::string& queue, const Status& status) {
    if (status.code == IPP_STATUS_ERROR_NOT_FOUND) return "找不到打印机“" + queue + "”：" + status.text;
    if (status.code == IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS)
        return "打印机“" + queue + "”不接受打印任务：" + status.text;
    return "打印机“" + queue + "”没有接受打印任务：" + status.text;
}

// Why no job can go to `queue`, which does not accept jobs.
std::string refusal(const Queue& queue) {
    return "打印机“" + queue.name + "”不接受打印任务" + (queue.message.empty() ? "。" : "：" + queue.message);
}

std::string paused_notice(const Queue& queue) {
    const std::string said = queue.message.empty() ? "。" : "：" + queue.message;
    return "打印任务已送到打印机“" + queue.name + "”，但打印机已暂停，任务在队列中等待打印机恢复" + said;
}

}  // namespace rt::print_server::detail
