// For tests only: makes a step of Replacement or EditLock fail as the system would, where no real
// condition makes it fail on demand (a sync or a permission change that refuses, a close that
// reports a write lost on a network share, a system without /proc, a wait for a lock that a signal
// cuts short), or holds a writer at a step while the test does something there; and tells how
// many writers wait in the lock's queues, which a test cannot see otherwise. Nothing of the
// program uses either.
#pragma once

#include <cstddef>

namespace rt::file::detail {

// Make: the making of a replacement's temporary file or scratch folder (done while the process's
// list of writes under way is held, so a test that holds a writer there holds the list).
// Named: the moment the file has taken its name and the writer has not ended; nothing runs there
// and nothing can fail any more (its answer is not heard): a test holds a writer there.
// RemoveFolder: the removal of a writer's emptied scratch folder (or of a folder in it), whoever
// removes it; a test puts a name in the folder there as another thread could.
// Proc: the looks into /proc that have a way without it, which a chroot or a container without
// /proc fails: the process's umask read from /proc/self/status, and the bits of a file open only
// by its name (a lock file or a leftover) changed through /proc/self/fd.
// Queue: EditLock's wait in the system's queue of a lock that its first ask found held (consulted
// before each blocking flock of the queue's thread: EINTR, a file system that keeps no locks, ...).
enum class Step { Make, Write, Mode, Sync, Close, FolderSync, Rename, Named, RemoveFolder, Proc, Queue };

// Answers the errno a step fails with instead of running (a close still closes), or 0 to run it.
// Queue's is asked on the queue's own thread.
using StepFault = int (*)(Step step);

// Sets the fault every replacement of the process consults from now on; nullptr for none.
void set_step_fault(StepFault fault);

// How many writers of the process wait in the queues of lock files (EditLock) now.
std::size_t waiting_writers();

}  // namespace rt::file::detail
