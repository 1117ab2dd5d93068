// What the environment names of printing (see print_server.h): the default queue (LPDEST, PRINTER,
// the user's or the machine's lpoptions) and the instances lpoptions defines. Read on the asking
// thread: the environment is the process's, and a thread of a request must not read it while the
// program changes it. Internal to runtime/print.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace rt::print_server::detail {

// The default queue the environment names, read as libcups reads it: LPDEST, else PRINTER (but
// "lp", the old name of whatever printer), else the first Default line of the user's lpoptions,
// else of the machine's.
std::string environment_default();

using Instances = std::map<std::string, std::vector<std::string>>;

// The instances lpoptions defines, by queue.
Instances lpoptions_instances();

}  // namespace rt::print_server::detail
