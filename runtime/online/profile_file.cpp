#include "runtime/online/profile_file.h"

#include <charconv>
#include <sstream>

#include <fmt/format.h>
#include <toml++/toml.h>

namespace zev::online {

namespace {

std::optional<uint64_t> ParseXuid(std::string_view text) {
  if (text.size() != 16) return std::nullopt;
  uint64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

bool IsDrawable(char c) { return c >= 0x20 && c <= 0x7E; }

}  // namespace

std::optional<ProfileFile> ParseProfileFile(std::string_view text, std::string* fault) {
  auto fail = [&](std::string why) -> std::optional<ProfileFile> {
    if (fault != nullptr) *fault = std::move(why);
    return std::nullopt;
  };
  toml::table table;
  try {
    table = toml::parse(text);
  } catch (const toml::parse_error& error) {
    return fail(fmt::format("line {}: {}", error.source().begin.line, error.description()));
  }
  ProfileFile profile;
  const auto name = table["name"].value<std::string>();
  if (!name) return fail("'name' is missing or not a string");
  if (name->empty() || name->size() > kProfileNameMaxChars) {
    return fail(fmt::format("'name' must have 1 to {} characters", kProfileNameMaxChars));
  }
  for (char c : *name) {
    if (!IsDrawable(c)) return fail("'name' holds a character that cannot be shown");
  }
  profile.name = *name;
  const auto xuid_text = table["xuid"].value<std::string>();
  if (!xuid_text) return fail("'xuid' is missing or not a string");
  const std::optional<uint64_t> xuid = ParseXuid(*xuid_text);
  if (!xuid) return fail("'xuid' is not 16 hex digits");
  if (*xuid == 0) return fail("'xuid' is 0, which names nobody");
  profile.xuid = *xuid;
  if (const toml::node* online = table.get("online"); online != nullptr) {
    if (!online->is_boolean()) return fail("'online' is not true or false");
    profile.online = online->value<bool>().value_or(true);
  }
  if (const toml::node* setting = table.get("setting_10040024"); setting != nullptr) {
    const auto value = setting->value_exact<int64_t>();
    if (!value || *value < INT32_MIN || *value > INT32_MAX) {
      return fail("'setting_10040024' is not a 32-bit integer");
    }
    profile.system_setting = static_cast<int32_t>(*value);
  }
  if (const toml::node* pad = table.get("pad"); pad != nullptr) {
    const auto value = pad->value_exact<int64_t>();
    if (!value || *value < -1 || *value > 3) return fail("'pad' is not -1, 0, 1, 2 or 3");
    profile.pad = static_cast<int32_t>(*value);
  }
  return profile;
}

std::string FormatProfileFile(const ProfileFile& profile) {
  toml::table table;
  table.insert("name", profile.name);
  table.insert("xuid", XuidFolderName(profile.xuid));
  table.insert("online", profile.online);
  table.insert("setting_10040024", int64_t{profile.system_setting});
  if (profile.pad >= 0) table.insert("pad", int64_t{profile.pad});
  std::ostringstream out;
  out << table << '\n';
  return out.str();
}

std::string XuidFolderName(uint64_t xuid) { return fmt::format("{:016X}", xuid); }

std::string DrawableProfileName(std::string_view name) {
  std::string out;
  for (char c : name) {
    if (IsDrawable(c) && out.size() < kProfileNameMaxChars) out.push_back(c);
  }
  return out;
}

}  // namespace zev::online
