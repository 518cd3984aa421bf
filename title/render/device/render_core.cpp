/*
 * Creates the graphics device and the start-up resources, then opens and closes each frame.
 * renderer_init comes first: the device creation inside it fills graphics_device, which the shader
 * programs, the picture loads and both frame functions read. The video mode reaches the device
 * through the frame-level globals, which are set first and then read back for the back-buffer
 * size. Failures split two ways: an unreadable picture goes to fatal_disc_error, while a missing
 * device, program or glow spot goes to renderer_startup_failed. Each frame then starts from the
 * same states and emptied queues, whatever the previous one left behind.
 */
#include "render/device/render_core.h"

#include "runtime/kernel/crt.h"
#include "runtime/kernel/system_ui.h"
#include "runtime/kernel/log.h"
#include "foundation/game_files.h"
#include "render/device/banner_textures.h"
#include "render/device/disc_error.h"
#include "render/frame/frame_globals.h"
#include "render/batch/glow_spot.h"
#include "render/batch/quad_batch.h"
#include "render/device/render_constants.h"
#include "render/device/render_log.h"
#include "render/batch/screen_rect_queue.h"
#include "render/shaders/shader_program.h"
#include "render/batch/shape_points.h"

namespace title {

NamedVarRefInt presentation_interval_option;
// Has to agree with kCreationInterval, because frame_begin only calls the device when the option
// differs from this. Were it to start at 2, an option of 2 would never reach the device, which
// would stay at one blank.
int32_t presentation_interval_applied = 1;

D3DTexture* frontend_image_square = nullptr;
D3DTexture* frontend_image_wide = nullptr;
D3DTexture* frontend_image_panel = nullptr;

namespace {

// The platform's own texture-file parameters: one level, no filtering on load.
constexpr uint32_t kFileMipLevels = 1;
constexpr uint32_t kFileFilterNone = 1;

// Presentation interval the device starts with: one vertical blank.
constexpr uint32_t kCreationInterval = D3DPRESENT_INTERVAL_ONE;

uint32_t interval_for_option(int32_t option) {
  switch (option) {
    case 1: return D3DPRESENT_INTERVAL_ONE;
    case 2: return D3DPRESENT_INTERVAL_TWO;
    case 3: return D3DPRESENT_INTERVAL_THREE;
    default: return D3DPRESENT_INTERVAL_IMMEDIATE;
  }
}

// Zero and negative sizes become 0 instead of wrapping to a huge unsigned value; 1280.0 gives
// 1280.
uint32_t truncated_size(float value) {
  const int32_t v = zev::kernel::crt::ToInt32Saturating(value);
  return v > 0 ? static_cast<uint32_t>(v) : 0;
}

}  // namespace

void frame_globals_from_video_mode(const XVIDEO_MODE& mode) {
  // Both conditions are needed: a PAL mode running at 60 Hz takes the 60 Hz branch. Truncation
  // makes 50.9 count as 50, but 49.9 becomes 49 and is treated as 60.
  const bool is_50hz = mode.VideoStandard == XC_VIDEO_STANDARD_PAL_I &&
                       zev::kernel::crt::ToInt32Saturating(mode.RefreshRate) == 50;
  if (is_50hz) {
    // The division is done in double and rounded to float once, giving 0.02 seconds here and about
    // 0.016667 in the other branch.
    frame_time = static_cast<float>(static_cast<double>(kLevelHigh) / kFrameRate50);
    refresh_rate_hz = 50;
  } else {
    frame_time = static_cast<float>(static_cast<double>(kLevelHigh) / kFrameRateOther);
    refresh_rate_hz = 60;
  }
  // Size is chosen independently of the rate, so a 50 Hz high-definition mode gets 1280 x 720 with
  // a 0.02 second frame.
  if (mode.fIsHiDef != 0) {
    backbuffer_width = kBackBufferWidthHD;
    backbuffer_height = kBackBufferHeightHD;
    video_is_hd = 1;
  } else {
    backbuffer_width = kBackBufferWidthSD;
    backbuffer_height = kBackBufferHeightSD;
    video_is_hd = 0;
  }
}

int32_t video_device_create() {
  XVIDEO_MODE mode{};
  XGetVideoMode(&mode);
  frame_globals_from_video_mode(mode);

  D3DPRESENT_PARAMETERS parameters{};
  // These globals hold the right size only after frame_globals_from_video_mode has run above.
  parameters.BackBufferWidth = truncated_size(backbuffer_width);
  parameters.BackBufferHeight = truncated_size(backbuffer_height);
  parameters.BackBufferFormat = D3DFMT_A2R10G10B10;
  parameters.BackBufferCount = 2;
  parameters.MultiSampleType = 0;
  parameters.FullScreen_RefreshRateInHz = 0;
  parameters.PresentationInterval = kCreationInterval;
  parameters.FrontBufferFormat = D3DFMT_A2R10G10B10;
  const int32_t status = Direct3D_CreateDevice(0, 1, nullptr, 0, &parameters, &graphics_device);
  if (status < 0 || graphics_device == nullptr) {
    TITLE_LOG_ERROR(render_log_category(),
                    "graphics device: creation failed with status 0x%08X (%ux%u, %u Hz)",
                    static_cast<uint32_t>(status), parameters.BackBufferWidth,
                    parameters.BackBufferHeight, refresh_rate_hz);
    graphics_device = nullptr;
    // A success status with a null device is turned into E_FAIL, so callers need to test only for
    // a negative result.
    return status < 0 ? status : E_FAIL;
  }
  TITLE_LOG_INFO(render_log_category(), "graphics device: %ux%u, %u Hz, frame time %.6f",
                 parameters.BackBufferWidth, parameters.BackBufferHeight, refresh_rate_hz,
                 frame_time);
  return status;
}

void renderer_init() {
  // From here on a file the title cannot read ends in the disc-error screen.
  set_fatal_disc_error_routine(fatal_disc_error);
  if (video_device_create() < 0) renderer_startup_failed("graphics device");
  if (!shader_programs_create_all(graphics_device)) renderer_startup_failed("shader programs");
  // The sizes passed here are the texture sizes requested from the loader, and they match those
  // noted at the declarations.
  texture_load_or_fail(kFrontendImageSquareFile, &frontend_image_square, 1024, 1024);
  texture_load_or_fail(kFrontendImageWideFile, &frontend_image_wide, 1280, 720);
  texture_load_or_fail(kFrontendImagePanelFile, &frontend_image_panel, 800, 512);
  banner_textures_load();
  if (!glow_spot_texture_create()) renderer_startup_failed("glow spot texture");
  // Before the data module's first link, whose refresh builds the shapes' point lists.
  shape_point_routines_install();
}

bool texture_load(const char* file_name, D3DTexture** texture, uint32_t width, uint32_t height) {
  const int32_t status = D3DXCreateTextureFromFileEx(
      graphics_device, file_name, width, height, kFileMipLevels, 0, D3DFMT_A8R8G8B8, 0,
      kFileFilterNone, kFileFilterNone, 0, nullptr, nullptr, texture);
  // Status codes follow the HRESULT convention, where any non-negative value is a success.
  return status >= 0;
}

void texture_load_or_fail(const char* file_name, D3DTexture** texture, uint32_t width,
                          uint32_t height) {
  if (!texture_load(file_name, texture, width, height)) fatal_disc_error(file_name);
}

void frame_begin() {
  D3DDevice* device = graphics_device;
  const int32_t option = presentation_interval_option.value;
  // The raw option is compared, not the interval it maps to, so going from 0 to 7 makes one
  // redundant call that sets immediate again.
  if (option != presentation_interval_applied) {
    presentation_interval_applied = option;
    D3DDevice_SetRenderState_PresentInterval(device, interval_for_option(option));
  }
  D3DDevice_SetRenderState_ViewportEnable(device, 0);
  D3DDevice_SetRenderState_ZEnable(device, 0);
  D3DDevice_SetRenderState_CullMode(device, 0);
  D3DDevice_SetSamplerState_MagFilter(device, 0, D3DTEXF_LINEAR);
  D3DDevice_SetSamplerState_MinFilter(device, 0, D3DTEXF_LINEAR);
  // Batches and the rectangle queue are emptied before this frame's drawing code can add to them.
  for (QuadBatch* batch : global_quad_batches) quad_batch_reset(*batch);
  screen_rect_queue_clear();
  shader_program_bind_index(device, curved_line_core_program);
  D3DDevice_SetTexture(device, 0, nullptr);
}

void frame_present() { D3DDevice_Present(graphics_device); }

void renderer_startup_failed(const char* what) {
  TITLE_LOG_CRITICAL(render_log_category(), "renderer start-up failed: %s cannot be made", what);
  // A start-up that cannot finish ends the title as a launch of another image does.
  zev::kernel::XLaunchNewImage(nullptr, 0);
}

}  // namespace title
