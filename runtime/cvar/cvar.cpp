/*
 * Keeps one process-wide table of named, typed flags and fills it from the command line, the
 * environment and a TOML file. Init, ApplyEnvironment and ApplyConfig each turn their input into
 * text and hand it to SetFlag, which compares the rank of the source with that of the value in
 * place, runs the entry's setter and then tells the change callbacks. The values themselves live
 * in variables the flag's definer owns; an entry holds closures over a pointer to such a variable,
 * so the variable must outlive the entry. SaveConfig goes the other way, reading the getters and
 * writing the values that differ from their defaults. One recursive mutex guards the table, the
 * callback list and the section names.
 */
#include "runtime/cvar/cvar.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <type_traits>

#include <fmt/format.h>

#include "runtime/base/atomic_file.h"
#include "runtime/base/filesystem.h"
#include "runtime/base/quoted_text.h"
#include "runtime/base/string_util.h"
#include "runtime/base/text_values.h"
#include "runtime/cvar/config_file.h"
#include "runtime/logging/logging.h"

namespace zev::cvar {
namespace {

// One registered listener. Several may share a flag name, so only the id tells them apart when one
// is removed.
struct ChangeCallback {
  uint64_t id;
  std::string name;
  std::function<void(std::string_view, std::string_view)> callback;
};

// Function-local so flags defined in any translation unit can register during static
// initialisation, whatever the order of files.
struct Registry {
  // Recursive because one thread may take it twice: ApplyEnvironment holds it while it calls
  // refusal_detail, which locks again. A plain mutex would deadlock there.
  std::recursive_mutex mutex;
  // Ordered by name, which ListFlags relies on within a category. The transparent comparison lets
  // a string_view be looked up without building a string.
  std::map<std::string, FlagEntry, std::less<>> flags;
  std::vector<ChangeCallback> callbacks;
  // Top-level tables that belong to other readers: ApplyConfig passes over them and SaveConfig
  // carries them over from the old file.
  std::set<std::string, std::less<>> config_sections{"log_levels"};
  // Counts up and is not reused after an unregister, so an old id cannot remove a newer callback.
  uint64_t next_callback_id = 1;
};

Registry& registry() {
  static Registry* instance = new Registry();  // never destroyed: registrars unregister at exit
  return *instance;
}

uint16_t config_log_category() {
  static const uint16_t id = RegisterLogCategory("config");
  return id;
}

// Copies the matching callbacks under the lock and calls them after releasing it here, so a
// callback may register, unregister or set flags without disturbing the loop over the list. One
// that is unregistered after the copy was taken is still called this time.
void notify(const std::string& name, const std::string& value) {
  std::vector<std::function<void(std::string_view, std::string_view)>> to_call;
  {
    auto& reg = registry();
    std::lock_guard lock(reg.mutex);
    for (auto& cb : reg.callbacks) {
      if (cb.name == name) to_call.push_back(cb.callback);
    }
  }
  for (auto& cb : to_call) cb(name, value);
}

// The text --version prints; empty: --version is not a flag.
std::string& version_text() {
  static std::string text;
  return text;
}

// The category of the flags that only tests and developers use: listed after the player's.
constexpr std::string_view kDeveloperCategory = "Testing";

// The width --help keeps to, so a terminal of that width shows every line whole.
constexpr size_t kHelpColumns = 100;

void print_help(const char* program) {
  std::printf("Usage: %s [--flag=value ...]\n\n", program);
  std::printf("  -h, --help\n      Print this help and exit.\n");
  if (!version_text().empty()) std::printf("  --version\n      Print the version and build and exit.\n");
  const std::vector<FlagEntry> flags = ListFlags();
  // Two passes over the same sorted list: the player's flags first, under category headings, then
  // the developer category without them.
  for (const bool developer : {false, true}) {
    std::printf(developer ? "\nFlags for tests and developers:\n" : "\nFlags:\n");
    std::string category;
    for (const auto& entry : flags) {
      if ((entry.category == kDeveloperCategory) != developer) continue;
      // The list is sorted by category, so a heading is due only where the category changes. Flags
      // with an empty category sort first and match the initial empty text, so they appear without
      // a heading.
      if (!developer && entry.category != category) {
        category = entry.category;
        std::printf("\n[%s]\n", category.c_str());
      }
      const std::string flag = "--" + entry.name + " (default: \"" + entry.default_value + "\")";
      std::printf("%s\n%s\n", string::wrap_text(flag, kHelpColumns, "  ", "        ").c_str(),
                  string::wrap_text(entry.help, kHelpColumns, "      ", "      ").c_str());
    }
  }
  std::printf("\n%s\n", string::wrap_text("Every flag can also be set as ZEV_<NAME> in the "
                                           "environment or in the configuration file "
                                           "<program>.toml beside the executable.",
                                           kHelpColumns)
                             .c_str());
}

// Edits (insertions, deletions, substitutions, swaps of two neighbours) between two names.
size_t edit_distance(std::string_view a, std::string_view b) {
  // d[i][j] is the distance between the first i characters of a and the first j of b. Row and
  // column 0 are the cost of deleting or inserting that many characters, and each later cell
  // builds on cells already filled.
  std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
  for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
      // Two neighbours swapped count as one edit. For "prot" and "port" at i = 3, j = 3 the 'r'
      // and 'o' cross over, so the cell becomes d[1][1] + 1 = 1, where substitutions alone would
      // give 2.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
      }
    }
  }
  return d[a.size()][b.size()];
}

