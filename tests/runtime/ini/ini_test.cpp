#include "runtime/ini/ini.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numeric>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "runtime/file/edit_lock.h"
#include "runtime/file/replacement.h"
#include "runtime/file/step_faults.h"
#include "runtime/ini/lock_wait.h"
#include "runtime/value/gbk.h"
#include "runtime/value/strings.h"
#include "support/file_conditions.h"
#include "support/wait.h"

namespace {

namespace fs = std::filesystem;
using rt::ProfileString;
using rt::SetProfileString;
using rt::String;

// The lock file writers of "host.ini" take turns on.
constexpr const char* kLock = ".host.ini.quovane-lock";

// Profile writers wait `wait` for the lock while it lives.
class ShortLockWait {
public:
    explicit ShortLockWait(std::chrono::milliseconds wait) { rt::detail::set_profile_lock_wait(wait); }
    ~ShortLockWait() { rt::detail::set_profile_lock_wait(std::chrono::milliseconds(0)); }
    ShortLockWait(const ShortLockWait&) = delete;
    ShortLockWait& operator=(const ShortLockWait&) = delete;
};

// Every test works in a folder of its own.
class Ini : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = fs::temp_directory_path() / ("quovane_ini_" + std::to_string(::getpid()) + "_" + info->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    String path(const char* name = "host.ini") const { return String((dir_ / name).string()); }

    void write(const std::string& bytes, const char* name = "host.ini") const {
        std::ofstream(dir_ / name, std::ios::binary) << bytes;
    }
    std::string read(const char* name = "host.ini") const {
        std::ifstream in(dir_ / name, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Runs `writers` copies of this process that all begin `act` at once, each readied first by
    // `ready` (which gets the copy's number too), and answers the text each copy's act returned.
    std::vector<std::string> at_once(int writers, const std::function<void(int)>& ready,
                                     const std::function<std::string(int)>& act) const {
        int gate[2];
        if (::pipe(gate) != 0) {
            ADD_FAILURE() << "pipe: " << std::strerror(errno);
            return {};
        }
        std::vector<pid_t> children;
        for (int w = 0; w < writers; ++w) {
            const pid_t child = ::fork();
            EXPECT_GE(child, 0);
            if (child < 0) break;
            if (child == 0) {
                ::close(gate[1]);
                ready(w);
                // All go when the gate closes.
                char c;
                while (::read(gate[0], &c, 1) > 0) {
                }
                std::ofstream(dir_ / ("answers" + std::to_string(w))) << act(w);
                ::_exit(0);
            }
            children.push_back(child);
        }
        ::close(gate[0]);
        ::close(gate[1]);
        std::vector<std::string> answers;
        for (const pid_t child : children) {
            EXPECT_EQ(support::wait_for_child(child, std::chrono::seconds(120)), 0);
            answers.push_back(read(("answers" + std::to_string(answers.size())).c_str()));
        }
        return answers;
    }
    // Names in the folder other than the INI file itself and its lock file (which stays): left-over
    // temporary files.
    std::vector<std::string> strays() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_))
            if (e.path().filename() != "host.ini" && e.path().filename() != kLock)
                names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path dir_;
};

// A settings line of 23 "name=value^" items, as the page set-up stores it per report.
const std::string kSettingsLine =
    "em_t=96.00^em_b=96.00^em_r=96.00^em_l=96.00^page_size=9  ^rb_c=false^rb_i=true^"
    "em_long=0.0^em_width=0.0^sle_title=商品档案 = 2024^cbx_logo=true^comp_name=true^"
    "comp_address=false^print_date=true^print_man=true^page_number=true^em_columns=1^"
    "cbx_title=false^ddlb_grid=0^ddplb_border=2^cbx_1=true^em_zoom=100^em_rowsize=68^";

TEST_F(Ini, ReadsByCaseInsensitiveNamesAndKeepsValuesByteForByte) {
    write(
        "; host settings\n"
        "[App_Env]\n"
        "Print_Company=true\n"
        "empty=\n"
        "  spaced key\t=  two blanks before, one after \n"
        "eq=a=b=c\n"
        "no equals sign here\n"
        "[print_set]\r\n"
        "商品档案[打印预览]=" +
        kSettingsLine +
        "\r\n"
        "[PRINT_SET]\n"
        "dup=only the first section counts\n");
    struct Case {
        const char* name;
        const char* section;
        const char* key;
        const char* expected;
    } cases[] = {
        {"exact names", "App_Env", "Print_Company", "true"},
        {"other case", "app_env", "PRINT_COMPANY", "true"},
        {"empty value is not the default", "app_env", "empty", ""},
        {"blanks around the key ignored, value kept", "app_env", "spaced key",
         "  two blanks before, one after "},
        {"split at the first equals sign", "app_env", "eq", "a=b=c"},
        {"line without equals sign is no key", "app_env", "no equals sign here", "DEFAULT"},
        {"key with brackets and Chinese", "print_set", "商品档案[打印预览]", kSettingsLine.c_str()},
        {"key of another section", "print_set", "print_company", "DEFAULT"},
        {"duplicate section", "print_set", "dup", "DEFAULT"},
        {"missing key", "app_env", "nothing", "DEFAULT"},
        {"missing section", "nowhere", "print_company", "DEFAULT"},
        {"comment is no key", "app_env", "; host settings", "DEFAULT"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ProfileString(path(), c.section, c.key, "DEFAULT"), String(c.expected));
    }
}

TEST_F(Ini, MissingFileAndNullArguments) {
    EXPECT_EQ(ProfileString(path("none.ini"), "print_set", "k", "WQ_TECH"), String("WQ_TECH"));
    EXPECT_EQ(ProfileString(String(""), "print_set", "k", "WQ_TECH"), String("WQ_TECH"));
    EXPECT_TRUE(ProfileString(String(), "s", "k", "d").is_null());
    EXPECT_TRUE(ProfileString(path(), "s", String(), "d").is_null());
    EXPECT_TRUE(ProfileString(path(), "s", "k", String()).is_null());
    EXPECT_EQ(SetProfileString(path(), "s", "k", String()), -1);
    EXPECT_FALSE(fs::exists(dir_ / "host.ini"));
}

TEST_F(Ini, SettingsLineRoundTripUnderBracketedKey) {
    const String key("商品档案[打印预览]");
    EXPECT_EQ(ProfileString(path(), "print_set", key, "WQ_TECH"), String("WQ_TECH"));
    ASSERT_EQ(SetProfileString(path(), "print_set", key, String(kSettingsLine)), 1);
    EXPECT_EQ(read(), "[print_set]\n商品档案[打印预览]=" + kSettingsLine + "\n");
    EXPECT_EQ(ProfileString(path(), "print_set", key, "WQ_TECH"), String(kSettingsLine));

    // A second report and a rewrite of the first: one line per key, the other line untouched.
    ASSERT_EQ(SetProfileString(path(), "print_set", "供应商档案[打印预览]", "em_t=100.00^"), 1);
    const std::string changed = "em_t=120.00^" + kSettingsLine.substr(12);
    ASSERT_EQ(SetProfileString(path(), "PRINT_SET", key, String(changed)), 1);
    EXPECT_EQ(read(), "[print_set]\n商品档案[打印预览]=" + changed + "\n供应商档案[打印预览]=em_t=100.00^\n");
    EXPECT_EQ(ProfileString(path(), "print_set", key, "WQ_TECH"), String(changed));
}

TEST_F(Ini, ClearedValueReadsEmptyNotDefault) {
    write("[print_set]\nR[打印预览]=em_t=96.00^\n");
    ASSERT_EQ(SetProfileString(path(), "print_set", "R[打印预览]", ""), 1);
    EXPECT_EQ(read(), "[print_set]\nR[打印预览]=\n");
    EXPECT_EQ(ProfileString(path(), "print_set", "R[打印预览]", "WQ_TECH"), String(""));
    EXPECT_EQ(ProfileString(path(), "print_set", "other[打印预览]", "WQ_TECH"), String("WQ_TECH"));
}

TEST_F(Ini, WritesKeepEveryOtherLine) {
    const std::string original =
        "; written by hand\r\n"
        "[app_env]\r\n"
        "Page_PageNo = true\r\n"
        "paper=9\r\n"
        "\r\n"
        "[other]\r\n"
        "x=1";  // no line end at the end of the file
    struct Case {
        const char* name;
        const char* section;
        const char* key;
        const char* value;
        std::string expected;
    } cases[] = {
        {"existing key keeps its spelling and the blanks before the value", "APP_ENV", "page_pageno", "false",
         "; written by hand\r\n[app_env]\r\nPage_PageNo =false\r\npaper=9\r\n\r\n[other]\r\nx=1"},
        {"new key goes after the section's last key, before the blank line", "app_env", "scrollpanel", "1",
         "; written by hand\r\n[app_env]\r\nPage_PageNo = true\r\npaper=9\r\nscrollpanel=1\r\n\r\n"
         "[other]\r\nx=1"},
        {"new key in the last section ends the unterminated line", "other", "y", "2",
         "; written by hand\r\n[app_env]\r\nPage_PageNo = true\r\npaper=9\r\n\r\n[other]\r\nx=1\r\n"
         "y=2\r\n"},
        {"new section is appended", "print_set", "k", "v",
         "; written by hand\r\n[app_env]\r\nPage_PageNo = true\r\npaper=9\r\n\r\n[other]\r\nx=1\r\n"
         "[print_set]\r\nk=v\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write(original);
        ASSERT_EQ(SetProfileString(path(), c.section, c.key, c.value), 1);
        EXPECT_EQ(read(), c.expected);
        EXPECT_EQ(ProfileString(path(), c.section, c.key, "DEFAULT"), String(c.value));
    }
    EXPECT_TRUE(strays().empty());
}

TEST_F(Ini, GbkFileIsEditedInPlaceAndStaysGbk) {
    const std::string original = rt::utf8_to_gbk(
        "[app_env]\r\n"
        "company=北京食品超市\r\n"
        "[print_set]\r\n"
        "商品档案[打印预览]=sle_title=商品档案^\r\n");
    ASSERT_FALSE(rt::is_valid_utf8(original));
    write(original);

    EXPECT_EQ(ProfileString(path(), "app_env", "company", ""), String("北京食品超市"));
    EXPECT_EQ(ProfileString(path(), "print_set", "商品档案[打印预览]", "WQ_TECH"),
              String("sle_title=商品档案^"));

    ASSERT_EQ(SetProfileString(path(), "print_set", "商品档案[打印预览]", "sle_title=商品档案明细^"), 1);
    ASSERT_EQ(SetProfileString(path(), "print_set", "供应商档案[打印预览]", "sle_title=供应商^"), 1);
    EXPECT_EQ(read(), rt::utf8_to_gbk("[app_env]\r\n"
                                      "company=北京食品超市\r\n"
                                      "[print_set]\r\n"
                                      "商品档案[打印预览]=sle_title=商品档案明细^\r\n"
                                      "供应商档案[打印预览]=sle_title=供应商^\r\n"));

    // A value GBK cannot hold is refused rather than written as "?".
    const std::string before = read();
    EXPECT_EQ(SetProfileString(path(), "app_env", "company", "😀"), -1);
    EXPECT_EQ(read(), before);
}

TEST_F(Ini, GbkTrailBytesAreNotBracketsOrCase) {
    // In GBK "乕" is 0x81 0x5B and "乚" 0x81 0x5D: their second bytes are "[" and "]" in ASCII.
    // "丄" is 0x81 0x41 and "乤" 0x81 0x61, an ASCII "A" and "a". Lines must be decoded before
    // they are split or compared.
    write(rt::utf8_to_gbk("[乕乚]\n丄=upper\n[other]\nk=v\n"));
    EXPECT_EQ(ProfileString(path(), "乕乚", "丄", "-"), String("upper"));
    EXPECT_EQ(ProfileString(path(), "乕乚", "乤", "-"), String("-"));
    ASSERT_EQ(SetProfileString(path(), "乕乚", "乤", "lower"), 1);
    EXPECT_EQ(read(), rt::utf8_to_gbk("[乕乚]\n丄=upper\n乤=lower\n[other]\nk=v\n"));
}

TEST_F(Ini, RefusesWritesThatWouldBreakTheFile) {
    using namespace std::string_literals;
    write("[app_env]\nk=v\n");
    struct Case {
        const char* name;
        std::string section;
        std::string key;
        std::string value;
    } cases[] = {
        {"line break in the value", "app_env", "k", "a\nb=c"},
        // Other readers of the file end the line at a NUL byte.
        {"NUL byte in the value", "app_env", "k", "a\0b"s},
        {"NUL byte in the key", "app_env", "a\0b"s, "v"},
        {"NUL byte in the section", "app\0env"s, "k", "v"},
        {"carriage return in the value", "app_env", "k", "a\rb"},
        {"equals sign in the key", "app_env", "a=b", "v"},
        {"key read back as a section", "app_env", "[x]", "v"},
        {"empty key", "app_env", "", "v"},
        {"line break in the key", "app_env", "a\nb", "v"},
        {"closing bracket in the section", "a]b", "k", "v"},
        // Bytes that are not UTF-8 would make the whole file read as GBK afterwards.
        {"value that is not UTF-8", "app_env", "k", "\xff\xfe\xb1"},
        {"new key that is not UTF-8", "app_env", "\xc3(", "v"},
        {"new section that is not UTF-8", "\xe4\xbd", "k", "v"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SetProfileString(path(), String(c.section), String(c.key), String(c.value)), -1);
        EXPECT_EQ(read(), "[app_env]\nk=v\n");
    }
    EXPECT_EQ(SetProfileString(String((dir_ / "missing" / "x.ini").string()), "s", "k", "v"), -1);
}

TEST_F(Ini, TextThatIsNotUtf8LeavesAUtf8FileAsItWas) {
    const std::string text = "[app_env]\nshop=东城店\nk=v\n";
    write(text);
    EXPECT_EQ(SetProfileString(path(), "app_env", "k", "\xb6\xab"), -1);
    EXPECT_EQ(read(), text);
    EXPECT_EQ(ProfileString(path(), "app_env", "shop", ""), "东城店");
}

TEST_F(Ini, AtomicWriteKeepsPermissionsAndLeavesNoTemporaryFile) {
    write("[s]\nk=old\n");
    ::chmod((dir_ / "host.ini").c_str(), 0640);
    ASSERT_EQ(SetProfileString(path(), "s", "k", "new"), 1);
    EXPECT_EQ(read(), "[s]\nk=new\n");
    struct stat st {};
    ASSERT_EQ(::stat((dir_ / "host.ini").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_TRUE(strays().empty());
    // The lock file is empty and open to the file's writers alone.
    ASSERT_EQ(::stat((dir_ / kLock).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0200u);
    EXPECT_EQ(st.st_size, 0);

    // Through a symbolic link the linked file changes and the link stays; the lock is the linked
    // file's, beside it.
    fs::create_symlink(dir_ / "host.ini", dir_ / "link.ini");
    ASSERT_EQ(SetProfileString(path("link.ini"), "s", "k", "via link"), 1);
    EXPECT_TRUE(fs::is_symlink(dir_ / "link.ini"));
    EXPECT_EQ(read(), "[s]\nk=via link\n");
    EXPECT_EQ(strays(), std::vector<std::string>{"link.ini"});
}

// A writer that holds the profile's lock and never lets it go (a till that hangs) does not hold
// the others: after kProfileLockWait the write answers -1 and changes nothing; once it is gone the
// lock file it leaves is free. A write that finds its value there needs no lock. The keys of one
// action wait for the lock once, however many there are (a shorter wait stands in for
// kProfileLockWait there: one wait per key would take six times as long), and are told why they
// were not written. A write that waited on for the holder would never end: the bounds on the waits
// are several times the program's own, which leave a busy machine room to hold the writer up for
// seconds (with eight copies of the test at once, it once held every copy up for 4 s). The write
// that waits out kProfileLockWait does so on a thread of its own while the shorter waits run: its
// bound is the program's own once it waits in the lock's queue, and only then is the shorter one set.
TEST_F(Ini, AWriterThatHoldsTheLockForeverDoesNotHangTheOthers) {
    write("[s]\nk=old\n");
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t hung = ::fork();
    ASSERT_GE(hung, 0);
    if (hung == 0) {
        const rt::file::EditLock lock((dir_ / "host.ini").string(), std::chrono::seconds(1));
        const char held = lock.ok() ? '1' : '0';
        ::write(ready[1], &held, 1);
        for (;;) ::pause();
    }
    ::close(ready[1]);
    const int held = support::child_answer(ready[0], hung);
    ::close(ready[0]);
    if (held != '1') {
        ::kill(hung, SIGKILL);
        support::wait_for_child(hung, std::chrono::seconds(10));
    }
    ASSERT_EQ(held, '1');

    int answered = 0;
    std::chrono::steady_clock::duration waited{};
    std::jthread at_the_programs_bound([&] {
        const auto begun = std::chrono::steady_clock::now();
        answered = SetProfileString(path(), "s", "k", "new");
        waited = std::chrono::steady_clock::now() - begun;
    });
    EXPECT_TRUE(
        support::eventually([] { return rt::file::detail::waiting_writers() == 1; }, support::kGiveUp))
        << "the write did not wait for the lock";
    EXPECT_EQ(SetProfileString(path(), "s", "k", "old"), 1);

    std::vector<rt::ProfileSetting> six;
    for (const char* key : {"k", "a", "b", "c", "d", "e"}) six.push_back({"s", key, "new"});
    {
        const ShortLockWait wait(std::chrono::seconds(1));
        // One key's write, which waits once, measured in this run beside the six keys' own.
        const auto one_from = std::chrono::steady_clock::now();
        EXPECT_EQ(SetProfileString(path(), "s", "k", "new"), -1);
        const auto one = std::chrono::steady_clock::now() - one_from;
        const auto at = std::chrono::steady_clock::now();
        const rt::ProfileSaved saved = rt::SetProfileStrings(path(), six);
        const auto took = std::chrono::steady_clock::now() - at;
        EXPECT_EQ(saved.error, ETIMEDOUT);
        EXPECT_EQ(saved.reason, "文件正被另一个程序修改，等待 1 秒后仍未完成");
        EXPECT_GE(took, std::chrono::seconds(1));
        EXPECT_LT(took, 3 * one);  // one wait, not one per key (six times one)
        EXPECT_EQ(read(), "[s]\nk=old\n");
        EXPECT_TRUE(rt::SetProfileStrings(path(), {{"s", "k", "old"}, {"S", "K", "old"}}).ok());
    }
    at_the_programs_bound.join();
    EXPECT_EQ(answered, -1);
    EXPECT_GE(waited, rt::kProfileLockWait);
    EXPECT_LT(waited, 3 * rt::kProfileLockWait);
    EXPECT_EQ(read(), "[s]\nk=old\n");

    ::kill(hung, SIGKILL);
    EXPECT_NE(support::wait_for_child(hung, std::chrono::seconds(10)), -1);
    EXPECT_EQ(SetProfileString(path(), "s", "k", "new"), 1);
    EXPECT_EQ(read(), "[s]\nk=new\n");
    EXPECT_TRUE(rt::SetProfileStrings(path(), six).ok());
    EXPECT_EQ(read(), "[s]\nk=new\na=new\nb=new\nc=new\nd=new\ne=new\n");
}

// How many names `folder` holds: /proc/self/task a thread each, /proc/self/fd a descriptor each
// (the one that lists them among them).
int entries_in(const char* folder) {
    int n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(folder)) ++n;
    return n;
}

// Saves refused while another program holds the profile's lock leave nothing behind that waits:
// the process waits in the lock's queue on one thread, whose place a later save takes over, so two
// hundred refusals cost no more threads and descriptors than one; the next save once the holder is
// gone is saved. With a low limit on its descriptors, a process refused again and again is told
// each time that the profile is being changed, and opens files afterwards.
TEST_F(Ini, SavesRefusedWhileTheLockIsHeldLeaveNoWaitsBehind) {
    using namespace std::chrono_literals;
    write("[s]\nk=old\n");
    const auto refuse = [&](int saves) {
        const ShortLockWait wait(10ms);
        for (int i = 0; i < saves; ++i) {
            const rt::ProfileSaved saved = rt::SetProfileStrings(path(), {{"s", "k", "new"}});
            if (saved.error != ETIMEDOUT ||
                saved.reason != "文件正被另一个程序修改，等待 0.01 秒后仍未完成") {
                ADD_FAILURE() << "save " << i << ": " << saved.error << " " << saved.reason;
                return false;
            }
        }
        return true;
    };
    {
        const support::HeldEditLock holder((dir_ / "host.ini").string());
        ASSERT_TRUE(holder.held());
        const int threads = entries_in("/proc/self/task");
        const int descriptors = entries_in("/proc/self/fd");
        ASSERT_TRUE(refuse(200));
        EXPECT_LE(entries_in("/proc/self/task"), threads + 2);
        EXPECT_LE(entries_in("/proc/self/fd"), descriptors + 2);

        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            rlimit limit{};
            ::getrlimit(RLIMIT_NOFILE, &limit);
            limit.rlim_cur = static_cast<rlim_t>(entries_in("/proc/self/fd") + 16);
            if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) ::_exit(2);
            if (!refuse(100)) ::_exit(1);
            ::_exit(std::ifstream(dir_ / "host.ini") ? 0 : 3);
        }
        const int status = support::wait_for_child(child, std::chrono::seconds(120));
        ASSERT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    EXPECT_EQ(SetProfileString(path(), "s", "k", "new"), 1);
    EXPECT_EQ(read(), "[s]\nk=new\n");
}

// A copy of the program made by fork while another thread of it is in the midst of a save (held a
// moment making its temporary file, then at its first write until the copy is made) saves the
// profile itself, and lets its lock go: the parent's own save afterwards is not refused. A copy
// that hangs holding the lock is killed once the parent's save was tried.
TEST_F(Ini, ASaveInACopyMadeByForkEndsAndLetsTheProfileGo) {
    using namespace std::chrono_literals;
    write("[s]\nk=old\n");
    write("[s]\n", "other.ini");
    int answer[2];
    ASSERT_EQ(::pipe2(answer, O_CLOEXEC), 0);
    support::HeldStep held(rt::file::detail::Step::Make, 100ms, rt::file::detail::Step::Write);
    std::thread writer([&] { SetProfileString(path("other.ini"), "s", "k", "other"); });
    const bool reached = held.reached();
    const pid_t child = reached ? ::fork() : -1;
    if (child == 0) {
        const unsigned char saved = SetProfileString(path(), "s", "k", "copy") == 1 ? 1 : 0;
        (void)!::write(answer[1], &saved, 1);
        ::_exit(0);
    }
    held.release();
    writer.join();
    ::close(answer[1]);
    ASSERT_TRUE(reached) << "the other save never came to make its temporary file";
    ASSERT_GE(child, 0);
    const int saved = support::child_answer(answer[0], child);
    ::close(answer[0]);
    EXPECT_EQ(saved, 1);
    EXPECT_EQ(read(), saved == 1 ? "[s]\nk=copy\n" : "[s]\nk=old\n");
    {
        // Asked with the copy still there should it hang.
        const ShortLockWait wait(1s);
        EXPECT_EQ(SetProfileString(path(), "s", "k", "parent"), 1);
    }
    if (saved == -1) ::kill(child, SIGKILL);
    support::wait_for_child(child, support::kGiveUp);
    EXPECT_EQ(read(), "[s]\nk=parent\n");
    EXPECT_EQ(read("other.ini"), "[s]\nk=other\n");
}

// The keys of one action go into the file together, each as SetProfileString would put it: new and
// changed keys, new sections, a GBK file kept GBK, a key given twice as the later says. One that
// the file cannot take refuses them all, saying why, and leaves the file as it was.
TEST_F(Ini, TheKeysOfOneActionAreWrittenTogetherOrNotAtAll) {
    const std::string before = rt::utf8_to_gbk("[app_env]\r\npaper=9\r\n\r\n[other]\r\nshop=东城店\r\n");
    write(before);
    ASSERT_FALSE(rt::is_valid_utf8(before));
    const rt::ProfileSaved saved =
        rt::SetProfileStrings(path(), {
                                          {"app_env", "page_long", "297"},
                                          {"APP_ENV", "Paper", "256 自定义大小纸张"},
                                          {"print_set", "商品档案[打印预览]", "em_t=9^"},
                                          {"app_env", "page_width", "100"},
                                          {"app_env", "page_width", "210"},
                                          {"print_set", "供应商档案[打印预览]", ""},
                                      });
    EXPECT_TRUE(saved.ok()) << saved.reason;
    EXPECT_EQ(read(),
              rt::utf8_to_gbk("[app_env]\r\npaper=256 自定义大小纸张\r\npage_long=297\r\npage_width=210\r\n"
                              "\r\n[other]\r\nshop=东城店\r\n[print_set]\r\n商品档案[打印预览]=em_t=9^\r\n"
                              "供应商档案[打印预览]=\r\n"));
    EXPECT_TRUE(strays().empty());

    write(before);
    struct Case {
        const char* what;
        rt::ProfileSetting refused;
        int error;
        const char* reason;
    } cases[] = {
        {"a line break in a value",
         {"app_env", "k", "a\nb"},
         EINVAL,
         "设置的名称或值含有配置文件不能保存的字符"},
        {"a key that would read as a section",
         {"app_env", "[k]", "v"},
         EINVAL,
         "设置的名称或值含有配置文件不能保存的字符"},
        {"a null value", {"app_env", "k", String()}, EINVAL, "设置的名称或值含有配置文件不能保存的字符"},
        {"a NUL byte in a key",
         {"app_env", String(std::string("a\0b", 3)), "v"},
         EINVAL,
         "设置的名称或值含有配置文件不能保存的字符"},
        {"text the GBK file cannot hold",
         {"app_env", "k", "😀"},
         EILSEQ,
         "文件是 GBK 编码的，存不下其中的一些字符"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const rt::ProfileSaved none =
            rt::SetProfileStrings(path(), {{"app_env", "page_long", "297"}, c.refused, {"new", "k", "v"}});
        EXPECT_EQ(none.error, c.error);
        EXPECT_EQ(none.reason, c.reason);
        EXPECT_EQ(read(), before);
    }
    EXPECT_EQ(rt::SetProfileStrings(String(""), {{"s", "k", "v"}}).reason, "没有给出配置文件的名称");
    EXPECT_TRUE(rt::SetProfileStrings(path(), {}).ok());
    EXPECT_EQ(read(), before);
}

// What keeps a write from the file is told in the user's words, the file left as it was: a name
// that is a folder, a lock file that is one, is another file too (a hard link) or has contents (a
// file moved there), each left as it is, a missing folder, a full disk.
TEST_F(Ini, ARefusedWriteSaysWhy) {
    write("[s]\nk=old\n");
    write("[s]\nk=old\n", "full.ini");
    write("[s]\nk=old\n", "linked.ini");
    write("mine\n", "notes.txt");
    ::chmod((dir_ / "notes.txt").c_str(), 0644);
    fs::create_hard_link(dir_ / "notes.txt", dir_ / ".linked.ini.quovane-lock");
    write("[s]\nk=old\n", "moved.ini");
    write("mine\n", ".moved.ini.quovane-lock");
    fs::create_directory(dir_ / "folder.ini");
    fs::create_directory(dir_ / ".host.ini.quovane-lock");
    struct Case {
        const char* what;
        const char* name;
        int error;
        std::string reason;
        bool full_disk = false;
    } cases[] = {
        {"a folder under the profile's name", "folder.ini", EISDIR, rt::file_error_reason(EISDIR)},
        {"a folder under its lock file's name", "host.ini", EISDIR,
         "锁文件“.host.ini.quovane-lock”是一个文件夹"},
        {"a hard link to another file under its lock file's name", "linked.ini", EMLINK,
         "锁文件“.linked.ini.quovane-lock”是另一个文件的硬链接"},
        {"a file with contents under its lock file's name", "moved.ini", EEXIST,
         "锁文件“.moved.ini.quovane-lock”有内容，不是程序的锁文件"},
        {"a missing folder", "missing/x.ini", ENOENT, "文件夹不存在"},
        {"a full disk", "full.ini", ENOSPC, "磁盘已满", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::optional<support::StepFailure> full;
        if (c.full_disk) full.emplace(rt::file::detail::Step::Write, ENOSPC);
        const rt::ProfileSaved saved = rt::SetProfileStrings(path(c.name), {{"s", "k", "new"}});
        EXPECT_EQ(saved.error, c.error);
        EXPECT_EQ(saved.reason, c.reason);
        EXPECT_EQ(SetProfileString(path(c.name), "s", "k", "new"), -1);
    }
    EXPECT_EQ(read(), "[s]\nk=old\n");
    EXPECT_EQ(read("full.ini"), "[s]\nk=old\n");
    EXPECT_EQ(read("linked.ini"), "[s]\nk=old\n");
    EXPECT_EQ(read("moved.ini"), "[s]\nk=old\n");
    EXPECT_EQ(read(".moved.ini.quovane-lock"), "mine\n");
    EXPECT_EQ(read("notes.txt"), "mine\n");
    EXPECT_EQ(support::mode_of((dir_ / "notes.txt").string()), 0644u);
}

// A pipe under the profile's name (or a device) is no profile: reads answer the default and writes
// are refused, saying so, at once, instead of waiting for a writer of the pipe that never comes.
// Tried in a process of its own, so that a read that waits, never to end, ends with it.
TEST_F(Ini, APipeUnderTheProfilesNameAnswersAtOnce) {
    ASSERT_EQ(::mkfifo((dir_ / "host.ini").c_str(), 0600), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int wrong = 0;
        if (ProfileString(path(), "s", "k", "default") != String("default")) wrong |= 1;
        if (rt::ProfileInt(path(), "s", "k", 7) != 7) wrong |= 2;
        if (SetProfileString(path(), "s", "k", "v") != -1) wrong |= 4;
        const rt::ProfileSaved saved = rt::SetProfileStrings(path(), {{"s", "k", "v"}});
        if (saved.error != EINVAL || saved.reason != rt::file::kNotRegularFile) wrong |= 8;
        ::_exit(wrong);
    }
    const int status = support::wait_for_child(child, std::chrono::seconds(60));
    ASSERT_NE(status, -1) << "the profile's reader or writer waits on the pipe";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    struct stat st {};
    ASSERT_EQ(::stat((dir_ / "host.ini").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// A new INI file gets the bits a plain create gives under the process's umask, checked bit for
// bit (the tests may run as the superuser, whom no bit stops); where the umask cannot be read, no
// more than 0600.
TEST_F(Ini, ANewFileGetsThePermissionsOfAPlainCreate) {
    struct Case {
        mode_t mask;
        unsigned mode;
        bool no_proc = false;  // a system without /proc, where the umask cannot be read
    } cases[] = {{022, 0644}, {027, 0640}, {077, 0600}, {0, 0666}, {022, 0600, true}, {077, 0600, true}};
    for (const auto& [mask, mode, no_proc] : cases) {
        SCOPED_TRACE(std::to_string(mask) + (no_proc ? " without /proc" : ""));
        fs::remove(dir_ / "host.ini");
        std::optional<support::StepFailure> unknown;
        if (no_proc) unknown.emplace(rt::file::detail::Step::Proc, ENOENT);
        const mode_t old = ::umask(mask);
        const int rc = SetProfileString(path(), "s", "k", "v");
        ::umask(old);
        ASSERT_EQ(rc, 1);
        struct stat st {};
        ASSERT_EQ(::stat((dir_ / "host.ini").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, mode);
        EXPECT_EQ(read(), "[s]\nk=v\n");
    }
}

// An INI write is put in place by the program's one file replacement: a write cut short by a full
// disk (a limit on file sizes stands in for it), or any later step that fails, answers -1 and
// leaves the earlier file byte for byte and nothing beside it; a user's file that looks like a
// temporary one stays.
TEST_F(Ini, AWriteThatDoesNotFinishLeavesTheEarlierFile) {
    std::string before = "[s]\nk=old\n";
    for (int i = 0; i < 2000; ++i) before += "key" + std::to_string(i) + "=" + std::string(40, 'x') + "\n";
    write(before);
    write("mine", "host.ini.part");
    write("mine", "host.ini.tmp.1.0");
    {
        support::FileSizeLimit limit(16 * 1024);
        EXPECT_EQ(SetProfileString(path(), "s", "k", "new"), -1);
    }
    EXPECT_EQ(read(), before);
    using rt::file::detail::Step;
    for (const Step step :
         {Step::Write, Step::Mode, Step::Sync, Step::Close, Step::FolderSync, Step::Rename}) {
        SCOPED_TRACE(static_cast<int>(step));
        support::StepFailure failure(step, EIO);
        EXPECT_EQ(SetProfileString(path(), "s", "k", "new"), -1);
        EXPECT_EQ(read(), before);
    }
    EXPECT_EQ(strays(), (std::vector<std::string>{"host.ini.part", "host.ini.tmp.1.0"}));
    ASSERT_EQ(SetProfileString(path(), "s", "k", "new"), 1);
    EXPECT_EQ(ProfileString(path(), "s", "k", ""), "new");
    EXPECT_EQ(read("host.ini.part"), "mine");
}

// Several copies of the program writing keys of their own into one profile at once: every key whose
// write answered 1 is in the file with its value afterwards, none lost to another writer's file.
// They wait for their turns as long as it takes, so that a busy machine, however slow, refuses
// none.
TEST_F(Ini, WritersInSeveralProcessesAtOnceKeepEveryKey) {
    constexpr int kWriters = 4;
    constexpr int kKeys = 60;
    write("[till]\nshared=kept\n");
    const auto key = [](int writer, int k) { return "w" + std::to_string(writer) + "_" + std::to_string(k); };
    const auto value = [](int writer, int k) { return "设置 " + std::to_string(writer * 1000 + k); };
    const std::vector<std::string> answers = at_once(
        kWriters, [](int) { rt::detail::set_profile_lock_wait(std::chrono::minutes(10)); },
        [&](int w) {
            std::string answered;
            for (int k = 0; k < kKeys; ++k)
                answered +=
                    SetProfileString(path(), "till", String(key(w, k)), String(value(w, k))) == 1 ? '1' : '-';
            return answered;
        });
    ASSERT_EQ(answers.size(), static_cast<std::size_t>(kWriters));

    int told_written = 0;
    for (int w = 0; w < kWriters; ++w) {
        const std::string& answered = answers[static_cast<std::size_t>(w)];
        ASSERT_EQ(answered.size(), static_cast<std::size_t>(kKeys));
        for (int k = 0; k < kKeys; ++k) {
            if (answered[static_cast<std::size_t>(k)] != '1') continue;
            ++told_written;
            EXPECT_EQ(ProfileString(path(), "till", String(key(w, k)), "lost").str(), value(w, k))
                << key(w, k);
        }
    }
    // Writers that wait their turn are not refused.
    EXPECT_EQ(told_written, kWriters * kKeys);
    EXPECT_EQ(ProfileString(path(), "till", "shared", ""), "kept");
}

// A disk that takes its time over every sync, as a busy one does: the profile's writers hold its
// lock that much longer.
int slow_sync(rt::file::detail::Step step) {
    if (step == rt::file::detail::Step::Sync) std::this_thread::sleep_for(std::chrono::milliseconds(3));
    return 0;
}

// Copies of the program that keep saving settings to one profile, all on one processor that a busy
// program shares, on a slow disk: they take turns. Every action is kept, and none waits while
// another writer goes again and again, however quickly that one comes back for the lock. Turns are
// counted, not timed: no action may see more than six actions of any one other writer end while it
// waits (in the queue's order, one each; twelve in the sanitizer build, below). The writers wait
// for the lock as long as it takes (one that hangs holding it is
// AWriterThatHoldsTheLockForeverDoesNotHangTheOthers' case) and run ahead of the machine's other
// programs where the process may set it (the superuser, who runs the tests in CI, may), so that
// these do not decide the turns by running between the writer woken and the lock: the system wakes
// every waiting writer at once and the first to run takes it. The most any action saw of one other
// writer go by was 2 or 3 on a quiet processor, in either build; with eight copies of the test on
// two processors beside four busy loops, up to 3 in the normal build and 5 in the sanitizer build,
// and beside eight busy loops and a writer that syncs a file, 4 and 6. The sanitizer build, every
// step of it several times slower, wakes a writer later than its 2 ms step aside, so there the
// bound is twice as wide. On a quiet processor, a writer that let the lock go and asked again at
// once (no step aside) had others see 11 to 19 of its actions go by (38 to 50 beside the busy
// loops; 6 to 11 in the sanitizer build, which tells that fault from a loaded machine no longer);
// asking now and then instead of waiting in the queue, every 8 ms, stepping aside, 13 to 18 (24 to
// 35 in the sanitizer build); every 2 ms, not stepping aside, 42 to 48 (16 to 25).
TEST_F(Ini, WritersOnOneBusyProcessorTakeTurns) {
    constexpr int kWriters = 6;
    constexpr int kActions = 50;
    // The first processor this process may run on, for every writer and a program that spins.
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    ASSERT_EQ(::sched_getaffinity(0, sizeof allowed, &allowed), 0);
    int processor = 0;
    while (!CPU_ISSET(processor, &allowed)) ++processor;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(processor, &one);
    // Killed when the test ends, whatever ends it.
    const pid_t parent = ::getpid();
    const struct Spinner {
        pid_t pid;
        ~Spinner() {
            if (pid <= 0) return;
            ::kill(pid, SIGKILL);
            support::wait_for_child(pid, std::chrono::seconds(10));
        }
    } spinner{::fork()};
    ASSERT_GE(spinner.pid, 0);
    if (spinner.pid == 0) {
        // And with the test process should that be killed before its end.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) ::_exit(0);
        ::sched_setaffinity(0, sizeof one, &one);
        for (volatile bool spinning = true; spinning;) {
        }
        ::_exit(0);
    }
    write("[till]\nshared=kept\n");
    // Short, so that a writer is back for the lock soon after it let it go.
    const auto value = [](int writer, int action) {
        return std::to_string(writer) + "." + std::to_string(action);
    };
    const std::vector<std::string> answers = at_once(
        kWriters,
        [&](int) {
            ::sched_setaffinity(0, sizeof one, &one);
            ::setpriority(PRIO_PROCESS, 0, -20);
            rt::file::detail::set_step_fault(slow_sync);
            rt::detail::set_profile_lock_wait(std::chrono::minutes(10));
        },
        [&](int w) {
            // One line per action: the errno it answered, and when it began and ended on the
            // machine's steady clock, which every process shares.
            std::ostringstream answered;
            for (int a = 0; a < kActions; ++a) {
                const auto begun = std::chrono::steady_clock::now();
                const rt::ProfileSaved saved = rt::SetProfileStrings(
                    path(), {{"till", String("w" + std::to_string(w)), String(value(w, a))}});
                answered << saved.error << ' ' << begun.time_since_epoch().count() << ' '
                         << std::chrono::steady_clock::now().time_since_epoch().count() << '\n';
            }
            return answered.str();
        });
    ASSERT_EQ(answers.size(), static_cast<std::size_t>(kWriters));

    struct Action {
        int writer;
        int error;
        std::chrono::steady_clock::duration begun, ended;
    };
    std::vector<Action> actions;
    for (int w = 0; w < kWriters; ++w) {
        SCOPED_TRACE("writer " + std::to_string(w));
        std::istringstream answered(answers[static_cast<std::size_t>(w)]);
        Action a{w, 0, {}, {}};
        for (std::chrono::steady_clock::rep begun = 0, ended = 0; answered >> a.error >> begun >> ended;) {
            a.begun = std::chrono::steady_clock::duration(begun);
            a.ended = std::chrono::steady_clock::duration(ended);
            actions.push_back(a);
        }
        EXPECT_EQ(ProfileString(path(), "till", String("w" + std::to_string(w)), "lost").str(),
                  value(w, kActions - 1));
    }
    ASSERT_EQ(actions.size(), static_cast<std::size_t>(kWriters * kActions));
    int refused = 0;
    // The most actions of one other writer that ended while one action waited, and of all others.
    int most_passed = 0, most_passed_all = 0;
    for (const Action& a : actions) {
        if (a.error != 0) ++refused;
        std::vector<int> passed(kWriters, 0);
        for (const Action& other : actions)
            if (other.writer != a.writer && other.ended > a.begun && other.ended < a.ended)
                ++passed[static_cast<std::size_t>(other.writer)];
        most_passed = std::max(most_passed, *std::max_element(passed.begin(), passed.end()));
        most_passed_all = std::max(most_passed_all, std::accumulate(passed.begin(), passed.end(), 0));
    }
    EXPECT_EQ(refused, 0);
#if defined(__SANITIZE_ADDRESS__)
    constexpr int kMostPassed = 12;
#else
    constexpr int kMostPassed = 6;
#endif
    EXPECT_LE(most_passed, kMostPassed) << "of all other writers together: " << most_passed_all;
    EXPECT_EQ(ProfileString(path(), "till", "shared", ""), "kept");
}

TEST_F(Ini, Utf8BomIsKept) {
    write("\xEF\xBB\xBF[s]\nk=1\n");
    EXPECT_EQ(ProfileString(path(), "s", "k", ""), String("1"));
    ASSERT_EQ(SetProfileString(path(), "s", "k", "中"), 1);
    EXPECT_EQ(read(), "\xEF\xBB\xBF[s]\nk=中\n");
}

TEST_F(Ini, ProfileIntReadsTheLeadingNumber) {
    write("[s]\nn=12abc\nneg= -7\nword=abc\nempty=\n");
    struct Case {
        const char* key;
        int expected;
    } cases[] = {{"n", 12}, {"neg", -7}, {"word", 0}, {"empty", 0}, {"missing", 99}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(rt::ProfileInt(path(), "s", c.key, 99), c.expected);
    }
    EXPECT_EQ(rt::ProfileInt(path(), String(), "n", 99), std::nullopt);
}

}  // namespace
