/*
 * Turns a profile's TOML text into a checked ProfileFile and back. Parsing never fails as a whole:
 * each field is checked by itself, a bad one keeps its default and adds a fault, and the has_name
 * and has_xuid flags tell the caller whether the two required fields can be used. Lines the config
 * reader could not parse are reported first, and the field checks then avoid reporting them again
 * as missing. Formatting writes the XUID in the same 16-digit form that parsing demands.
 */
#include "runtime/online/profile_file.h"

#include <algorithm>
#include <charconv>
#include <set>
#include <sstream>

#include <fmt/format.h>
#include <toml++/toml.h>

#include "runtime/cvar/config_file.h"

namespace zev::online {

namespace {

// Digits of either case are accepted. The end test refuses text that only begins with hex: in
// "0x00000000000012" reading stops at the x. Sixteen digits fill 64 bits exactly, so the value
// cannot overflow.
std::optional<uint64_t> ParseXuid(std::string_view text) {
  if (text.size() != 16) return std::nullopt;
  uint64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Bytes of 0x80 and above fail whether char is signed or not: they are either negative or greater
// than 0x7E.
bool IsDrawable(char c) { return c >= 0x20 && c <= 0x7E; }

}  // namespace

ParsedProfile ParseProfileFile(std::string_view text, const std::string& source_name) {
  ParsedProfile parsed;
  // The config reader drops each line that does not parse and keeps the rest, so one bad line
  // costs only its own field.
  std::vector<cvar::ConfigProblem> problems;
  const std::optional<toml::table> read = cvar::ParseConfigText(text, source_name, &problems);
  std::set<std::string> unparsed;  // keys whose line did not parse: already reported
  for (cvar::ConfigProblem& problem : problems) {
    unparsed.insert(problem.key);
    parsed.faults.push_back({problem.line, problem.key, std::move(problem.what)});
  }
  const toml::table none;
  const toml::table& table = read ? *read : none;
  auto fault = [&](std::string_view field, std::string what) {
    const toml::node* node = table.get(field);
    // A field whose line did not parse is absent from the table too; without this test it would
    // get a second fault for being missing.
    if (node == nullptr && unparsed.contains(std::string(field))) return;
    parsed.faults.push_back({node != nullptr ? static_cast<uint32_t>(node->source().begin.line) : 0,
                             std::string(field), std::move(what)});
  };
  ProfileFile& profile = parsed.file;
  if (const auto name = table["name"].value_exact<std::string>(); !name) {
    fault("name", "is missing or not a string");
  } else if (name->empty() || name->size() > kProfileNameMaxChars) {
    fault("name", fmt::format("must have 1 to {} characters", kProfileNameMaxChars));
  } else if (!std::all_of(name->begin(), name->end(), IsDrawable)) {
    fault("name", "holds a character that cannot be shown");
  } else {
    profile.name = *name;
    parsed.has_name = true;
  }
  if (const auto xuid_text = table["xuid"].value_exact<std::string>(); !xuid_text) {
    fault("xuid", "is missing or not a string");
  } else if (const std::optional<uint64_t> xuid = ParseXuid(*xuid_text); !xuid) {
    fault("xuid", "is not 16 hex digits");
  } else if (*xuid == 0) {
    fault("xuid", "is 0, which names nobody");
  } else {
    profile.xuid = *xuid;
    parsed.has_xuid = true;
  }
  if (const toml::node* online = table.get("online"); online != nullptr) {
    if (!online->is_boolean()) {
      fault("online", "is not true or false");
    } else {
      profile.online = online->value<bool>().value_or(true);
    }
  }
  if (const toml::node* setting = table.get("setting_10040024"); setting != nullptr) {
    const auto value = setting->value_exact<int64_t>();
    // Checked as 64 bits before narrowing: 2147483648 is a fault and does not wrap to a negative
    // setting.
    if (!value || *value < INT32_MIN || *value > INT32_MAX) {
      fault("setting_10040024", "is not a 32-bit integer");
    } else {
      profile.system_setting = static_cast<int32_t>(*value);
    }
  }
  if (const toml::node* pad = table.get("pad"); pad != nullptr) {
    const auto value = pad->value_exact<int64_t>();
    if (!value || *value < -1 || *value > 3) {
      fault("pad", "is not -1, 0, 1, 2 or 3");
    } else {
      profile.pad = static_cast<int32_t>(*value);
    }
  }
  return parsed;
}

std::string FormatProfileFile(const ProfileFile& profile) {
  toml::table table;
  table.insert("name", profile.name);
  table.insert("xuid", XuidFolderName(profile.xuid));
  table.insert("online", profile.online);
  table.insert("setting_10040024", int64_t{profile.system_setting});
  // Left out when negative, which reads back as the default of -1.
  if (profile.pad >= 0) table.insert("pad", int64_t{profile.pad});
  std::ostringstream out;
  out << table << '\n';
  return out.str();
}

std::string XuidFolderName(uint64_t xuid) { return fmt::format("{:016X}", xuid); }

// Dropped characters do not count towards the limit. The result can be empty, which
// ParseProfileFile would refuse as a name.
std::string DrawableProfileName(std::string_view name) {
  std::string out;
  for (char c : name) {
    if (IsDrawable(c) && out.size() < kProfileNameMaxChars) out.push_back(c);
  }
  return out;
}

}  // namespace zev::online
