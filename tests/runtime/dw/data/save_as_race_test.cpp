// Save As as a store meets it: two tills saving to one shared name at once, a save killed on the
// way, names the system cannot replace, long names. Every failure keeps its reason for the user.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "runtime/dw/data/datawindow.h"
#include "runtime/value/strings.h"
#include "support.h"
#include "support/file_conditions.h"

namespace save_as_race {

namespace fs = std::filesystem;
using rt::dw::DataWindow;
using rt::dw::SaveAsType;

// Rows enough that a save takes a while: every code starts with `tag`, so a file tells whose rows
// it holds.
void fill(DataWindow& dw, char tag) {
    for (int i = 0; i < 20000; ++i) {
        const long r = dw.InsertRow(0);
        dw.SetItem(r, "code", rt::Value(tag + std::to_string(i)));
        dw.SetItem(r, "name", rt::Value(std::string(tag == 'A' ? "酱油 特级 500ml" : "食醋 陈酿 450ml")));
    }
}

// What a saved file holds, to compare two saves of the same rows: a text file's bytes, a
// workbook's sheet (its other members carry the time it was written); nullopt for a workbook that
// does not open.
std::optional<std::string> rows_in(const std::string& file, SaveAsType type) {
    if (type != SaveAsType::XLSX) return dwdata::read_file(file);
    const std::string command =
        "/usr/bin/python3 -c 'import sys, zipfile; "
        "sys.stdout.buffer.write(zipfile.ZipFile(sys.argv[1]).read(\"xl/worksheets/sheet1.xml\"))' '" +
        file + "' 2>/dev/null";
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) return std::nullopt;
    std::string out;
    char buffer[65536];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;) out.append(buffer, n);
    if (::pclose(p) != 0 || out.empty()) return std::nullopt;
    return out;
}

