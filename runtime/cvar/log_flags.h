// What the flag registry and the configuration file say about logging: the log_level and
// log_verbose flags while running, and the [log_levels] table. Logging itself knows no flags, so
// the flags reach it from here.
#pragma once

#include <map>
#include <string>

namespace zev::cvar {

struct ConfigFile;  // runtime/cvar/config_file.h

// The [log_levels] table of the configuration file: category name = level text. No file or no
// table gives an empty map. An entry that is not a level text is logged (file, line, category)
// and left out, so that category keeps the default level. The file's syntax errors are the flag
// reader's to report (ApplyConfig); the lines it dropped are simply absent here.
std::map<std::string, std::string> CategoryLevelsFromConfig(const ConfigFile& config);

// From now on, every change of the log_level or log_verbose flag sets the default level of the
// categories (as EffectiveLogLevel gives it; an unknown level text gives info). Calling it again
// does nothing.
void RegisterLogLevelCallback();

}  // namespace zev::cvar
