// Conditions under which a file cannot be written, made for a test: a disk that fills (a limit on
// the size of every file the process writes), a folder or file the process may not write (tried as
// another user when the tests run as the superuser, who may write anything), a file or folder made
// unchangeable, and a step of a file replacement that the system refuses
// (runtime/file/step_faults.h). Also what a folder holds, hidden names included (with the owners
// and bytes, to tell that nothing in it changed), a path near the system's limit, bounded waits for
// a child process's end and for its answer (a child that hangs fails the test that waits for it,
// saying so, rather than holding it up until the test run's own limit), another user's process
// that holds what it opened, another process that holds a file's edit lock, and a writer held at a
// step of its replacement while the test acts.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "runtime/file/edit_lock.h"
#include "runtime/file/replacement.h"
#include "runtime/file/step_faults.h"
#include "support/wait.h"

namespace support {

// Limits the size of every file this process writes while it lives, as a full disk would stop
// the writes: a write past the limit fails (EFBIG) instead of ending the process.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &old_);
        old_signal_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = old_;
        limited.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, old_signal_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit old_{};
    void (*old_signal_)(int) = SIG_DFL;
};

// Makes the file or folder `path` unchangeable (chattr +i) while it lives, which not even the
// superuser may write, and takes the flag off again as it goes. The flag is a right of the
// superuser, on some file systems only: set() tells whether it took.
class Unchangeable {
public:
    explicit Unchangeable(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
        if (fd_ < 0 || ::ioctl(fd_, FS_IOC_GETFLAGS, &flags_) != 0) return;
        int unchangeable = flags_ | FS_IMMUTABLE_FL;
        set_ = ::ioctl(fd_, FS_IOC_SETFLAGS, &unchangeable) == 0;
    }
    ~Unchangeable() {
        if (set_) ::ioctl(fd_, FS_IOC_SETFLAGS, &flags_);
        if (fd_ >= 0) ::close(fd_);
    }
    Unchangeable(const Unchangeable&) = delete;
    Unchangeable& operator=(const Unchangeable&) = delete;

    bool opened() const { return fd_ >= 0; }
    bool set() const { return set_; }

private:
    int fd_;
    int flags_ = 0;
    bool set_ = false;
};

// The user who owns none of a test's files.
inline constexpr uid_t kOtherUser = 65534;

// The exit status of `child` (as waitpid gives it), waiting `limit` at most; a child still running
// then is killed, the test failed saying so, and -1 answered.
inline int wait_for_child(pid_t child, std::chrono::milliseconds limit) {
    bool ended = false;
    const int status = reap(child, limit, &ended);
    if (ended) return status;
    ADD_FAILURE() << "child process " << child << " had not ended after " << limit.count() << " ms: killed";
    return -1;
}

// The byte child process `child` answers on `fd`, the read end of a pipe whose other end the child
// alone holds, waiting `limit` at most: 0 to 255, or -1 when the child closed the pipe without one
// (it ended) or gave none in time (the test failed saying so; killing the child is the caller's).
inline int child_answer(int fd, pid_t child, std::chrono::milliseconds limit = kGiveUp) {
    const auto until = std::chrono::steady_clock::now() + limit;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        pollfd ready{fd, POLLIN, 0};
        const int polled =
            left.count() > 0 ? ::poll(&ready, 1, static_cast<int>(std::min<long long>(left.count(), INT_MAX)))
                             : 0;
        if (polled < 0 && errno == EINTR) continue;
        if (polled == 0) {
            ADD_FAILURE() << "child process " << child << " gave no answer in " << limit.count() << " ms";
            return -1;
        }
        unsigned char answer = 0;
        const ssize_t got = ::read(fd, &answer, 1);
        if (got < 0 && errno == EINTR) continue;
        return got == 1 ? answer : -1;
    }
}

