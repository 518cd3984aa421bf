// One stored profile setting: settings/<id>.bin under a profile's folder. A 24-byte header
// (magic, version, id, type, size, CRC-32 of the bytes; little-endian words) and then exactly the
// setting's bytes. Every check a record can fail is named, so the store can log why it set the
// file aside.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace zev::online {

inline constexpr uint32_t kSettingsFileMagic = 0x54535250;  // "PRST"
inline constexpr uint32_t kSettingsFileVersion = 1;
inline constexpr uint32_t kSettingsFileHeaderBytes = 24;
// A record file larger than this is refused before it is read.
inline constexpr uint32_t kSettingsFileMaxBytes = 4096;

// The data type a setting id carries in its top four bits, and its largest size in bits 16..27.
constexpr uint32_t SettingIdType(uint32_t id) { return id >> 28; }
constexpr uint32_t SettingIdMaxBytes(uint32_t id) { return (id >> 16) & 0xFFFu; }

struct SettingValue {
  uint32_t id = 0;
  uint32_t type = 0;
  std::vector<uint8_t> bytes;  // an int32 setting holds its 4 little-endian bytes
};

// The file's bytes for the setting.
std::vector<uint8_t> EncodeSettingsFile(const SettingValue& value);

// Decodes a record file that should hold setting `expected_id`: the value, or none with the
// fault in *fault (truncated header, wrong magic, version, id, type, size, a size beyond the id's
// limit, trailing or missing bytes, a CRC mismatch).
std::optional<SettingValue> DecodeSettingsFile(std::span<const uint8_t> file, uint32_t expected_id,
                                               std::string* fault);

}  // namespace zev::online
