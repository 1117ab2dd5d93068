// For tests only: how long a profile's writers wait for its lock, in place of kProfileLockWait, so
// that a test of a window that writes a profile while another process holds it waits out a
// short bound. Nothing of the program sets it.
#pragma once

#include <chrono>

namespace rt::detail {

// The wait of every profile write of the process from now on; 0 for kProfileLockWait.
void set_profile_lock_wait(std::chrono::milliseconds wait);

}  // namespace rt::detail
