// The profile store's two loaders on arbitrary bytes: a settings record file and a profile.toml.
// The first byte picks the loader. Nothing may crash or hang; a record that decodes holds exactly
// the bytes its header promises and re-encodes to the same file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>

#include "runtime/logging/logging.h"
#include "runtime/online/profile_file.h"
#include "runtime/online/settings_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    zev::SetDefaultLogLevel(zev::Severity::kOff);
    return true;
  }();
  (void)ready;
  if (size == 0) return 0;
  const std::span<const uint8_t> rest(data + 1, size - 1);
  if (data[0] & 1) {
    std::string fault;
    const auto value = zev::online::DecodeSettingsFile(rest, 0x63E83FFF, &fault);
    if (value && zev::online::EncodeSettingsFile(*value) !=
                     std::vector<uint8_t>(rest.begin(), rest.end())) {
      std::abort();
    }
  } else {
    const std::string_view text(reinterpret_cast<const char*>(rest.data()), rest.size());
    const zev::online::ParsedProfile profile = zev::online::ParseProfileFile(text);
    if (profile.has_name && profile.has_xuid) {
      // What parses once parses again from its own text, unchanged and without faults.
      const zev::online::ParsedProfile again =
          zev::online::ParseProfileFile(zev::online::FormatProfileFile(profile.file));
      if (!again.faults.empty() || again.file.name != profile.file.name ||
          again.file.xuid != profile.file.xuid || again.file.pad != profile.file.pad) {
        std::abort();
      }
    }
  }
  return 0;
}
