// Logging: one logger per category ("core", "cpu", "title", ...), all writing to the same sinks
// (the run's log file, standard error for warnings, and any sink added with AddSink, see
// log_sinks.h). Before InitLogging, lines go to standard error and are kept so the log file
// receives them too.
//
// This header is what every logging file includes, so it stays light: the call sites check the
// format at compile time and hand the arguments over type-erased; the logging library behind it
// is only seen by log_sinks.h and logging.cpp.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include <fmt/core.h>

namespace zev {

// The levels, lowest first (the same order as the logging library's).
enum class Severity : int { kTrace = 0, kDebug, kInfo, kWarn, kError, kCritical, kOff };

struct LogConfig {
  std::optional<std::string> log_file;  // explicit file; none: a new file per run in log_folder
  std::string level = "info";           // default level of every category
  std::map<std::string, std::string> category_levels;  // per-category overrides
  std::string app_name = "zev";         // names the per-run file
  std::string log_folder;               // UTF-8; empty: the current folder's "logs"
};

// Standard-error logging for everything that happens before InitLogging.
void InitLoggingEarly();

LogConfig BuildLogConfig(std::optional<std::string> log_file, std::string_view level,
                         std::map<std::string, std::string> category_levels);

// Opens the log file and applies the levels. When the folder cannot be created, logs to standard
// error only and says so with a warning. Calling it again replaces the log file and the levels.
// Returns the path of the log file (empty when none).
std::filesystem::path InitLogging(const LogConfig& config);

// Changes the default level of every category while running (a category given its own level
// keeps it). The flags that set it are wired up in runtime/cvar/log_flags.h.
void SetDefaultLogLevel(Severity level);

void FlushLogging();

// Returns the id of the named category, creating it on first use. Thread-safe.
uint16_t RegisterLogCategory(std::string_view name);

// True when the category exists and admits the level.
bool LogEnabled(uint16_t category, Severity level);
// Formats and writes one line through the category's logger, with the caller's source location.
void LogFormatted(uint16_t category, Severity level, const char* file, int line,
                  const char* function, fmt::string_view format, fmt::format_args args);

template <typename... Args>
void LogAt(uint16_t category, Severity level, const char* file, int line, const char* function,
           fmt::format_string<Args...> format, Args&&... args) {
  LogFormatted(category, level, file, line, function, format, fmt::make_format_args(args...));
}

// The level text logging runs at: log_verbose turns exactly "info" into "trace"; every other
// text (including "INFO") is left as it is.
std::string EffectiveLogLevel(std::string_view level, bool verbose);

// Parses a level text ("trace", "debug", "info", "warn", "error", "critical", "off"); case
// matters; an unknown text gives none.
std::optional<Severity> ParseLogLevel(std::string_view text);

// The path InitLogging opened (empty before, or when logging only to standard error).
std::filesystem::path CurrentLogFile();

}  // namespace zev

// Writes through the category's logger when it exists and admits the level, with the caller's
// source location. The arguments are evaluated only when the line is written.
#define ZEV_LOG_AT(category_id, lvl, ...)                                                \
  do {                                                                                 \
    const uint16_t zev_log_category_ = (category_id);                                  \
    if (::zev::LogEnabled(zev_log_category_, lvl)) {                                   \
      ::zev::LogAt(zev_log_category_, lvl, __FILE__, __LINE__,                         \
                   static_cast<const char*>(__func__), __VA_ARGS__);                   \
    }                                                                                  \
  } while (0)
#define ZEV_LOG_TRACE(cat, ...) ZEV_LOG_AT(cat, ::zev::Severity::kTrace, __VA_ARGS__)
#define ZEV_LOG_DEBUG(cat, ...) ZEV_LOG_AT(cat, ::zev::Severity::kDebug, __VA_ARGS__)
#define ZEV_LOG_INFO(cat, ...) ZEV_LOG_AT(cat, ::zev::Severity::kInfo, __VA_ARGS__)
#define ZEV_LOG_WARN(cat, ...) ZEV_LOG_AT(cat, ::zev::Severity::kWarn, __VA_ARGS__)
#define ZEV_LOG_ERROR(cat, ...) ZEV_LOG_AT(cat, ::zev::Severity::kError, __VA_ARGS__)
#define ZEV_LOG_CRITICAL(cat, ...) ZEV_LOG_AT(cat, ::zev::Severity::kCritical, __VA_ARGS__)