// "; did you mean --NAME?" for the flag nearest a misspelled one, or nothing when none is near:
// at most one edit in a short name, two in a longer one.
std::string closest_flag_hint(std::string_view unknown) {
  // Names past this length are not typing mistakes, and would cost a large table.
  constexpr size_t kLongestGuess = 64;
  if (unknown.empty() || unknown.size() > kLongestGuess) return {};
  const size_t allowed = unknown.size() <= 4 ? 1 : 2;
  std::string best;
  // One more than allowed, so the strict comparison below admits only names within the limit: a
  // five-letter name allows 2 edits, and the search starts at 3.
  size_t best_distance = allowed + 1;
  // These two are handled by Init and need no entry in the table, so they are added by hand. On a
  // tie the earlier name stays, which puts them ahead of the registered flags.
  std::vector<std::string> names{"help"};
  if (!version_text().empty()) names.emplace_back("version");
  {
    auto& reg = registry();
    std::lock_guard lock(reg.mutex);
    for (const auto& [name, entry] : reg.flags) names.push_back(name);
  }
  for (const std::string& name : names) {
    const size_t distance = edit_distance(unknown, name);
    if (distance < best_distance) {
      best_distance = distance;
      best = name;
    }
  }
  return best.empty() ? std::string() : "; did you mean --" + best + "?";
}

// What a refusal adds to its line: the values the flag takes and the value it keeps.
std::string refusal_detail(std::string_view name) {
  auto& reg = registry();
  std::lock_guard lock(reg.mutex);
  auto it = reg.flags.find(name);
  if (it == reg.flags.end()) return {};
  std::string detail;
  // Only entries that describe their values add this part. A flag limited to 1 to 8 that holds 4
  // answers a refused 9 with "it takes a whole number from 1 to 8", followed by the 4 it keeps.
  if (!it->second.accepted.empty()) detail += "; it takes " + it->second.accepted;
  if (it->second.getter) detail += fmt::format("; it keeps \"{}\"", text::Quote(it->second.getter()));
  return detail;
}

