// Logging on spdlog: one logger per category ("core", "cpu", "title", ...), all writing to the
// same sinks (the run's log file, standard error for warnings, and any sink added with AddSink).
// Before InitLogging, lines go to standard error and are kept so the log file receives them too.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <spdlog/spdlog.h>

namespace zev {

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
void SetDefaultLogLevel(spdlog::level::level_enum level);

void AddSink(std::shared_ptr<spdlog::sinks::sink> sink);
void RemoveSink(const std::shared_ptr<spdlog::sinks::sink>& sink);
void FlushLogging();

// Returns the id of the named category, creating it on first use. Thread-safe.
uint16_t RegisterLogCategory(std::string_view name);
// The category's logger, or null for an unknown id.
spdlog::logger* GetLoggerRaw(uint16_t id);

// The level text logging runs at: log_verbose turns exactly "info" into "trace"; every other
// text (including "INFO") is left as it is.
std::string EffectiveLogLevel(std::string_view level, bool verbose);

// Parses a level text ("trace", "debug", "info", "warn", "error", "critical", "off"); case
// matters; an unknown text gives none.
std::optional<spdlog::level::level_enum> ParseLogLevel(std::string_view text);

// The path InitLogging opened (empty before, or when logging only to standard error).
std::filesystem::path CurrentLogFile();

}  // namespace zev

// Writes through the category's logger when it exists and admits the level, with the caller's
// source location.
#define ZEV_LOG_AT(category_id, lvl, ...)                                                      \
  do {                                                                                       \
    if (auto* zev_logger_ = ::zev::GetLoggerRaw(category_id);                                \
        zev_logger_ && zev_logger_->should_log(lvl)) {                                       \
      zev_logger_->log(::spdlog::source_loc{__FILE__, __LINE__, SPDLOG_FUNCTION}, lvl,       \
                       __VA_ARGS__);                                                         \
    }                                                                                        \
  } while (0)
#define ZEV_LOG_TRACE(cat, ...) ZEV_LOG_AT(cat, ::spdlog::level::trace, __VA_ARGS__)
#define ZEV_LOG_DEBUG(cat, ...) ZEV_LOG_AT(cat, ::spdlog::level::debug, __VA_ARGS__)
#define ZEV_LOG_INFO(cat, ...) ZEV_LOG_AT(cat, ::spdlog::level::info, __VA_ARGS__)
#define ZEV_LOG_WARN(cat, ...) ZEV_LOG_AT(cat, ::spdlog::level::warn, __VA_ARGS__)
#define ZEV_LOG_ERROR(cat, ...) ZEV_LOG_AT(cat, ::spdlog::level::err, __VA_ARGS__)
#define ZEV_LOG_CRITICAL(cat, ...) ZEV_LOG_AT(cat, ::spdlog::level::critical, __VA_ARGS__)
