// Files put in place whole: the new contents in a temporary file of the writer's own beside the
// name, renamed over it when whole; other writers' files, a user's files and an earlier file left
// alone whatever fails.
#include "runtime/file/replacement.h"

#include <fcntl.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "runtime/file/edit_lock.h"
#include "runtime/file/machine.h"
#include "runtime/file/step_faults.h"
#include "runtime/value/strings.h"
#include "support/file_conditions.h"
#include "support/files.h"
#include "support/wait.h"

namespace {

namespace fs = std::filesystem;
using rt::file::EditLock;
using rt::file::Replacement;
using rt::file::detail::Step;
using support::mode_of;
using support::read_file;

class Replace : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ =
            fs::temp_directory_path() / ("quovane_file_" + std::to_string(::getpid()) + "_" + info->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        support::open_to_others(dir_);
    }
    void TearDown() override {
        for (const auto& e : fs::recursive_directory_iterator(dir_))
            if (e.is_directory()) fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(dir_);
    }

    std::string path(const std::string& name) const { return (dir_ / name).string(); }
    static void put(const std::string& file, const std::string& text) {
        std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
    }
    std::vector<std::string> names() const { return support::names_in_folder(dir_); }
    // The names in the folder other than `known`: temporary files.
    std::vector<std::string> others(const std::vector<std::string>& known) const {
        std::vector<std::string> out;
        for (const std::string& n : names())
            if (std::find(known.begin(), known.end(), n) == known.end()) out.push_back(n);
        return out;
    }

    fs::path dir_;
};

std::string host_name() {
    char name[256] = {};
    ::gethostname(name, sizeof name - 1);
    return name;
}

// The id the system drew when it started.
std::string boot_id() {
    std::string id;
    std::ifstream("/proc/sys/kernel/random/boot_id") >> id;
    return id;
}

// Sets the process's umask while it lives.
class Umask {
public:
    explicit Umask(mode_t mask) : old_(::umask(mask)) {}
    ~Umask() { ::umask(old_); }
    Umask(const Umask&) = delete;
    Umask& operator=(const Umask&) = delete;

private:
    mode_t old_;
};

// The temporary file is never more open than the earlier file, from its first byte; at the end the
// name has the earlier file's bits, or for a new file what a plain create under the umask gives.
TEST_F(Replace, TheFileIsWrittenWholeAndNeverMoreOpenThanTheEarlierOne) {
    struct Case {
        const char* name;
        std::optional<unsigned> earlier;  // the earlier file's bits; none: a new file
        mode_t umask;
        unsigned writing;  // the temporary file's bits while it is written
        unsigned final;
        bool no_proc = false;  // a system without /proc, where the umask cannot be read
    };
    const Case cases[] = {
        {"a new file, umask 022", std::nullopt, 022, 0600, 0644},
        {"a new file, umask 027", std::nullopt, 027, 0600, 0640},
        {"a new file, umask 000", std::nullopt, 0, 0600, 0666},
        {"a new file, umask 077", std::nullopt, 077, 0600, 0600},
        {"a private file under umask 022", 0600, 022, 0600, 0600},
        {"a private file under umask 000", 0600, 0, 0600, 0600},
        {"a file for the group", 0640, 022, 0640, 0640},
        {"a file others may read", 0644, 077, 0644, 0644},
        {"a new file, umask 077, without /proc", std::nullopt, 077, 0600, 0600, true},
        {"a new file, umask 022, without /proc", std::nullopt, 022, 0600, 0600, true},
        {"a file others may read, without /proc", 0644, 077, 0644, 0644, true},
    };
    const std::string file = path("ledger.csv");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(file);
        if (c.earlier) {
            put(file, "old");
            ::chmod(file.c_str(), *c.earlier);
        }
        Umask mask(c.umask);
        std::optional<support::StepFailure> no_proc;
        if (c.no_proc) no_proc.emplace(Step::Proc, ENOENT);
        Replacement r(file);
        ASSERT_TRUE(r.ok()) << r.reason();
        ASSERT_TRUE(r.write("new"));
        const std::vector<std::string> temps = others({"ledger.csv"});
        ASSERT_EQ(temps.size(), 1u);
        EXPECT_EQ(mode_of(path(temps[0])), c.writing);
        if (c.earlier) {
            EXPECT_EQ(mode_of(path(temps[0])) & 077 & ~*c.earlier, 0u);  // nobody else gains a right
            EXPECT_EQ(read_file(file), "old");
        } else {
            EXPECT_FALSE(fs::exists(file));
        }
        ASSERT_EQ(r.commit(), 0);
        EXPECT_EQ(read_file(file), "new");
        EXPECT_EQ(mode_of(file), c.final);
        EXPECT_EQ(names(), std::vector<std::string>{"ledger.csv"});
    }
}

// Two writers of one name, interleaved: each writes and renames its own file, so each answer is
// true to what the name holds: the later rename stands whole, never a mix or the other's half.
TEST_F(Replace, TwoWritersOfOneNameEachPutTheirOwnWholeFile) {
    const std::string file = path("ledger.csv");
    for (const bool first_commits_first : {true, false}) {
        SCOPED_TRACE(first_commits_first ? "the first to begin commits first" : "the second commits first");
        put(file, "old");
        Replacement a(file);
        ASSERT_TRUE(a.write("A1\n"));
        Replacement b(file);
        ASSERT_TRUE(b.write("B1\n"));
        ASSERT_TRUE(a.write("A2\n"));
        EXPECT_EQ(others({"ledger.csv"}).size(), 2u);
        Replacement& one = first_commits_first ? a : b;
        Replacement& two = first_commits_first ? b : a;
        ASSERT_EQ(one.commit(), 0);
        EXPECT_EQ(read_file(file), first_commits_first ? "A1\nA2\n" : "B1\n");
        ASSERT_TRUE(two.write("2\n"));
        ASSERT_EQ(two.commit(), 0);
        EXPECT_EQ(read_file(file), first_commits_first ? "B1\n2\n" : "A1\nA2\n2\n");
        EXPECT_EQ(names(), std::vector<std::string>{"ledger.csv"});
    }

    // One of them fails: the name holds the other's file, and the failure is told.
    put(file, "old");
    Replacement a(file);
    Replacement b(file);
    ASSERT_TRUE(a.write("A\n"));
    ASSERT_EQ(a.commit(), 0);
    {
        support::StepFailure full(Step::Write, ENOSPC);
        EXPECT_FALSE(b.write("B\n"));
    }
    EXPECT_EQ(b.commit(), ENOSPC);
    EXPECT_EQ(read_file(file), "A\n");
    EXPECT_EQ(names(), std::vector<std::string>{"ledger.csv"});
}

