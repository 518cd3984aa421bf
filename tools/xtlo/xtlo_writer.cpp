/*
 * Lays out the compiled strings as one big-endian binary and prints the same data as C++ header
 * text, all returned in memory. BuildStringFile makes the name index and the language sections
 * first, because the directory in front of them holds their offsets and sizes, and then joins the
 * parts. IndexTable gives the name index and the sections one layout. The headers' texts pass
 * through Literal, so a key in the generated table has the same bytes as in the name index.
 * Callers must supply strings with ascending ids.
 */
#include "tools/xtlo/xtlo_writer.h"

#include <cstdio>
#include <map>
#include <sstream>

#include "runtime/base/big_endian.h"
#include "strings/strings_file.h"

namespace xtlo {

namespace {

// {count, entries offset = 8}, the entries, then the texts each entry points at, offsets from
// the table's start. Units texts are UTF-16BE ended by a zero unit; byte texts end in a zero byte.
std::vector<uint8_t> IndexTable(
    const std::vector<std::pair<uint32_t, std::vector<uint8_t>>>& rows) {
  std::vector<uint8_t> table;
  zev::append_be32(table, static_cast<uint32_t>(rows.size()));
  zev::append_be32(table, 8);
  // Texts start right after the last entry, so kXtloIndexEntrySize has to equal the two 32-bit
  // words written per row. With 8-byte entries, two rows whose texts take 2 and 3 bytes get
  // offsets 24 and 26, and the table is 29 bytes long.
  size_t text_at = 8 + rows.size() * title::kXtloIndexEntrySize;
  for (const auto& [value, text] : rows) {
    zev::append_be32(table, value);
    zev::append_be32(table, static_cast<uint32_t>(text_at));
    text_at += text.size();
  }
  // Must follow the row order of the loop above, which summed the text sizes into offsets.
  for (const auto& row : rows) table.insert(table.end(), row.second.begin(), row.second.end());
  return table;
}

std::vector<uint8_t> Utf16Text(const std::string& codes) {
  std::vector<uint8_t> units;
  // Reading as unsigned char keeps codes from 0x80 up from turning negative. Each code gives one
  // unit, so "A" becomes 00 41 00 00 and an empty text is just the two zero bytes.
  for (unsigned char c : codes) {
    zev::append_be16(units, static_cast<uint16_t>(prismora::fontc::Cp1252ToUnicode(c)));
  }
  units.push_back(0);
  units.push_back(0);
  return units;
}

// A C++ string literal of 8-bit codes: printable ASCII as is, everything else as octal escapes
// (three digits, so a following digit never joins the escape).
std::string Literal(const std::string& codes) {
  std::string out = "\"";
  for (unsigned char c : codes) {
    // A bare quote or backslash would end or alter the literal, and escaping '?' keeps trigraphs
    // from forming. Code 0xE9 followed by "1" comes out as \3511, read back as \351 and then the
    // digit.
    if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\' && c != '?') {
      out += static_cast<char>(c);
    } else {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\%03o", c);
      out += buffer;
    }
  }
  return out + "\"";
}

}  // namespace

std::vector<uint8_t> BuildStringFile(const StringSources& sources) {
  // Name index: std::string compares as unsigned bytes, the order the reader's search expects.
  std::map<std::string, uint32_t> keys;
  // emplace leaves a key that is already present alone, so with ascending ids the lowest wins: if
  // 12 and 40 share a key, it maps to 12.
  for (const StringEntry& entry : sources.strings) keys.emplace(entry.texts[0], entry.id);
  std::vector<std::pair<uint32_t, std::vector<uint8_t>>> key_rows;
  for (const auto& [key, id] : keys) {
    std::vector<uint8_t> text(key.begin(), key.end());
    text.push_back(0);
    key_rows.emplace_back(id, std::move(text));
  }
  const std::vector<uint8_t> name_index = IndexTable(key_rows);

  std::vector<std::vector<uint8_t>> sections;
  for (int l = 0; l < kLanguageCount; ++l) {
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> rows;
    for (const StringEntry& entry : sources.strings) {
      rows.emplace_back(static_cast<uint32_t>(entry.id), Utf16Text(entry.texts[l]));
    }
    sections.push_back(IndexTable(rows));
  }

  // These two offsets count from the directory's start, unlike the section offsets stored further
  // down, which count from the file's start.
  const uint32_t table_offset = title::kXtloDirectorySize;
  const uint32_t index_offset = table_offset + kLanguageCount * title::kXtloSectionEntrySize;
  // Zero filling gives every byte not stored below, such as the rest of a section name's field, a
  // fixed value.
  std::vector<uint8_t> directory(index_offset, 0);
  zev::store_be32(&directory[0], table_offset);
  zev::store_be32(&directory[4], kLanguageCount);
  zev::store_be32(&directory[8], index_offset);
  directory.insert(directory.end(), name_index.begin(), name_index.end());
  while (directory.size() % 4 != 0) directory.push_back(0);

  // Taken after the padding, so the pad bytes count: a directory of 1030 bytes grows to 1032
  // before the first section is placed.
  uint32_t block_at = title::kXtloHeaderSize + static_cast<uint32_t>(directory.size());
  for (int l = 0; l < kLanguageCount; ++l) {
    const size_t entry = table_offset + size_t(l) * title::kXtloSectionEntrySize;
    // The name field must end by byte 16 of the entry, where the offset goes. snprintf cuts a
    // longer name to fit and always terminates it.
    std::snprintf(reinterpret_cast<char*>(&directory[entry]), title::kXtloSectionNameSize, "%s",
                  kSectionNames[l]);
    zev::store_be32(&directory[entry + 16], block_at);
    zev::store_be32(&directory[entry + 20], static_cast<uint32_t>(sections[l].size()));
    block_at += static_cast<uint32_t>(sections[l].size());
  }

  std::vector<uint8_t> file;
  zev::append_be32(file, title::kXtloMagic);
  zev::append_be32(file, title::kXtloVersion);
  zev::append_be32(file, title::kXtloHeaderSize);
  zev::append_be32(file, static_cast<uint32_t>(directory.size()));
  file.insert(file.end(), directory.begin(), directory.end());
  // Same order as the loop that advanced block_at, or the stored offsets would point at the wrong
  // language.
  for (const auto& section : sections) file.insert(file.end(), section.begin(), section.end());
  return file;
}

