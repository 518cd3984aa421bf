// The names under which sample data sets are found. Every name comes from outside the engine
// (images, search paths, the name hook), and each must name a file below the game data root:
// a bare data-set name is one component (no separator, no device, no ".."), a search path or a
// direct path starts with the game data device and never climbs out of it, and no name is
// longer than a file name buffer holds. A refused name is logged, never cut to another name.
#pragma once

#include <cstddef>
#include <string>

namespace title {

// Longest name, path or built file name the table accepts (characters).
inline constexpr size_t kDataSetNameMax = 127;

// "" when the name is acceptable, else why not.
const char* data_set_bare_name_fault(const char* name);
// For a search path (a directory prefix ending in a separator, or empty) and a direct path.
const char* data_set_path_fault(const char* path);
// search_path + name + the default extension (unless name ends with it); "" with *fault set
// when the result would be too long or a part is refused.
std::string data_set_file_name(const char* search_path, const char* name, const char** fault);

}  // namespace title
