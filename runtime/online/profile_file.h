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

namespace zev::online {

inline constexpr size_t kProfileNameMaxChars = 15;
inline constexpr uint32_t kSystemSettingId = 0x10040024;

struct ProfileFile {
  std::string name;
  uint64_t xuid = 0;
  bool online = true;
  int32_t system_setting = 0;
  int32_t pad = -1;  // -1: not signed in at start
};

// Parses the file's text; none with the fault in *fault (syntax error with its line, a missing or
// mistyped key, an XUID of 0 or not 16 hex digits, an empty name or one over 15 characters or
// with control characters, a pad outside -1..3).
std::optional<ProfileFile> ParseProfileFile(std::string_view text, std::string* fault);

// The file's text for the profile.
std::string FormatProfileFile(const ProfileFile& profile);

// The folder name of an XUID: 16 upper-case hex digits.
std::string XuidFolderName(uint64_t xuid);

// The name cut to what a profile may hold: characters outside printable ASCII dropped, then at
// most 15 kept.
std::string DrawableProfileName(std::string_view name);

}  // namespace zev::online
