// The presenter puts frames on a window: each Present clears the frame, lets the title draw its
// frame (the title-frame hook), draws the overlay layers on top (lowest z-order first), shows the
// result and announces the present (zev::frame::NotifyPresent). It can read back what it
// presented, for screenshots and tests, once asked to keep what it presents.
//
// Threads: SetWindow and the overlay registration run on the UI thread. Present, the title-frame
// hook, the overlay drawing and ReadBackPresented run on the presenting thread (the title's main
// thread, or a test's thread), one at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace zev::ui {

class Window;

// An RGBA image, 8 bits per channel, rows top first, no padding between rows.
struct RawImage {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> pixels;  // width * height * 4 bytes
};

// A layer drawn over the title's frame at every present (the overlay layer of ImGui).
class UIDrawer {
 public:
  virtual ~UIDrawer() = default;
  // Draws into the frame being presented; the frame is width x height pixels. Presenting thread.
  virtual void Draw(uint32_t width, uint32_t height) = 0;
};

class Presenter {
 public:
  Presenter() = default;
  virtual ~Presenter() = default;
  Presenter(const Presenter&) = delete;
  Presenter& operator=(const Presenter&) = delete;

  // Attaches to the window (none detaches). Called by Window::SetPresenter on the UI thread.
  virtual void SetWindow(Window* window) = 0;

  // Draws the title's frame into the frame being presented, after the clear and before the
  // overlays; (width, height) is the frame's size in pixels and the viewport covers it. Empty:
  // the frame stays cleared. Presenting thread.
  using TitleFrameDrawer = std::function<void(uint32_t width, uint32_t height)>;
  virtual void SetTitleFrameDrawer(TitleFrameDrawer drawer) = 0;

  // Overlay layers; a higher z_order draws later (on top). The drawer must stay alive until it
  // is removed. Any thread.
  virtual void AddUIDrawer(UIDrawer* drawer, int z_order) = 0;
  virtual void RemoveUIDrawer(UIDrawer* drawer) = 0;

  // Presents one frame and announces it. False when nothing could be shown (no window yet, or
  // the surface is lost); the present is not announced then.
  virtual bool Present() = 0;
  // Presents the overlays alone over a cleared frame and announces it, for a frame the title does
  // not draw (the test hook draw_only_screenshot_frames): the overlays still run every frame.
  virtual bool PresentOverlays() = 0;

  // Keeps each presented frame from the next present on, for ReadBackPresented (false: frames
  // go straight to the window, and nothing is kept). Off at first: a kept frame costs a frame's
  // memory that only screenshots and tests read. Any thread.
  virtual void KeepPresentedFrames(bool keep) = 0;

  // Copies the most recently presented frame. False before the first present since frames are
  // kept. Presenting thread (a present listener of zev::frame runs there).
  virtual bool ReadBackPresented(RawImage& out) = 0;
};

}  // namespace zev::ui
