// The flag registry: every setting of the runtime and the shell is a named flag with a type, a
// category, a help text and text setter/getter callables. Values come from the command line, the
// environment and the TOML configuration file; a higher source is never overridden by a lower one.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zev::cvar {

// Type codes of a flag. The registry uses them to check configuration values and for --help.
enum FlagType : uint32_t {
  kTypeBool = 0,
  kTypeInt32 = 1,
  kTypeUint32 = 2,
  kTypeInt64 = 3,
  kTypeUint64 = 4,
  kTypeDouble = 5,
  kTypeString = 6,
  kTypePath = 7,
  kTypeStringList = 8,
};

// When a change takes effect. kStartup flags are read once at start; kLive flags may be changed
// while the program runs (their change callbacks apply them).
enum class Lifecycle : uint32_t {
  kStartup = 0,
  kLive = 1,
};

// Where a value came from, lowest precedence first.
enum class Source : uint32_t {
  kDefault = 0,
  kConfigFile = 1,
  kEnvironment = 2,
  kCommandLine = 3,
  kRuntime = 4,  // set while running (settings overlay, set_var); always applied
};

struct FlagEntry {
  std::string name;
  uint32_t type = kTypeString;
  std::string category;
  std::string help;
  std::function<bool(std::string_view)> setter;  // returns false when the text is not accepted
  std::function<std::string()> getter;
  std::function<void()> reset;  // back to the default; may be empty
  Lifecycle lifecycle = Lifecycle::kLive;
  Source source = Source::kDefault;
  std::string default_value;
  // The values the setter takes, in words ("a whole number from 64 to 8192"), said when it
  // refuses one; empty when it takes any text.
  std::string accepted;
};

// Parses argv: "--name=value", "--name value" and, for bool flags, a bare "--name" (true).
// "--help" (or "-h") prints every flag with its help text and ends the process with status 0;
// "--version" prints the text SetVersionText gave and ends it with status 0. An unknown flag is
// reported on stderr (and logged once logging starts) and ignored; a refused value is reported
// with the values the flag takes. Returns the positional arguments (argv[0] excluded).
std::vector<std::string> Init(int argc, char** argv);

// The line "--version" prints (the program's name, version and build). Until it is set,
// "--version" is an unknown flag.
void SetVersionText(std::string text);

// Applies ZEV_<NAME> environment variables (the flag name in capitals) to the flags that the
// command line did not set.
void ApplyEnvironment();

struct ConfigFile;  // runtime/cvar/config_file.h

// Applies the flags of a configuration file already read: top-level keys or keys inside a table
// named after any category; tables registered with RegisterConfigSection are left to their
// readers. Every bad key (syntax error, unknown name, wrong type, refused value) logs one error
// naming the file, line and key and is skipped; the rest of the file still applies (a line with a
// syntax error was dropped when the file was read). Past the file's first 100 bad lines, its
// readers' included, the rest are only counted: the caller closes config.bad_lines after the
// last reader. Flags set on the command line or in the environment win. Returns false when the
// file could not be read or parsed at all.
bool ApplyConfig(const ConfigFile& config);

// Reads the TOML file (ReadConfigFile) and applies its flags (ApplyConfig), for a caller that
// wants only the flags of it; the count of bad lines past the first 100 closes its report.
bool LoadConfig(const std::filesystem::path& file);

// Writes every flag whose value differs from its default into the file (atomically: temporary
// file, then rename), grouped in one table per category, keeping sections other readers own.
bool SaveConfig(const std::filesystem::path& file);

// Tables of the configuration file that belong to another reader (the log levels, the key map)
// and that LoadConfig therefore leaves alone.
void RegisterConfigSection(std::string name);

// Adds the flag; false (and nothing changes) when a flag of that name already exists.
bool RegisterFlag(FlagEntry entry);
void UnregisterFlag(std::string_view name);

// Sets a flag from text as the given source would; false for an unknown flag, a refused text, or
// a lower source than the one that set it last.
bool SetFlag(std::string_view name, std::string_view value, Source source = Source::kRuntime);
std::optional<std::string> GetFlag(std::string_view name);

// A copy of every entry, sorted by category then name (for --help and the settings overlay).
std::vector<FlagEntry> ListFlags();

// Called after every successful set of the named flag, with its name and new value text.
// Returns an id for UnregisterChangeCallback.
uint64_t RegisterChangeCallback(std::string name,
                                std::function<void(std::string_view, std::string_view)> callback);
void UnregisterChangeCallback(uint64_t id);

// Registers one flag for its lifetime: registration at construction, removal at destruction
// when this registrar added it.
class FlagRegistrar {
 public:
  explicit FlagRegistrar(FlagEntry entry);
  ~FlagRegistrar();
  FlagRegistrar(const FlagRegistrar&) = delete;
  FlagRegistrar& operator=(const FlagRegistrar&) = delete;

