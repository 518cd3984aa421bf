// The renderer's core: the video mode and the graphics device, the start-up of the renderer, and
// the two ends of every frame (frame_begin, frame_present). The frame-level globals it sets live
// in frame_globals.h; the disc-error screen in disc_error.h; the banners in banner_textures.h.
//
// Start-up failures never leave a half-made renderer behind: a device, a program or the glow spot
// that cannot be made ends start-up with a log line naming it and status 1
// (`renderer_startup_failed`); a start-up picture that cannot be read takes the disc-error path.
#pragma once

#include <cstdint>

#include "runtime/gpu/device.h"
#include "runtime/gpu/video_mode.h"
#include "foundation/named_var.h"

namespace title {

// ---- Video mode ------------------------------------------------------------------------------
// Frame rates: the frame time is kLevelHigh over one of them (50 only in a PAL 50 Hz mode).
inline constexpr float kFrameRate50 = 50.0f;
inline constexpr float kFrameRateOther = 60.0f;
// Back-buffer sizes in a high-definition mode and in any other mode.
inline constexpr float kBackBufferWidthHD = 1280.0f;
inline constexpr float kBackBufferHeightHD = 720.0f;
inline constexpr float kBackBufferWidthSD = 640.0f;
inline constexpr float kBackBufferHeightSD = 480.0f;

// The wanted presentation interval: 1, 2 or 3 vertical blanks, any other value immediate.
// A registry variable ("presentation_interval_option", value 1), read by `frame_begin`.
extern NamedVarRefInt presentation_interval_option;
// The option value `frame_begin` applied last. Starts at 1, the device's creation interval.
extern int32_t presentation_interval_applied;

// Textures loaded from files at start-up (null until loaded). The front-end pages draw them.
extern D3DTexture* frontend_image_square;  // 1024 x 1024
extern D3DTexture* frontend_image_wide;    // 1280 x 720
extern D3DTexture* frontend_image_panel;   // 800 x 512

// The start-up pictures, as paths under the game data root.
inline constexpr const char* kFrontendImageSquareFile = "game:\\media\\frontend_square.png";
inline constexpr const char* kFrontendImageWideFile = "game:\\media\\frontend_wide.png";
inline constexpr const char* kFrontendImagePanelFile = "game:\\media\\frontend_panel.png";

// Sets `frame_time`, `refresh_rate_hz`, the back-buffer size and `video_is_hd` from a video
// mode: 50 Hz only for standard 3 (PAL) with the rate truncated to exactly 50, else 60.
void frame_globals_from_video_mode(const XVIDEO_MODE& mode);

// Reads the video mode, sets the frame-level globals and creates `graphics_device` (back buffer
// A2R10G10B10, two buffers, interval 1). Returns the creation status: negative (and the device
// null, with a log line) on failure.
int32_t video_device_create();

// The renderer's start-up, in order: video mode and device, the 26 shader programs, the three
// front-end pictures, the banners, the glow spot. Called once by the title's initialisation; from
// its start the title's file failures (set_fatal_disc_error_routine) take the disc-error screen. A
// failed device, program or glow spot ends start-up (`renderer_startup_failed`); a picture that
// cannot be loaded takes the disc-error path. The vertex ring, the render targets and the shader
// constants are made later by the title's initialisation (render_targets_create, which also
// makes the ring, and shader_constants_set).
void renderer_init();

// Loads a picture file as a width x height A8R8G8B8 texture into `*texture`. False when the file
// cannot be read or decoded.
bool texture_load(const char* file_name, D3DTexture** texture, uint32_t width, uint32_t height);
// texture_load, but a file that cannot be read or decoded takes the disc-error path naming the
// file; never returns then.
void texture_load_or_fail(const char* file_name, D3DTexture** texture, uint32_t width,
                          uint32_t height);

// Start of a frame: applies a changed presentation interval (1 -> 1, 2 -> 2, 3 -> 4, any other
// value -> immediate; an unchanged option makes no call), sets the default render and sampler
// states, resets the sixteen quad batches and the screen-rectangle queue, binds program 0 and
// unbinds sampler 0.
void frame_begin();
// End of a frame: presents the back buffer. The present paces the frame loop.
void frame_present();

// Ends start-up because a renderer resource named `what` cannot be made: logs it and ends the
// process with status 1 through the runtime's exit path. Never returns.
[[noreturn]] void renderer_startup_failed(const char* what);

}  // namespace title
