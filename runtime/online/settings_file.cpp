/*
 * Turns one profile setting into a self-checking byte record and back. Encoding lays out six
 * little-endian words and then the payload. Decoding reads the words at the same offsets and
 * compares them with the id the caller expects before it copies the payload out. The two must
 * change together, since the offsets are written out by hand on the reading side.
 */
#include "runtime/online/settings_file.h"

#include <zlib.h>

#include <fmt/format.h>

namespace zev::online {

namespace {

void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Does no bounds check: the caller must have made sure that at + 4 bytes exist.
uint32_t GetU32(std::span<const uint8_t> in, size_t at) {
  return uint32_t{in[at]} | uint32_t{in[at + 1]} << 8 | uint32_t{in[at + 2]} << 16 |
         uint32_t{in[at + 3]} << 24;
}

// The inner call yields zlib's starting value, so an empty payload has CRC 0.
uint32_t Crc(std::span<const uint8_t> bytes) {
  return static_cast<uint32_t>(
      crc32(crc32(0L, Z_NULL, 0), bytes.data(), static_cast<uInt>(bytes.size())));
}

}  // namespace

// Checks nothing itself: a type or size that disagrees with the id is written as given, and
// DecodeSettingsFile then refuses the record.
std::vector<uint8_t> EncodeSettingsFile(const SettingValue& value) {
  std::vector<uint8_t> out;
  out.reserve(kSettingsFileHeaderBytes + value.bytes.size());
  PutU32(out, kSettingsFileMagic);
  PutU32(out, kSettingsFileVersion);
  PutU32(out, value.id);
  PutU32(out, value.type);
  PutU32(out, static_cast<uint32_t>(value.bytes.size()));
  PutU32(out, Crc(value.bytes));
  out.insert(out.end(), value.bytes.begin(), value.bytes.end());
  return out;
}

std::optional<SettingValue> DecodeSettingsFile(std::span<const uint8_t> file, uint32_t expected_id,
                                               std::string* fault) {
  auto fail = [&](std::string why) -> std::optional<SettingValue> {
    if (fault != nullptr) *fault = std::move(why);
    return std::nullopt;
  };
  if (file.size() > kSettingsFileMaxBytes) {
    return fail(fmt::format("{} bytes, more than the {} a record may have", file.size(),
                            kSettingsFileMaxBytes));
  }
  // Must come before the first GetU32, and it also keeps the size subtraction below from wrapping.
  if (file.size() < kSettingsFileHeaderBytes) {
    return fail(fmt::format("truncated header ({} of {} bytes)", file.size(),
                            kSettingsFileHeaderBytes));
  }
  if (GetU32(file, 0) != kSettingsFileMagic) return fail("not a settings record (wrong magic)");
  if (const uint32_t version = GetU32(file, 4); version != kSettingsFileVersion) {
    return fail(fmt::format("unknown version {}", version));
  }
  SettingValue value;
  value.id = GetU32(file, 8);
  value.type = GetU32(file, 12);
  const uint32_t size = GetU32(file, 16);
  const uint32_t crc = GetU32(file, 20);
  if (value.id != expected_id) {
    return fail(fmt::format("holds setting {:08X}, not {:08X}", value.id, expected_id));
  }
  // Type and size limit both come from the id: 0x10040002 gives type 1 and at most 4 bytes.
  if (value.type != SettingIdType(expected_id)) {
    return fail(fmt::format("type {} where the setting's id says {}", value.type,
                            SettingIdType(expected_id)));
  }
  if (size > SettingIdMaxBytes(expected_id)) {
    return fail(fmt::format("size {} beyond the setting's limit of {}", size,
                            SettingIdMaxBytes(expected_id)));
  }
  // Exact match, so cut and overlong files both fail: a 28-byte file must declare 4.
  if (file.size() - kSettingsFileHeaderBytes != size) {
    return fail(fmt::format("header says {} bytes, the file holds {}", size,
                            file.size() - kSettingsFileHeaderBytes));
  }
  const std::span<const uint8_t> bytes = file.subspan(kSettingsFileHeaderBytes);
  if (Crc(bytes) != crc) return fail("CRC-32 mismatch");
  value.bytes.assign(bytes.begin(), bytes.end());
  return value;
}

}  // namespace zev::online