// "fullscreen" becomes "ZEV_FULLSCREEN". The cast to unsigned char is needed because toupper is
// undefined for negative char values.
std::string env_name(std::string_view flag) {
  std::string out = "ZEV_";
  for (char c : flag) out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// Text of a TOML value for a flag of the given type, or none when the value has the wrong type.
std::optional<std::string> toml_value_text(const toml::node& node, uint32_t type) {
  switch (type) {
    case kTypeBool:
      if (auto v = node.value<bool>()) return FormatBool(*v);
      // Text is passed on unchecked; ApplyConfig decides whether it reads as a bool and reports it
      // with its line.
      if (auto s = node.value<std::string>()) return *s;
      return std::nullopt;
    case kTypeInt32:
    case kTypeUint32:
    case kTypeInt64:
    case kTypeUint64:
      // Only a TOML integer passes; 2.0 or a quoted "2" counts as the wrong type. Whether the
      // number fits the flag is left to the setter, which gets it as text.
      if (node.is_integer()) return std::to_string(*node.value<int64_t>());
      return std::nullopt;
    case kTypeDouble:
      // Integers are taken too, so a double flag may be written as 2 instead of 2.0.
      if (node.is_number()) return fmt::format("{}", *node.value<double>());
      return std::nullopt;
    case kTypeStringList:
      if (auto arr = node.as_array()) {
        std::string joined;
        for (const auto& item : *arr) {
          auto s = item.value<std::string>();
          // One item that is not a string refuses the whole list, so a flag never ends up with
          // part of what was written.
          if (!s) return std::nullopt;
          if (!joined.empty()) joined += ',';
          // Builds the comma-separated form that the list setter splits again: ["a", "b"] becomes
          // "a,b".
          joined += *s;
        }
        return joined;
      }
      if (auto s = node.value<std::string>()) return *s;
      return std::nullopt;
    default:
      if (auto s = node.value<std::string>()) return *s;
      return std::nullopt;
  }
}

// A command line of thousands of unknown flags is no one's typing: the first ones are named, the
// rest counted into one closing line, as the config reader does with bad lines.
constexpr size_t kMaxListedUnknownFlags = 100;

// The closing count is written by the destructor, so one object has to live through the whole of
// Init. std::exit does not destroy locals, so a run that ends in --help or --version leaves the
// count out.
class UnknownFlagWarnings {
 public:
  ~UnknownFlagWarnings() {
    if (unlisted_ == 0) return;
    ZEV_LOG_WARN(config_log_category(),
                 "{} more unknown command-line flags ignored; only the first {} are named",
                 unlisted_, kMaxListedUnknownFlags);
  }
  void Add(std::string_view name) {
    // Past the limit the hint is not worked out either, which saves an edit distance against each
    // registered name for each further flag.
    if (listed_ == kMaxListedUnknownFlags) {
      ++unlisted_;
      return;
    }
    ++listed_;
    ZEV_LOG_WARN(config_log_category(), "Unknown command-line flag --{} ignored{}",
                 text::Quote(name), closest_flag_hint(name));
  }

 private:
  size_t listed_ = 0;
  size_t unlisted_ = 0;
};

}  // namespace

