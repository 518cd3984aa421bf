// SetupEnvironment: folders, configuration file and logging.
#include "app/zev_app.h"

#include "app/shell_log.h"
#include "runtime/base/filesystem.h"
#include "runtime/base/quoted_text.h"
#include "runtime/cvar/config_file.h"
#include "runtime/cvar/cvar.h"
#include "runtime/cvar/log_flags.h"
#include "runtime/cvar/runtime_flags.h"
#include "runtime/input/keyboard_map.h"
#include "runtime/logging/log_capture_sink.h"
#include "runtime/logging/log_sinks.h"

namespace zev {

bool ZevApp::SetupEnvironment() {
  const std::filesystem::path exe = filesystem::GetExecutableFolder();
  // The configuration file is loaded before the folders are resolved: it is where the shipped
  // build names its game data folder, so its folder settings must count. Its own path depends on
  // nothing a flag sets.
  const std::filesystem::path config_file = exe / (GetName() + ".toml");
  // It is read once: the flags, the log levels and the key map each take their own tables from
  // it, and its faults are reported once, by the flag reader.
  std::error_code ec;
  const bool config_exists = std::filesystem::exists(config_file, ec);
  cvar::ConfigFile settings;
  if (config_exists) {
    settings = cvar::ReadConfigFile(config_file);
    cvar::ApplyConfig(settings);
  }

  PathConfig paths;
  paths.game_data_root = cvars::game_data_root;
  paths.user_data_root = cvars::user_data_root.empty()
                             ? filesystem::GetUserFolder() / GetName()
                             : std::filesystem::path(cvars::user_data_root);
  paths.update_data_root = cvars::update_data_root;
  paths.cache_root = cvars::cache_root.empty() ? paths.user_data_root / "cache"
                                               : std::filesystem::path(cvars::cache_root);
  paths.metadata_root = cvars::metadata_root;
  paths.config_file = config_file;
  OnEditPaths(paths);

  config_path_ = paths.config_file;
  path_config_ = paths;

  const std::string log_file = cvars::log_file;
  const std::string log_level = EffectiveLogLevel(cvars::log_level, cvars::log_verbose);
  auto levels = cvar::CategoryLevelsFromConfig(settings);
  LogConfig log_config = BuildLogConfig(log_file.empty() ? std::nullopt : std::optional(log_file),
                                        log_level, std::move(levels));
  if (log_file.empty()) {
    log_config.app_name = GetName();
    log_config.log_folder = path_to_utf8(exe / "logs");
  }
  InitLogging(log_config);
  cvar::RegisterLogLevelCallback();

  log_sink_ = std::make_shared<LogCaptureSink>();
  AddSink(log_sink_);
  OnLoggingReady();
  // The [keyboard] table of the same file; its faults land in the log just opened. It is the
  // file's last reader: the count of the bad lines none listed closes the file's report.
  input::LoadKeyboardMap(settings);
  settings.bad_lines.Close(settings.path);

  if (config_exists) CORE_DEBUG("Loaded config: {}", text::Quote(path_to_utf8(config_file.filename())));
  CORE_DEBUG("{} starting", GetName());
  if (!paths.game_data_root.empty()) CORE_DEBUG("  Game directory: {}", text::Quote(path_to_utf8(paths.game_data_root)));
  if (!paths.user_data_root.empty()) CORE_DEBUG("  User data:      {}", text::Quote(path_to_utf8(paths.user_data_root)));
  if (!paths.update_data_root.empty()) CORE_DEBUG("  Update data:    {}", text::Quote(path_to_utf8(paths.update_data_root)));
  CORE_DEBUG("  Cache root:     {}", text::Quote(path_to_utf8(paths.cache_root)));
  if (!paths.metadata_root.empty()) CORE_DEBUG("  Metadata root:  {}", text::Quote(path_to_utf8(paths.metadata_root)));
  return true;
}

}  // namespace zev
