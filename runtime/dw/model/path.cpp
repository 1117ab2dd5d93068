/*
 * Turns dotted property paths into lower-cased segments and joins segments back into a path. It
 * also recognises the group band form header.N.… or trailer.N.… and reads its level.
 */
#include "runtime/dw/model/path.h"

#include "runtime/dw/syntax/text.h"

namespace rt::dw {

// An empty path yields one empty segment, and "a..b" yields an empty middle segment.
std::vector<std::string> path_segments(std::string_view path) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t dot = path.find('.', start);
        out.push_back(ascii_lower(
            path.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start)));
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    return out;
}

std::string join_segments(const std::vector<std::string>& segs, std::size_t from) {
    std::string out;
    for (std::size_t i = from; i < segs.size(); ++i) {
        if (i > from) out += '.';
        out += segs[i];
    }
    return out;
}

int group_level(const std::vector<std::string>& segs) {
    if (segs.size() < 3 || !(segs[0] == "header" || segs[0] == "trailer")) return 0;
    if (segs[1].empty() || segs[1][0] < '0' || segs[1][0] > '9') return 0;
    int level = 0;
    for (char c : segs[1])
        level = (c >= '0' && c <= '9' && level >= 0 && level < 10000) ? level * 10 + (c - '0') : -1;
    // A level of "0" or "00" gives -1, since 0 is kept to mean "not a group path".
    return level == 0 ? -1 : level;
}

}  // namespace rt::dw
