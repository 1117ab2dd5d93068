// Runs the Describe and Modify cases of tests/fixtures/dw/*.test.
//
// Case file format:
//   # comment
//   load NAME            a fresh copy of the fixture data object NAME
//   describe TEXT        Describe
//   modify TEXT          Modify
//   layout TEXT          Modify restricted to layout properties
//   ----                 the expected answer follows, line by line, up to a blank line;
//                        "<tab>" stands for a tab character, "(empty)" for an empty answer
// A command's text may continue on further lines up to the "----" line (joined with line breaks).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fixture_library.h"

namespace {

struct Case {
    int line = 0;
    std::string command;
    std::string text;
    std::string expected;
};

std::string replace_all(std::string s, std::string_view from, std::string_view to) {
    for (std::size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size()))
        s.replace(p, from.size(), to);
    return s;
}

std::vector<Case> read_cases(const std::string& text) {
    std::vector<Case> cases;
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t nl = text.find('\n', start);
        std::string l = text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
        if (!l.empty() && l.back() == '\r') l.pop_back();
        lines.push_back(l);
        if (nl == std::string::npos) break;
        start = nl + 1;
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& l = lines[i];
        if (l.empty() || l[0] == '#') continue;
        Case c;
        c.line = static_cast<int>(i + 1);
        std::size_t sp = l.find(' ');
        c.command = l.substr(0, sp);
        c.text = sp == std::string::npos ? "" : l.substr(sp + 1);
        if (c.command == "load") {
            cases.push_back(c);
            continue;
        }
        while (i + 1 < lines.size() && lines[i + 1] != "----") c.text += "\n" + lines[++i];
        ++i;  // "----"
        std::vector<std::string> expected;
        while (i + 1 < lines.size() && !lines[i + 1].empty()) expected.push_back(lines[++i]);
        for (std::size_t k = 0; k < expected.size(); ++k) {
            if (k) c.expected += '\n';
            c.expected += expected[k] == "(empty)" ? "" : replace_all(expected[k], "<tab>", "\t");
        }
        cases.push_back(c);
    }
    return cases;
}

TEST(DescribeModifyCases, EveryCaseFileAnswersAsWritten) {
    const std::filesystem::path dir = std::filesystem::path(QUOVANE_FIXTURES) / "dw";
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (entry.path().extension() != ".test") continue;
        ++files;
        const std::string name = entry.path().filename().string();
        std::optional<std::string> text = dwtest::read_file(entry.path().string());
        ASSERT_TRUE(text) << name;
        rt::dw::Definition d;
        for (const Case& c : read_cases(*text)) {
            SCOPED_TRACE(name + ":" + std::to_string(c.line) + ": " + c.command + " " + c.text);
            if (c.command == "load") {
                d = dwtest::fixture(c.text);
            } else if (c.command == "describe") {
                EXPECT_EQ(d.describe(c.text), c.expected);
            } else if (c.command == "modify") {
                EXPECT_EQ(d.modify(c.text), c.expected);
            } else if (c.command == "layout") {
                EXPECT_EQ(d.modify_layout(c.text), c.expected);
            } else {
                ADD_FAILURE() << "unknown command";
            }
        }
    }
    EXPECT_GT(files, 0) << "no case files in " << dir;
}

}  // namespace