// Runs `attempt` as a user other than the files' owner and answers its result (0 to 255): in a
// child process that becomes kOtherUser when the tests run as the superuser, else stays this user
// (who is then no superuser either). -1 when the child could not run it, or had not ended after
// `limit` (it is killed, and the test failed saying so).
inline int as_other_user(const std::function<int()>& attempt, std::chrono::milliseconds limit = kGiveUp) {
    const pid_t child = ::fork();
    if (child < 0) return -1;
    if (child == 0) {
        if (::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(kOtherUser) != 0 || ::setuid(kOtherUser) != 0))
            ::_exit(255);
        ::_exit(attempt() & 0xFF);
    }
    const int status = wait_for_child(child, limit);
    if (status < 0 || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// What `attempt` answers as another user than the files' owner (as_other_user), carried
// back through a pipe; nullopt when it could not run.
inline std::optional<std::string> said_as_other_user(const std::function<std::string()>& attempt) {
    int pipe_ends[2];
    if (::pipe(pipe_ends) != 0) return std::nullopt;
    const int rc = support::as_other_user([&] {
        const std::string text = attempt();
        return ::write(pipe_ends[1], text.data(), text.size()) == static_cast<ssize_t>(text.size()) ? 0 : 1;
    });
    ::close(pipe_ends[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipe_ends[0], buffer, sizeof buffer)) > 0;) text.append(buffer, n);
    ::close(pipe_ends[0]);
    if (rc != 0) return std::nullopt;
    return text;
}

// A process that runs `attempt` as as_other_user does and then stays, holding whatever it opened
// and locked, until the object goes (it is killed then): for a test of what another user's
// descriptors and locks can do to this one's writes. Its answer is waited for `limit` at most.
class OtherUserProcess {
public:
    explicit OtherUserProcess(const std::function<int()>& attempt,
                              std::chrono::milliseconds limit = kGiveUp) {
        int answer[2];
        if (::pipe(answer) != 0) return;
        child_ = ::fork();
        if (child_ == 0) {
            ::close(answer[0]);
            if (::geteuid() == 0 &&
                (::setgroups(0, nullptr) != 0 || ::setgid(kOtherUser) != 0 || ::setuid(kOtherUser) != 0))
                ::_exit(255);
            const unsigned char result = static_cast<unsigned char>(attempt() & 0xFF);
            if (::write(answer[1], &result, 1) != 1) ::_exit(255);
            for (;;) ::pause();
        }
        ::close(answer[1]);
        if (child_ > 0) answer_ = child_answer(answer[0], child_, limit);
        ::close(answer[0]);
    }
    ~OtherUserProcess() {
        if (child_ <= 0) return;
        ::kill(child_, SIGKILL);
        int status = 0;
        ::waitpid(child_, &status, 0);
    }
    OtherUserProcess(const OtherUserProcess&) = delete;
    OtherUserProcess& operator=(const OtherUserProcess&) = delete;

    // What `attempt` answered (0 to 255); -1 when the process could not run it.
    int answer() const { return answer_; }

private:
    pid_t child_ = -1;
    int answer_ = -1;
};

// Another process that holds the edit lock of `path` (runtime/file/edit_lock.h) until the object
// goes, as a copy of the program that hangs while it writes the file would: a child that takes the
// lock itself (a child holds none of the locks its parent holds) and answers whether it got it. The
// lock is waited for a moment: a wait of this process given up earlier may hold it for an instant
// as it lets it go.
class HeldEditLock {
public:
    explicit HeldEditLock(const std::string& path) {
        int answer[2];
        if (::pipe2(answer, O_CLOEXEC) != 0) return;
        child_ = ::fork();
        if (child_ == 0) {
            ::close(answer[0]);
            const rt::file::EditLock lock(path, std::chrono::seconds(5));
            const unsigned char held = lock.ok() ? 1 : 0;
            if (::write(answer[1], &held, 1) != 1 || !lock.ok()) ::_exit(1);
            for (;;) ::pause();
        }
        ::close(answer[1]);
        held_ = child_ > 0 && child_answer(answer[0], child_) == 1;
        ::close(answer[0]);
    }
    ~HeldEditLock() {
        if (child_ <= 0) return;
        ::kill(child_, SIGKILL);
        int status = 0;
        ::waitpid(child_, &status, 0);
    }
    HeldEditLock(const HeldEditLock&) = delete;
    HeldEditLock& operator=(const HeldEditLock&) = delete;

    bool held() const { return held_; }

private:
    pid_t child_ = -1;
    bool held_ = false;
};

