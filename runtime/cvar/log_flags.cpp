/*
 * Links logging to its two sources of configuration. One path picks the usable entries out of the
 * configuration file's level table and returns them without applying them; the other hooks flag
 * changes, so the default level follows the flags at run time.
 */
#include "runtime/cvar/log_flags.h"

#include <mutex>

#include "runtime/base/filesystem.h"
#include "runtime/base/quoted_text.h"
#include "runtime/cvar/config_file.h"
#include "runtime/cvar/runtime_flags.h"
#include "runtime/logging/logging.h"

namespace zev::cvar {

std::map<std::string, std::string> CategoryLevelsFromConfig(const ConfigFile& config) {
  std::map<std::string, std::string> levels;
  const toml::table* table = config.Section("log_levels");
  if (!table) return levels;
  // A bad level is a logging setting, so it is reported in logging's category.
  static const uint16_t logging_log_category = RegisterLogCategory("logging");
  for (const auto& [key, node] : *table) {
    const std::string category(key.str());
    // A node that is not a string gives no value here, so an entry such as gpu = 3 takes the same
    // branch as a misspelt level.
    const auto level = node.value<std::string>();
    if (level && ParseLogLevel(*level)) {
      levels[category] = *level;
    } else if (config.bad_lines.List()) {
      ZEV_LOG_ERROR(logging_log_category,
                    "{}:{}: log level of '{}' is not one of trace, debug, info, warn, error, "
                    "critical, off; the category keeps the default level",
                    text::Quote(path_to_utf8(config.path)), node.source().begin.line,
                    text::Quote(category));
    }
  }
  return levels;
}

void RegisterLogLevelCallback() {
  static std::once_flag registered;
  std::call_once(registered, [] {
    auto on_change = [](std::string_view, std::string_view) {
      // Both arguments are ignored and both flags read afresh, because the level depends on the
      // pair: info with log_verbose on gives trace, whichever changed last.
      SetDefaultLogLevel(ParseLogLevel(EffectiveLogLevel(cvars::log_level, cvars::log_verbose))
                             .value_or(Severity::kInfo));
    };
    RegisterChangeCallback("log_level", on_change);
    RegisterChangeCallback("log_verbose", on_change);
  });
}

}  // namespace zev::cvar
