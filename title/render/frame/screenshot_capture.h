// Screenshot capture: writes the current game view as an uncompressed 24-bit TGA picture into
// the screenshot folder, optionally at N times the screen resolution per side. The larger
// picture is made by rendering the frame N x N times, each with the projection shifted by a
// fraction of a pixel, and interleaving the captures pixel by pixel.
//
// It is the routine of the registry's screenshot command; the title's own code never runs it.
// It renders and presents frames itself, so it must run on the thread that draws the frames and
// never while a frame is being drawn.
#pragma once

#include <cstddef>
#include <cstdint>

namespace title {

// Files are screenshots:\<kScreenshotNameFormat with `screenshot_number`>: the runtime's
// screenshot folder (runtime/kernel/files.h), written through the console file service.
inline constexpr const char* kScreenshotDevice = "screenshots:\\";
inline constexpr const char* kScreenshotNameFormat = "screenshot-%04d.tga";
inline constexpr size_t kScreenshotNameBytes = 260;
inline constexpr size_t kTgaHeaderBytes = 18;
// Image descriptor: origin at the top left, no attribute bits (the data is 24-bit).
inline constexpr uint8_t kTgaDescriptorTopLeft = 0x20;

// The command: renders with frame_begin, the installed frame draw and frame_present.
void screenshot_capture();
// The frame the command draws between frame_begin and frame_present: the game's composition,
// which the game installs once the renderer has started (until then the frames are empty).
void screenshot_set_frame_draw(void (*draw)());

// Renders and presents one whole frame.
using ScreenshotFrameRoutine = void (*)();

// The capture with the frame routine given (the command passes the frame cycle; tests pass their
// own). N is `screenshot_tiles` limited to 1..kScreenshotTilesMax (0 and below give 1). Steps:
// N x N frames with `projection_shift_x` / `projection_shift_y` set through the registry's change
// protocol, each presented frame read back from the front buffer (a frame without one leaves its
// pixels black); then the file is written whole, and the shifts go back to zero. True when the
// file was written; `screenshot_number` is then raised by one.
//
// Failures never end the game: no memory for the buffers (a diagnostic line with the size in
// MB, nothing rendered), no graphics device, or a file that cannot be created or written (no
// screenshot folder, a folder that cannot be made or written, a full disk: an error line naming
// the file and the file service's status). No partial file is left behind, and the number is not
// raised.
bool screenshot_capture_with(ScreenshotFrameRoutine render_frame);

}  // namespace title
