// A profile's description, profiles/<xuid>/profile.toml:
//   name = "Ada"                  at most 15 characters
//   xuid = "E000F00D12345678"     16 hex digits, never 0
//   online = true                 signs in online (state 2), else locally (state 1)
//   setting_10040024 = 0          the profile's system setting of that id
//   pad = 0                       the pad it signs in on at start; absent: none
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zev::online {

inline constexpr size_t kProfileNameMaxChars = 15;
// The name a profile takes when nothing better is known.
inline constexpr const char* kDefaultProfileName = "Player";
inline constexpr uint32_t kSystemSettingId = 0x10040024;

struct ProfileFile {
  std::string name;
  uint64_t xuid = 0;
  bool online = true;
  int32_t system_setting = 0;
  int32_t pad = -1;  // -1: not signed in at start
};

// A field of a profile file that failed its checks: its 1-based line (0: the field is missing),
// the field's name and why.
struct ProfileFieldFault {
  uint32_t line = 0;
  std::string field;
  std::string what;
};

// What a profile file's text gives, field by field.
struct ParsedProfile {
  ProfileFile file;       // the fields that checked; the defaults for the others (name empty)
  bool has_name = false;  // the name checked
  bool has_xuid = false;  // the XUID checked
  // One per field that failed its checks: a line that does not parse (its key's field), a
  // missing name or XUID, a mistyped value, an XUID of 0 or not 16 hex digits, an empty name or
  // one over 15 characters or with control characters, a pad outside -1..3. Unknown keys are
  // left alone.
  std::vector<ProfileFieldFault> faults;
};

// Parses the file's text; source_name names it in the parser's words.
ParsedProfile ParseProfileFile(std::string_view text, const std::string& source_name = "profile");

// The file's text for the profile.
std::string FormatProfileFile(const ProfileFile& profile);

// The folder name of an XUID: 16 upper-case hex digits.
std::string XuidFolderName(uint64_t xuid);

// The name cut to what a profile may hold: characters outside printable ASCII dropped, then at
// most 15 kept.
std::string DrawableProfileName(std::string_view name);

}  // namespace zev::online
