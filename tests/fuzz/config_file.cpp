// The configuration file end to end on arbitrary bytes: the tolerant parse, the flags taken from
// it, the [log_levels] and [keyboard] tables. Nothing may crash, every fault must name a line of
// the text, and every flag ends holding a value its own type reads back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "runtime/base/quoted_text.h"
#include "runtime/base/string_util.h"
#include "runtime/cvar/config_file.h"
#include "runtime/cvar/cvar.h"
#include "runtime/cvar/log_flags.h"
#include "runtime/cvar/runtime_flags.h"
#include "runtime/input/keyboard_map.h"
#include "runtime/logging/logging.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

// What a message may quote: valid UTF-8 without a control character (C0, DEL or C1), at most the
// cap and a note of the full length.
void CheckQuoted(std::string_view text) {
  const std::string quoted = zev::text::Quote(text);
  for (size_t i = 0; i < quoted.size();) {
    const uint32_t code = zev::string::utf8_decode(quoted, i);
    Check((code & zev::string::kInvalidUtf8) == 0 && code >= 0x20 && code != 0x7F &&
          (code < 0x80 || code > 0x9F));
  }
  Check(quoted.size() <= 4 * zev::text::kMaxQuotedBytes + 40);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    zev::cvar::LinkRuntimeFlags();
    zev::SetDefaultLogLevel(zev::Severity::kOff);
    return true;
  }();
  (void)ready;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  size_t lines = 1;
  for (const char c : text) lines += c == '\n';

  zev::cvar::ConfigFile config;
  config.path = "fuzz.toml";
  config.root = zev::cvar::ParseConfigText(text, "fuzz.toml", &config.problems);
  if (!config.root) Check(!config.problems.empty());
  for (const auto& problem : config.problems) {
    Check(problem.line <= lines);
    CheckQuoted(problem.key);
    CheckQuoted(problem.what);
  }
  zev::cvar::ApplyConfig(config);
  (void)zev::cvar::CategoryLevelsFromConfig(config);
  (void)zev::input::LoadKeyboardMap(config);

  // The next input starts from the defaults again.
  for (const auto& flag : zev::cvar::ListFlags()) {
    if (!flag.getter) continue;
    if (flag.setter) Check(flag.setter(flag.getter()));
    if (flag.reset) flag.reset();
  }
  return 0;
}
