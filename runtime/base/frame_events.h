// The one place every presented frame is announced. Whatever presents a frame (the graphics
// system's presenter, or the null path when no graphics system is loaded) calls NotifyPresent
// once per frame; frame-driven runtime services (pacing, the virtual clock, screenshots,
// exit_after_frames) listen here instead of each hooking the presenter.
#pragma once

#include <cstdint>
#include <functional>

namespace zev::frame {

// Announces one presented frame on the presenting thread; returns its number (the first is 1).
// Listeners run in registration order, before this returns.
uint64_t NotifyPresent();

// Frames presented so far.
uint64_t PresentedFrames();

using PresentListener = std::function<void(uint64_t frame_number)>;
uint64_t AddPresentListener(PresentListener listener);
void RemovePresentListener(uint64_t id);

}  // namespace zev::frame
