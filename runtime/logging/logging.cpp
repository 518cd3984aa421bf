#include "runtime/logging/logging.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <mutex>
#include <vector>

#include <spdlog/sinks/dist_sink.h>
#include <spdlog/details/log_msg_buffer.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/stdout_sinks.h>

#include "runtime/base/filesystem.h"
#include "runtime/base/quoted_text.h"
#include "runtime/base/write_target.h"
#include "runtime/logging/log_sinks.h"

namespace zev {
namespace {

constexpr size_t kMaxCategories = 256;
constexpr size_t kEarlyLinesKept = 1024;
constexpr size_t kLogFilesKept = 20;
constexpr const char* kPattern = "[%Y-%m-%d %H:%M:%S.%e] [%t] [%n] [%l] %v";

// The ring of lines logged before the log file opens: the newest kept, and a count of every
// line it took so the file can say how many fell out of it.
class EarlySink final : public spdlog::sinks::base_sink<std::mutex> {
 public:
  explicit EarlySink(size_t kept) : kept_(kept) {}

  // The kept lines, oldest first, and how many older ones were dropped.
  std::vector<spdlog::details::log_msg_buffer> Kept(uint64_t* dropped) {
    std::lock_guard lock(mutex_);
    *dropped = taken_ - lines_.size();
    return {lines_.begin(), lines_.end()};
  }

 protected:
  void sink_it_(const spdlog::details::log_msg& msg) override {
    ++taken_;
    if (lines_.size() == kept_) lines_.pop_front();
    lines_.emplace_back(msg);
  }
  void flush_() override {}

 private:
  const size_t kept_;
  std::deque<spdlog::details::log_msg_buffer> lines_;
  uint64_t taken_ = 0;
};

// The log file. Opened as every file the user names for writing is (never a FIFO, a folder or a
// device), and a write that fails (a full disk) is said once on standard error, after which the
// file takes no more lines: the run goes on without it instead of failing line after line.
class LogFileSink final : public spdlog::sinks::base_sink<std::mutex> {
 public:
  LogFileSink(std::FILE* file, std::string name) : file_(file), name_(std::move(name)) {}
  ~LogFileSink() override { std::fclose(file_); }

 protected:
  void sink_it_(const spdlog::details::log_msg& msg) override {
    if (failed_) return;
    spdlog::memory_buf_t text;
    formatter_->format(msg, text);
    // The file is line-buffered: a failed write of the line shows in the stream's error flag,
    // not always in the count.
    if (std::fwrite(text.data(), 1, text.size(), file_) != text.size() || std::ferror(file_)) {
      Fail();
    }
  }
  void flush_() override {
    if (!failed_ && std::fflush(file_) != 0) Fail();
  }

 private:
  void Fail() {
    const int error = errno;
    failed_ = true;
    std::fprintf(stderr, "log file %s: a write failed (%s); the file takes no more lines\n",
                 name_.c_str(), std::strerror(error));
  }

