#include "runtime/file/replacement.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <ctime>
#include <fstream>
#include <mutex>
#include <optional>
#include <random>
#include <utility>
#include <vector>

#include "runtime/file/file_detail.h"
#include "runtime/file/machine.h"
#include "runtime/value/strings.h"

namespace rt::file {

namespace {

using detail::by_descriptor;
using detail::Descriptor;
using detail::fault;
using detail::Step;

constexpr std::string_view kEnding = ".quovane-tmp";
// A temporary file of another machine that has not been written for this long has no writer.
constexpr std::time_t kForeignLeftoverAge = 24 * 60 * 60;

std::string hex8(std::uint32_t v) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out(8, '0');
    for (int i = 7; i >= 0; --i, v >>= 4) out[static_cast<std::size_t>(i)] = kDigits[v & 0xF];
    return out;
}

// This machine's mark in the names of its temporary files.
const std::string& this_machine() {
    static const std::string tag = [] {
        char name[256] = {};
        ::gethostname(name, sizeof name - 1);
        std::string boot;
        std::ifstream("/proc/sys/kernel/random/boot_id") >> boot;
        return detail::machine_tag(name, boot);
    }();
    return tag;
}

// The writer a temporary file's name tells of, after the start of the file's name: machine and
// process, from "<machine>-<pid>-<random>.quovane-tmp".
struct Writer {
    std::string machine;
    long pid = 0;
};

std::optional<Writer> writer_of(std::string_view rest) {
    if (!rest.ends_with(kEnding)) return std::nullopt;
    rest.remove_suffix(kEnding.size());
    const auto hex = [](std::string_view s) {
        return s.size() == 8 && s.find_first_not_of("0123456789abcdef") == std::string_view::npos;
    };
    if (rest.size() < 8 + 1 + 1 + 1 + 8 || !hex(rest.substr(0, 8)) || rest[8] != '-' ||
        !hex(rest.substr(rest.size() - 8)) || rest[rest.size() - 9] != '-')
        return std::nullopt;
    const std::string_view pid = rest.substr(9, rest.size() - 18);
    if (pid.empty() || pid.size() > 10 || pid.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    Writer w;
    w.machine = std::string(rest.substr(0, 8));
    for (char c : pid) w.pid = w.pid * 10 + (c - '0');
    return w;
}

// Whether a leftover's writer is gone by what its name and age tell: its process no longer runs
// (this machine), or the file has not been written for a day (another machine, or this one before
// it was started anew). Its lock tells the rest.
bool writer_gone(const Writer& writer, const struct stat& st) {
    if (writer.machine == this_machine())
        return ::kill(static_cast<pid_t>(writer.pid), 0) != 0 && errno == ESRCH;
    return std::time(nullptr) - st.st_mtime > kForeignLeftoverAge;
}

// Removes the folder `name` of the folder `at` with everything in it, each name from its folder;
// whether it went (see its definition for what may stay).
bool remove_tree(int at, const char* name);

// The temporary files and scratch folders of this process's writes under way, for an exit that
// stops them where they stand (remove_writes_under_way). Every name is made and entered here under
// the lock, and removed and left out under it, so the exit finds each one that lies in a folder and
// no other; the folder's descriptor, and a scratch folder's own, stay open as long as its entries
// are here. A temporary file leaves the list in the very step that renames it over the name, and
// its write's scratch folder is marked done then: the exit finds the write under way with its
// temporary file, or done, never a file that has its name and is still to be told unsaved.
// The lock is held across a fork (see below), so a child finds the list whole and free; the
// child's list starts empty, and in case a child was made without the handlers, each entry keeps
// its process number too: nothing of the parent's is ever removed by a child.
struct UnderWay {
    const Replacement* writer = nullptr;
    int folder = -1;
    std::string name;
    bool scratch = false;  // a scratch folder; else the temporary file
    int fd = -1;           // a scratch folder's descriptor, the name its library was given opens it
    bool done = false;     // a scratch folder whose file has taken its name
    std::string path;      // the file the write is to replace
    pid_t process = 0;
};

struct WritesUnderWay {
    std::mutex lock;
    std::vector<UnderWay> list;
    pid_t ended_in = 0;  // the process whose exit removed them: it begins no more writes
};

// Never destroyed: an exit handler may read it after the static objects have gone.
WritesUnderWay& writes_under_way() {
    static auto* writes = new WritesUnderWay;
    return *writes;
}

// Leaves out the entry of `writer`'s temporary file or scratch folder; the caller holds the lock.
void forget(WritesUnderWay& writes, const Replacement* writer, bool scratch) {
    std::erase_if(writes.list, [&](const UnderWay& u) { return u.writer == writer && u.scratch == scratch; });
}

// A fork waits until no thread changes the list, and the child empties its copy: what is on it is
// the parent's.
void hold_writes_for_fork() {
    writes_under_way().lock.lock();
}

void let_writes_go_after_fork() {
    writes_under_way().lock.unlock();
}

void writes_in_forked_child() {
    WritesUnderWay& writes = writes_under_way();
    writes.list.clear();
    writes.lock.unlock();
}

// Made ready as the program loads, before it starts a thread: the list, this machine's mark, and
// the fork's handlers. Nothing a save needs first is then made for the first time by one thread
// while another forks, which would leave the child waiting for it forever.
[[maybe_unused]] const bool writes_ready_for_fork = [] {
    this_machine();
    writes_under_way();
    return ::pthread_atfork(hold_writes_for_fork, let_writes_go_after_fork, writes_in_forked_child) == 0;
}();

// How often a folder is emptied again when names come into it while it is emptied.
constexpr int kEmptyingPasses = 100;

// A name put in the folder while it is emptied (a library's thread still writing) is removed by the
// next pass. The folder stays when a pass finds names and can remove none of them (this process may
// not), when names keep coming for kEmptyingPasses passes, or when it cannot be opened to be listed.
bool remove_tree(int at, const char* name) {
    for (int pass = 0; pass < kEmptyingPasses; ++pass) {
        int found = 0, removed = 0;
        const int fd = ::openat(at, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        const int opened = fd >= 0 ? 0 : errno;
        if (fd >= 0) {
            if (DIR* dir = ::fdopendir(fd)) {
                while (const dirent* e = ::readdir(dir)) {
                    const std::string_view n = e->d_name;
                    if (n == "." || n == "..") continue;
                    ++found;
                    if (::unlinkat(fd, e->d_name, 0) == 0 || (errno == EISDIR && remove_tree(fd, e->d_name)))
                        ++removed;
                }
                ::closedir(dir);
            } else {
                ::close(fd);
            }
        }
        const int refused = fault(Step::RemoveFolder);
        if (refused == 0 && ::unlinkat(at, name, AT_REMOVEDIR) == 0) return true;
        const int error = refused != 0 ? refused : errno;
        if (error == ENOENT) return true;
        if ((error != ENOTEMPTY && error != EEXIST) || opened != 0 || (found > 0 && removed == 0))
            return false;
    }
    return false;
}

// Opens a leftover, `st` as it was found, to try its lock. One its owner may not read (a writer
// killed after giving it the bits of a file without the owner's read) is opened after lending the
// owner read; its bits are given back at once, so that a writer that does live ends with the bits
// it chose.
int open_leftover(int folder, const char* name, const struct stat& st) {
    const int fd = ::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0 || errno != EACCES || st.st_uid != ::geteuid()) return fd;
    const Descriptor held(::openat(folder, name, O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat now {};
    if (held.get() < 0 || ::fstat(held.get(), &now) != 0 || now.st_ino != st.st_ino ||
        now.st_dev != st.st_dev)
        return -1;
    const mode_t bits = now.st_mode & 07777;
    if (detail::chmod_by_descriptor(held.get(), bits | S_IRUSR) != 0) return -1;
    const int opened = ::open(by_descriptor(held.get()).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    detail::chmod_by_descriptor(held.get(), bits);
    return opened;
}

// Removes from the folder the temporary files of replacements whose names start with `start` and
// whose writers are gone (writer_gone) and hold no lock. A file it cannot open or judge stays.
void remove_leftovers(int folder, const std::string& start) {
    // A description of its own to list it by (a folder this process may not list is not swept).
    const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0) return;
    DIR* dir = ::fdopendir(listing);
    if (!dir) {
        ::close(listing);
        return;
    }
    while (const dirent* e = ::readdir(dir)) {
        const std::string_view name = e->d_name;
        if (!name.starts_with(start)) continue;
        const std::optional<Writer> writer = writer_of(name.substr(start.size()));
        struct stat st {};
        if (!writer || ::fstatat(folder, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 ||
            !(S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) || !writer_gone(*writer, st))
            continue;
        const Descriptor fd(open_leftover(folder, e->d_name, st));
        struct stat now {};
        // Locked: its writer still writes (whatever its name and age say).
        if (fd.get() < 0 || ::fstat(fd.get(), &now) != 0 || now.st_ino != st.st_ino ||
            !writer_gone(*writer, now) || ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0)
            continue;
        if (S_ISDIR(now.st_mode)) {
            // A scratch folder, with what a library left in it.
            ::fchmod(fd.get(), S_IRWXU);
            remove_tree(folder, e->d_name);
        } else {
            ::unlinkat(folder, e->d_name, 0);
        }
    }
    ::closedir(dir);
}

// Syncs the folder's entries: 0, or the errno of a folder that failed its sync. A folder this
// process could not open for reading, or one whose file system cannot sync folders (some network
// shares), is not a failure: its entries are as lasting as that file system makes them.
int sync_folder(int folder, bool faults) {
    if (const int e = faults ? fault(Step::FolderSync) : 0) return e;
    const int error = ::fsync(folder) == 0 ? 0 : errno;
    if (error == EINVAL || error == EBADF || error == ENOTSUP || error == ENOSYS) return 0;
    return error;
}

}  // namespace

namespace detail {

std::string machine_tag(std::string_view host_name, std::string_view boot_id) {
    std::uint32_t h = 2166136261u;  // FNV-1a, over the host name, a zero byte and the boot id
    const auto add = [&](std::string_view s) {
        for (char c : s) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    };
    add(host_name);
    add(std::string_view("\0", 1));
    add(boot_id);
    return hex8(h);
}

}  // namespace detail

Replacement::Replacement(const std::string& path) : path_(path) {
    detail::Place place = detail::locate(path);
    folder_ = std::move(place.folder_name);
    folder_fd_ = place.folder.release();
    if (place.error != 0) {
        error_ = place.error;
        return;
    }
    name_ = std::move(place.name);

    // A file that is there must be a regular one that this process could write in place: a
    // read-only file stays read-only, a pipe or a device is not turned into a file.
    struct stat earlier {};
    const bool had_file = ::fstatat(folder_fd_, name_.c_str(), &earlier, 0) == 0;
    if (had_file) {
        if (S_ISDIR(earlier.st_mode)) {
            error_ = EISDIR;
            return;
        }
        if (!S_ISREG(earlier.st_mode)) {
            not_regular_ = true;
            error_ = EINVAL;
            return;
        }
        if (::faccessat(folder_fd_, name_.c_str(), W_OK, 0) != 0) {
            error_ = errno;
            return;
        }
    } else if (errno != ENOENT) {
        error_ = errno;
        return;
    }

    const std::string start = "." + detail::name_start(name_) + ".";
    remove_leftovers(folder_fd_, start);

    writer_ = start + this_machine() + "-" + std::to_string(::getpid()) + "-";
    temp_ = make_own(
        [this](const std::string& own) {
            return ::openat(folder_fd_, own.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        },
        fd_, false);
    if (temp_.empty()) return;

    unsigned writing = 0600;
    if (had_file) {
        final_mode_ = detail::take_owner(fd_, earlier);
        writing = final_mode_ | 0600;
    } else {
        final_mode_ = detail::created_mode();
    }
    if (::fchmod(fd_, writing) != 0) fail(errno);
}

Replacement::~Replacement() {
    if (!committed_) remove_temp();
    if (fd_ >= 0) ::close(fd_);
    remove_scratch();
    if (folder_fd_ >= 0) ::close(folder_fd_);
}

template <class Make>
std::string Replacement::make_own(Make&& make, int& fd, bool scratch) {
    WritesUnderWay& writes = writes_under_way();
    const std::lock_guard<std::mutex> hold(writes.lock);
    if (writes.ended_in == ::getpid()) {
        fd = -1;
        error_ = ECANCELED;
        return {};
    }
    std::random_device random;
    std::string name;
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = writer_ + hex8(random()) + std::string(kEnding);
        if (const int e = fault(Step::Make)) {
            fd = -1;
            errno = e;
            break;
        }
        fd = make(name);
        if (fd >= 0 || errno != EEXIST) break;
    }
    if (fd < 0) {
        error_ = errno;
        return {};
    }
    // Nobody else has it open yet: the lock is ours at once, and tells a cleaner of another process
    // that this has a writer.
    ::flock(fd, LOCK_EX | LOCK_NB);
    writes.list.push_back({this, folder_fd_, name, scratch, scratch ? fd : -1, false, path_, ::getpid()});
    return name;
}

const std::string& Replacement::scratch_folder() {
    if (!scratch_.empty() || error_ != 0) return scratch_path_;
    scratch_ = make_own(
        [this](const std::string& name) {
            if (::mkdirat(folder_fd_, name.c_str(), 0700) != 0) return -1;
            const int fd =
                ::openat(folder_fd_, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (fd < 0) {
                const int error = errno;
                ::unlinkat(folder_fd_, name.c_str(), AT_REMOVEDIR);
                errno = error;
            }
            return fd;
        },
        scratch_fd_, true);
    if (scratch_.empty())
        remove_temp();
    else
        scratch_path_ = by_descriptor(scratch_fd_);
    return scratch_path_;
}

void Replacement::remove_scratch() {
    // Removed while its lock is held, then closed, both while the list holds it: an exit on another
    // thread changes what its descriptor's number opens only while it is listed, so the number is
    // never one of another file's by then.
    if (!scratch_.empty()) {
        WritesUnderWay& writes = writes_under_way();
        const std::lock_guard<std::mutex> hold(writes.lock);
        remove_tree(folder_fd_, scratch_.c_str());
        forget(writes, this, true);
        ::close(scratch_fd_);
        scratch_fd_ = -1;
    }
    scratch_.clear();
    scratch_path_.clear();
}

std::string Replacement::reason() const {
    if (not_regular_) return kNotRegularFile;
    return file_error_reason(error_);
}

std::string Replacement::descriptor_path() const {
    return fd_ < 0 ? std::string() : by_descriptor(fd_);
}

void Replacement::fail(int error) {
    if (error_ == 0) error_ = error != 0 ? error : EIO;
    remove_temp();
}

void Replacement::remove_temp() {
    // Removed while its lock is held, then closed.
    if (!temp_.empty()) {
        WritesUnderWay& writes = writes_under_way();
        const std::lock_guard<std::mutex> hold(writes.lock);
        ::unlinkat(folder_fd_, temp_.c_str(), 0);
        forget(writes, this, false);
    }
    temp_.clear();
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

bool Replacement::write(std::string_view bytes) {
    if (error_ != 0) return false;
    if (const int e = fault(Step::Write)) {
        fail(e);
        return false;
    }
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            fail(n < 0 ? errno : EIO);
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

int Replacement::commit() {
    if (committed_) return 0;
    if (error_ != 0) return error_;
    const auto step = [](Step s, auto&& real) {
        if (const int e = fault(s)) return e;
        return real() == 0 ? 0 : errno;
    };
    // Its permissions, then on the disk, before it takes the name: after a crash the name never
    // holds less than the whole file.
    if (const int e = step(Step::Mode, [&] { return ::fchmod(fd_, final_mode_); })) {
        fail(e);
        return error_;
    }
    if (const int e = step(Step::Sync, [&] { return ::fsync(fd_); })) {
        fail(e);
        return error_;
    }
    // The descriptor written through is closed and its answer heard (a network share reports a
    // lost write there); a second one keeps the lock until the file has its name.
    const int held = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
    int closed = ::close(fd_) == 0 || errno == EINTR ? 0 : errno;
    fd_ = held;
    if (const int e = fault(Step::Close)) closed = e;
    if (closed != 0) {
        fail(closed);
        return error_;
    }
    if (const int e = sync_folder(folder_fd_, true)) {
        fail(e);
        return error_;
    }
    if (const int e = fault(Step::Rename)) {
        fail(e);
        return error_;
    }
    int renamed = 0;
    {
        // Renamed and taken off the list in one step for an exit on another thread: it finds the
        // temporary file under way (and removes it; the rename then fails), or the file under its
        // name and the write done, which it does not tell unsaved. What is left in the scratch
        // folder goes with the writer, or quietly with such an exit.
        WritesUnderWay& writes = writes_under_way();
        const std::lock_guard<std::mutex> hold(writes.lock);
        if (::renameat(folder_fd_, temp_.c_str(), folder_fd_, name_.c_str()) != 0) {
            renamed = errno;
        } else {
            forget(writes, this, false);
            for (UnderWay& u : writes.list)
                if (u.writer == this && u.scratch) u.done = true;
        }
    }
    if (renamed != 0) {
        fail(renamed);
        return error_;
    }
    committed_ = true;
    temp_.clear();
    fault(Step::Named);
    // The new name itself made lasting. The whole file is under the name by now, and the earlier
    // one gone: a failure here cannot be undone and is not answered.
    sync_folder(folder_fd_, false);
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    return 0;
}

std::vector<std::string> remove_writes_under_way() {
    WritesUnderWay& writes = writes_under_way();
    const std::lock_guard<std::mutex> hold(writes.lock);
    const pid_t self = ::getpid();
    writes.ended_in = self;
    // The name a library was given for a scratch folder opens no folder from now on (its number
    // opens /dev/null, for its name alone, until its writer closes it): a library's thread that
    // goes on cannot put files in it through that name while it is emptied.
    const int stand_in = ::open("/dev/null", O_PATH | O_CLOEXEC);
    std::vector<std::string> paths;
    for (const UnderWay& u : writes.list) {
        if (u.process != self) continue;
        if (u.scratch) {
            if (stand_in >= 0 && u.fd >= 0) ::dup3(stand_in, u.fd, O_CLOEXEC);
            remove_tree(u.folder, u.name.c_str());
        } else {
            ::unlinkat(u.folder, u.name.c_str(), 0);
        }
        if (!u.done && std::find(paths.begin(), paths.end(), u.path) == paths.end()) paths.push_back(u.path);
    }
    if (stand_in >= 0) ::close(stand_in);
    writes.list.clear();
    return paths;
}

ReplacementStream::Buffer::Buffer(Replacement& file) : file_(file), space_(64 * 1024) {
    setp(space_.data(), space_.data() + space_.size());
}

int ReplacementStream::Buffer::sync() {
    const auto n = static_cast<std::size_t>(pptr() - pbase());
    setp(space_.data(), space_.data() + space_.size());
    return n == 0 || file_.write(std::string_view(space_.data(), n)) ? 0 : -1;
}

ReplacementStream::Buffer::int_type ReplacementStream::Buffer::overflow(int_type c) {
    if (sync() != 0) return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
    }
    return traits_type::not_eof(c);
}

ReplacementStream::ReplacementStream(Replacement& file) : std::ostream(nullptr), buffer_(file) {
    rdbuf(&buffer_);
}

ReplacementStream::~ReplacementStream() {
    buffer_.pubsync();
}

}  // namespace rt::file