// A temporary file is removed only when it is a replacement's whose writer is gone; a user's files
// that look like one, and files of writers alive here or on another machine, stay.
TEST_F(Replace, OnlyTheLeftoversOfGoneWritersAreRemoved) {
    const std::string file = path("report.xlsx");
    put(file, "old");
    Replacement alive(file);  // a writer of this process, still writing
    ASSERT_TRUE(alive.write("mine"));
    // A writer killed on the way: its process ends without a word.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        Replacement r(file);
        r.write("half of it");
        ::_exit(0);
    }
    const int status = support::wait_for_child(child, support::kGiveUp);
    ASSERT_NE(status, -1);
    std::vector<std::string> dead = others({"report.xlsx"});
    ASSERT_EQ(dead.size(), 2u);  // the live writer's and the killed one's
    dead.erase(std::remove_if(dead.begin(), dead.end(),
                              [&](const std::string& n) { return read_file(path(n)) == "mine"; }),
               dead.end());
    ASSERT_EQ(dead.size(), 1u);
    // Names as the header describes them: ".<start of the name>.<machine>-<process>-<random>" and
    // the ending; this machine's mark is read from the killed writer's.
    const std::string start = ".report.xlsx.";
    ASSERT_EQ(dead[0].rfind(start, 0), 0u) << dead[0];
    const std::string here = dead[0].substr(start.size(), 8);
    const std::string elsewhere = here == "00000000" ? "11111111" : "00000000";
    // The mark stands for the host name and this start of the system: a machine imaged from the
    // same master, or this one before it was started anew, has a mark of its own.
    const std::string this_host = host_name();
    ASSERT_EQ(here, rt::file::detail::machine_tag(this_host, boot_id()));
    const std::string same_name = rt::file::detail::machine_tag(this_host, "a start of another machine");
    ASSERT_NE(same_name, here);
    const auto ours = [&](const std::string& host, long pid, const char* random) {
        return start + host + "-" + std::to_string(pid) + "-" + random + ".quovane-tmp";
    };
    constexpr long kNoProcess = 999999999;  // above any process number

    struct Leftover {
        const char* what;
        std::string name;
        bool removed;
        bool old = false;     // untouched for two days
        bool locked = false;  // someone holds its lock
    };
    const std::vector<Leftover> leftovers = {
        {"a writer of this machine that was killed", dead[0], true},
        {"a user's own .part", "report.xlsx.part", false},
        {"a user's hidden .part", ".report.xlsx.part", false},
        {"another program's temporary file", "report.xlsx.tmp.123.0", false},
        {"a name like ours, not ours", ours("zzzzzzzz", kNoProcess, "0000000a"), false},
        {"a name like ours with another ending", ours(here, kNoProcess, "0000000b") + ".bak", false},
        {"a writer of another machine, written just now", ours(elsewhere, kNoProcess, "0000000c"), false},
        {"a writer of another machine, untouched for two days", ours(elsewhere, kNoProcess, "0000000d"), true,
         true},
        {"a process of this machine that runs", ours(here, ::getpid(), "0000000e"), false},
        {"a gone process's file whose lock is held", ours(here, kNoProcess, "0000000f"), false, false, true},
        // Its process number means nothing here, whether or not such a process runs.
        {"a writer of a machine of the same host name, written just now",
         ours(same_name, kNoProcess, "00000010"), false},
        {"a writer of a machine of the same host name, process number of one that runs here",
         ours(same_name, ::getpid(), "00000011"), false},
        {"a writer of a machine of the same host name, untouched for two days",
         ours(same_name, kNoProcess, "00000012"), true, true},
        // The shortest name of a writer: a process number of one digit.
        {"a writer of another machine with a process of one digit, untouched for two days",
         ours(elsewhere, 7, "00000013"), true, true},
        {"a name like ours without a process number, untouched for two days",
         start + elsewhere + "--00000014.quovane-tmp", false, true},
        {"a name like ours with a random number one digit short, untouched for two days",
         start + elsewhere + "-7-0000015.quovane-tmp", false, true},
    };
    std::vector<int> locks;
    for (const Leftover& l : leftovers) {
        if (l.name == dead[0]) continue;
        put(path(l.name), "theirs");
        if (l.old)
            fs::last_write_time(path(l.name), fs::file_time_type::clock::now() - std::chrono::hours(48));
        if (l.locked) {
            locks.push_back(::open(path(l.name).c_str(), O_RDONLY | O_CLOEXEC));
            ASSERT_EQ(::flock(locks.back(), LOCK_EX), 0);
        }
    }
    const std::vector<std::string> before = names();

    Replacement r(file);
    ASSERT_TRUE(r.ok());
    const std::vector<std::string> after = names();
    const auto present = [&](const std::string& n) {
        return std::find(after.begin(), after.end(), n) != after.end();
    };
    for (const Leftover& l : leftovers) EXPECT_EQ(present(l.name), !l.removed) << l.what;
    const auto removed =
        std::count_if(leftovers.begin(), leftovers.end(), [](const Leftover& l) { return l.removed; });
    EXPECT_EQ(after.size(), before.size() - static_cast<std::size_t>(removed) + 1);  // r's own made
    for (int fd : locks) ::close(fd);

    ASSERT_TRUE(r.write("new"));
    ASSERT_EQ(r.commit(), 0);
    EXPECT_EQ(read_file(file), "new");
    for (const Leftover& l : leftovers)
        if (!l.removed && l.name != dead[0]) {
            EXPECT_EQ(read_file(path(l.name)), "theirs") << l.what;
        }
}

// A library's scratch files lie in a folder of the replacement's own, which goes with it whatever
// they left there; one left by a writer that was killed goes with the next replacement of that
// name, and one whose writer still writes stays.
TEST_F(Replace, AScratchFolderNeverOutlivesItsWriter) {
    const std::string file = path("rows.xlsx");
    {
        Replacement r(file);
        const std::string scratch = r.scratch_folder();
        ASSERT_FALSE(scratch.empty());
        put(scratch + "/tmp.rows", "rows");
        EXPECT_EQ(r.scratch_folder(), scratch);
        // The name opens a folder beside the file, private to this user, that holds what the
        // library put there.
        std::vector<std::string> folders;
        for (const std::string& n : names())
            if (fs::is_directory(dir_ / n)) folders.push_back(n);
        ASSERT_EQ(folders.size(), 1u);
        EXPECT_TRUE(fs::equivalent(scratch, dir_ / folders[0]));
        EXPECT_EQ(mode_of(path(folders[0])), 0700u);
        EXPECT_EQ(read_file(path(folders[0] + "/tmp.rows")), "rows");
        ASSERT_TRUE(r.write("whole"));
        ASSERT_EQ(r.commit(), 0);
    }
    EXPECT_EQ(names(), std::vector<std::string>{"rows.xlsx"});

    // Killed with its scratch folder full.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        Replacement r(file);
        put(r.scratch_folder() + "/tmp.rows", "half");
        ::_exit(0);
    }
    const int status = support::wait_for_child(child, support::kGiveUp);
    ASSERT_NE(status, -1);
    ASSERT_EQ(others({"rows.xlsx"}).size(), 2u);  // its temporary file and its scratch folder
    {
        Replacement alive(file);
        ASSERT_FALSE(alive.scratch_folder().empty());
        const std::vector<std::string> own = others({"rows.xlsx"});
        EXPECT_EQ(own.size(), 2u);  // the killed writer's are gone, its own are made
        Replacement later(file);
        ASSERT_TRUE(later.ok());
        for (const std::string& n : own)
            EXPECT_TRUE(fs::exists(path(n))) << n << " of a live writer was removed";
    }
    EXPECT_EQ(names(), std::vector<std::string>{"rows.xlsx"});
    EXPECT_EQ(read_file(file), "whole");
}

// The temporary file's name holds only the start of the file's: a name at the file system's limit
// of 255 bytes saves, and two long names alike in their first part are told apart.
TEST_F(Replace, NamesAtTheLengthLimitSave) {
    std::string chinese;
    for (int i = 0; i < 85; ++i) chinese += "酱";  // 255 bytes
    const std::string latin(251, 'a');
    for (const std::string& name : {chinese, latin + ".csv", latin + ".txt"}) {
        SCOPED_TRACE(name.size());
        put(path(name), "old");
    }
    Replacement csv(path(latin + ".csv"));
    Replacement txt(path(latin + ".txt"));
    Replacement other(path(chinese));
    for (Replacement* r : {&csv, &txt, &other}) {
        ASSERT_TRUE(r->ok()) << r->reason();
        ASSERT_TRUE(r->write("new " + std::to_string(r == &csv)));
    }
    for (Replacement* r : {&txt, &csv, &other}) EXPECT_EQ(r->commit(), 0);
    EXPECT_EQ(read_file(path(latin + ".csv")), "new 1");
    EXPECT_EQ(read_file(path(latin + ".txt")), "new 0");
    EXPECT_EQ(read_file(path(chinese)), "new 0");
    EXPECT_EQ(names().size(), 3u);
}

// A file whose path is near the system's limit of 4,095 bytes saves by that path, though its
// temporary file's path would be past the limit: the writer names everything from its folder. A
// scratch folder there takes a library's files, and goes with the replacement.
TEST_F(Replace, AFileAtAPathNearTheSystemsLimitSaves) {
    const support::DeepFolder deep(dir_, 4090, "ledger.csv");
    const std::string& file = deep.file();
    ASSERT_EQ(file.size(), 4090u);
    put(file, "old");
    ::chmod(file.c_str(), 0640);
    {
        Replacement r(file);
        ASSERT_TRUE(r.ok()) << r.reason();
        const std::string scratch = r.scratch_folder();
        ASSERT_FALSE(scratch.empty()) << r.reason();
        put(scratch + "/tmp.rows", "rows");
        EXPECT_EQ(read_file(scratch + "/tmp.rows"), "rows");
        ASSERT_TRUE(r.write("new"));
        // The file, its temporary file and its scratch folder.
        EXPECT_EQ(support::names_in_folder(deep.folder()).size(), 3u);
        ASSERT_EQ(r.commit(), 0);
    }
    EXPECT_EQ(read_file(file), "new");
    EXPECT_EQ(mode_of(file), 0640u);
    EXPECT_EQ(support::names_in_folder(deep.folder()), std::vector<std::string>{"ledger.csv"});
    EXPECT_TRUE(EditLock(file, std::chrono::milliseconds(0)).ok());
}