// A folder another user may reach (the test's folders are made private to the test's user).
inline void open_to_others(const std::filesystem::path& folder, unsigned mode = 0755) {
    ::chmod(folder.c_str(), mode);
}

// Makes one step of every file replacement fail with `error` while it lives.
class StepFailure {
public:
    StepFailure(rt::file::detail::Step step, int error) {
        step_ = static_cast<int>(step);
        error_ = error;
        rt::file::detail::set_step_fault(
            [](rt::file::detail::Step s) { return static_cast<int>(s) == step_.load() ? error_.load() : 0; });
    }
    ~StepFailure() { rt::file::detail::set_step_fault(nullptr); }
    StepFailure(const StepFailure&) = delete;
    StepFailure& operator=(const StepFailure&) = delete;

private:
    static inline std::atomic<int> step_{-1};
    static inline std::atomic<int> error_{0};
};

// Holds the first writer of this process that comes to `step` of its replacement (step_faults.h)
// there, on whatever thread, until release() or until `most` has passed, whichever is first; the
// step then runs. Where `then` is given, the same writer is held again at that later step of its
// save until release(). Every other writer goes by, and so does every writer of a child process
// (a child made while a writer is held finds the hold's state as the parent left it, and never
// waits on it). One at a time.
//
// For a fork made while a writer holds the process's list of writes under way (at Step::Make):
// the fork waits for the list until `most` has passed, and the writer, let go, waits at `then`
// (Step::Write, where nothing of its own has run since the list) until the test releases it after
// the fork. No thread but the forking one allocates as the fork is made: the sanitizer build's
// allocator is not held across a fork, and a child made while another thread allocates can wait
// forever in its own first allocation, whatever the program does.
class HeldStep {
public:
    explicit HeldStep(rt::file::detail::Step step, std::chrono::milliseconds most = kGiveUp,
                      std::optional<rt::file::detail::Step> then = std::nullopt) {
        State& s = state();
        {
            const std::lock_guard<std::mutex> hold(s.mutex);
            ++s.round;
            s.most = most;
        }
        s.step = static_cast<int>(step);
        s.then = then ? static_cast<int>(*then) : -1;
        s.process = ::getpid();
        rt::file::detail::set_step_fault(stop);
    }
    ~HeldStep() {
        release();
        rt::file::detail::set_step_fault(nullptr);
        state().process = 0;
    }
    HeldStep(const HeldStep&) = delete;
    HeldStep& operator=(const HeldStep&) = delete;

    // Waits until a writer stands at the step, kGiveUp at most: whether one does.
    bool reached() {
        State& s = state();
        std::unique_lock<std::mutex> hold(s.mutex);
        return s.changed.wait_for(hold, kGiveUp, [&] { return s.held == s.round; });
    }
    // Lets the writer held go on (one that comes to the step afterwards goes by).
    void release() {
        State& s = state();
        const std::lock_guard<std::mutex> hold(s.mutex);
        s.held = s.round;
        s.released = s.round;
        s.changed.notify_all();
    }

private:
    struct State {
        std::atomic<int> step{-1};
        std::atomic<int> then{-1};
        std::atomic<pid_t> process{0};
        std::mutex mutex;
        std::condition_variable changed;
        long round = 0;     // the hold's number
        long held = 0;      // the last hold a writer came to
        long released = 0;  // the last hold released
        std::chrono::milliseconds most{0};
        std::thread::id writer;  // the writer held
    };
    static State& state() {
        static State s;
        return s;
    }
    static int stop(rt::file::detail::Step step) {
        State& s = state();
        const int at = static_cast<int>(step);
        // A child's writer never touches the lock: a thread of the parent may have held it.
        if ((at != s.step.load() && at != s.then.load()) || ::getpid() != s.process.load()) return 0;
        std::unique_lock<std::mutex> hold(s.mutex);
        const long round = s.round;
        if (at == s.step.load() && s.held != round) {
            s.held = round;
            s.writer = std::this_thread::get_id();
            s.changed.notify_all();
            s.changed.wait_for(hold, s.most, [&] { return s.released >= round; });
        } else if (at == s.then.load() && s.held == round && s.writer == std::this_thread::get_id()) {
            s.changed.wait_for(hold, kGiveUp, [&] { return s.released >= round; });
        }
        return 0;
    }
};

