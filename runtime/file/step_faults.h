// For tests only: makes a step of Replacement or EditLock fail as the system would, where no real
// condition makes it fail on demand (a sync or a permission change that refuses, a close that
// reports a write lost on a network share, a system without /proc). Nothing of the program sets
// it.
#pragma once

namespace rt::file::detail {

// Proc: the looks into /proc that have a way without it, which a chroot or a container without
// /proc fails: the process's umask read from /proc/self/status, and the bits of a file open only
// by its name (a lock file or a leftover) changed through /proc/self/fd.
enum class Step { Write, Mode, Sync, Close, FolderSync, Rename, Proc };

// Answers the errno a step fails with instead of running (a close still closes), or 0 to run it.
using StepFault = int (*)(Step step);

// Sets the fault every replacement of the process consults from now on; nullptr for none.
void set_step_fault(StepFault fault);

}  // namespace rt::file::detail
