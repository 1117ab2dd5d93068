/*
 * Resolves a path to an open folder and a name within it, following each symbolic link from the
 * folder it lies in. It also trims names to a start that does not split a UTF-8 character, and
 * works out the permission bits for a new file from the umask or from an earlier file's owner and
 * group. A hook held atomically lets tests make any step return a chosen errno through fault
 * before the step runs.
 */
#include "runtime/file/file_detail.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace rt::file::detail {

namespace {

// Null means no fault, so every step runs for real; it is atomic so a test may set it while other
// threads run steps.
std::atomic<StepFault> step_fault{nullptr};

// How much of the file's name starts the names made beside it, in bytes (name_start).
constexpr std::size_t kNameStart = 48;

// Opens the folder `name` of the folder `at` to make and rename names in; a folder this process may
// search and write but not list is opened for that alone (it cannot be listed or synced then).
int open_folder(int at, const std::string& name) {
    const int fd = ::openat(at, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Only EACCES is retried; success or any other error is returned as it is.
    if (fd >= 0 || errno != EACCES) return fd;
    return ::openat(at, name.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

}  // namespace

void set_step_fault(StepFault fault) {
    step_fault.store(fault);
}

int fault(Step step) {
    const StepFault f = step_fault.load();
    return f ? f(step) : 0;
}

void close_descriptor(int fd) {
    ::close(fd);
}

std::string by_descriptor(int fd) {
    return "/proc/self/fd/" + std::to_string(fd);
}

int chmod_by_descriptor(int fd, unsigned bits) {
    if (const int e = fault(Step::Proc)) return e;
    return ::chmod(by_descriptor(fd).c_str(), bits) == 0 ? 0 : errno;
}

Place locate(const std::string& path) {
    namespace fs = std::filesystem;
    Place place;
    if (path.empty()) {
        place.error = ENOENT;
        return place;
    }
    fs::path next(path);
    // After 40 links in a row the walk gives ELOOP, which ends a cycle of links.
    for (int hops = 0; hops < 40; ++hops) {
        const fs::path parent = next.parent_path();
        place.name = next.filename().string();
        if (place.name.empty() || place.name == "." || place.name == "..") {
            place.error = EISDIR;
            return place;
        }
        // A later hop whose link text has no folder part, such as "b", keeps the folder already
        // open, because the link is read from there.
        if (hops == 0 || next.is_absolute() || !parent.empty()) {
            const bool from_link_folder = hops > 0 && !next.is_absolute();
            const std::string folder = parent.empty() ? "." : parent.string();
            place.folder = Descriptor(open_folder(from_link_folder ? place.folder.get() : AT_FDCWD, folder));
            // A link "sub/x" read in folder "d" opens "sub" from d's descriptor and names the
            // folder "d/sub".
            place.folder_name = from_link_folder ? (fs::path(place.folder_name) / parent).string() : folder;
            if (place.folder.get() < 0) {
                place.error = errno;
                return place;
            }
        }
        struct stat st {};
        // A missing name or one that is not a link ends the walk with error 0, so a file still to
        // be made gets its folder too.
        if (::fstatat(place.folder.get(), place.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISLNK(st.st_mode))
            return place;
        std::string link(PATH_MAX, '\0');
        const ssize_t n = ::readlinkat(place.folder.get(), place.name.c_str(), link.data(), link.size());
        if (n < 0) {
            place.error = errno;
            return place;
        }
        link.resize(static_cast<std::size_t>(n));
        next = link;
    }
    place.error = ELOOP;
    return place;
}

std::string name_start(const std::string& name) {
    if (name.size() <= kNameStart) return name;
    std::size_t cut = kNameStart;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    return name.substr(0, cut);
}

unsigned created_mode() {
    // With no /proc or a faulted read, this default gives 0666 & ~077 = 0600.
    unsigned mask = 077;
    if (fault(Step::Proc) == 0) {
        std::ifstream status("/proc/self/status");
        for (std::string line; std::getline(status, line);) {
            if (line.starts_with("Umask:")) {
                // "Umask:\t0022" is read in octal as 022, so the result is 0644.
                mask = static_cast<unsigned>(std::strtoul(line.c_str() + 6, nullptr, 8)) & 0777;
                break;
            }
        }
    }
    return 0666 & ~mask;
}

unsigned take_owner(int fd, const struct stat& earlier) {
    unsigned bits = earlier.st_mode & 0777;
    struct stat made {};
    if (::fstat(fd, &made) == 0 && (made.st_gid != earlier.st_gid || made.st_uid != earlier.st_uid)) {
        // An owner of -1 leaves the owner unchanged, so a process that is not the superuser
        // changes only the group.
        const uid_t owner = ::geteuid() == 0 ? earlier.st_uid : static_cast<uid_t>(-1);
        // If the group cannot be set or checked, the group bits are dropped: 0664 becomes 0604.
        if (::fchown(fd, owner, earlier.st_gid) != 0 || ::fstat(fd, &made) != 0 ||
            made.st_gid != earlier.st_gid)
            bits &= ~static_cast<unsigned>(070);
    }
    return bits;
}

}  // namespace rt::file::detail
