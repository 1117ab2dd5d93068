// An exclusive lock of one file's name among the writers that read the file, change it and put it
// back whole (replacement.h): held from before the read until after the rename, it keeps every
// change that was answered as made. Readers need none (they read a whole file, the earlier or the
// new one).
//
// The lock is taken (flock) on a file of its own beside the file, links followed:
// ".<name start>.quovane-lock", empty. It is only ever locked, never taken to be a lock by being
// there, so one left behind is harmless and stays (removing it could let two writers lock two
// files of one name).
//
// Exactly those who may write the file may take its lock. A lock needs no more than a descriptor,
// one open for reading will do, so whatever a reader may open it could hold every writer off with:
// the lock file is opened for writing only and gets the file's write bits alone, its group and
// (made by the superuser) its owner, and the file itself, which its readers open, is never what is
// locked. Where the file's owner or the superuser takes a lock file of the file's owner's and finds
// its bits or group other than the file's now (the file's were changed since it was made), they
// are brought to the file's: a lock file made shut for a file nobody could write opens to its owner
// again once the file does (where there is no /proc, by its name, after its name was seen to hold
// that file alone). Another user cannot change a lock file that is not theirs: they find it as its
// owner left it.
//
// The lock file is never another file. Whoever may write the folder can put a hard link to a file
// of theirs, or to one they may read and write, under the lock file's name (the file itself too),
// or move a file there, one of theirs or one they may not even read; a lock file that has another
// name, or that has contents (no lock file of the program's has any), is refused, saying so, and
// left exactly as it is. Bits, group and owner are only ever changed on a lock file this writer
// has just made, or on one that is empty, has no other name, is the file's owner's (for a file not
// made yet: this user's) and is the very file the writer looked at before it opened it (all
// checked on the open descriptor); an empty file of another user's under the name, such as a lock
// file made by another writer of the file whom the system does not let give it to the file's
// owner, is locked as it is. The one change made by name, the repair of a lock file shut to its
// owner where there is no /proc, follows a look by a descriptor of the name that found that empty
// file of the owner's there alone; a writer of the folder quick enough to put a symbolic link
// there in between could still have the owner's bits changed on another file of the owner's.
//
// Writers take turns: one that finds the lock held waits in the system's queue of the lock (on a
// thread, so that the wait can end at its bound), woken the moment the holder lets it go, rather
// than asking again now and then and losing every time to writers who come back for it at once.
// The system wakes every writer that waits, and the first of them to run takes the lock: on an
// idle processor that is the one that waited longest, on a busy one whichever the scheduler runs
// first, so turns there come in no set order, though no writer keeps the lock for itself. Since
// the writer woken takes the lock only when it runs, one that let it go asks for it again no
// sooner than 2 ms later: on a busy processor it would otherwise come back first, again and again.
// A process waits in the queue of one lock file on one thread and one descriptor, whichever of
// its writers wait, and they are answered in the order they came. A wait that runs out leaves the
// thread waiting for the writers behind it, or, none there, for the next writer of the process
// that comes for the lock while it waits, which takes over its place in the queue; should the
// thread get the lock with nobody left to give it to, it lets it go at once: a writer refused never
// holds the lock afterwards, and however many are refused while a program that hangs holds the
// lock, the process keeps one thread and one descriptor waiting. A child process made by fork
// (without exec) holds none of its parent's locks and waits in none of its queues: its copies of
// every lock file its parent had open, held, waited for or about to be asked, are closed, never
// unlocked, as it is made, so that it never holds a lock its parent holds or gets later. An
// EditLock the child has from its parent holds nothing there (let go, it closes a stand-in under
// its descriptor's number, no file of the child's); a child that is to write the file takes a
// lock of its own, which waits for the parent like any other writer.
//
// Two long names alike in their first part share one lock: they only wait for each other. Writers
// on two machines of a shared folder exclude each other where its file system carries flock
// between machines; one that keeps no locks at all (ENOLCK, EOPNOTSUPP), found so by the first ask
// or by the wait in the queue, has its writers go unlocked rather than refused. A wait in the
// queue that a signal cuts short (EINTR) waits on; one the system refuses otherwise refuses its
// writers, with the system's reason.
#pragma once

#include <chrono>
#include <string>

namespace rt::file {

class EditLock {
public:
    // Waits for the lock of `path` until `since` + `wait` at most: `since` is when the caller's
    // action began (by default now), so that the bound covers what the action waited before it
    // asked. Refused (see error() and reason()) when the wait runs out (ETIMEDOUT: other writers
    // held it all that time, perhaps a program that hangs), when the name is not a regular file
    // (EISDIR, EINVAL: it is not replaced either), when the lock file cannot be made or opened
    // (EACCES: a folder this process may not write, where the file could not be replaced either,
    // or a lock file this user may not write), when the lock file's name holds no regular file (a
    // folder EISDIR, a symbolic link ELOOP, anything else EINVAL), a file that has another name
    // too (EMLINK) or a file with contents (EEXIST), when no thread can be started to wait on or
    // the lock file's name held another file each time it was opened (EAGAIN), or when the wait in
    // the lock's queue is refused (the system's errno).
    EditLock(const std::string& path, std::chrono::milliseconds wait,
             std::chrono::steady_clock::time_point since = std::chrono::steady_clock::now());
    // Lets the lock go.
    ~EditLock();
    EditLock(const EditLock&) = delete;
    EditLock& operator=(const EditLock&) = delete;

    bool ok() const { return error_ == 0; }
    // The errno of what refused it; 0 while it is held.
    int error() const { return error_; }
    // Why, in the user's words: a wait that ran out with its length, a lock file that cannot be
    // one by what its name holds, no thread to wait on, too many files open, else the system's
    // reason; "" while it is held.
    const std::string& reason() const { return reason_; }

private:
    void refuse(int error, std::string reason);

    int fd_ = -1;
    int error_ = 0;
    std::string reason_;
};

}  // namespace rt::file
