// What the environment names of printing (see print_server_environment.h).
#include "runtime/print/print_server_environment.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/print/print_server_connection.h"

namespace rt::print_server::detail {

namespace {

// The lpoptions files, the user's first (which names the default before the machine's).
std::vector<std::string> lpoptions_files() {
    std::vector<std::string> files;
    if (const char* home = std::getenv("HOME"); home && *home)
        files.push_back(std::string(home) + "/.cups/lpoptions");
    const char* root = std::getenv("CUPS_SERVERROOT");
    files.push_back(std::string(root && *root ? root : "/etc/cups") + "/lpoptions");
    return files;
}

// Each line of an lpoptions file as its keyword and its first word ("Default office/draft …").
template <class Visit>
void read_lpoptions(const std::string& file, Visit visit) {
    std::ifstream in(file);
    std::string keyword, first;
    for (std::string line; std::getline(in, line);) {
        const auto start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] == '#') continue;
        const auto key_end = line.find_first_of(" \t", start);
        if (key_end == std::string::npos) continue;
        const auto value = line.find_first_not_of(" \t", key_end);
        if (value == std::string::npos) continue;
        keyword = line.substr(start, key_end - start);
        for (char& c : keyword) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        first = line.substr(value, line.find_first_of(" \t\r", value) - value);
        visit(keyword, first);
    }
}

}  // namespace

// The default queue the environment names, read as libcups reads it: LPDEST, else PRINTER (but
// "lp", the old name of whatever printer), else the first Default line of the user's lpoptions,
// else of the machine's.
std::string environment_default() {
    if (const char* dest = std::getenv("LPDEST"); dest && *dest) return dest;
    if (const char* printer = std::getenv("PRINTER");
        printer && *printer && std::string_view(printer) != "lp")
        return printer;
    for (const std::string& file : lpoptions_files()) {
        std::string named;
        read_lpoptions(file, [&](const std::string& keyword, const std::string& first) {
            if (named.empty() && keyword == "default") named = first;
        });
        if (!named.empty()) return named;
    }
    return {};
}

// The instances lpoptions defines, by queue.
Instances lpoptions_instances() {
    Instances instances;
    for (const std::string& file : lpoptions_files())
        read_lpoptions(file, [&](const std::string& keyword, const std::string& first) {
            if (keyword != "dest" && keyword != "default") return;
            const QueueName q = split(first);
            if (q.instance.empty()) return;
            auto& list = instances[q.name];
            if (std::find(list.begin(), list.end(), q.instance) == list.end()) list.push_back(q.instance);
        });
    return instances;
}

}  // namespace rt::print_server::detail
