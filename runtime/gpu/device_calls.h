// Helpers shared by the files that implement the console calls (not for callers of the device).
#pragma once

#include <cassert>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include <fmt/format.h>

#include "runtime/base/frame_events.h"
#include "runtime/gpu/device_backend.h"

namespace zev::gpu {

// "vb", "tex", ...: the kind part of a resource's name (resource not null).
const char* ResourceKind(const D3DResource* resource);

// A resource as logs name it: "tex#3", "vb#1", ... or "null". Only a pointer: the text is
// written when the label is formatted, so an unlistened call log never builds it.
struct ResourceLabel {
  const D3DResource* resource;
};
inline ResourceLabel ResourceName(const D3DResource* resource) { return {resource}; }

// True when a recorder listens to the device's call log.
inline bool CallLogListening(const D3DDevice* device) {
  return static_cast<bool>(device->state->call_log);
}

template <typename... Args>
[[gnu::noinline]] void CallLogWrite(D3DDevice* device, fmt::format_string<Args...> format,
                                    Args&&... args) {
  device->state->call_log(fmt::format(format, std::forward<Args>(args)...));
}

// One line of the call log, formatted only when a recorder listens: every draw and state call
// makes this test, and the title runs without a recorder, so the test is inline and the
// formatting is not.
template <typename... Args>
[[gnu::always_inline]] inline void CallLog(D3DDevice* device, fmt::format_string<Args...> format,
                                           Args&&... args) {
  if (!CallLogListening(device)) return;
  CallLogWrite(device, format, std::forward<Args>(args)...);
}

// Only the thread that created the device may draw with it.
inline void AssertOwner(const D3DDevice* device) {
  assert(device->state->owner == std::this_thread::get_id() &&
         "graphics device used off its thread");
  (void)device;
}

// False (logged once for `site`) when there is no device. Drawing calls must come from the
// device's thread; resource creation may come from any thread.
inline bool ValidDevice(D3DDevice* device, const char* site, bool any_thread = false) {
  if (device == nullptr || device->backend == nullptr) {
    LogRefusedOnce(site, "no device");
    return false;
  }
  if (!any_thread) AssertOwner(device);
  return true;
}

// Whether the frame being drawn (the next to be presented) reaches the back end. A frame that
// does not still keeps every state change; only its clears, draws, resolves and present are
// dropped.
inline bool FrameDrawn(const D3DDevice* device) {
  return device->state->drawn_frames.Draws(zev::frame::PresentedFrames() + 1);
}

// Raises the reference of `next`, drops that of `*slot`, stores `next`.
void HoldReference(D3DResource** slot, D3DResource* next);
template <typename T>
void Hold(T** slot, T* next) {
  D3DResource* r = *slot;
  HoldReference(&r, next);
  *slot = static_cast<T*>(r);
}

uint32_t NextResourceId();
void ResetResourceIds();

// Texels an open file holds ready, rows top first at the texture's pitch, from `offset` (a
// multiple of the page size).
struct TexelFile {
  int fd = -1;
  uint64_t offset = 0;
  std::string_view name;  // the file's guest path, for the log
};

// A one-level texture: its memory zeroed, or with `texels` a private mapping of them. Null (and
// logged) for an unknown format, a bad size or memory the system refuses.
D3DTexture* CreateTexture(D3DDevice* device, uint32_t width, uint32_t height, uint32_t format,
                          const TexelFile* texels);

}  // namespace zev::gpu

template <>
struct fmt::formatter<zev::gpu::ResourceLabel> {
  constexpr auto parse(format_parse_context& ctx) { return ctx.begin(); }
  template <typename FormatContext>
  auto format(const zev::gpu::ResourceLabel& label, FormatContext& ctx) const {
    if (label.resource == nullptr) return fmt::format_to(ctx.out(), "null");
    return fmt::format_to(ctx.out(), "{}#{}", zev::gpu::ResourceKind(label.resource),
                          label.resource->id);
  }
};