// A leftover its owner may not open (a writer killed after giving it the bits of a file without
// the owner's read, 0200 or 0000) goes with the owner's next save once its writer is gone; one whose
// writer may live keeps its bits. Saved as a user other than the superuser, whom no bit stops.
TEST_F(Replace, LeftoversTheirOwnerCannotOpenGoWithTheOwnersNextSave) {
    const fs::path clerk = dir_ / "clerk";
    fs::create_directory(clerk);
    const bool superuser = ::geteuid() == 0;
    const auto give_to_clerk = [&](const fs::path& p) {
        if (superuser) {
            ASSERT_EQ(::chown(p.c_str(), support::kOtherUser, support::kOtherUser), 0);
        }
    };
    give_to_clerk(clerk);
    const std::string file = (clerk / "ledger.csv").string();
    put(file, "old");
    give_to_clerk(file);
    // This machine's mark, from a writer of this machine.
    std::string here;
    {
        Replacement probe((dir_ / "probe").string());
        ASSERT_TRUE(probe.ok());
        const std::vector<std::string> made = others({"clerk"});
        ASSERT_EQ(made.size(), 1u);
        here = made[0].substr(std::string(".probe.").size(), 8);
    }
    constexpr long kNoProcess = 999999999;
    struct Leftover {
        const char* what;
        long pid;
        unsigned mode;
        bool locked;
        bool removed;
    };
    const Leftover leftovers[] = {
        {"a killed writer's file of mode 0000", kNoProcess, 0000, false, true},
        {"a killed writer's file of mode 0200", kNoProcess, 0200, false, true},
        {"a file of mode 0000 whose lock is held", kNoProcess, 0000, true, false},
        {"a file of mode 0200 whose lock is held", kNoProcess, 0200, true, false},
        {"a file of mode 0000 of a process that runs", ::getpid(), 0000, false, false},
    };
    std::vector<std::string> left_names;
    std::vector<int> locks;
    for (const Leftover& l : leftovers) {
        left_names.push_back(".ledger.csv." + here + "-" + std::to_string(l.pid) + "-" + "0000000" +
                             static_cast<char>('a' + left_names.size()) + ".quovane-tmp");
        const fs::path left = clerk / left_names.back();
        put(left, "half");
        give_to_clerk(left);
        if (l.locked) {
            locks.push_back(::open(left.c_str(), O_RDONLY | O_CLOEXEC));
            ASSERT_EQ(::flock(locks.back(), LOCK_EX), 0);
        }
        ::chmod(left.c_str(), l.mode);
    }

    const int saved = support::as_other_user([&] {
        Replacement r(file);
        return r.ok() && r.write("new") ? r.commit() : r.error();
    });
    for (int fd : locks) ::close(fd);
    EXPECT_EQ(saved, 0);
    EXPECT_EQ(read_file(file), "new");
    for (std::size_t i = 0; i < left_names.size(); ++i) {
        SCOPED_TRACE(leftovers[i].what);
        const std::string left = (clerk / left_names[i]).string();
        EXPECT_EQ(fs::exists(left), !leftovers[i].removed);
        if (!leftovers[i].removed) {
            EXPECT_EQ(mode_of(left), leftovers[i].mode);
        }
    }
}

// A name that is not a regular file (a pipe, a socket; a device alike) is neither replaced by one
// nor written into; a name that
// cannot be made says why, as the system does.
TEST_F(Replace, NamesThatCannotBeReplacedAreRefusedWithTheirReason) {
    fs::create_directory(dir_ / "folder");
    ASSERT_EQ(::mkfifo(path("pipe").c_str(), 0600), 0);
    ASSERT_TRUE(support::make_socket_file(path("socket")));
    put(path("plain"), "x");
    struct Case {
        const char* what;
        std::string path;
        int error;
        std::string reason;
    };
    const Case cases[] = {
        {"a folder", path("folder"), EISDIR, rt::file_error_reason(EISDIR)},
        {"a pipe", path("pipe"), EINVAL, "这个名称不是普通文件"},
        {"a socket", path("socket"), EINVAL, "这个名称不是普通文件"},
        {"a missing folder", path("missing/x.csv"), ENOENT, "文件夹不存在"},
        {"a file taken for a folder", path("plain/x.csv"), ENOTDIR, rt::file_error_reason(ENOTDIR)},
        {"no name", "", ENOENT, "文件夹不存在"},
    };
    const std::vector<std::string> before = names();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Replacement r(c.path);
        EXPECT_FALSE(r.ok());
        EXPECT_EQ(r.error(), c.error);
        EXPECT_EQ(r.reason(), c.reason);
        EXPECT_FALSE(r.write("x"));
        EXPECT_EQ(r.commit(), c.error);
        EXPECT_EQ(names(), before);
    }
    struct stat st {};
    ASSERT_EQ(::stat(path("pipe").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    ASSERT_EQ(::stat(path("socket").c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
}

// A folder this user may not write, and a file it may only read, are refused as such (not as a
// missing folder); a file of another user that this one may write is replaced.
TEST_F(Replace, WhatThisUserMayNotWriteIsRefusedForItsPermission) {
    fs::create_directory(dir_ / "closed");
    fs::create_directory(dir_ / "open");
    put(path("closed/kept.csv"), "old");
    put(path("open/readonly.csv"), "old");
    put(path("open/shared.csv"), "old");
    support::open_to_others(dir_ / "closed", 0555);
    support::open_to_others(dir_ / "open", 0777);
    ::chmod(path("open/readonly.csv").c_str(), 0444);
    ::chmod(path("open/shared.csv").c_str(), 0666);
    struct Case {
        const char* what;
        std::string path;
        int error;
    };
    const Case cases[] = {
        {"a new file in a closed folder", path("closed/new.csv"), EACCES},
        {"a file in a closed folder", path("closed/kept.csv"), EACCES},
        {"a read-only file", path("open/readonly.csv"), EACCES},
        {"a file everybody may write", path("open/shared.csv"), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int error = support::as_other_user([&] {
            Replacement r(c.path);
            if (!r.ok()) return r.error();
            return r.write("new") ? r.commit() : r.error();
        });
        EXPECT_EQ(error, c.error);
    }
    EXPECT_EQ(rt::file_error_reason(EACCES), "没有写入的权限");
    EXPECT_EQ(read_file(path("closed/kept.csv")), "old");
    EXPECT_EQ(read_file(path("open/readonly.csv")), "old");
    EXPECT_EQ(read_file(path("open/shared.csv")), "new");
    EXPECT_EQ(support::names_in_folder(dir_ / "closed"), std::vector<std::string>{"kept.csv"});
    EXPECT_EQ(support::names_in_folder(dir_ / "open"),
              (std::vector<std::string>{"readonly.csv", "shared.csv"}));
}

// Whichever step fails, the answer is its reason, the earlier file stays as it was (a new file is
// not made) and no temporary file is left. Steps the system cannot be made to refuse on demand
// fail through the test hook; a full disk and a rename refused are real.
TEST_F(Replace, EveryStepThatFailsLeavesTheEarlierFileAndNoTemporaryFile) {
    const std::string file = path("ledger.csv");
    struct Case {
        const char* what;
        Step step;
        int error;
    };
    const Case cases[] = {
        {"a write", Step::Write, ENOSPC},
        {"the permission bits", Step::Mode, EPERM},
        {"the sync of the file", Step::Sync, EIO},
        {"the close (a network share)", Step::Close, EIO},
        {"the sync of the folder", Step::FolderSync, EIO},
        {"the rename", Step::Rename, EXDEV},
    };
    for (const bool earlier : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (earlier ? ", over a file" : ", a new file"));
            fs::remove(file);
            if (earlier) put(file, "old");
            Replacement r(file);
            ASSERT_TRUE(r.ok());
            {
                support::StepFailure failure(c.step, c.error);
                r.write("new");
                EXPECT_EQ(r.commit(), c.error);
            }
            EXPECT_EQ(r.error(), c.error);
            EXPECT_EQ(r.reason(), rt::file_error_reason(c.error));
            EXPECT_EQ(read_file(file), earlier ? std::optional<std::string>("old") : std::nullopt);
            EXPECT_EQ(names(), earlier ? std::vector<std::string>{"ledger.csv"} : std::vector<std::string>{});
        }
    }

    // A disk that fills (a limit on file sizes stands in for it).
    put(file, "old");
    {
        Replacement r(file);
        {
            support::FileSizeLimit limit(4096);
            EXPECT_FALSE(r.write(std::string(8192, 'x')));
        }
        EXPECT_EQ(r.commit(), EFBIG);
        EXPECT_EQ(r.reason(), "文件超出了允许的大小");
        EXPECT_EQ(read_file(file), "old");
        EXPECT_EQ(names(), std::vector<std::string>{"ledger.csv"});
    }
    // A folder made under the name while the file was written: the rename is refused.
    fs::remove(file);
    {
        Replacement r(file);
        ASSERT_TRUE(r.write("new"));
        fs::create_directory(file);
        EXPECT_EQ(r.commit(), EISDIR);
        EXPECT_TRUE(fs::is_directory(file));
        EXPECT_EQ(names(), std::vector<std::string>{"ledger.csv"});
    }
}

// A writer killed on the way leaves the earlier file as it was; what it wrote, in its temporary
// file, was never more open than the earlier file, and the next write of that name removes it.
TEST_F(Replace, AWriterKilledOnTheWayLeavesTheEarlierFile) {
    const std::string file = path("private.csv");
    put(file, "old");
    ::chmod(file.c_str(), 0600);
    Umask mask(0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        Replacement r(file);
        r.write("half of the new");
        ::raise(SIGKILL);
        ::_exit(0);
    }
    const int status = support::wait_for_child(child, support::kGiveUp);
    ASSERT_NE(status, -1);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(read_file(file), "old");
    const std::vector<std::string> left = others({"private.csv"});
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(mode_of(path(left[0])), 0600u);

    Replacement next(file);
    EXPECT_EQ(others({"private.csv"}).size(), 1u);  // its own only
    const std::vector<std::string> now = names();
    EXPECT_EQ(std::find(now.begin(), now.end(), left[0]), now.end());
    ASSERT_TRUE(next.write("new"));
    ASSERT_EQ(next.commit(), 0);
    EXPECT_EQ(read_file(file), "new");
    EXPECT_EQ(mode_of(file), 0600u);
}

// An exit that leaves the process's writes where they stand (the window system's library ends a
// program so when its display goes) removes the temporary file and scratch folder of every write
// under way, at whatever step, on whichever thread, and names the files they were to replace, once;
// nothing of a finished write, of another process's writer of the same name (the parent of the
// process that exits, whose writes it inherited) or of a user. A writer that goes on fails and its
// name keeps the earlier file; no replacement begins after.
TEST_F(Replace, AnExitRemovesTheTemporariesOfItsWritesUnderWayAndNoOthers) {
    const std::string ledger = path("ledger.xlsx");
    const std::string report = path("report.pdf");
    put(ledger, "old ledger");
    put(report, "old report");
    put(path(".ledger.xlsx.part"), "a user's");
    Replacement parents(ledger);
    ASSERT_FALSE(parents.scratch_folder().empty());
    std::vector<std::string> expected = names();
    int told[2];
    ASSERT_EQ(::pipe(told), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(told[0]);
        std::string said;
        {
            Replacement finished(path("notes.txt"));
            finished.write("notes");
            finished.commit();
        }
        Replacement stopped(ledger);
        put(stopped.scratch_folder() + "/sheet1.xml", "rows");
        stopped.write("half of the ledger");
        // A writer on another thread, between two of its writes.
        std::mutex lock;
        std::condition_variable changed;
        int stage = 0;
        int committed = -1;
        std::thread writer([&] {
            Replacement r(report);
            r.write("half of the report");
            std::unique_lock<std::mutex> hold(lock);
            stage = 1;
            changed.notify_all();
            changed.wait(hold, [&] { return stage == 2; });
            hold.unlock();
            r.write(" and the rest");
            committed = r.commit();
        });
        {
            std::unique_lock<std::mutex> hold(lock);
            changed.wait(hold, [&] { return stage == 1; });
        }
        for (const std::string& p : rt::file::remove_writes_under_way()) said += "removed " + p + "\n";
        said += "then " + std::to_string(rt::file::remove_writes_under_way().size()) + "\n";
        {
            const std::lock_guard<std::mutex> hold(lock);
            stage = 2;
            changed.notify_all();
        }
        writer.join();
        said += "the writer that went on: " + std::to_string(committed) + "\n";
        const Replacement late(path("late.txt"));
        said += "a write begun after: " + std::to_string(late.error()) + "\n";
        (void)!::write(told[1], said.data(), said.size());
        ::_exit(0);
    }
    ::close(told[1]);
    const int status = support::wait_for_child(child, std::chrono::seconds(60));
    std::string said(4096, '\0');
    const ssize_t n = ::read(told[0], said.data(), said.size());
    ::close(told[0]);
    said.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child did not end by itself:\n"
                                                               << said;
    EXPECT_EQ(said, "removed " + ledger + "\nremoved " + report +
                        "\nthen 0\nthe writer that went on: " + std::to_string(ENOENT) +
                        "\na write begun after: " + std::to_string(ECANCELED) + "\n");
    expected.push_back("notes.txt");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names(), expected);
    EXPECT_EQ(read_file(ledger), "old ledger");
    EXPECT_EQ(read_file(report), "old report");
    ASSERT_TRUE(parents.write("new ledger"));
    ASSERT_EQ(parents.commit(), 0);
    EXPECT_EQ(read_file(ledger), "new ledger");
}

// Runs `act` in a copy of this process made by fork (an exit's removal leaves a process that
// begins no more writes) and answers what it said; a copy that does not end by itself within the
// bound fails the test, with what it said so far.
std::string said_in_a_copy(const std::function<std::string()>& act) {
    int told[2];
    if (::pipe(told) != 0) {
        ADD_FAILURE() << "no pipe";
        return {};
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(told[0]);
        const std::string said = act();
        (void)!::write(told[1], said.data(), said.size());
        ::_exit(0);
    }
    ::close(told[1]);
    const int status = child > 0 ? support::wait_for_child(child, support::kGiveUp) : -1;
    std::string said;
    char chunk[4096];
    for (ssize_t n = 0; (n = ::read(told[0], chunk, sizeof chunk)) > 0;)
        said.append(chunk, static_cast<std::size_t>(n));
    ::close(told[0]);
    if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        ADD_FAILURE() << "the copy did not end by itself; it said:\n" << said;
    return said;
}

// A copy of the process made by fork saves files of its own whatever the parent's other threads
// are doing with theirs: each copy is made while another thread's save stands in the midst of
// making its temporary file, where it holds the process's list of writes under way (held there a
// moment, then at its first write until the copy is made). A copy whose save hangs is killed at
// the bound and fails the test.
TEST_F(Replace, ACopyMadeByForkWhileAnotherThreadWritesSaves) {
    using namespace std::chrono_literals;
    constexpr int kCopies = 30;
    const std::string busy = path("busy.xlsx");
    put(busy, "old");
    int saved = 0;
    for (int i = 0; i < kCopies; ++i) {
        SCOPED_TRACE("copy " + std::to_string(i));
        const std::string file = path("copy" + std::to_string(i) + ".csv");
        support::HeldStep held(Step::Make, 100ms, Step::Write);
        std::thread writer([&] {
            Replacement r(busy);
            r.write("busy");
            r.commit();
        });
        const bool reached = held.reached();
        const pid_t child = reached ? ::fork() : -1;
        if (child == 0) {
            Replacement r(file);
            r.write("copy");
            ::_exit(r.commit() == 0 ? 0 : 100 + r.error() % 100);
        }
        held.release();
        writer.join();
        ASSERT_TRUE(reached) << "the other thread's save never came to make its temporary file";
        ASSERT_GE(child, 0);
        const int status = support::wait_for_child(child, support::kGiveUp);
        if (status == -1) break;
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            ADD_FAILURE() << "the copy's save failed: " << (WIFEXITED(status) ? WEXITSTATUS(status) : -1)
                          << " (100 + its errno)";
            break;
        }
        EXPECT_EQ(read_file(file), "copy");
        ++saved;
    }
    EXPECT_EQ(saved, kCopies);
    EXPECT_EQ(read_file(busy), "busy");
}