// Applies the flags in argv and returns the remaining arguments in their order. The process exits
// here when help or the version is asked for, so flags further right are then not looked at.
std::vector<std::string> Init(int argc, char** argv) {
  UnknownFlagWarnings unknown_flags;
  std::vector<std::string> positional;
  bool only_positional = false;
  for (int i = 1; i < argc; ++i) {
    // A null entry reads as empty text and so ends up among the positional arguments.
    std::string_view arg = argv[i] ? argv[i] : "";
    if (!only_positional && arg == "--") {  // everything after it is positional
      only_positional = true;
      continue;
    }
    if (!only_positional && (arg == "-h" || arg == "--help")) {
      print_help(argc > 0 && argv[0] ? argv[0] : "prismora");
      std::exit(0);
    }
    if (!only_positional && arg == "--version" && !version_text().empty()) {
      std::printf("%s\n", version_text().c_str());
      std::exit(0);
    }
    // Only a double dash introduces a flag: "-", "-x" and plain words are positional.
    if (only_positional || arg.size() < 3 || arg.substr(0, 2) != "--") {
      positional.emplace_back(arg);
      continue;
    }
    arg.remove_prefix(2);
    std::string name;
    std::optional<std::string> value;
    // Splits at the first '=', so "--name=a=b" has the value "a=b". "--name=" has an empty value,
    // which is not the same as having none: it does not take the next argument.
    if (auto eq = arg.find('='); eq != std::string_view::npos) {
      name = std::string(arg.substr(0, eq));
      value = std::string(arg.substr(eq + 1));
    } else {
      name = std::string(arg);
    }
    // --help=1 and --version=true ask as the bare words do; a false value asks for nothing.
    if (name == "help" || (name == "version" && !version_text().empty())) {
      // An empty optional does not compare equal to false, so "--help=0" is passed over while
      // "--help=anything" still prints the help.
      if (value && text::ParseBool(*value) == false) continue;
      if (name == "help") {
        print_help(argc > 0 && argv[0] ? argv[0] : "prismora");
      } else {
        std::printf("%s\n", version_text().c_str());
      }
      std::exit(0);
    }
    // Only the type is copied out under the lock. The entry itself must not be used after the
    // block, since it could be unregistered by then.
    std::optional<uint32_t> type;
    {
      auto& reg = registry();
      std::lock_guard lock(reg.mutex);
      if (auto it = reg.flags.find(name); it != reg.flags.end()) type = it->second.type;
    }
    if (!type) {
      unknown_flags.Add(name);
      // The next argument is taken to be the unknown flag's value and skipped with it, so that in
      // "--unknown 5" the 5 does not turn up as a positional argument.
      if (!value && i + 1 < argc && std::string_view(argv[i + 1]).substr(0, 2) != "--") ++i;
      continue;
    }
    if (!value) {
      // Only a leading "--" marks another flag, so a negative number works as a separate value:
      // "--offset -5" gives -5.
      const bool next_is_value = i + 1 < argc && std::string_view(argv[i + 1]).substr(0, 2) != "--";
      // A bare bool flag means true; it takes the next argument only when that is a bool text,
      // so "--fullscreen level1" leaves "level1" positional.
      if (*type == kTypeBool && !(next_is_value && text::ParseBool(argv[i + 1]).has_value())) {
        value = "true";
      } else if (next_is_value) {
        value = std::string(argv[++i]);
      } else {
        ZEV_LOG_WARN(config_log_category(), "Flag --{} needs a value; ignored", text::Quote(name));
        continue;
      }
    }
    if (!SetFlag(name, *value, Source::kCommandLine)) {
      ZEV_LOG_WARN(config_log_category(), "Flag --{}: value \"{}\" refused{}", name,
                   text::Quote(*value), refusal_detail(name));
    }
  }
  return positional;
}

void ApplyEnvironment() {
  // The names are copied first because SetFlag runs change callbacks, and these may add or remove
  // flags while a walk over the map would still be going on.
  std::vector<std::string> names;
  {
    auto& reg = registry();
    std::lock_guard lock(reg.mutex);
    for (auto& [name, entry] : reg.flags) names.push_back(name);
  }
  for (const auto& name : names) {
    // An unset variable is skipped, but one set to empty text is applied as an empty value.
    if (const char* env_text = std::getenv(env_name(name).c_str())) {
      if (!SetFlag(name, env_text, Source::kEnvironment)) {
        auto& reg = registry();
        std::lock_guard lock(reg.mutex);
        auto it = reg.flags.find(name);
        // SetFlag also gives false when a higher-ranked source already holds the flag, and that is
        // no error. The warning is kept for flags whose value still comes from a lower rank, where
        // the value itself was turned down.
        if (it != reg.flags.end() && it->second.source < Source::kEnvironment) {
          ZEV_LOG_WARN(config_log_category(), "Environment {}: value \"{}\" refused{}",
                       env_name(name), text::Quote(env_text), refusal_detail(name));
        }
      }
    }
  }
}

// Has to be called before Init to have an effect there: while the text is empty, --version is
// looked up like any other flag name.
void SetVersionText(std::string text) { version_text() = std::move(text); }

// True means the file gave a table, not that each setting in it was accepted. Close comes last
// because ApplyConfig is still counting bad lines into the same log.
bool LoadConfig(const std::filesystem::path& file) {
  const ConfigFile config = ReadConfigFile(file);
  const bool read = ApplyConfig(config);
  config.bad_lines.Close(config.path);
  return read;
}

