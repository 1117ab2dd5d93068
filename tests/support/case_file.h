// The one reader of the tests' case files (tests/fixtures/...): files of blocks, each a header
// line, the text under test, a separator line and the expected lines. One reader serves every
// layout the files use:
//   - blank-line blocks: a block opens at any line and ends at a blank line ("eval" / expression /
//     "----" / expected lines); some headers stand alone as one-line blocks (set-up lines);
//   - marked blocks: a block opens at a line starting with a mark ("=== name") and runs to the
//     next mark, blank lines included; trailing blank lines do not count;
//   - one-line cases: "TEXT => EXPECTED" on one line.
// Lines starting with '#' between blocks are comments; inside a block only an empty line ends it
// (a line of blanks can be an expected answer). A block whose shape is wrong carries an
// error, so that the test of that block fails naming the file and line instead of the case being
// skipped.
//
// Tests run one test case per block: INSTANTIATE_TEST_SUITE_P(..., ValuesIn(read_case_files(...)),
// case_name), and report failures with block.where() ("functions.txt:12").
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "support/files.h"

namespace support {

struct CaseBlock {
    std::string path;                   // the case file
    std::string file;                   // its name, for messages and test names
    std::size_t index = 0;              // position among the file's blocks
    int line = 0;                       // 1-based line of the header
    std::string header;                 // the header line, without the opening mark
    std::vector<std::string> text;      // lines between the header and the separator
    std::vector<std::string> expected;  // lines after the separator
    std::string error;                  // what is wrong with the block's shape; empty when sound

    std::string where() const { return file + ":" + std::to_string(line); }
    std::string text_lines() const { return join(text); }
    std::string expected_lines() const { return join(expected); }

    static std::string join(const std::vector<std::string>& lines) {
        std::string out;
        for (std::size_t i = 0; i < lines.size(); ++i) out += (i ? "\n" : "") + lines[i];
        return out;
    }
};

struct CaseFormat {
    std::string separator = "----";
    // Marked blocks when not empty: the mark that opens a block.
    std::string opens;
    // One-line cases when not empty: what parts a line into header and expected text.
    std::string inline_separator;
    // Blank-line blocks: headers that form a block on their own, with no separator.
    std::function<bool(std::string_view header)> stands_alone;
    // Whether every line loses its leading and trailing blanks.
    bool trim_lines = false;
    // Blank-line blocks: how many lines the text has (it may be an empty line); -1: up to the
    // separator.
    int text_line_count = -1;

    static CaseFormat blank_line_blocks(std::function<bool(std::string_view)> stands_alone,
                                        bool trim_lines = false, int text_line_count = -1) {
        CaseFormat f;
        f.stands_alone = std::move(stands_alone);
        f.trim_lines = trim_lines;
        f.text_line_count = text_line_count;
        return f;
    }
    static CaseFormat marked_blocks(std::string opens, std::string separator) {
        CaseFormat f;
        f.opens = std::move(opens);
        f.separator = std::move(separator);
        return f;
    }
    static CaseFormat one_line_cases(std::string inline_separator) {
        CaseFormat f;
        f.inline_separator = std::move(inline_separator);
        return f;
    }
};

inline std::vector<std::string> case_file_lines(const std::string& text, bool trim_lines) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t nl = text.find('\n', start);
        std::string l = text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
        if (!l.empty() && l.back() == '\r') l.pop_back();
        if (trim_lines) {
            const std::size_t b = l.find_first_not_of(" \t");
            l = b == std::string::npos ? std::string() : l.substr(b, l.find_last_not_of(" \t") - b + 1);
        }
        lines.push_back(std::move(l));
        if (nl == std::string::npos) break;
        start = nl + 1;
    }
    return lines;
}

