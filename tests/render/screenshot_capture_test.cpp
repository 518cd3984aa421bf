// Screenshot capture on the real GL device: the file's header and pixels against the presented
// frame, the sub-pixel shifts and the tile interleave at N = 2, the tile count's limits,
// the screenshot folder, and failed writes that leave no file and let play go on.
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "runtime/kernel/files.h"
#include "tests/render/render_test_support.h"
#include "tests/support/e2e.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/log_capture.h"
#include "render/batch/blend_presets.h"
#include "render/device/render_constants.h"
#include "render/device/render_tunables.h"
#include "render/device/renderer_globals.h"
#include "render/frame/screenshot_capture.h"
#include "render/view/views.h"

namespace prismora::test::render {
namespace {

constexpr uint32_t kW = 12;
constexpr uint32_t kH = 8;

// What each fake frame saw of the shifts.
std::vector<std::pair<float, float>> g_shifts;

class ScreenshotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    harness_ = zev::gpu::gl::DeviceHarness::Create(zev::gpu::gl::HarnessBackend::kGl, kW, kH,
                                                   &error);
    ASSERT_NE(harness_, nullptr) << error;
    title::graphics_device = harness_->device();
    title::backbuffer_width = static_cast<float>(kW);
    title::backbuffer_height = static_cast<float>(kH);
    ASSERT_TRUE(title::vertex_ring_create());
    ResetAllBatches();
    zev::kernel::SetUserDataRoot(dir_.path());
    title::renderer_globals_reset();
    title::screenshot_number.value = 7;
    g_shifts.clear();
  }
  void TearDown() override {
    ResetAllBatches();
    title::vertex_ring_destroy();
    title::graphics_device = nullptr;
    harness_.reset();
    zev::kernel::SetUserDataRoot({});
    zev::kernel::SetScreenshotRoot({});
  }

  // Under the screenshot folder, which is <user data root>/screenshots while none is set.
  static std::filesystem::path ShotPath(int number) {
    char name[64];
    std::snprintf(name, sizeof(name), title::kScreenshotNameFormat, number);
    return zev::kernel::ScreenshotRoot() / name;
  }

  std::unique_ptr<zev::gpu::gl::DeviceHarness> harness_;
  TempDir dir_;
};

// A frame that is not the same everywhere: black, with an orange block at the top left.
void PatternFrame() {
  D3DDevice* d = title::graphics_device;
  D3DDevice_SetRenderTarget(d, 0, d->state->back_buffer);
  D3DDevice_Clear(d, 0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 0.0f, 0);
  BoundProgram program(d, kLineDecl);
  D3DDevice_SetRenderState_ViewportEnable(d, 0);
  title::blend_opaque();
  title::QuadBatch& batch = title::object_glow_core_batch;
  title::quad_batch_reset(batch);
  title::quad_batch_begin(batch);
  if (title::LineVertex* v = title::quad_batch_reserve(batch, 4)) {
    v[0] = {0, 0, 0, 1, 1, 0.5f, 0.25f, 1};
    v[1] = {5, 0, 0, 1, 1, 0.5f, 0.25f, 1};
    v[2] = {5, 3, 0, 1, 1, 0.5f, 0.25f, 1};
    v[3] = {0, 3, 0, 1, 1, 0.5f, 0.25f, 1};
  }
  title::quad_batch_end(batch);
  title::quad_batch_draw_32(batch);
  title::quad_batch_reset(batch);
  D3DDevice_Present(d);
}

// A uniform frame whose red says the x shift is positive and whose green says the y shift is.
void ShiftFrame() {
  const float sx = title::projection_shift_x.value;
  const float sy = title::projection_shift_y.value;
  g_shifts.emplace_back(sx, sy);
  const uint32_t colour = 0xFF000080u | (sx > 0 ? 0x00FF0000u : 0u) | (sy > 0 ? 0x0000FF00u : 0u);
  D3DDevice* d = title::graphics_device;
  D3DDevice_SetRenderTarget(d, 0, d->state->back_buffer);
  D3DDevice_Clear(d, 0, nullptr, D3DCLEAR_TARGET, colour, 0.0f, 0);
  D3DDevice_Present(d);
}