// A write whose file has taken its name is done, whatever step its writer stands at: an exit says
// nothing of it, removes nothing of the new file and quietly removes what its library left in its
// scratch folder. One writer held just after its rename on another thread, one that has committed
// and not ended on the exit's own thread.
TEST_F(Replace, AnExitNeverTellsAWriteThatTookItsNameUnsaved) {
    const std::string ledger = path("ledger.xlsx");
    const std::string report = path("report.xlsx");
    put(ledger, "old ledger");
    put(report, "old report");
    // Made in the copy, where it stands as the exit left it: never ended.
    std::optional<Replacement> done;
    const std::string said = said_in_a_copy([&] {
        std::string out;
        done.emplace(ledger);
        put(done->scratch_folder() + "/sheet1.xml", "rows");
        done->write("new ledger");
        out += "the ledger: " + std::to_string(done->commit()) + "\n";
        support::HeldStep held(Step::Named);
        int committed = -1;
        std::thread writer([&] {
            Replacement r(report);
            put(r.scratch_folder() + "/sheet1.xml", "rows");
            r.write("new report");
            committed = r.commit();
        });
        if (!held.reached()) out += "the report's writer never renamed its file\n";
        for (const std::string& p : rt::file::remove_writes_under_way()) out += "told unsaved: " + p + "\n";
        held.release();
        writer.join();
        out += "the report: " + std::to_string(committed) + "\n";
        return out;
    });
    EXPECT_EQ(said, "the ledger: 0\nthe report: 0\n");
    EXPECT_EQ(names(), (std::vector<std::string>{"ledger.xlsx", "report.xlsx"}));
    EXPECT_EQ(read_file(ledger), "new ledger");
    EXPECT_EQ(read_file(report), "new report");
}

// What the hook below puts in a scratch folder as it is emptied, and how often it was asked.
std::string late_name;
bool late_in_own_folder = false;
int emptied_asked = 0;

// The first time a scratch folder is about to go, a name comes into it, as a library's thread that
// goes on would put one: by the name the library was given, or by the folder's own path, into a
// folder of its own made in it.
int put_late(Step step) {
    if (step != Step::RemoveFolder || ++emptied_asked > 1) return 0;
    if (late_in_own_folder) ::mkdir(late_name.substr(0, late_name.rfind('/')).c_str(), 0700);
    std::ofstream(late_name) << "late rows";
    return 0;
}