  std::FILE* file_;
  const std::string name_;
  bool failed_ = false;
};

struct LogState {
  std::mutex mutex;
  std::shared_ptr<spdlog::sinks::dist_sink_mt> dist = std::make_shared<spdlog::sinks::dist_sink_mt>();
  std::shared_ptr<spdlog::sinks::stderr_sink_mt> console;
  std::shared_ptr<EarlySink> early;
  std::shared_ptr<spdlog::sinks::sink> file_sink;
  std::array<std::shared_ptr<spdlog::logger>, kMaxCategories> loggers;
  std::array<std::atomic<spdlog::logger*>, kMaxCategories> raw{};
  std::vector<std::string> names;
  spdlog::level::level_enum default_level = spdlog::level::info;
  std::map<std::string, std::string> category_levels;
  std::filesystem::path log_file;
};

void ensure_console(LogState& s) {
  if (s.console) return;
  s.console = std::make_shared<spdlog::sinks::stderr_sink_mt>();
  s.console->set_pattern(kPattern);
  s.dist->add_sink(s.console);
}

void ensure_early(LogState& s) {
  if (s.early) return;
  s.early = std::make_shared<EarlySink>(kEarlyLinesKept);
  s.dist->add_sink(s.early);
}

LogState& state() {
  // Never destroyed: threads may still log during exit. Lines logged before InitLogging (even
  // before InitLoggingEarly, such as flag parsing) reach standard error and are kept for the file.
  static LogState* s = [] {
    auto* st = new LogState();
    ensure_console(*st);
    ensure_early(*st);
    return st;
  }();
  return *s;
}

spdlog::level::level_enum level_for(const LogState& s, const std::string& name) {
  if (auto it = s.category_levels.find(name); it != s.category_levels.end()) {
    if (auto lvl = ParseLogLevel(it->second)) return ToSpdlogLevel(*lvl);
  }
  return s.default_level;
}

void apply_levels_locked(LogState& s) {
  for (size_t i = 0; i < s.names.size(); ++i) {
    if (s.loggers[i]) s.loggers[i]->set_level(level_for(s, s.names[i]));
  }
}

uint16_t logging_log_category() {
  static const uint16_t id = RegisterLogCategory("logging");
  return id;
}

std::string timestamp_for_file() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char buf[32];
  std::strftime(buf, sizeof(buf), "%Y%m%d-%H%M%S", &tm);
  return buf;
}

void prune_old_logs(const std::filesystem::path& folder, const std::string& app_name) {
  std::error_code ec;
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    const auto name = entry.path().filename().string();
    if (name.rfind(app_name + "-", 0) == 0 && entry.path().extension() == ".log") {
      files.push_back(entry.path());
    }
  }
  if (files.size() <= kLogFilesKept) return;
  std::sort(files.begin(), files.end());
  for (size_t i = 0; i + kLogFilesKept < files.size(); ++i) std::filesystem::remove(files[i], ec);
}

}  // namespace

void InitLoggingEarly() {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  ensure_console(s);
  if (s.log_file.empty()) ensure_early(s);
}

LogConfig BuildLogConfig(std::optional<std::string> log_file, std::string_view level,
                         std::map<std::string, std::string> category_levels) {
  LogConfig config;
  config.log_file = std::move(log_file);
  config.level = std::string(level);
  config.category_levels = std::move(category_levels);
  return config;
}

std::filesystem::path InitLogging(const LogConfig& config) {
  auto& s = state();
  std::shared_ptr<spdlog::sinks::sink> file_sink;
  std::string failure;
  std::filesystem::path path;
  if (config.log_file && !config.log_file->empty()) {
    path = *config.log_file;
  } else {
    std::filesystem::path folder = config.log_folder.empty() ? "logs" : config.log_folder;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec || !std::filesystem::is_directory(folder, ec)) {
      failure = "cannot create log folder '" + text::Quote(path_to_utf8(folder)) +
                "'; logging to standard error only";
    } else {
      prune_old_logs(folder, config.app_name);
      path = folder / (config.app_name + "-" + timestamp_for_file() + "-" +
                       std::to_string(static_cast<long>(::getpid())) + ".log");
    }
  }
  if (!path.empty()) {
    std::string why;
    if (std::FILE* file = OpenWriteTarget(path, false, &why); file != nullptr) {
      // Each line goes to the system as it is logged: a kill, a crash or a signal that ends the
      // process loses none, with nothing to flush on the way out (no handler needs to).
      std::setvbuf(file, nullptr, _IOLBF, 1 << 16);
      file_sink = std::make_shared<LogFileSink>(file, "'" + text::Quote(path_to_utf8(path)) + "'");
      file_sink->set_pattern(kPattern);
    } else {
      failure = "log file '" + text::Quote(path_to_utf8(path)) + "' " + why +
                "; logging to standard error only";
      path.clear();
    }
  }

  const auto default_level = ParseLogLevel(config.level);
  {
    std::lock_guard lock(s.mutex);
    ensure_console(s);
    s.console->set_level(spdlog::level::warn);
    if (s.file_sink) {
      s.dist->remove_sink(s.file_sink);
      s.file_sink->flush();
      s.file_sink.reset();
    }
    if (file_sink) {
      // Lines written before the file existed go first, so the file tells the whole run.
      if (s.early) {
        uint64_t dropped = 0;
        const auto kept = s.early->Kept(&dropped);
        if (dropped > 0 && !kept.empty()) {
          // The ring keeps the newest lines; the file says that older ones are missing.
          const std::string text =
              std::to_string(dropped) + " earlier lines logged before the log file opened were "
              "dropped; the " + std::to_string(kept.size()) + " newest follow";
          spdlog::details::log_msg note("logging", spdlog::level::warn, text);
          note.time = kept.front().time;
          file_sink->log(note);
        }
        for (const auto& msg : kept) file_sink->log(msg);
      }
      s.dist->add_sink(file_sink);
      s.file_sink = file_sink;
    }
    if (s.early) {
      s.dist->remove_sink(s.early);
      s.early.reset();
    }
    s.default_level = ToSpdlogLevel(default_level.value_or(Severity::kInfo));
    s.category_levels = config.category_levels;
    s.log_file = path;
    apply_levels_locked(s);
  }
  if (!failure.empty()) ZEV_LOG_WARN(logging_log_category(), "{}", failure);
  if (!default_level) {
    ZEV_LOG_WARN(logging_log_category(),
                 "Log level '{}' is not one of trace, debug, info, warn, error, critical, off; "
                 "using info",
                 text::Quote(config.level));
  }
  return path;
}

