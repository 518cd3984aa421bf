// Writes what the string compiler makes: the language string file (five sections, English the
// default) and the three headers compiled into the title: the string ids' names, the built-in
// key table and the fixed texts. Output depends only on the sources, so two builds give the same bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/xtlo/xtlo_source.h"

namespace xtlo {

// The string file: header, directory (section table, then the name index of every distinct key,
// sorted as unsigned bytes, each mapping to the lowest id with that key), then one section per
// language with a text for every id in UTF-16BE.
std::vector<uint8_t> BuildStringFile(const StringSources& sources);

// Header (include path strings/string_keys.h): the built-in key table, ended by id 0.
std::string KeyTableHeader(const StringSources& sources);
// Header (include path strings/string_ids.h): StringId::<name> = id for every string.
std::string StringIdHeader(const StringSources& sources);
// Header (include path strings/fixed_texts.h): one constant per fixed text or format.
std::string FixedTextHeader(const StringSources& sources);

}  // namespace xtlo
