// What the file replacement (replacement.cpp) and the edit lock (edit_lock.cpp) share, internal to
// this folder: a descriptor that closes itself, where a path's file lies once its symbolic links
// are followed, the start of a file's name in the names made beside it, the bits of a plain
// create, an earlier file's group and owner given to a new one, and the tests' step faults.
#pragma once

#include <sys/stat.h>

#include <string>
#include <utility>

#include "runtime/file/step_faults.h"

namespace rt::file::detail {

// Closes a descriptor (::close).
void close_descriptor(int fd);

// A descriptor, closed by `Close` when it goes.
template <void (*Close)(int)>
class OwnedDescriptor {
public:
    explicit OwnedDescriptor(int fd = -1) : fd_(fd) {}
    ~OwnedDescriptor() {
        if (fd_ >= 0) Close(fd_);
    }
    OwnedDescriptor(OwnedDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    OwnedDescriptor& operator=(OwnedDescriptor&& other) noexcept {
        std::swap(fd_, other.fd_);
        return *this;
    }
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

// A descriptor, closed when it goes.
using Descriptor = OwnedDescriptor<close_descriptor>;

// The errno the tests' fault gives `step` (step_faults.h), or 0 to run it.
int fault(Step step);

// The name that opens what `fd` is open on, through the process's descriptors.
std::string by_descriptor(int fd);

// Gives the file open as `fd` the permission bits `bits` through its name under /proc/self/fd
// (a descriptor opened for no more than its name, O_PATH, cannot be changed by itself): 0, or the
// errno (ENOENT on a system without /proc).
int chmod_by_descriptor(int fd, unsigned bits);

// Where a path's file lies once its symbolic links are followed (the file need not exist): its
// folder, open, and its name there. Each link is read and followed from the folder it lies in, so
// no path is ever longer than the one given or a link's own text.
struct Place {
    Descriptor folder;
    std::string folder_name;  // as the path and its links name it
    std::string name;
    int error = 0;
};

Place locate(const std::string& path);

// The start of `name` that begins the names made beside the file (a temporary file, a lock file):
// enough to tell whose they are, short enough that a name at the file system's length limit
// leaves room for the rest; never cutting a UTF-8 character.
std::string name_start(const std::string& name);

// The permission bits the process's umask leaves of a plain create (0666). The umask is read from
// /proc; without it (a chroot, a container) it could only be learnt by setting another for a
// moment, which every thread of the process would create its files under, so a new file is then
// made no more open than 0600.
unsigned created_mode();

// Gives the file open as `fd` the group of `earlier` (and, for the superuser, its owner) where the
// process may set it; the permission bits it may then have: the earlier file's, without the
// group's when the group could not be kept.
unsigned take_owner(int fd, const struct stat& earlier);

}  // namespace rt::file::detail