void SetDefaultLogLevel(Severity level) {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  s.default_level = ToSpdlogLevel(level);
  apply_levels_locked(s);
}

void AddSink(std::shared_ptr<spdlog::sinks::sink> sink) {
  sink->set_pattern(kPattern);
  state().dist->add_sink(std::move(sink));
}

void RemoveSink(const std::shared_ptr<spdlog::sinks::sink>& sink) { state().dist->remove_sink(sink); }

void FlushLogging() { state().dist->flush(); }

uint16_t RegisterLogCategory(std::string_view name) {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  for (size_t i = 0; i < s.names.size(); ++i) {
    if (s.names[i] == name) return static_cast<uint16_t>(i);
  }
  if (s.names.size() >= kMaxCategories) return static_cast<uint16_t>(kMaxCategories);
  const size_t id = s.names.size();
  s.names.emplace_back(name);
  auto logger = std::make_shared<spdlog::logger>(std::string(name), s.dist);
  logger->set_level(level_for(s, s.names[id]));
  logger->flush_on(spdlog::level::warn);
  s.loggers[id] = logger;
  s.raw[id].store(logger.get(), std::memory_order_release);
  return static_cast<uint16_t>(id);
}

spdlog::logger* GetLoggerRaw(uint16_t id) {
  if (id >= kMaxCategories) return nullptr;
  return state().raw[id].load(std::memory_order_acquire);
}

bool LogEnabled(uint16_t category, Severity level) {
  const spdlog::logger* logger = GetLoggerRaw(category);
  return logger != nullptr && logger->should_log(ToSpdlogLevel(level));
}

void LogFormatted(uint16_t category, Severity level, const char* file, int line,
                  const char* function, fmt::string_view format, fmt::format_args args) {
  spdlog::logger* logger = GetLoggerRaw(category);
  if (logger == nullptr) return;
  fmt::memory_buffer text;
  fmt::vformat_to(fmt::appender(text), format, args);
  logger->log(spdlog::source_loc{file, line, function}, ToSpdlogLevel(level),
              spdlog::string_view_t(text.data(), text.size()));
}

std::string EffectiveLogLevel(std::string_view level, bool verbose) {
  if (verbose && level == "info") return "trace";
  return std::string(level);
}

std::optional<Severity> ParseLogLevel(std::string_view text) {
  static constexpr std::pair<std::string_view, Severity> kLevels[] = {
      {"trace", Severity::kTrace}, {"debug", Severity::kDebug},
      {"info", Severity::kInfo},   {"warn", Severity::kWarn},
      {"warning", Severity::kWarn}, {"error", Severity::kError},
      {"critical", Severity::kCritical}, {"off", Severity::kOff},
  };
  for (auto [name, level] : kLevels) {
    if (text == name) return level;
  }
  return std::nullopt;
}

std::filesystem::path CurrentLogFile() {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  return s.log_file;
}

}  // namespace zev