bool ApplyConfig(const ConfigFile& config) {
  const std::string file_name = text::Quote(path_to_utf8(config.path));
  for (const auto& problem : config.problems) {
    // Goes on instead of stopping, because List() also counts the problems it does not let
    // through, and Close reports that count.
    if (!config.bad_lines.List()) continue;
    if (problem.line == 0) {
      ZEV_LOG_ERROR(config_log_category(), "{}: {}; the file's settings are ignored", file_name,
                    text::Quote(problem.what));
    } else if (problem.summary) {
      // ReadConfigFile moves summaries into bad_lines, so this serves a ConfigFile whose problems
      // were filled in another way.
      ZEV_LOG_ERROR(config_log_category(), "{}:{}: {}", file_name, problem.line, problem.what);
    } else if (problem.header) {
      ZEV_LOG_ERROR(config_log_category(),
                    "{}:{}: syntax error at '{}': {}; the table and the settings under it are "
                    "ignored",
                    file_name, problem.line, text::Quote(problem.key), text::Quote(problem.what));
    } else {
      ZEV_LOG_ERROR(config_log_category(), "{}:{}: syntax error at '{}': {}; the line is ignored",
                    file_name, problem.line, text::Quote(problem.key), text::Quote(problem.what));
    }
  }
  // Checked after the loop above, so a file that gave no table still has its reason logged.
  if (!config.root) return false;
  const toml::table& root = *config.root;

  auto apply_key = [&](const std::string& key, const toml::node& node) {
    std::optional<uint32_t> type;
    {
      auto& reg = registry();
      std::lock_guard lock(reg.mutex);
      if (auto it = reg.flags.find(key); it != reg.flags.end()) type = it->second.type;
    }
    // This matches the line in the user's file because the parser blanks bad lines instead of
    // removing them, which keeps the numbering.
    const auto line = node.source().begin.line;
    if (!type) {
      if (config.bad_lines.List()) {
        ZEV_LOG_ERROR(config_log_category(), "{}:{}: unknown setting '{}' ignored", file_name,
                      line, text::Quote(key));
      }
      return;
    }
    auto value_text = toml_value_text(node, *type);
    if (!value_text) {
      if (config.bad_lines.List()) {
        ZEV_LOG_ERROR(config_log_category(), "{}:{}: setting '{}' has the wrong type; ignored",
                      file_name, line, text::Quote(key));
      }
      return;
    }
    {
      auto& reg = registry();
      std::lock_guard lock(reg.mutex);
      auto it = reg.flags.find(key);
      // A flag already set from a higher-ranked source is passed over in silence, before its value
      // is judged, so an overridden line is not reported as refused.
      if (it != reg.flags.end() && it->second.source > Source::kConfigFile) return;
    }
    // A switch given other text reads as false, as on the command line; here the line says so,
    // counted with the file's other bad lines.
    if (*type == kTypeBool && !text::ParseBool(*value_text)) {
      if (config.bad_lines.List()) {
        ZEV_LOG_ERROR(config_log_category(),
                      "{}:{}: setting '{}': \"{}\" is not one of 1, yes, true, 0, no, false; read "
                      "as false",
                      file_name, line, text::Quote(key), text::Quote(*value_text));
      }
      // Handing on a plain "false" keeps the setter from logging its own warning about the same
      // text.
      value_text = "false";
    }
    // The order matters: List() uses up a place in the log, so it may be asked only once the value
    // has been refused.
    if (!SetFlag(key, *value_text, Source::kConfigFile) && config.bad_lines.List()) {
      ZEV_LOG_ERROR(config_log_category(), "{}:{}: setting '{}' refused value \"{}\"{}", file_name,
                    line, key, text::Quote(*value_text), refusal_detail(key));
    }
  };

  // The name of a table has no bearing on its flags: "width = 3" at the top and under [Display]
  // set the same flag. Only one level is opened; a table inside a table reaches apply_key as a
  // value and is reported there.
  for (const auto& [key, node] : root) {
    const std::string name(key.str());
    if (const auto* table = node.as_table()) {
      bool owned_elsewhere;
      {
        auto& reg = registry();
        std::lock_guard lock(reg.mutex);
        owned_elsewhere = reg.config_sections.count(name) != 0;
      }
      if (owned_elsewhere) continue;
      for (const auto& [inner_key, inner] : *table) apply_key(std::string(inner_key.str()), inner);
    } else {
      apply_key(name, node);
    }
  }
  return true;
}