// Each test works in a folder of its own, open to another user.
class SaveAsAtOnce : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ =
            fs::temp_directory_path() / ("quovane_race_" + std::to_string(::getpid()) + "_" + info->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        support::open_to_others(dir_, 0777);
        dwdata::open(a_, "d_sheet_cells");
        dwdata::open(b_, "d_sheet_cells");
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }
    std::vector<std::string> names() const { return support::names_in_folder(dir_); }

    // Starts a process that saves `dw` to `file` and ends with 0 when told saved, 1 when not.
    static pid_t start_save(DataWindow& dw, const std::string& file, SaveAsType type) {
        const pid_t child = ::fork();
        if (child == 0) ::_exit(dw.SaveAs(file, type) == 1 ? 0 : 1);
        return child;
    }
    // The process's answer: 1 told saved, -1 not, 0 killed (also when it has not answered within
    // five minutes, far longer than any save of the test takes).
    static int answer_of(pid_t child) {
        const int status = support::wait_for_child(child, std::chrono::minutes(5));
        if (status == -1 || !WIFEXITED(status)) return 0;
        return WEXITSTATUS(status) == 0 ? 1 : -1;
    }
    // Waits until a file of the folder not in `before` (by its inode) has contents: a save has begun
    // to write. False when none did within two minutes, which a save that works never needs but
    // a child process of a sanitizer build on a busy machine may need much of (it returns as soon
    // as the writing shows).
    bool wait_for_new_writing(const std::set<ino_t>& before) const {
        const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (std::chrono::steady_clock::now() < until) {
            for (const auto& e : fs::directory_iterator(dir_)) {
                struct stat st {};
                if (::stat(e.path().c_str(), &st) == 0 && !before.count(st.st_ino) && st.st_size > 0)
                    return true;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return false;
    }
    std::set<ino_t> inodes() const {
        std::set<ino_t> out;
        for (const auto& e : fs::directory_iterator(dir_)) {
            struct stat st {};
            if (::stat(e.path().c_str(), &st) == 0) out.insert(st.st_ino);
        }
        return out;
    }

    fs::path dir_;
    DataWindow a_{dwdata::library()}, b_{dwdata::library()};
};

// Two processes save their rows to one name at the same moment, round after round: what the name
// holds is one of the two files whole, never a mix, and the save whose file it is was told saved.
// With the other one stopped in the middle and killed, the first is told saved and its file stands.
TEST_F(SaveAsAtOnce, EachAnswerIsTrueToWhatTheNameHolds) {
    fill(a_, 'A');
    fill(b_, 'B');
    for (const auto& [name, type] :
         {std::pair{"rows.csv", SaveAsType::CSV}, std::pair{"rows.xlsx", SaveAsType::XLSX}}) {
        SCOPED_TRACE(name);
        const std::string file = path(name);
        // The two files whole, written alone.
        ASSERT_EQ(a_.SaveAs(file, type), 1);
        const auto whole_a = rows_in(file, type);
        ASSERT_EQ(b_.SaveAs(file, type), 1);
        const auto whole_b = rows_in(file, type);
        ASSERT_TRUE(whole_a && whole_b);
        ASSERT_NE(whole_a, whole_b);
        const auto this_file_and_temporaries = [&] {
            std::vector<std::string> out;
            for (const std::string& n : names())
                if (n == name || !n.starts_with("rows.")) out.push_back(n);
            return out;
        };

        for (int round = 0; round < 3; ++round) {
            SCOPED_TRACE(round);
            const pid_t a = start_save(a_, file, type);
            const pid_t b = start_save(b_, file, type);
            const int told_a = answer_of(a), told_b = answer_of(b);
            const auto held = rows_in(file, type);
            ASSERT_TRUE(held == whole_a || held == whole_b) << "neither file whole under the name";
            EXPECT_EQ(held == whole_a ? told_a : told_b, 1) << "the file under the name was told not saved";
            EXPECT_EQ(this_file_and_temporaries(), std::vector<std::string>{name});
        }

        // One save stopped in the middle while another begins and is itself killed on the way.
        fs::remove(file);
        const std::set<ino_t> before_a = inodes();
        const pid_t a = start_save(a_, file, type);
        ASSERT_TRUE(wait_for_new_writing(before_a));
        ::kill(a, SIGSTOP);
        const std::set<ino_t> before_b = inodes();
        const pid_t b = start_save(b_, file, type);
        EXPECT_TRUE(wait_for_new_writing(before_b));
        ::kill(b, SIGKILL);
        ::kill(a, SIGCONT);
        // The second is killed, or was quicker than the kill and told saved; the first may have
        // ended before it was stopped (a workbook is written out only at its end), so either
        // file may stand then. A killed save never stands.
        const int told_b = answer_of(b);
        EXPECT_EQ(answer_of(a), 1);
        const auto held = rows_in(file, type);
        EXPECT_TRUE(held == whole_a || (told_b == 1 && held == whole_b))
            << "the name holds neither a save told saved, whole";
        // The killed save's leftover goes with the next save of that name.
        ASSERT_EQ(b_.SaveAs(file, type), 1);
        EXPECT_TRUE(rows_in(file, type) == whole_b);
        EXPECT_EQ(this_file_and_temporaries(), std::vector<std::string>{name});
    }
}

// Whatever stops a Save As, the user is told the file and the system's reason; a name the
// system cannot replace (a pipe, a socket; a device alike) is left as it was; a name at the length limit
// saves, and so does a path near the system's limit.
TEST_F(SaveAsAtOnce, AFailedSaveKeepsItsReasonAndAnyNameThatFitsSaves) {
    a_.SetItem(a_.InsertRow(0), "code", rt::Value("A1"));
    ASSERT_EQ(::mkfifo(path("pipe").c_str(), 0666), 0);
    ASSERT_TRUE(support::make_socket_file(path("socket")));
    fs::create_directory(dir_ / "closed");
    support::open_to_others(dir_ / "closed", 0555);
    struct Case {
        const char* what;
        std::string file;
        std::string reason;
    };
    const Case cases[] = {
        {"a missing folder", path("missing/rows"), "文件夹不存在"},
        {"a pipe", path("pipe"), "这个名称不是普通文件"},
        {"a socket", path("socket"), "这个名称不是普通文件"},
        {"a folder", path("closed"), rt::file_error_reason(EISDIR)},
    };
    for (const Case& c : cases) {
        for (const SaveAsType type :
             {SaveAsType::CSV, SaveAsType::Text, SaveAsType::HTMLTable, SaveAsType::XLSX}) {
            SCOPED_TRACE(std::string(c.what) + " " + std::to_string(static_cast<int>(type)));
            EXPECT_EQ(a_.SaveAs(c.file, type), -1);
            EXPECT_EQ(a_.save_as_failure(), "无法写入文件：" + c.file + "：\n" + c.reason);
        }
    }
    struct stat st {};
    ASSERT_EQ(::stat(path("pipe").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));

    // A folder this user may not write: refused for its permission, not as a missing folder.
    for (const SaveAsType type : {SaveAsType::CSV, SaveAsType::XLSX}) {
        const std::string file = path("closed/rows");
        const int told = support::as_other_user([&] {
            return a_.SaveAs(file, type) == -1 &&
                           a_.save_as_failure() == "无法写入文件：" + file + "：\n没有写入的权限"
                       ? 0
                       : 1;
        });
        EXPECT_EQ(told, 0) << static_cast<int>(type);
    }

    // A name of 255 bytes (85 Chinese characters) saves in every format, and a save told saved
    // leaves no reason behind.
    std::string long_name;
    for (int i = 0; i < 85; ++i) long_name += "账";
    for (const SaveAsType type :
         {SaveAsType::CSV, SaveAsType::Text, SaveAsType::HTMLTable, SaveAsType::XLSX}) {
        SCOPED_TRACE(static_cast<int>(type));
        EXPECT_EQ(a_.SaveAs(path("missing/rows"), type), -1);
        EXPECT_EQ(a_.SaveAs(path(long_name), type), 1);
        EXPECT_EQ(a_.save_as_failure(), "");
        EXPECT_TRUE(fs::exists(path(long_name)));
    }
    // A file whose path is near the system's limit (4,095 bytes) saves in every format, the
    // workbook with its scratch files, and leaves nothing beside it.
    {
        const support::DeepFolder deep(dir_, 4090, "rows");
        ASSERT_EQ(deep.file().size(), 4090u);
        for (const SaveAsType type :
             {SaveAsType::CSV, SaveAsType::Text, SaveAsType::HTMLTable, SaveAsType::XLSX}) {
            SCOPED_TRACE(static_cast<int>(type));
            EXPECT_EQ(a_.SaveAs(deep.file(), type), 1) << a_.save_as_failure();
            EXPECT_EQ(support::names_in_folder(deep.folder()), std::vector<std::string>{"rows"});
        }
        EXPECT_TRUE(rows_in(deep.file(), SaveAsType::XLSX));
    }
    EXPECT_EQ(names(), (std::vector<std::string>{"closed", "pipe", "socket", long_name}));
}

}  // namespace save_as_race