TEST_F(ScreenshotTest, OneTileWritesTheHeaderAndThePresentedFrameInBgr) {
  ASSERT_TRUE(title::screenshot_capture_with(PatternFrame));
  ASSERT_EQ(ShotPath(7), dir_ / "screenshots" / "screenshot-0007.tga");
  const std::string file = ReadFile(ShotPath(7));
  ASSERT_EQ(file.size(), 18u + kW * kH * 3);
  const uint8_t header[18] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, kW, 0, kH, 0, 24, 0x20};
  EXPECT_EQ(std::memcmp(file.data(), header, 18), 0);

  D3DTexture* front = D3DDevice_GetFrontBuffer(title::graphics_device);
  ASSERT_NE(front, nullptr);
  const auto* pixels = reinterpret_cast<const uint8_t*>(file.data() + 18);
  for (uint32_t y = 0; y < kH; ++y) {
    for (uint32_t x = 0; x < kW; ++x) {
      const uint8_t* bgrx = front->data + y * front->pitch + x * 4;
      const uint8_t* bgr = pixels + (y * kW + x) * 3;
      ASSERT_EQ(std::memcmp(bgr, bgrx, 3), 0) << x << "," << y;
    }
  }
  D3DResource_Release(front);
  // Blue, green, red byte order, top row first: the orange block is at the top left.
  EXPECT_EQ(pixels[2], 255);
  EXPECT_NEAR(pixels[1], 128, 1);
  EXPECT_NEAR(pixels[0], 64, 1);
  EXPECT_EQ(pixels[((kH - 1) * kW + kW - 1) * 3 + 2], 0);
  EXPECT_EQ(title::screenshot_number.value, 8);
}

TEST_F(ScreenshotTest, TwoTilesShiftBySubPixelsAndInterleave) {
  title::screenshot_tiles.value = 2;
  title::named_var_values_changed = 0;
  ASSERT_TRUE(title::screenshot_capture_with(ShiftFrame));

  const float ux = title::kTextHalf / (2.0f * kW) * title::kLayoutScale;
  const float uy = title::kTextHalf / (2.0f * kH) * title::kLayoutScale;
  const std::vector<std::pair<float, float>> expected = {
      {-ux, -uy}, {ux, -uy}, {-ux, uy}, {ux, uy}};
  EXPECT_EQ(g_shifts, expected);
  EXPECT_EQ(title::projection_shift_x.value, 0.0f);
  EXPECT_EQ(title::projection_shift_y.value, 0.0f);
  EXPECT_EQ(title::screenshot_number.value, 8);
  EXPECT_NE(title::screenshot_number.flags & title::kNamedVarChanged, 0u);
  EXPECT_EQ(title::named_var_values_changed, 1);

  const std::string file = ReadFile(ShotPath(7));
  ASSERT_EQ(file.size(), 18u + 4 * kW * kH * 3);
  EXPECT_EQ(static_cast<uint8_t>(file[12]), 2 * kW);
  EXPECT_EQ(static_cast<uint8_t>(file[14]), 2 * kH);
  const auto* pixels = reinterpret_cast<const uint8_t*>(file.data() + 18);
  for (uint32_t row = 0; row < 2 * kH; ++row) {
    for (uint32_t col = 0; col < 2 * kW; ++col) {
      const uint8_t* bgr = pixels + (row * 2 * kW + col) * 3;
      ASSERT_EQ(bgr[2], col % 2 ? 255 : 0) << col << "," << row;
      ASSERT_EQ(bgr[1], row % 2 ? 255 : 0) << col << "," << row;
    }
  }
}