  // Edits the registered entry in place (e.g. its lifecycle). No effect when not registered.
  FlagRegistrar& apply_(const std::function<void(FlagEntry&)>& edit);
  FlagRegistrar& lifecycle(uint32_t value);

  bool registered() const { return !name_.empty(); }

 private:
  std::string name_;
};

// Text forms of the typed storages.
bool ParseBool(std::string_view flag_name, std::string_view text);
std::string FormatBool(bool value);

// Builds the entry of a typed storage; used by the ZEV_DEFINE_* macros.
FlagEntry MakeBoolEntry(const char* name, bool* storage, bool default_value, const char* category,
                        const char* help);
FlagEntry MakeStringEntry(const char* name, std::string* storage, const char* default_value,
                          const char* category, const char* help, uint32_t type = kTypeString);
FlagEntry MakeInt32Entry(const char* name, int32_t* storage, int32_t default_value,
                         const char* category, const char* help);
FlagEntry MakeUint32Entry(const char* name, uint32_t* storage, uint32_t default_value,
                          const char* category, const char* help);
// A whole number from min to max: any other value is refused (and the refusal says the range).
FlagEntry MakeUint32RangeEntry(const char* name, uint32_t* storage, uint32_t default_value,
                               uint32_t min, uint32_t max, const char* category, const char* help);
FlagEntry MakeDoubleEntry(const char* name, double* storage, double default_value,
                          const char* category, const char* help);
FlagEntry MakeStringListEntry(const char* name, std::vector<std::string>* storage,
                              const char* category, const char* help);

}  // namespace zev::cvar

// Defines a typed flag storage cvars::name, registered under "name" at static initialisation.
// Declare it elsewhere with ZEV_DECLARE_*.
#define ZEV_DEFINE_bool(name, def, help, cat)                                                  \
  namespace cvars { bool name = def; }                                                        \
  static ::zev::cvar::FlagRegistrar zev_flag_registrar_##name(                                \
      ::zev::cvar::MakeBoolEntry(#name, &cvars::name, def, cat, help))
#define ZEV_DEFINE_string(name, def, help, cat)                                                \
  namespace cvars { std::string name = def; }                                                 \
  static ::zev::cvar::FlagRegistrar zev_flag_registrar_##name(                                \
      ::zev::cvar::MakeStringEntry(#name, &cvars::name, def, cat, help))
#define ZEV_DEFINE_path(name, def, help, cat)                                                  \
  namespace cvars { std::string name = def; }                                                 \
  static ::zev::cvar::FlagRegistrar zev_flag_registrar_##name(                                \
      ::zev::cvar::MakeStringEntry(#name, &cvars::name, def, cat, help, ::zev::cvar::kTypePath))
#define ZEV_DEFINE_int32(name, def, help, cat)                                                 \
  namespace cvars { int32_t name = def; }                                                     \
  static ::zev::cvar::FlagRegistrar zev_flag_registrar_##name(                                \
      ::zev::cvar::MakeInt32Entry(#name, &cvars::name, def, cat, help))
#define ZEV_DEFINE_uint32(name, def, help, cat)                                                \
  namespace cvars { uint32_t name = def; }                                                    \
  static ::zev::cvar::FlagRegistrar zev_flag_registrar_##name(                                \
      ::zev::cvar::MakeUint32Entry(#name, &cvars::name, def, cat, help))
#define ZEV_DEFINE_uint32_range(name, def, min, max, help, cat)                                \
  namespace cvars { uint32_t name = def; }                                                    \
  static ::zev::cvar::FlagRegistrar zev_flag_registrar_##name(                                \
      ::zev::cvar::MakeUint32RangeEntry(#name, &cvars::name, def, min, max, cat, help))
#define ZEV_DEFINE_double(name, def, help, cat)                                                \
  namespace cvars { double name = def; }                                                      \
  static ::zev::cvar::FlagRegistrar zev_flag_registrar_##name(                                \
      ::zev::cvar::MakeDoubleEntry(#name, &cvars::name, def, cat, help))
#define ZEV_DEFINE_string_list(name, help, cat)                                                \
  namespace cvars { std::vector<std::string> name; }                                          \
  static ::zev::cvar::FlagRegistrar zev_flag_registrar_##name(                                \
      ::zev::cvar::MakeStringListEntry(#name, &cvars::name, cat, help))

#define ZEV_DECLARE_bool(name) namespace cvars { extern bool name; }
#define ZEV_DECLARE_string(name) namespace cvars { extern std::string name; }
#define ZEV_DECLARE_path(name) namespace cvars { extern std::string name; }
#define ZEV_DECLARE_int32(name) namespace cvars { extern int32_t name; }
#define ZEV_DECLARE_uint32(name) namespace cvars { extern uint32_t name; }
#define ZEV_DECLARE_double(name) namespace cvars { extern double name; }
#define ZEV_DECLARE_string_list(name) namespace cvars { extern std::vector<std::string> name; }
