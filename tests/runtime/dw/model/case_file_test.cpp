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
#include "support/case_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/dw/syntax/fixture_library.h"

namespace {

std::string replace_all(std::string s, std::string_view from, std::string_view to) {
    for (std::size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size()))
        s.replace(p, from.size(), to);
    return s;
}

std::string command_of(const support::CaseBlock& b) {
    return b.header.substr(0, b.header.find(' '));
}

// The command's text: the rest of the header line and any further lines up to the separator.
std::string text_of(const support::CaseBlock& b) {
    const std::size_t sp = b.header.find(' ');
    std::string text = sp == std::string::npos ? "" : b.header.substr(sp + 1);
    for (const std::string& l : b.text) text += "\n" + l;
    return text;
}

std::string expected_of(const support::CaseBlock& b) {
    std::string out;
    for (std::size_t k = 0; k < b.expected.size(); ++k) {
        if (k) out += '\n';
        out += b.expected[k] == "(empty)" ? "" : replace_all(b.expected[k], "<tab>", "\t");
    }
    return out;
}

const support::CaseFormat kFormat =
    support::CaseFormat::blank_line_blocks([](std::string_view h) { return h.starts_with("load "); });

// Runs a command on the definition and gives its answer.
std::string run(rt::dw::Definition& d, const std::string& command, const std::string& text) {
    if (command == "describe") return d.describe(text);
    if (command == "modify") return d.modify(text);
    if (command == "layout") return d.modify_layout(text);
    return "unknown command " + command;
}

// One test per Describe or Modify; the load and the Modify commands before it in its file set up
// the definition it runs on.
class DescribeModifyCases : public testing::TestWithParam<support::CaseBlock> {};

TEST_P(DescribeModifyCases, AnswersAsWritten) {
    const support::CaseBlock& c = GetParam();
    ASSERT_TRUE(c.error.empty()) << c.where() << ": " << c.error;
    rt::dw::Definition d;
    for (const support::CaseBlock& b : support::read_case_file(c.path, kFormat)) {
        if (b.index >= c.index) break;
        const std::string command = command_of(b);
        if (command == "load")
            d = dwtest::fixture(text_of(b));
        else if (command != "describe")
            run(d, command, text_of(b));
    }
    EXPECT_EQ(run(d, command_of(c), text_of(c)), expected_of(c)) << c.where() << ": " << c.header;
}

INSTANTIATE_TEST_SUITE_P(File, DescribeModifyCases,
                         testing::ValuesIn(support::only(support::read_case_files("dw", ".test", kFormat),
                                                         [](const support::CaseBlock& b) {
                                                             return command_of(b) != "load";
                                                         })),
                         support::case_name);

}  // namespace