// An exit removes a write's scratch folder even when a name comes into it while the folder is being
// emptied, whichever way it comes.
TEST_F(Replace, AnExitRemovesAScratchFolderFilledWhileItIsEmptied) {
    const std::string ledger = path("ledger.xlsx");
    put(ledger, "old ledger");
    for (const bool own_folder : {false, true}) {
        SCOPED_TRACE(own_folder ? "by the folder's path, into a folder of its own in it"
                                : "by the name the library was given");
        // Made in the copy, where it stands as the exit left it: never ended.
        std::optional<Replacement> stopped;
        const std::string said = said_in_a_copy([&] {
            stopped.emplace(ledger);
            const std::string scratch = stopped->scratch_folder();
            put(scratch + "/sheet1.xml", "rows");
            stopped->write("half");
            std::string folder;
            for (const std::string& n : names())
                if (fs::is_directory(dir_ / n)) folder = path(n);
            late_in_own_folder = own_folder;
            late_name = own_folder ? folder + "/lib/late.rows" : scratch + "/late.rows";
            rt::file::detail::set_step_fault(put_late);
            std::string out;
            for (const std::string& p : rt::file::remove_writes_under_way())
                out += "told unsaved: " + p + "\n";
            rt::file::detail::set_step_fault(nullptr);
            if (emptied_asked == 0) out += "nothing was put in the folder\n";
            return out;
        });
        EXPECT_EQ(said, "told unsaved: " + ledger + "\n");
        EXPECT_EQ(names(), std::vector<std::string>{"ledger.xlsx"});
        EXPECT_EQ(read_file(ledger), "old ledger");
    }
}

// Through a symbolic link the file it names is replaced, written beside that file, and the link
// stays a link.
TEST_F(Replace, ThroughALinkTheLinkedFileIsReplaced) {
    fs::create_directory(dir_ / "real");
    put(path("real/ledger.csv"), "old");
    ::chmod(path("real/ledger.csv").c_str(), 0640);
    fs::create_symlink("real/ledger.csv", dir_ / "link.csv");
    Replacement r(path("link.csv"));
    ASSERT_TRUE(r.write("new"));
    EXPECT_EQ(support::names_in_folder(dir_ / "real").size(), 2u);
    EXPECT_EQ(r.folder(), (dir_ / "real").string());
    ASSERT_EQ(r.commit(), 0);
    EXPECT_TRUE(fs::is_symlink(dir_ / "link.csv"));
    EXPECT_EQ(read_file(path("real/ledger.csv")), "new");
    EXPECT_EQ(mode_of(path("real/ledger.csv")), 0640u);
    EXPECT_EQ(support::names_in_folder(dir_ / "real"), std::vector<std::string>{"ledger.csv"});
}

// The superuser saving over a clerk's file leaves it the clerk's, with its group.
TEST_F(Replace, TheSuperuserKeepsTheOwnerAndGroupOfTheEarlierFile) {
    if (::geteuid() != 0) GTEST_SKIP() << "only the superuser gives a file to another user";
    const std::string file = path("clerk.csv");
    put(file, "old");
    ASSERT_EQ(::chown(file.c_str(), support::kOtherUser, support::kOtherUser), 0);
    ::chmod(file.c_str(), 0640);
    Replacement r(file);
    ASSERT_TRUE(r.write("new"));
    ASSERT_EQ(r.commit(), 0);
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, support::kOtherUser);
    EXPECT_EQ(st.st_gid, support::kOtherUser);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

// Writers that read a file before they replace it take turns on its lock: a second waits as long as
// it was told, counted from when its action began, and no longer. A wait given up stays in the
// lock's queue until the holder lets go, and lets the lock go the moment it gets it: the lock file
// left behind is free once its holder lets go.
TEST_F(Replace, EditLocksOfOneNameTakeTurns) {
    using namespace std::chrono_literals;
    const std::string file = path("host.ini");
    put(file, "[s]\n");
    {
        const EditLock first(file, 0ms);
        ASSERT_TRUE(first.ok()) << first.error();
        const auto begun = std::chrono::steady_clock::now();
        const EditLock second(file, 300ms);
        const auto waited = std::chrono::steady_clock::now() - begun;
        EXPECT_FALSE(second.ok());
        EXPECT_EQ(second.error(), ETIMEDOUT);
        EXPECT_EQ(second.reason(), "文件正被另一个程序修改，等待 0.3 秒后仍未完成");
        // Not longer than the machine lets a plain wait of the same length last just after: a
        // busy machine holds both up alike.
        const auto slept_from = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(300ms);
        const auto slept = std::chrono::steady_clock::now() - slept_from;
        EXPECT_GE(waited, 300ms);
        EXPECT_LT(waited, 4 * slept);

        // An action that began 29.7 s before it asked waits the rest of its 30 s, not 30 s more.
        const auto asked = std::chrono::steady_clock::now();
        const EditLock third(file, 30s, asked - 29700ms);
        const auto rest = std::chrono::steady_clock::now() - asked;
        EXPECT_EQ(third.reason(), "文件正被另一个程序修改，等待 30 秒后仍未完成");
        EXPECT_GE(rest, 300ms);
        EXPECT_LT(rest, 4 * slept);
    }
    // Both waits given up let it go, whenever they get it.
    const EditLock later(file, 60s);
    EXPECT_TRUE(later.ok()) << later.reason();
    EXPECT_EQ(names(), (std::vector<std::string>{".host.ini.quovane-lock", "host.ini"}));
    EXPECT_EQ(read_file(file), "[s]\n");
}

// How many threads the process has.
long threads() {
    return std::distance(fs::directory_iterator("/proc/self/task"), fs::directory_iterator());
}

// Writers on several threads of one process wait for a lock that another process holds through the
// process's one wait in the lock's queue: one thread more than the writers, not one each. Once the
// holder lets go they are answered in turn, each holding the lock alone, none refused.
TEST_F(Replace, WritersOnThreadsOfOneProcessShareOneWait) {
    using namespace std::chrono_literals;
    constexpr int kWriters = 6;
    const std::string file = path("host.ini");
    put(file, "[s]\n");
    auto holder = std::make_unique<support::HeldEditLock>(file);
    ASSERT_TRUE(holder->held());
    const auto before = threads();
    std::atomic<int> held{0}, holding{0}, most_holding{0};
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w) {
        writers.emplace_back([&] {
            const EditLock lock(file, 60s);
            if (!lock.ok()) return;
            ++held;
            const int now = ++holding;
            for (int most = most_holding.load();
                 now > most && !most_holding.compare_exchange_weak(most, now);) {
            }
            // Long enough for another writer to take the lock as well, were it free.
            std::this_thread::sleep_for(1ms);
            --holding;
        });
    }
    // Counted once every writer waits in the queue: by then each writer's wait has made whatever
    // threads it makes.
    const bool all_waiting = support::eventually(
        [] { return rt::file::detail::waiting_writers() == static_cast<std::size_t>(kWriters); },
        support::kGiveUp);
    EXPECT_TRUE(all_waiting) << rt::file::detail::waiting_writers() << " of " << kWriters
                             << " writers waiting";
    EXPECT_EQ(threads(), before + kWriters + 1);
    holder.reset();
    for (std::thread& writer : writers) writer.join();
    EXPECT_EQ(held, kWriters);
    EXPECT_EQ(most_holding, 1);
}

// A writer of this process on a thread of its own: it takes the lock of `file`, waiting for it up
// to a minute, and holds it until it is let go (or goes).
class ThreadWriter {
public:
    explicit ThreadWriter(const std::string& file)
        : thread_([this, file] {
              const EditLock lock(file, std::chrono::seconds(60));
              std::unique_lock hold(mutex_);
              held_ = lock.ok() ? 1 : -1;
              changed_.notify_all();
              changed_.wait(hold, [this] { return let_go_; });
          }) {}
    ~ThreadWriter() { let_go(); }
    ThreadWriter(const ThreadWriter&) = delete;
    ThreadWriter& operator=(const ThreadWriter&) = delete;

