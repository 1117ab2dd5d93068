// For tests only: how long the embedded database's calls wait for another program's hold on a
// file, in place of kConnectionBusyWait and kCheckBusyWait, so that a test of a file another
// program holds waits out a short bound. Nothing of the program sets it.
#pragma once

#include <chrono>

namespace rt::sql::detail {

// The wait of every embedded connection opened and every damage check begun from now on; 0 for
// their own waits.
void set_busy_wait(std::chrono::milliseconds wait);

}  // namespace rt::sql::detail