// The blocks of one case file; a file that cannot be read gives one block with the error.
inline std::vector<CaseBlock> read_case_file(const std::string& path, const CaseFormat& format) {
    std::vector<CaseBlock> blocks;
    const std::string name = std::filesystem::path(path).filename().string();
    const auto text = read_file(path);
    if (!text) {
        blocks.push_back({path, name, 0, 0, "", {}, {}, "cannot read the file"});
        return blocks;
    }
    const std::vector<std::string> lines = case_file_lines(*text, format.trim_lines);
    const auto is_blank = [](const std::string& l) {
        return l.find_first_not_of(" \t") == std::string::npos;
    };
    const auto opens = [&](const std::string& l) {
        return !format.opens.empty() && l.starts_with(format.opens);
    };
    std::size_t i = 0;
    while (i < lines.size()) {
        const std::string& l = lines[i];
        if (is_blank(l) || l.starts_with("#") || (!format.opens.empty() && !opens(l))) {
            ++i;
            continue;
        }
        CaseBlock b{path, name, blocks.size(), static_cast<int>(i + 1), l, {}, {}, {}};
        ++i;
        if (!format.inline_separator.empty()) {
            // "TEXT => EXPECTED"; "TEXT =>" expects an empty text.
            const std::string& sep = format.inline_separator;
            const std::size_t at = l.find(sep);
            std::string bare = sep;
            while (!bare.empty() && bare.back() == ' ') bare.pop_back();
            if (at != std::string::npos) {
                b.header = l.substr(0, at);
                b.expected.push_back(l.substr(at + sep.size()));
            } else if (!bare.empty() && l.ends_with(bare)) {
                b.header = l.substr(0, l.size() - bare.size());
                while (!b.header.empty() && b.header.back() == ' ') b.header.pop_back();
                b.expected.push_back("");
            } else {
                b.error = "no \"" + sep + "\" in the line";
            }
            blocks.push_back(std::move(b));
            continue;
        }
        if (!format.opens.empty()) {
            b.header = l.substr(format.opens.size());
            bool separated = false;
            for (; i < lines.size() && !opens(lines[i]); ++i) {
                if (!separated && lines[i] == format.separator) {
                    separated = true;
                    continue;
                }
                (separated ? b.expected : b.text).push_back(lines[i]);
            }
            for (auto* part : {&b.text, &b.expected})
                while (!part->empty() && is_blank(part->back())) part->pop_back();
            if (!separated) b.error = "no " + format.separator + " line in the block";
            blocks.push_back(std::move(b));
            continue;
        }
        if (format.stands_alone && format.stands_alone(b.header)) {
            blocks.push_back(std::move(b));
            continue;
        }
        if (format.text_line_count >= 0) {
            for (int k = 0; k < format.text_line_count && i < lines.size(); ++k) b.text.push_back(lines[i++]);
        } else {
            while (i < lines.size() && lines[i] != format.separator && !lines[i].empty())
                b.text.push_back(lines[i++]);
        }
        if (i >= lines.size() || lines[i] != format.separator) {
            b.error = "no " + format.separator + " line after the text";
            blocks.push_back(std::move(b));
            continue;
        }
        ++i;
        while (i < lines.size() && !lines[i].empty()) b.expected.push_back(lines[i++]);
        blocks.push_back(std::move(b));
    }
    return blocks;
}

// The blocks of every file in tests/fixtures/FOLDER ending in `extension`, files in name order.
// No such file gives one block with the error, so the suite fails instead of running nothing.
inline std::vector<CaseBlock> read_case_files(const std::string& folder, std::string_view extension,
                                              const CaseFormat& format) {
    std::vector<std::string> files;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(fixture_path(folder), ec))
        if (entry.path().string().ends_with(extension)) files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());
    std::vector<CaseBlock> blocks;
    for (const std::string& f : files)
        for (CaseBlock& b : read_case_file(f, format)) blocks.push_back(std::move(b));
    if (blocks.empty()) blocks.push_back({fixture_path(folder), folder, 0, 0, "", {}, {}, "no case files"});
    return blocks;
}

// The blocks of a list that `keep` accepts (the cases among set-up lines, say).
inline std::vector<CaseBlock> only(std::vector<CaseBlock> blocks,
                                   const std::function<bool(const CaseBlock&)>& keep) {
    std::erase_if(blocks, [&](const CaseBlock& b) { return b.error.empty() && !keep(b); });
    return blocks;
}

// A test name for a block: the file's stem and the header's line ("functions_L12").
inline std::string case_name(const testing::TestParamInfo<CaseBlock>& info) {
    std::string stem = std::filesystem::path(info.param.file).stem().string();
    for (char& c : stem)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return stem + "_L" + std::to_string(info.param.line);
}

inline void PrintTo(const CaseBlock& b, std::ostream* os) {
    *os << b.where() << ": " << b.header;
}

}  // namespace support