// Makes `path` a name that is not a regular file and that no test may harm: a local socket's (a
// device of the machine would be one, but a writer that replaced it would break the machine).
inline bool make_socket_file(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) return false;
    path.copy(address.sun_path, path.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return bound;
}

// The permission bits of the name itself (a symbolic link is not followed); 0xFFFF when there is
// no such name.
inline unsigned mode_of(const std::string& file) {
    struct stat st {};
    return ::lstat(file.c_str(), &st) == 0 ? st.st_mode & 07777 : 0xFFFF;
}

// Every name in `folder`, hidden ones too, sorted.
inline std::vector<std::string> names_in_folder(const std::filesystem::path& folder) {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

// What a folder holds, to tell that nothing in it changed: every name (hidden ones too, sorted) with
// its owner, and for a file its size and a hash of its bytes, a line each. The files are read
// through descriptors of this process's own: no connection of this process may hold one of them
// open meanwhile (closing a descriptor drops the locks the process holds on the file).
inline std::vector<std::string> folder_state(const std::filesystem::path& folder) {
    std::vector<std::string> out;
    for (const std::string& name : names_in_folder(folder)) {
        const std::string path = (folder / name).string();
        struct stat st {};
        std::string line = name;
        if (::lstat(path.c_str(), &st) == 0) {
            line += ": owner " + std::to_string(st.st_uid);
            if (S_ISREG(st.st_mode)) {
                std::ifstream in(path, std::ios::binary);
                std::ostringstream bytes;
                bytes << in.rdbuf();
                line += ", " + std::to_string(st.st_size) + " bytes, hash " +
                        std::to_string(std::hash<std::string>{}(bytes.str()));
            }
        }
        out.push_back(line);
    }
    return out;
}

// Removes the folder `name` of the folder open as `at`, with everything in it, one name at a time
// relative to its folder (a path past the system's limit cannot be named whole).
inline void remove_folder_at(int at, const char* name) {
    const int fd = ::openat(at, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        ::fchmod(fd, S_IRWXU);
        if (DIR* dir = ::fdopendir(fd)) {
            while (const dirent* e = ::readdir(dir)) {
                const std::string n = e->d_name;
                if (n != "." && n != ".." && ::unlinkat(fd, e->d_name, 0) != 0)
                    remove_folder_at(fd, e->d_name);
            }
            ::closedir(dir);
        } else {
            ::close(fd);
        }
    }
    ::unlinkat(at, name, AT_REMOVEDIR);
}

// A chain of folders inside `base` deep enough that the path of `name` in its last folder is
// `length` bytes long (the system takes paths of up to 4,095 bytes): made one folder at a time from
// the one before, and removed with all it holds when the object goes.
class DeepFolder {
public:
    DeepFolder(const std::filesystem::path& base, std::size_t length, const std::string& name)
        : base_(::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        std::string path = base.string();
        // What the folders' "/NAME" parts must fill; the last one takes the rest (1 to 255 bytes).
        std::size_t rest = length - path.size() - 1 - name.size();
        int at = ::dup(base_);
        while (at >= 0 && rest > 0) {
            const std::size_t size = rest > 256 ? 200 : rest - 1;
            const std::string folder(size, first_.empty() ? 'd' : 'e');
            if (first_.empty()) first_ = folder;
            path += "/" + folder;
            rest -= size + 1;
            const int next = ::mkdirat(at, folder.c_str(), 0755) == 0
                                 ? ::openat(at, folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                                 : -1;
            ::close(at);
            at = next;
        }
        if (at >= 0) {
            ::close(at);
            folder_ = path;
            file_ = path + "/" + name;
        }
    }
    ~DeepFolder() {
        if (!first_.empty()) remove_folder_at(base_, first_.c_str());
        ::close(base_);
    }
    DeepFolder(const DeepFolder&) = delete;
    DeepFolder& operator=(const DeepFolder&) = delete;

    // The last folder's path and the file's; "" when the chain could not be made.
    const std::string& folder() const { return folder_; }
    const std::string& file() const { return file_; }

private:
    int base_;
    std::string first_;
    std::string folder_;
    std::string file_;
};

}  // namespace support