    // Whether it holds the lock, waiting for its answer support::kGiveUp at most.
    bool holds() {
        std::unique_lock hold(mutex_);
        changed_.wait_for(hold, support::kGiveUp, [this] { return held_ != 0; });
        return held_ == 1;
    }
    void let_go() {
        {
            const std::lock_guard hold(mutex_);
            let_go_ = true;
        }
        changed_.notify_all();
        if (thread_.joinable()) thread_.join();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int held_ = 0;  // 1 held, -1 refused, 0 not answered yet
    bool let_go_ = false;
    std::thread thread_;
};

// A child made by fork holds none of its parent's locks and waits in none of its queues. Made
// while the parent holds the lock on the thread that forks or on another thread, or waits for it
// in the queue on another thread (and gets it there once the holder lets go): once the parent lets
// go, the lock is free with the child still alive, and the child's own writer, asking as the
// parent lets go, gets it. The child's copy of a lock the forking thread held, gone in the child,
// closes none of the child's files and lets none of its locks go.
TEST_F(Replace, AForkedChildHoldsNoneOfItsParentsLocks) {
    using namespace std::chrono_literals;
    const std::string file = path("host.ini");
    const std::string lock_file = path(".host.ini.quovane-lock");
    put(file, "[s]\n");
    // Whether anybody holds the lock now, asked by a descriptor of the test's own (no lock file:
    // nobody).
    const auto held = [&] {
        const int fd = ::open(lock_file.c_str(), O_WRONLY | O_CLOEXEC);
        const bool taken = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0;
        if (fd >= 0) ::close(fd);
        return taken;
    };
    // What the child answers.
    constexpr int kRefused = 0, kHeld = 1, kLetGo = 2, kFileClosed = 3;
    enum class Parent { HoldsOnTheForkingThread, HoldsOnAnotherThread, WaitsOnAnotherThread };
    struct Case {
        const char* what;
        Parent parent;
    };
    const Case cases[] = {
        {"the parent holds the lock on the thread that forks", Parent::HoldsOnTheForkingThread},
        {"the parent holds the lock on another thread", Parent::HoldsOnAnotherThread},
        {"the parent waits for the lock in its queue on another thread", Parent::WaitsOnAnotherThread},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(held());
        std::optional<EditLock> forking_threads;
        std::unique_ptr<support::HeldEditLock> holder;
        std::unique_ptr<ThreadWriter> writer;
        if (c.parent == Parent::HoldsOnTheForkingThread) {
            forking_threads.emplace(file, 0ms);
            ASSERT_TRUE(forking_threads->ok());
        } else if (c.parent == Parent::HoldsOnAnotherThread) {
            writer = std::make_unique<ThreadWriter>(file);
            ASSERT_TRUE(writer->holds());
        } else {
            holder = std::make_unique<support::HeldEditLock>(file);
            ASSERT_TRUE(holder->held());
            // The writer waits in the queue once its queue's thread is there (the writer takes its
            // place in the queue before a fork can begin).
            const long before = threads();
            writer = std::make_unique<ThreadWriter>(file);
            ASSERT_TRUE(support::eventually([&] { return threads() == before + 2; }, support::kGiveUp));
        }
        int go[2], answer[2];
        ASSERT_EQ(::pipe2(go, O_CLOEXEC), 0);
        ASSERT_EQ(::pipe2(answer, O_CLOEXEC), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(go[1]);
            ::close(answer[0]);
            char byte = 0;
            const auto told = [&] { return ::read(go[0], &byte, 1) == 1; };
            const auto say = [&](unsigned char what) { return ::write(answer[1], &what, 1) == 1; };
            if (!told()) ::_exit(1);
            // Files the child opens after the fork, in the lowest numbers free: none of them goes
            // when the copy of the parent's lock does.
            std::vector<int> opened;
            for (int i = 0; i < 16; ++i) opened.push_back(::open("/dev/null", O_RDONLY | O_CLOEXEC));
            {
                const EditLock own(file, 20s);
                forking_threads.reset();
                const bool kept = std::all_of(opened.begin(), opened.end(),
                                              [](int fd) { return ::fcntl(fd, F_GETFD) != -1; });
                if (!say(!own.ok() ? kRefused : kept ? kHeld : kFileClosed) || !told()) ::_exit(1);
            }
            say(kLetGo);
            told();  // until the parent closes its end
            ::_exit(0);
        }
        ::close(go[0]);
        ::close(answer[1]);
        if (holder) {
            // The parent's writer gets the lock through its queue.
            holder.reset();
            EXPECT_TRUE(writer->holds());
        }
        // The child asks as the parent lets go.
        EXPECT_EQ(::write(go[1], "g", 1), 1);
        forking_threads.reset();
        if (writer) writer->let_go();
        EXPECT_EQ(support::child_answer(answer[0], child), kHeld)
            << kRefused << ": the child's own writer did not get the lock; " << kFileClosed
            << ": a file the child opened was closed with the copy of its parent's lock";
        EXPECT_TRUE(held()) << "the child's writer holds the lock";
        EXPECT_EQ(::write(go[1], "g", 1), 1);
        EXPECT_EQ(support::child_answer(answer[0], child), kLetGo);
        EXPECT_FALSE(held()) << "the child, alive, holds the lock it was made with";
        ::close(go[1]);
        EXPECT_EQ(support::wait_for_child(child, support::kGiveUp), 0);
        ::close(answer[0]);
    }
}

// How often the queue's wait was tried under queue_fault, the errno it answers the first two
// times, and a descriptor that holds the lock, which it lets go the third time.
std::atomic<int> queue_tries{0};
std::atomic<int> queue_error{0};
std::atomic<int> queue_holder{-1};

int queue_fault(Step step) {
    if (step != Step::Queue) return 0;
    const int tries = ++queue_tries;
    if (tries <= 2) return queue_error.load();
    if (tries == 3) ::close(queue_holder.exchange(-1));
    return 0;
}

// When the system cuts the wait in the lock's queue short: a signal's EINTR is asked again; a file
// system that keeps no locks (ENOLCK, EOPNOTSUPP) lets the writer go unlocked, as a first ask that
// found no locks would; any other failure refuses the lock with its reason. Each tried while another
// descriptor holds the lock, which the fault lets go the third time the queue tries.
TEST_F(Replace, TheLockQueuesFailuresAreToldApart) {
    using namespace std::chrono_literals;
    const std::string file = path("host.ini");
    const std::string lock = path(".host.ini.quovane-lock");
    put(file, "[s]\n");
    ASSERT_TRUE(EditLock(file, 0ms).ok());
    struct Case {
        const char* what;
        int error;   // what the queue's wait fails with, twice
        int answer;  // the lock's error
        std::string reason;
        int tries;  // how often the queue tried
    };
    const Case cases[] = {
        {"a signal, twice", EINTR, 0, "", 3},
        {"no locks kept", ENOLCK, 0, "", 1},
        {"locks not supported", EOPNOTSUPP, 0, "", 1},
        {"a disk error", EIO, EIO, "读写磁盘时出错", 1},
    };
    const struct Fault {
        Fault() { rt::file::detail::set_step_fault(queue_fault); }
        ~Fault() {
            rt::file::detail::set_step_fault(nullptr);
            ::close(queue_holder.exchange(-1));
        }
    } fault;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        queue_tries = 0;
        queue_error = c.error;
        const int holder = ::open(lock.c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
        queue_holder = holder;
        {
            const EditLock waited(file, 60s);
            EXPECT_EQ(waited.error(), c.answer);
            EXPECT_EQ(waited.reason(), c.reason);
            EXPECT_EQ(queue_tries.load(), c.tries);
            // Got by the wait in the queue once the holder let go, and held.
            if (c.tries == 3) {
                const int other = ::open(lock.c_str(), O_WRONLY | O_CLOEXEC);
                EXPECT_NE(::flock(other, LOCK_EX | LOCK_NB), 0);
                ::close(other);
            }
        }
        ::close(queue_holder.exchange(-1));
        // Nothing of the wait holds it afterwards.
        EXPECT_TRUE(EditLock(file, 0ms).ok());
    }
}

// A process that has used up its descriptors is refused the lock saying so in the clerk's words.
// Tried in a process of its own, whose limit is the descriptors it has open.
TEST_F(Replace, ALockRefusedForTooManyOpenFilesSaysSo) {
    using namespace std::chrono_literals;
    const std::string file = path("host.ini");
    put(file, "[s]\n");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        rlimit limit{};
        ::getrlimit(RLIMIT_NOFILE, &limit);
        limit.rlim_cur = 64;
        if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) ::_exit(2);
        while (::open("/dev/null", O_RDONLY) >= 0) {
        }
        const EditLock refused(file, 0ms);
        ::_exit(refused.error() == EMFILE && refused.reason() == "程序打开的文件太多" ? 0 : 1);
    }
    const int status = support::wait_for_child(child, std::chrono::seconds(60));
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// The lock file beside a file may be opened by exactly those who may write the file: it gets the
// file's write bits alone, and a lock file its owner finds with other bits gets the file's. A file
// this user may only write is locked by its owner all the same; a lock file its owner made shut
// for a file nobody could write opens to it once the file does; a folder it may not write gets no
// lock file.
TEST_F(Replace, TheLockFileIsOpenToTheFilesWritersAlone) {
    using namespace std::chrono_literals;
    struct Case {
        const char* what;
        std::optional<unsigned> file;  // none: no file yet
        std::optional<unsigned> lock;  // a lock file left with these bits
        unsigned bits;
        mode_t umask = 027;
        bool no_proc = false;  // a system without /proc, where the umask cannot be read
    };
    const Case cases[] = {
        {"a private file", 0600, std::nullopt, 0200},
        {"a file for the group", 0640, std::nullopt, 0200},
        {"a file its group may write", 0660, std::nullopt, 0220},
        {"a file others may read", 0644, std::nullopt, 0200},
        {"a file everybody may write", 0666, std::nullopt, 0222},
        {"a program", 0755, std::nullopt, 0200},
        {"a write-only file", 0200, std::nullopt, 0200},
        {"a new file under umask 027", std::nullopt, std::nullopt, 0200},
        {"a new file under umask 002", std::nullopt, std::nullopt, 0220, 002},
        {"a new file under umask 000 without /proc", std::nullopt, std::nullopt, 0200, 0, true},
        {"a lock file left open to readers", 0600, 0666, 0200},
        {"a lock file left closer than the file", 0664, 0600, 0220},
        {"a lock file made shut, the file opened since", 0600, 0000, 0200},
    };
    const std::string file = path("host.ini");
    const std::string lock = path(".host.ini.quovane-lock");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(file);
        fs::remove(lock);
        if (c.file) {
            put(file, "[s]\n");
            ::chmod(file.c_str(), *c.file);
        }
        if (c.lock) {
            put(lock, "");
            ::chmod(lock.c_str(), *c.lock);
        }
        Umask mask(c.umask);
        std::optional<support::StepFailure> no_proc;
        if (c.no_proc) no_proc.emplace(Step::Proc, ENOENT);
        const EditLock held(file, 0ms);
        ASSERT_TRUE(held.ok()) << held.reason();
        EXPECT_EQ(mode_of(lock), c.bits);
        EXPECT_EQ(fs::file_size(lock), 0u);
    }

    // As a user other than the superuser, whom no bit stops: its owner locks a write-only file
    // again and again, and a file it made shut and opened since, also on a system without /proc
    // (the lock file's bits then changed by its name); a folder this user may not write is refused
    // for its permission.
    const fs::path clerk = dir_ / "clerk", closed = dir_ / "closed";
    fs::create_directory(clerk);
    fs::create_directory(closed);
    put(clerk / "write-only.ini", "");
    put(clerk / "shut.ini", "");
    put(clerk / "shut-no-proc.ini", "");
    put(closed / "host.ini", "");
    ::chmod((clerk / "write-only.ini").c_str(), 0200);
    ::chmod((clerk / "shut.ini").c_str(), 0000);
    ::chmod((clerk / "shut-no-proc.ini").c_str(), 0000);
    ::chmod((closed / "host.ini").c_str(), 0666);
    support::open_to_others(closed, 0555);
    if (::geteuid() == 0) {
        for (const fs::path& p :
             {clerk, clerk / "write-only.ini", clerk / "shut.ini", clerk / "shut-no-proc.ini"})
            ASSERT_EQ(::chown(p.c_str(), support::kOtherUser, support::kOtherUser), 0);
    }
    const int locked = support::as_other_user([&] {
        for (int round = 0; round < 2; ++round)
            if (!EditLock((clerk / "write-only.ini").string(), 0ms).ok()) return 1;
        // Its lock file is made shut as the file is; once the file opens, so does the lock file.
        for (const char* name : {"shut.ini", "shut-no-proc.ini"}) {
            std::optional<support::StepFailure> no_proc;
            if (std::string_view(name) == "shut-no-proc.ini") no_proc.emplace(Step::Proc, ENOENT);
            const std::string shut = (clerk / name).string();
            EditLock(shut, 0ms);
            if (::chmod(shut.c_str(), 0600) != 0) return 2;
            if (const EditLock again(shut, 0ms); !again.ok()) return 3;
        }
        return EditLock((closed / "host.ini").string(), 0ms).error();
    });
    EXPECT_EQ(locked, EACCES);
    EXPECT_EQ(mode_of((clerk / ".write-only.ini.quovane-lock").string()), 0200u);
    EXPECT_EQ(mode_of((clerk / ".shut.ini.quovane-lock").string()), 0200u);
    EXPECT_EQ(mode_of((clerk / ".shut-no-proc.ini.quovane-lock").string()), 0200u);
    EXPECT_EQ(support::names_in_folder(closed), std::vector<std::string>{"host.ini"});
}