// Rebuilds the file from the tables other readers own and the flags that differ from their
// defaults. Other content of the old file, such as unknown settings, is not written back.
bool SaveConfig(const std::filesystem::path& file) {
  // Keep the sections other readers own as they are in the current file.
  toml::table out;
  // With an error code, exists() reports a failed check as false instead of throwing, and the save
  // goes on without the old sections.
  std::error_code ec;
  if (std::filesystem::exists(file, ec)) {
    // What cannot be parsed of the current file is replaced by what the program knows now.
    if (auto current = ParseConfigFile(file, nullptr)) {
      auto& reg = registry();
      std::lock_guard lock(reg.mutex);
      for (const auto& [key, node] : *current) {
        if (node.is_table() && reg.config_sections.count(std::string(key.str()))) {
          out.insert(key, *node.as_table());
        }
      }
    }
  }
  for (const auto& entry : ListFlags()) {
    if (!entry.getter) continue;
    const std::string value = entry.getter();
    // A flag at its default is left out, so the file does not pin it: if a later build changes the
    // default, the new one applies.
    if (value == entry.default_value) continue;
    // The heading is only for the human reader, since loading ignores which table a flag stands
    // in.
    std::string category = entry.category.empty() ? "General" : entry.category;
    if (!out.contains(category)) out.insert(category, toml::table{});
    // Not null: under this key there is either the table just inserted or one carried over above,
    // and only tables are carried over.
    auto* table = out[category].as_table();
    switch (entry.type) {
      case kTypeBool:
        table->insert_or_assign(entry.name, value == "true");
        break;
      case kTypeInt32:
      case kTypeUint32:
      case kTypeInt64:
      case kTypeUint64:
        table->insert_or_assign(entry.name, text::ParseNumber<int64_t>(value).value_or(0));
        break;
      case kTypeDouble:
        table->insert_or_assign(entry.name, text::ParseNumber<double>(value).value_or(0.0));
        break;
      default:
        // Lists are saved here too, as one comma-joined string, a form toml_value_text accepts
        // beside an array.
        table->insert_or_assign(entry.name, value);
        break;
    }
  }
  std::ostringstream text;
  text << out << '\n';
  return WriteFileAtomically(file, text.str());
}

// Register a section before the file is applied; otherwise its keys are taken for flags and
// reported as unknown settings.
void RegisterConfigSection(std::string name) {
  auto& reg = registry();
  std::lock_guard lock(reg.mutex);
  reg.config_sections.insert(std::move(name));
}

// The first entry of a name stays; a second one is refused with false and changes nothing.
bool RegisterFlag(FlagEntry entry) {
  auto& reg = registry();
  std::lock_guard lock(reg.mutex);
  // A copy of its own, because the entry that holds the name is moved into the same emplace call.
  std::string name = entry.name;
  return reg.flags.emplace(std::move(name), std::move(entry)).second;
}

void UnregisterFlag(std::string_view name) {
  auto& reg = registry();
  std::lock_guard lock(reg.mutex);
  if (auto it = reg.flags.find(name); it != reg.flags.end()) reg.flags.erase(it);
}

// The one way a value gets into a flag. False stands for three cases the caller must tell apart
// itself: no such flag, a higher-ranked source in place, or a value the setter turned down.
bool SetFlag(std::string_view name, std::string_view value, Source source) {
  std::string new_value;
  {
    auto& reg = registry();
    std::lock_guard lock(reg.mutex);
    auto it = reg.flags.find(name);
    if (it == reg.flags.end()) return false;
    FlagEntry& entry = it->second;
    // An equal rank passes, so the last of "--width=1 --width=2" wins. A change at run time passes
    // whatever the rank of the present value.
    if (source != Source::kRuntime && source < entry.source) return false;
    if (!entry.setter || !entry.setter(value)) return false;
    // Recorded only after the setter has accepted; a refused value must not raise the rank and
    // shut out lower sources.
    entry.source = source;
    // Callbacks get the value as the flag now reads, not as it was typed: "yes" for a bool arrives
    // as "true".
    new_value = entry.getter ? entry.getter() : std::string(value);
  }
  // Called after this function's lock is released, so callbacks can take their time or set other
  // flags. They run on each accepted set, even when the value is the same as before.
  notify(std::string(name), new_value);
  return true;
}

