// How the names of a replacement's temporary files tell machines apart (replacement.h). The file
// writer names its own files by it; it is declared here so that the tests can make files named as
// another machine's would be.
#pragma once

#include <string>
#include <string_view>

namespace rt::file::detail {

// The 8 hex digits that stand for a machine in the names of its temporary files: a hash of its host
// name and of the id its system drew when it started (/proc/sys/kernel/random/boot_id), so that
// two machines imaged from one master differ, and so does one machine before and after a restart.
std::string machine_tag(std::string_view host_name, std::string_view boot_id);

}  // namespace rt::file::detail