// A user who may read the file but not write it cannot hold its writers off: not by the lock file,
// which it cannot open, nor by locks on the file itself (flock, a read lock), which no writer
// takes. A user who may write it may take its lock, whether the file's bits for others or for its
// group let it write. A file opened to others after its lock file was made lets them take the lock
// once its owner has taken it again; before that, they are told which file keeps them out.
TEST_F(Replace, OnlyTheFilesWritersMayHoldItsLock) {
    using namespace std::chrono_literals;
    if (::geteuid() != 0) GTEST_SKIP() << "only the superuser can try as another user";
    const std::string file = path("host.ini");
    const std::string lock = path(".host.ini.quovane-lock");
    // Every way a process that may open the file could hold a lock: flock and a read lock on the
    // file itself, flock on the lock file opened for reading and for writing, and the writers' own
    // lock. 0 when none of them holds the writers' lock, 1 when one does; 2 when the writers'
    // lock is refused for the lock file's permission, and said so.
    const auto hold = [&] {
        const int whole = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        ::flock(whole, LOCK_EX | LOCK_NB);
        const int read_locked = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        struct flock range {};
        range.l_type = F_RDLCK;
        range.l_whence = SEEK_SET;
        ::fcntl(read_locked, F_SETLK, &range);
        for (const int mode : {O_RDONLY, O_WRONLY}) {
            const int fd = ::open(lock.c_str(), mode | O_CLOEXEC);
            if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0) return 1;
        }
        // Kept while the process stays.
        const auto* writers = new EditLock(file, 0ms);
        if (writers->ok()) return 1;
        return writers->error() == EACCES &&
                       writers->reason() == "没有打开锁文件“.host.ini.quovane-lock”的权限"
                   ? 2
                   : 0;
    };
    struct Case {
        const char* what;
        unsigned bits;
        bool group_of_other;       // the file's group is the other user's
        bool opened_since;         // the file's bits as given after its lock file was made
        bool owner_took_it_since;  // and its owner took the lock again since
        int answer;
    };
    const Case cases[] = {
        {"a reader", 0644, false, false, false, 0},
        {"a reader by its group", 0640, true, false, false, 0},
        {"a writer by its group", 0660, true, false, false, 1},
        {"a writer by the bits for others", 0666, false, false, false, 1},
        {"a writer since the file was opened, its owner not yet back", 0666, false, true, false, 2},
        {"a writer since the file was opened, its owner back since", 0666, false, true, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(file);
        fs::remove(lock);
        put(file, "[s]\n");
        ::chmod(file.c_str(), c.opened_since ? 0644 : c.bits);
        ASSERT_EQ(::chown(file.c_str(), 0, c.group_of_other ? support::kOtherUser : 0), 0);
        // The owner has written it before.
        ASSERT_TRUE(EditLock(file, 0ms).ok());
        if (c.opened_since) ::chmod(file.c_str(), c.bits);
        if (c.owner_took_it_since) {
            ASSERT_TRUE(EditLock(file, 0ms).ok());
        }
        const support::OtherUserProcess other(hold);
        EXPECT_EQ(other.answer(), c.answer);
        const EditLock owner(file, 0ms);
        EXPECT_EQ(owner.error(), c.answer == 1 ? ETIMEDOUT : 0);
        if (c.answer != 1) {
            Replacement r(file);
            ASSERT_TRUE(r.write("[s]\nk=v\n"));
            EXPECT_EQ(r.commit(), 0);
        }
    }
}