// None means an unknown flag or one without a getter; an empty text is a real value.
std::optional<std::string> GetFlag(std::string_view name) {
  auto& reg = registry();
  std::lock_guard lock(reg.mutex);
  auto it = reg.flags.find(name);
  if (it == reg.flags.end() || !it->second.getter) return std::nullopt;
  return it->second.getter();
}

// Returns copies, so the caller can walk them without the lock. Their getters still read the live
// variables.
std::vector<FlagEntry> ListFlags() {
  std::vector<FlagEntry> out;
  {
    auto& reg = registry();
    std::lock_guard lock(reg.mutex);
    for (const auto& [name, entry] : reg.flags) out.push_back(entry);
  }
  // The sort has to be stable: the map delivers the flags by name, and that order is to survive
  // within each category.
  std::stable_sort(out.begin(), out.end(), [](const FlagEntry& a, const FlagEntry& b) {
    return a.category < b.category;
  });
  return out;
}

// The name is not checked against the table, so a listener may be registered before its flag
// exists. Keep the returned id, since removal needs it.
uint64_t RegisterChangeCallback(std::string name,
                                std::function<void(std::string_view, std::string_view)> callback) {
  auto& reg = registry();
  std::lock_guard lock(reg.mutex);
  const uint64_t id = reg.next_callback_id++;
  reg.callbacks.push_back({id, std::move(name), std::move(callback)});
  return id;
}

void UnregisterChangeCallback(uint64_t id) {
  auto& reg = registry();
  std::lock_guard lock(reg.mutex);
  std::erase_if(reg.callbacks, [id](const ChangeCallback& cb) { return cb.id == id; });
}

// The name is kept only when the registration succeeded. A registrar whose flag name was taken
// stays empty, so its destructor does not remove the entry of the first one.
FlagRegistrar::FlagRegistrar(FlagEntry entry) {
  std::string name = entry.name;
  if (RegisterFlag(std::move(entry))) name_ = std::move(name);
}

FlagRegistrar::~FlagRegistrar() {
  if (!name_.empty()) UnregisterFlag(name_);
}

// Edits the entry in place under the lock and returns the registrar so that calls can be chained.
// Does nothing for a registrar that lost its name to an earlier flag.
FlagRegistrar& FlagRegistrar::apply_(const std::function<void(FlagEntry&)>& edit) {
  if (name_.empty()) return *this;
  auto& reg = registry();
  std::lock_guard lock(reg.mutex);
  if (auto it = reg.flags.find(name_); it != reg.flags.end()) edit(it->second);
  return *this;
}

FlagRegistrar& FlagRegistrar::lifecycle(uint32_t value) {
  return apply_([value](FlagEntry& e) { e.lifecycle = static_cast<Lifecycle>(value); });
}

bool ParseBool(std::string_view flag_name, std::string_view value_text) {
  if (const auto value = text::ParseBool(value_text)) return *value;
  // Any other text reads as false, as it always has; say so, because "True" looks like true.
  ZEV_LOG_WARN(config_log_category(),
               "Flag --{}: \"{}\" is not one of 1, yes, true, 0, no, false; read as false",
               flag_name, text::Quote(value_text));
  return false;
}

std::string FormatBool(bool value) { return value ? "true" : "false"; }

namespace {

// The lower limit defaults to lowest(), because min() of a floating-point type is its smallest
// positive value and would shut out zero and negatives. default_value is not written to *storage
// here, only by reset, so the variable must already start with it.
template <typename T>
FlagEntry make_number_entry(const char* name, T* storage, T default_value, const char* category,
                            const char* help, uint32_t type,
                            T min = std::numeric_limits<T>::lowest(),
                            T max = std::numeric_limits<T>::max()) {
  FlagEntry e;
  e.name = name;
  e.type = type;
  e.category = category;
  e.help = help;
  e.setter = [storage, min, max](std::string_view value_text) {
    const std::optional<T> value = text::ParseNumber<T>(value_text);
    // Both limits are included, and a refused text leaves the variable as it was: with 1 to 8, "8"
    // is stored and "9" is not.
    if (!value || *value < min || *value > max) return false;
    *storage = *value;
    return true;
  };
  if constexpr (std::is_integral_v<T>) {
    e.accepted = fmt::format("a whole number from {} to {}", min, max);
  } else {
    e.accepted = "a number";
  }
  // fmt gives the shortest text that reads back to the same value (doubles included).
  e.getter = [storage] { return fmt::format("{}", *storage); };
  e.reset = [storage, default_value] { *storage = default_value; };
  e.default_value = fmt::format("{}", default_value);
  return e;
}

}  // namespace

