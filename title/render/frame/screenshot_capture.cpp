#include "render/frame/screenshot_capture.h"

#include <cstdio>
#include <memory>
#include <new>

#include "runtime/gpu/device.h"
#include "runtime/kernel/files.h"
#include "runtime/kernel/log.h"
#include "runtime/kernel/threads.h"
#include "foundation/diag.h"
#include "render/frame/frame_globals.h"
#include "render/device/render_constants.h"
#include "render/device/render_core.h"
#include "render/device/render_log.h"
#include "render/device/render_tunables.h"
#include "render/view/views.h"

namespace title {

namespace {

// The front buffer's pixels are B, G, R, X bytes (the untile step's four-byte format).
constexpr uint32_t kFrontBufferFormat = 6;
constexpr uint32_t kFrontBufferBytesPerPixel = 4;
constexpr uint32_t kImageBytesPerPixel = 3;

void set_changed(TunableFloat& var, float value) {
  if (var.value == value) return;
  var.value = value;
  var.flags |= kNamedVarChanged;
  named_var_values_changed = 1;
}

void set_changed(TunableInt& var, int32_t value) {
  if (var.value == value) return;
  var.value = value;
  var.flags |= kNamedVarChanged;
  named_var_values_changed = 1;
}

// The shift that centres tile `tile` of n on its sub-pixel position, in projection units.
float tile_shift(int32_t tile, int32_t n, int32_t size) {
  const float offset = static_cast<float>(tile) - static_cast<float>(n - 1) * kTextHalf;
  return (offset / static_cast<float>(size * n)) * kLayoutScale;
}

void write_tga_header(uint8_t* h, uint32_t width, uint32_t height) {
  for (size_t i = 0; i < kTgaHeaderBytes; ++i) h[i] = 0;
  h[2] = 2;  // uncompressed true colour
  h[12] = static_cast<uint8_t>(width & 0xFF);
  h[13] = static_cast<uint8_t>((width >> 8) & 0xFF);
  h[14] = static_cast<uint8_t>(height & 0xFF);
  h[15] = static_cast<uint8_t>((height >> 8) & 0xFF);
  h[16] = 24;
  h[17] = kTgaDescriptorTopLeft;
}

// Copies the presented frame into tile (tx, ty) of the image: frame pixel (x, y) becomes image
// pixel (x N + tx, y N + ty). False when there is no front buffer or it is smaller than W x H.
bool read_tile(uint8_t* tile, uint8_t* image, int32_t w, int32_t h, int32_t n, int32_t tx,
               int32_t ty) {
  D3DTexture* front = D3DDevice_GetFrontBuffer(graphics_device);
  if (front == nullptr) return false;
  bool copied = false;
  D3DLOCKED_RECT locked{};
  if (front->width < static_cast<uint32_t>(w) || front->height < static_cast<uint32_t>(h)) {
    TITLE_LOG_WARN(render_log_category(),
                   "screenshot: the presented frame is %u x %u, smaller than %d x %d; tile (%d, "
                   "%d) left black",
                   front->width, front->height, w, h, tx, ty);
  } else if (D3DTexture_LockRect(front, 0, &locked, nullptr, 0) == D3D_OK) {
    XGUntileTextureLevel(static_cast<uint32_t>(w), static_cast<uint32_t>(h), 0,
                         kFrontBufferFormat, 1, tile, kFrontBufferBytesPerPixel * w, nullptr,
                         locked.pBits, nullptr);
    const size_t row_bytes = static_cast<size_t>(w) * n * kImageBytesPerPixel;
    for (int32_t y = 0; y < h; ++y) {
      const uint8_t* src = tile + static_cast<size_t>(y) * w * kFrontBufferBytesPerPixel;
      uint8_t* dst = image + static_cast<size_t>(y * n + ty) * row_bytes +
                     static_cast<size_t>(tx) * kImageBytesPerPixel;
      for (int32_t x = 0; x < w; ++x) {
        dst[0] = src[0];
        dst[1] = src[1];
        dst[2] = src[2];
        src += kFrontBufferBytesPerPixel;
        dst += static_cast<size_t>(n) * kImageBytesPerPixel;
      }
    }
    D3DTexture_UnlockRect(front, 0);
    copied = true;
  }
  D3DResource_Release(front);
  return copied;
}

// The file service publishes the file whole at close, and drops it after a failed write, so a
// failed or short write leaves no partial file.
bool write_file(int32_t number, const uint8_t* bytes, uint32_t size) {
  char name[kScreenshotNameBytes];
  std::snprintf(name, sizeof(name), kScreenshotNameFormat, number);
  char path[kScreenshotNameBytes + 16];
  std::snprintf(path, sizeof(path), "%s%s", kScreenshotDevice, name);
  using namespace zev::kernel;
  const Handle file = CreateFile(path, kGenericWrite, 0, nullptr, kCreateAlways, 0, 0);
  uint32_t status = kErrorSuccess;
  if (file == kInvalidHandleValue) {
    status = GetLastError();
  } else {
    // WriteFile succeeds only when every byte was written.
    if (WriteFile(file, bytes, size, nullptr, nullptr) == 0) status = GetLastError();
    if (CloseHandle(file) == 0 && status == kErrorSuccess) status = GetLastError();
  }
  if (status != kErrorSuccess) {
    TITLE_LOG_ERROR(render_log_category(),
                    "screenshot: '%s' cannot be written (status %u: folder missing or read-only, "
                    "or the disk is full); no file left",
                    path, status);
    return false;
  }
  TITLE_LOG_INFO(render_log_category(), "screenshot: wrote '%s'", path);
  return true;
}

void (*g_frame_draw)() = nullptr;

void render_and_present_frame() {
  frame_begin();
  if (g_frame_draw) g_frame_draw();
  frame_present();
}

}  // namespace

void screenshot_set_frame_draw(void (*draw)()) { g_frame_draw = draw; }

void screenshot_capture() { screenshot_capture_with(render_and_present_frame); }

bool screenshot_capture_with(ScreenshotFrameRoutine render_frame) {
  const int32_t n = screenshot_tiles.value <= 0 ? 1
                                                : (screenshot_tiles.value < kScreenshotTilesMax
                                                       ? screenshot_tiles.value
                                                       : kScreenshotTilesMax);
  const int32_t w = static_cast<int32_t>(backbuffer_width);
  const int32_t h = static_cast<int32_t>(backbuffer_height);
  if (graphics_device == nullptr || w <= 0 || h <= 0) {
    TITLE_LOG_ERROR(render_log_category(), "screenshot: no graphics device; nothing captured");
    return false;
  }

  // The header goes in front of the pixels so the file is written in one piece.
  const size_t pixel_bytes = static_cast<size_t>(w) * n * h * n * kImageBytesPerPixel;
  const size_t file_bytes = kTgaHeaderBytes + pixel_bytes;
  // WriteFile takes a 32-bit count; a picture past it is as unaffordable as one without memory.
  std::unique_ptr<uint8_t[]> image(
      file_bytes <= UINT32_MAX ? new (std::nothrow) uint8_t[file_bytes]() : nullptr);
  std::unique_ptr<uint8_t[]> tile(
      new (std::nothrow) uint8_t[static_cast<size_t>(w) * h * kFrontBufferBytesPerPixel]);
  if (image == nullptr || tile == nullptr) {
    diag_printf("screenshot: no memory for a %d MB picture",
                static_cast<int>((static_cast<int64_t>(w) * n * h * n) >> 20));
    return false;
  }

  for (int32_t ty = 0; ty < n; ++ty) {
    set_changed(projection_shift_y, tile_shift(ty, n, h));
    for (int32_t tx = 0; tx < n; ++tx) {
      set_changed(projection_shift_x, tile_shift(tx, n, w));
      render_frame();
      read_tile(tile.get(), image.get() + kTgaHeaderBytes, w, h, n, tx, ty);
    }
  }

  write_tga_header(image.get(), static_cast<uint32_t>(w * n), static_cast<uint32_t>(h * n));
  const bool written =
      write_file(screenshot_number.value, image.get(), static_cast<uint32_t>(file_bytes));

  tile.reset();
  image.reset();
  set_changed(projection_shift_x, kLevelLow);
  set_changed(projection_shift_y, kLevelLow);
  if (written) set_changed(screenshot_number, screenshot_number.value + 1);
  return written;
}

}  // namespace title