std::string KeyTableHeader(const StringSources& sources) {
  std::ostringstream out;
  out << "// Written by the string compiler from content/strings; edit the sources, not this.\n"
         "// The built-in key table: each key is both the English text of its slot and the name\n"
         "// under which the string file finds the translation. The table ends at id 0.\n"
         "#pragma once\n\n#include <cstdint>\n\nnamespace title {\n\n"
         "struct StringKeyPair {\n  int32_t id;\n  const char* key;\n};\n\n"
         "inline constexpr StringKeyPair kBuiltinStringKeys[] = {\n";
  for (const StringEntry& entry : sources.strings) {
    if (IsSystemStringId(entry.id)) continue;  // no slot of the title holds them
    out << "    {" << entry.id << ", " << Literal(entry.texts[0]) << "},\n";
  }
  // The end marker works only because no real string has id 0.
  out << "    {0, nullptr},\n};\n\n}  // namespace title\n";
  return out.str();
}

std::string StringIdHeader(const StringSources& sources) {
  std::ostringstream out;
  out << "// Written by the string compiler from content/strings/en.toml; edit the sources, not this.\n"
         "// The one name of every string id (en.toml's `id.kName = \"text\"`). Plain integer\n"
         "// constants, not an enum: ids are held and passed as the integers the menus, text boxes\n"
         "// and floating texts store (a menu item's id is its label's string id).\n"
         "#pragma once\n\n#include <cstdint>\n\nnamespace title::StringId {\n\n";
  // Names are pasted in as they are, so each must be a valid C++ identifier, unique within its
  // namespace.
  for (const StringEntry& entry : sources.strings) {
    if (IsSystemStringId(entry.id)) continue;
    out << "inline constexpr int32_t " << entry.name << " = " << entry.id << ";\n";
  }
  out << "\n}  // namespace title::StringId\n\n"
         "// The system screens' texts: in the string file, never in the title's slots (the shell\n"
         "// reads them from the file for the screens it draws over the game).\n"
         "namespace title::SystemStringId {\n\n";
  for (const StringEntry& entry : sources.strings) {
    if (!IsSystemStringId(entry.id)) continue;
    out << "inline constexpr int32_t " << entry.name << " = " << entry.id << ";\n";
  }
  out << "\n}  // namespace title::SystemStringId\n";
  return out.str();
}

std::string FixedTextHeader(const StringSources& sources) {
  std::ostringstream out;
  out << "// Written by the string compiler from content/strings; edit the sources, not this.\n"
         "// Texts of the title that are the same in every language, and the formats with the\n"
         "// argument kinds the compiler checked (s string, d integer, c character, f float).\n"
         "#pragma once\n\nnamespace title {\n\n"
         "// Section names of the string file, by language: English (the default), German,\n"
         "// French, Spanish, Italian.\n"
         "inline constexpr const char* kStringSectionNames[] = {";
  // Listed in section order, so one language number picks both the name here and the section in
  // the file.
  for (int l = 0; l < kLanguageCount; ++l) out << (l ? ", " : "") << '"' << kSectionNames[l] << '"';
  out << "};\n\n";
  for (const FixedText& text : sources.fixed) {
    // A format taking a string and then an integer gets "(sd)"; one that takes no arguments gets
    // "()".
    if (text.format) out << "// format: (" << text.kinds << ")\n";
    out << "inline constexpr char " << text.name << "[] = " << Literal(text.codes) << ";\n";
  }
  out << "\n}  // namespace title\n";
  return out.str();
}

}  // namespace xtlo
