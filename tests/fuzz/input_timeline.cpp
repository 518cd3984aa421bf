// The input timeline parser on arbitrary bytes: it must refuse or accept without crashing, and
// whatever it accepts must answer every frame and pad within the format's ranges.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "runtime/input/pad_timeline.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  zev::input::TimelineError error;
  auto timeline = zev::input::ParsePadTimeline(text, &error);
  if (!timeline) {
    if (error.line == 0 || error.what.empty()) std::abort();
    return 0;
  }
  for (uint32_t pad = 0; pad < 4; ++pad) {
    const auto& entries = timeline->entries(pad);
    for (size_t i = 0; i < entries.size(); ++i) {
      if (entries[i].frame == 0) std::abort();
      if (i > 0 && entries[i].frame <= entries[i - 1].frame) std::abort();
      const auto state = timeline->StateAt(entries[i].frame, pad);
      if (state.sequence != i + 1 || state.connected != entries[i].connected) std::abort();
      if (!state.connected && !(state.pad == zev::kernel::XINPUT_GAMEPAD{})) std::abort();
    }
    if (timeline->StateAt(0, pad).sequence != 0) std::abort();
  }
  return 0;
}