FlagEntry MakeBoolEntry(const char* name, bool* storage, bool default_value, const char* category,
                        const char* help) {
  FlagEntry e;
  e.name = name;
  e.type = kTypeBool;
  e.category = category;
  e.help = help;
  // An own copy for the closure, which lives as long as the entry and must not depend on the
  // caller's pointer.
  std::string flag_name = name;
  // Accepts any text: what is not a known bool word is stored as false with a warning. SetFlag on
  // a bool flag therefore fails only for rank or an unknown name.
  e.setter = [storage, flag_name](std::string_view text) {
    *storage = ParseBool(flag_name, text);
    return true;
  };
  e.getter = [storage] { return FormatBool(*storage); };
  e.reset = [storage, default_value] { *storage = default_value; };
  e.default_value = FormatBool(default_value);
  return e;
}

FlagEntry MakeStringEntry(const char* name, std::string* storage, const char* default_value,
                          const char* category, const char* help, uint32_t type) {
  FlagEntry e;
  e.name = name;
  e.type = type;
  e.category = category;
  e.help = help;
  e.setter = [storage](std::string_view text) {
    *storage = std::string(text);
    return true;
  };
  e.getter = [storage] { return *storage; };
  // Copied once and captured by value, so reset still works if the caller's text is gone.
  std::string def = default_value;
  e.reset = [storage, def] { *storage = def; };
  e.default_value = def;
  return e;
}

FlagEntry MakeInt32Entry(const char* name, int32_t* storage, int32_t default_value,
                         const char* category, const char* help) {
  return make_number_entry(name, storage, default_value, category, help, kTypeInt32);
}

FlagEntry MakeUint32Entry(const char* name, uint32_t* storage, uint32_t default_value,
                          const char* category, const char* help) {
  return make_number_entry(name, storage, default_value, category, help, kTypeUint32);
}

FlagEntry MakeUint32RangeEntry(const char* name, uint32_t* storage, uint32_t default_value,
                               uint32_t min, uint32_t max, const char* category, const char* help) {
  return make_number_entry(name, storage, default_value, category, help, kTypeUint32, min, max);
}

FlagEntry MakeDoubleEntry(const char* name, double* storage, double default_value,
                          const char* category, const char* help) {
  return make_number_entry(name, storage, default_value, category, help, kTypeDouble);
}

FlagEntry MakeStringListEntry(const char* name, std::vector<std::string>* storage,
                              const char* category, const char* help) {
  FlagEntry e;
  e.name = name;
  e.type = kTypeStringList;
  e.category = category;
  e.help = help;
  // A list is written as comma-separated items; an empty text is the empty list.
  e.setter = [storage](std::string_view text) {
    // A new value replaces the list instead of adding to it.
    storage->clear();
    while (!text.empty()) {
      auto comma = text.find(',');
      std::string_view item = text.substr(0, comma);
      // Empty items are dropped: "a,,b" gives "a" and "b", and a comma at the end adds nothing.
      if (!item.empty()) storage->emplace_back(item);
      if (comma == std::string_view::npos) break;
      text.remove_prefix(comma + 1);
    }
    return true;
  };
  // Joins with the same separator the setter splits at, so a saved list of comma-free, non-empty
  // items reads back unchanged.
  e.getter = [storage] {
    std::string joined;
    for (const auto& item : *storage) {
      if (!joined.empty()) joined += ',';
      joined += item;
    }
    return joined;
  };
  // The default of a list flag is the empty list; this maker takes no other.
  e.reset = [storage] { storage->clear(); };
  return e;
}

}  // namespace zev::cvar