TEST_F(ScreenshotTest, TileCountIsLimitedToOneToFive) {
  const std::pair<int32_t, size_t> cases[] = {{0, 1}, {-3, 1}, {1, 1}, {3, 9}, {9, 25}};
  for (const auto& [tiles, frames] : cases) {
    SCOPED_TRACE(tiles);
    g_shifts.clear();
    title::screenshot_tiles.value = tiles;
    const int number = title::screenshot_number.value;
    ASSERT_TRUE(title::screenshot_capture_with(ShiftFrame));
    EXPECT_EQ(g_shifts.size(), frames);
    const size_t n = frames == 1 ? 1 : (frames == 9 ? 3 : 5);
    EXPECT_EQ(std::filesystem::file_size(ShotPath(number)), 18u + n * n * kW * kH * 3);
  }
  // The first of 25 tiles sits two pixels of the larger picture left of and above the centre.
  EXPECT_FLOAT_EQ(g_shifts.front().first, -2.0f * title::kLayoutScale / (5.0f * kW));
  EXPECT_FLOAT_EQ(g_shifts.front().second, -2.0f * title::kLayoutScale / (5.0f * kH));
}

// A named screenshot folder takes the pictures instead of the user data root, and is made when
// missing.
TEST_F(ScreenshotTest, ANamedScreenshotFolderTakesThePictures) {
  zev::kernel::SetScreenshotRoot(dir_ / "shots" / "today");
  ASSERT_TRUE(title::screenshot_capture_with(ShiftFrame));
  EXPECT_TRUE(std::filesystem::exists(dir_ / "shots" / "today" / "screenshot-0007.tga"));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "screenshots"));
}

// A folder that cannot be made (its parent is a file) and a write cut short by the file size
// limit (as on a full disk): each is logged with the file service's status, leaves no file,
// keeps the number and restores the shifts; the next capture into a good folder works.
TEST_F(ScreenshotTest, FailedWritesLeaveNoFileAndPlayGoesOn) {
  title::screenshot_tiles.value = 2;
  {
    SCOPED_TRACE("unwritable folder");
    WriteFile(dir_ / "blocker", "x");
    zev::kernel::SetUserDataRoot(dir_ / "blocker" / "data");
    ScopedLogCapture log;
    EXPECT_FALSE(title::screenshot_capture_with(ShiftFrame));
    EXPECT_EQ(log.Matching({"screenshot", "screenshot-0007.tga", "cannot be written",
                            "status " + std::to_string(zev::kernel::kErrorPathNotFound)})
                  .size(),
              1u)
        << log.All();
    // The file service says which host folder failed.
    EXPECT_EQ(log.Matching({"kernel", (dir_ / "blocker" / "data" / "screenshots").string()}).size(),
              1u)
        << log.All();
  }
  {
    SCOPED_TRACE("short write");
    zev::kernel::SetUserDataRoot(dir_.path());
    ScopedLogCapture log;
    bool written = true;
    {
      ScopedFileSizeLimit limit(100);
      ASSERT_TRUE(limit.set());
      written = title::screenshot_capture_with(ShiftFrame);
    }
    EXPECT_FALSE(written);
    EXPECT_EQ(log.Matching({"screenshot", "cannot be written",
                            "status " + std::to_string(zev::kernel::kErrorDiskFull)})
                  .size(),
              1u)
        << log.All();
    EXPECT_TRUE(FilesUnder(zev::kernel::ScreenshotRoot()).empty());
  }
  EXPECT_EQ(title::screenshot_number.value, 7);
  EXPECT_EQ(title::projection_shift_x.value, 0.0f);
  EXPECT_EQ(title::projection_shift_y.value, 0.0f);

  EXPECT_TRUE(title::screenshot_capture_with(ShiftFrame));
  EXPECT_TRUE(std::filesystem::exists(ShotPath(7)));
  EXPECT_EQ(title::screenshot_number.value, 8);
}

}  // namespace
}  // namespace prismora::test::render
