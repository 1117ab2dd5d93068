// Internal: the dotted property paths that Describe and Modify name ("t_title.X",
// "DataWindow.Header.1.Color", "rep_detail.Object.DataWindow.Objects").
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace rt::dw {

// The segments of a path, lower-cased: objects, bands and properties are named without case.
std::vector<std::string> path_segments(std::string_view path);
// Segments `from` to the end, joined by ".".
std::string join_segments(const std::vector<std::string>& segs, std::size_t from);
// "header.N.…" and "trailer.N.…" name the bands of group N: N, -1 when N is not a level, 0 when the
// path is not a group band path.
int group_level(const std::vector<std::string>& segs);

}  // namespace rt::dw
