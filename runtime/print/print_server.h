// The print server that takes the program's jobs: the CUPS server of the environment
// (CUPS_SERVER, the client configuration, else the machine's own). Printers are its queues, named
// as the server names them ("office", or "office/instance" for an instance of one).
//
// Every answer that refuses says why in words for a clerk, with the server's own reason where it
// gave one: a queue that does not exist, a server that cannot be reached, a queue that does not
// accept jobs. Requests run on the calling thread and wait for the server's answer.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QIODevice;

namespace rt::print_server {

// The queue jobs go to when none is named: "" when the server names none or cannot be reached.
std::string default_queue();

// The queues the server offers, in its order ("" entries never).
std::vector<std::string> queue_names();

// The queue `queue` ("" for the default one) as the server knows it, without an instance; nullopt
// when there is none, with `failure` saying so.
std::optional<std::string> find_queue(const std::string& queue, std::string& failure);

// Document formats a job may carry.
inline constexpr const char* kPdf = "application/pdf";
inline constexpr const char* kRaw = "application/vnd.cups-raw";  // bytes the printer reads as they are

// Hands the rest of `document` to `queue` as one job named `title`, of `format`. The job's id
// (above 0) once the server has taken the whole document; 0 when it did not, with `failure`
// saying why, and then no part of the job is left on the server.
int submit(const std::string& queue, const std::string& title, const char* format, QIODevice& document,
           std::string& failure);

}  // namespace rt::print_server