// What lies under the lock file's name and is no file refuses the lock at once, saying what it is,
// rather than being followed, opened or waited on. The wait allowed is far longer than any check
// takes: what refused it is told by its error and reason, a wait that ran out would be ETIMEDOUT.
TEST_F(Replace, ALockFileThatIsNoFileIsRefusedSayingWhatItIs) {
    using namespace std::chrono_literals;
    const std::string file = path("host.ini");
    const std::string lock = path(".host.ini.quovane-lock");
    put(file, "[s]\n");
    put(path("elsewhere"), "");
    struct Case {
        const char* what;
        std::function<void()> make;
        int error;
        std::string reason;
    };
    const Case cases[] = {
        {"a folder", [&] { fs::create_directory(lock); }, EISDIR,
         "锁文件“.host.ini.quovane-lock”是一个文件夹"},
        {"a link to a file", [&] { fs::create_symlink("elsewhere", lock); }, ELOOP,
         "锁文件“.host.ini.quovane-lock”是一个符号链接"},
        {"a link to nothing", [&] { fs::create_symlink("nothing", lock); }, ELOOP,
         "锁文件“.host.ini.quovane-lock”是一个符号链接"},
        {"a pipe", [&] { ASSERT_EQ(::mkfifo(lock.c_str(), 0600), 0); }, EINVAL,
         "锁文件“.host.ini.quovane-lock”不是普通文件"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(lock);
        c.make();
        const EditLock refused(file, 60s);
        EXPECT_EQ(refused.error(), c.error);
        EXPECT_EQ(refused.reason(), c.reason);
        EXPECT_EQ(support::names_in_folder(dir_),
                  (std::vector<std::string>{".host.ini.quovane-lock", "elsewhere", "host.ini"}));
    }
    EXPECT_FALSE(fs::exists(path("nothing")));
    EXPECT_EQ(read_file(path("elsewhere")), "");
}

// A hard link under the lock file's name is another file too (whoever may write the folder can put
// one there): the lock is refused, saying so (not a wait that ran out: that would be ETIMEDOUT,
// after far longer than the check takes), and the other file keeps its bits, group, owner and
// contents; taking the lock never made it the profile's write-only file. Tried as a user other
// than the superuser in a folder of theirs (their own files, the profile itself), and as the
// superuser saving another user's profile where that user linked one of the superuser's files
// that anyone may read and write (which the system lets anyone link).
TEST_F(Replace, AHardLinkUnderTheLockFilesNameIsLeftAsItIs) {
    using namespace std::chrono_literals;
    const bool superuser = ::geteuid() == 0;
    const fs::path clerk = dir_ / "clerk";
    const std::string file = (clerk / "host.ini").string();
    const std::string lock = (clerk / ".host.ini.quovane-lock").string();
    const std::string refused = "锁文件“.host.ini.quovane-lock”是另一个文件的硬链接";
    struct Case {
        const char* what;
        std::string linked;  // the file linked under the lock file's name
        unsigned bits;
        bool superuser_saves = false;  // the superuser saves the profile, the link is the clerk's
    };
    const Case cases[] = {
        {"a file of the clerk's others may read", (clerk / "notes.txt").string(), 0644},
        {"a private file of the clerk's", (clerk / "notes.txt").string(), 0600},
        {"a read-only file of the clerk's", (clerk / "notes.txt").string(), 0444},
        {"the profile itself", file, 0600},
        {"the superuser's file anyone may write", path("system.conf"), 0666, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.superuser_saves && !superuser) continue;  // only the superuser saves another user's profile
        fs::remove_all(clerk);
        fs::create_directory(clerk);
        put(file, "[s]\nk=v\n");
        ::chmod(file.c_str(), 0600);
        if (c.linked != file) put(c.linked, "mine\n");
        ::chmod(c.linked.c_str(), c.bits);
        if (superuser) {
            for (const std::string& p : {clerk.string(), file, c.linked}) {
                if (!c.superuser_saves || p != c.linked) {
                    ASSERT_EQ(::chown(p.c_str(), support::kOtherUser, support::kOtherUser), 0);
                }
            }
        }
        struct stat before {};
        ASSERT_EQ(::stat(c.linked.c_str(), &before), 0);
        // The clerk links it (a file of the superuser's only as the system lets anyone).
        ASSERT_EQ(
            support::as_other_user([&] { return ::link(c.linked.c_str(), lock.c_str()) == 0 ? 0 : errno; }),
            0);

        const auto take = [&] {
            const EditLock held(file, 60s);
            return held.error() == EMLINK && held.reason() == refused ? 0 : 1;
        };
        EXPECT_EQ(c.superuser_saves ? take() : support::as_other_user(take), 0);
        struct stat after {};
        ASSERT_EQ(::stat(c.linked.c_str(), &after), 0);
        EXPECT_EQ(after.st_mode & 07777, before.st_mode & 07777);
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_EQ(after.st_gid, before.st_gid);
        EXPECT_EQ(after.st_nlink, 2u);
        EXPECT_EQ(read_file(c.linked), c.linked == file ? "[s]\nk=v\n" : "mine\n");
        // The profile is as it was, and its owner reads it.
        EXPECT_EQ(mode_of(file), 0600u);
        EXPECT_EQ(support::as_other_user([&] { return read_file(file) == "[s]\nk=v\n" ? 0 : 1; }), 0);
    }
    fs::remove_all(clerk);
    fs::remove(path("system.conf"));
}

// A file moved under the lock file's name by whoever may write the folder has one name and is the
// file looked at, but it is no lock file of the program's unless it is empty and the profile
// owner's: one with contents is refused, saying so, and an empty one of another user's is locked
// as it is; neither has its bits, group, owner or contents changed. Tried as the superuser saving
// the clerk's profile in the clerk's folder, where the clerk moved one of the superuser's files,
// and as the clerk with a file of its own; an empty file of the clerk's is a lock file, which
// gets the profile's write bits.
TEST_F(Replace, AFileMovedUnderTheLockFilesNameIsLeftAsItIs) {
    using namespace std::chrono_literals;
    if (::geteuid() != 0) GTEST_SKIP() << "only the superuser saves another user's profile";
    const fs::path clerk = dir_ / "clerk";
    const std::string file = (clerk / "host.ini").string();
    const std::string moved = (clerk / "moved").string();
    const std::string lock = (clerk / ".host.ini.quovane-lock").string();
    const std::string not_a_lock_file = "锁文件“.host.ini.quovane-lock”有内容，不是程序的锁文件";
    struct Case {
        const char* what;
        bool superusers;  // the file moved is the superuser's, else the clerk's
        unsigned bits;
        std::string contents;
        bool superuser_saves;
        int error;
        std::string reason;
        unsigned bits_after;
    };
    const Case cases[] = {
        {"the superuser's private file", true, 0600, "secret\n", true, EEXIST, not_a_lock_file, 0600},
        {"the superuser's file others may read", true, 0644, "secret\n", true, EEXIST, not_a_lock_file, 0644},
        {"the superuser's empty file", true, 0600, "", true, 0, "", 0600},
        {"the superuser's empty file, the clerk saving", true, 0600, "", false, EACCES,
         "没有打开锁文件“.host.ini.quovane-lock”的权限", 0600},
        {"the clerk's own file, the superuser saving", false, 0644, "mine\n", true, EEXIST, not_a_lock_file,
         0644},
        {"the clerk's own file, the clerk saving", false, 0600, "mine\n", false, EEXIST, not_a_lock_file,
         0600},
        {"the clerk's empty file: a lock file", false, 0644, "", true, 0, "", 0200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(clerk);
        fs::create_directory(clerk);
        put(file, "[s]\nk=v\n");
        ::chmod(file.c_str(), 0600);
        put(moved, c.contents);
        ::chmod(moved.c_str(), c.bits);
        for (const std::string& p : {clerk.string(), file, moved}) {
            if (p != moved || !c.superusers) {
                ASSERT_EQ(::chown(p.c_str(), support::kOtherUser, support::kOtherUser), 0);
            }
        }
        struct stat before {};
        ASSERT_EQ(::stat(moved.c_str(), &before), 0);
        ASSERT_EQ(
            support::as_other_user([&] { return ::rename(moved.c_str(), lock.c_str()) == 0 ? 0 : errno; }),
            0);

        const auto save = [&] {
            const EditLock held(file, 60s);
            if (held.error() != c.error || held.reason() != c.reason) return 1;
            if (!held.ok()) return 0;
            Replacement r(file);
            return r.write("[s]\nk=new\n") && r.commit() == 0 ? 0 : 2;
        };
        EXPECT_EQ(c.superuser_saves ? save() : support::as_other_user(save), 0);
        struct stat after {};
        ASSERT_EQ(::stat(lock.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode & 07777, c.bits_after);
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_EQ(after.st_gid, before.st_gid);
        EXPECT_EQ(read_file(lock), c.contents);
        EXPECT_EQ(read_file(file), c.error == 0 ? "[s]\nk=new\n" : "[s]\nk=v\n");
    }
    fs::remove_all(clerk);
}

// The stream over a replacement: buffered writes of any size, and a failure kept for commit().
TEST_F(Replace, TheStreamWritesThroughTheReplacement) {
    const std::string file = path("rows.txt");
    std::string expected;
    {
        Replacement r(file);
        {
            rt::file::ReplacementStream out(r);
            for (int i = 0; i < 50000; ++i) {
                out << "row " << i << "\r\n";
                expected += "row " + std::to_string(i) + "\r\n";
            }
        }
        ASSERT_EQ(r.commit(), 0);
    }
    EXPECT_EQ(read_file(file), expected);

    Replacement r(file);
    rt::file::ReplacementStream out(r);
    {
        support::FileSizeLimit limit(64 * 1024);
        out << expected;
        out.flush();
    }
    EXPECT_FALSE(out.good());
    EXPECT_EQ(r.commit(), EFBIG);
    EXPECT_EQ(read_file(file), expected);
    EXPECT_EQ(names(), std::vector<std::string>{"rows.txt"});
}

// A child process that never ends, nor answers.
int hang() {
    for (;;) ::pause();
}

// A test that waits for a child process that hangs fails within the bound it gives, saying so,
// and the child is killed: the test run goes on rather than wait until its own limit.
TEST(ChildWaits, AChildThatHangsFailsTheTestWithinItsBound) {
    EXPECT_NONFATAL_FAILURE(EXPECT_EQ(support::as_other_user(hang, std::chrono::milliseconds(300)), -1),
                            "had not ended after 300 ms: killed");
    EXPECT_NONFATAL_FAILURE(
        EXPECT_EQ(support::OtherUserProcess(hang, std::chrono::milliseconds(300)).answer(), -1),
        "gave no answer in 300 ms");
}

}  // namespace
