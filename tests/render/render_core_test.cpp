// The renderer's core on the recording device: the video mode sets the frame globals, the
// device is created with the mode's back buffer (and a failed creation says so), frame_begin
// applies only a changed presentation interval and resets the frame's state, and a banner reload
// keeps the old banners unless both new pictures load.
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>

#include "runtime/cvar/runtime_flags.h"
#include "runtime/gpu/device_backend.h"
#include "runtime/gpu/video_mode.h"
#include "runtime/kernel/files.h"
#include "runtime/ui/screenshot.h"
#include "tests/render/render_test_support.h"
#include "tests/support/e2e.h"
#include "render/device/banner_textures.h"
#include "render/frame/frame_globals.h"
#include "render/device/physical_resources.h"
#include "render/device/render_core.h"
#include "render/device/renderer_globals.h"
#include "render/shaders/shader_program.h"

namespace prismora::test::render {
namespace {

// ---- Video mode -> frame globals ----

TEST(VideoMode, FiftyHertzOnlyForPalWithARateThatTruncatesToFifty) {
  // The rate that is no number at all: its row expects the 60 Hz fallback, so NaN must never count
  // as a match for 50.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* what;
    uint32_t standard;
    float rate;
    uint32_t hz;
  } cases[] = {
      {"PAL at 50.0", XC_VIDEO_STANDARD_PAL_I, 50.0f, 50},
      {"PAL at 50.9 truncates to 50", XC_VIDEO_STANDARD_PAL_I, 50.9f, 50},
      {"PAL at 59.94", XC_VIDEO_STANDARD_PAL_I, 59.94f, 60},
      {"PAL at 49.99 truncates to 49", XC_VIDEO_STANDARD_PAL_I, 49.99f, 60},
      {"PAL with a NaN rate", XC_VIDEO_STANDARD_PAL_I, nan, 60},
      {"NTSC at 50.0", XC_VIDEO_STANDARD_NTSC_M, 50.0f, 60},
      {"NTSC-J at 50.0", XC_VIDEO_STANDARD_NTSC_J, 50.0f, 60},
  };
  // Each case starts from a zeroed mode with the high-definition flag fixed at 1, so only the
  // standard and the rate can change the outcome. The globals are overwritten by each call and
  // nothing is reset between cases.
  for (const Case& c : cases) {
    XVIDEO_MODE mode{};
    mode.VideoStandard = c.standard;
    mode.RefreshRate = c.rate;
    mode.fIsHiDef = 1;
    title::frame_globals_from_video_mode(mode);
    EXPECT_EQ(title::refresh_rate_hz, c.hz) << c.what;
    // The comparison is exact: the expected value is divided in double and rounded to float once,
    // so 60 Hz must give the float nearest to 1/60 and not merely something close to it.
    EXPECT_EQ(title::frame_time, static_cast<float>(1.0 / c.hz)) << c.what;
  }
}

// One mode goes through twice with just fIsHiDef flipped. The second call must replace every value
// of the first, since the globals keep their contents between calls.
TEST(VideoMode, HighDefinitionChoosesTheBackBuffer) {
  XVIDEO_MODE mode{};
  mode.RefreshRate = 60.0f;
  mode.fIsHiDef = 1;
  title::frame_globals_from_video_mode(mode);
  EXPECT_EQ(title::backbuffer_width, 1280.0f);
  EXPECT_EQ(title::backbuffer_height, 720.0f);
  EXPECT_EQ(title::video_is_hd, 1);
  mode.fIsHiDef = 0;
  title::frame_globals_from_video_mode(mode);
  EXPECT_EQ(title::backbuffer_width, title::kBackBufferWidthSD);
  EXPECT_EQ(title::backbuffer_height, title::kBackBufferHeightSD);
  EXPECT_EQ(title::video_is_hd, 0);
}

// ---- Device creation ----

// A back end that cannot start, as a driver without the needed GL version.
class RefusingBackend final : public zev::gpu::DeviceBackend {
 public:
  const char* Name() const override { return "refusing"; }
  // E_FAIL is a negative HRESULT, which is what the test's "less than 0" check relies on. The
  // other overrides exist because the class must be concrete to be instantiated; those that return
  // a result report failure too.
  int32_t Initialize(D3DDevice&) override { return E_FAIL; }
  bool CompileShader(D3DResource&, const std::string&, const std::string&, bool) override {
    return false;
  }
  bool LinkProgram(zev::gpu::LinkedProgram&, const D3DVertexDeclaration*) override {
    return false;
  }
  bool CreateSurfaceStorage(D3DSurface&) override { return false; }
  void Clear(D3DDevice&, uint32_t, const float[4]) override {}
  void Draw(D3DDevice&, const zev::gpu::DrawCall&, const zev::gpu::LinkedProgram&) override {}
  void Resolve(D3DDevice&, const zev::gpu::ResolveCall&) override {}
  bool Present(D3DDevice&, D3DTexture&) override { return false; }
};

// Tests here call video_device_create themselves, so the factory, the global device pointer and
// the fake-mode flags are process-wide state that has to be put back after each one.
class DeviceCreation : public ::testing::Test {
 protected:
  void TearDown() override {
    zev::gpu::SetDeviceBackendFactory(nullptr);
    // The device goes before its pointer is cleared, as the pointer is the only handle to it here.
    // After the refused creation this is called with null.
    zev::gpu::DestroyDevice(title::graphics_device);
    title::graphics_device = nullptr;
    cvars::video_fake_pal = false;
    cvars::video_fake_sd = false;
  }
};

TEST_F(DeviceCreation, TheModeGivesTheBackBufferAndTheFrameTime) {
  auto recording = std::make_shared<zev::gpu::record::Recording>();
  // The lambda captures the shared_ptr by value, so the stored factory keeps the recording alive
  // for as long as the factory itself exists.
  zev::gpu::SetDeviceBackendFactory(
      [recording] { return zev::gpu::record::CreateRecordingBackend(recording); });
  // Set ahead of the creation call, because the mode is read during it. With video_fake_sd left
  // off, the expected result is a 1280 x 720 back buffer at 50 Hz, thus a frame time of 0.02 s.
  cvars::video_fake_pal = true;
  ASSERT_EQ(title::video_device_create(), D3D_OK);
  ASSERT_NE(title::graphics_device, nullptr);
  const D3DPRESENT_PARAMETERS& p = title::graphics_device->state->parameters;
  EXPECT_EQ(p.BackBufferWidth, 1280u);
  EXPECT_EQ(p.BackBufferHeight, 720u);
  EXPECT_EQ(p.BackBufferFormat, D3DFMT_A2R10G10B10);
  EXPECT_EQ(p.BackBufferCount, 2u);
  EXPECT_EQ(p.PresentationInterval, D3DPRESENT_INTERVAL_ONE);
  EXPECT_EQ(title::refresh_rate_hz, 50u);
  EXPECT_EQ(title::frame_time, 1.0f / 50.0f);
}

TEST_F(DeviceCreation, AFailedCreationReturnsItsStatusAndLeavesNoDevice) {
  zev::gpu::SetDeviceBackendFactory([] { return std::make_unique<RefusingBackend>(); });
  EXPECT_LT(title::video_device_create(), 0);
  EXPECT_EQ(title::graphics_device, nullptr);
}

// ---- frame_begin ----

class FrameBegin : public RecordedRendererTest {
 protected:
  void SetUp() override {
    RecordedRendererTest::SetUp();
    // frame_begin leaves the first program's declaration and shaders bound, so the programs must
    // exist before any test calls it. They need the device, hence the base SetUp first.
    ASSERT_TRUE(title::shader_programs_create_all(device()));
    title::renderer_support_globals_reset();
    // Assigned after the reset so that this value stands: the tests start as if option 1 were
    // already applied, and a first frame with option 1 has nothing to set.
    title::presentation_interval_applied = 1;
  }
  void TearDown() override {
    title::shader_programs_release_all();
    RecordedRendererTest::TearDown();
  }
  // The intervals frame_begin set since the recording's line `from`.
  std::vector<std::string> IntervalCalls(size_t from) const {
    std::vector<std::string> calls;
    const auto& lines = recording().lines;
    for (size_t i = from; i < lines.size(); ++i) {
      // rfind with position 0 can match only at the start, so this is a prefix test. The value is
      // the text after the line's last space: a line ending in " 0x2" yields "0x2".
      if (lines[i].rfind("D3DDevice_SetRenderState_PresentInterval", 0) == 0) {
        calls.push_back(lines[i].substr(lines[i].rfind(' ') + 1));
      }
    }
    return calls;
  }
};

// The steps run in sequence and each depends on the option applied by the one before. Going from 0
// to 7 expects a call though both give 0x80000000: the comparison is between options, not between
// the intervals they map to. Repeating 3 or 7 expects none.
TEST_F(FrameBegin, OnlyAChangedOptionSetsTheInterval) {
  struct Step {
    int32_t option;
    const char* interval;  // empty: no call
  } steps[] = {
      {1, ""},           {2, "0x2"}, {3, "0x4"}, {3, ""}, {0, "0x80000000"},
      {7, "0x80000000"}, {7, ""},    {1, "0x1"},
  };
  for (const Step& s : steps) {
    title::presentation_interval_option.value = s.option;
    // Taken before frame_begin, so calls recorded by earlier steps are not counted again.
    const size_t from = recording().lines.size();
    title::frame_begin();
    const std::vector<std::string> calls = IntervalCalls(from);
    if (s.interval[0] == '\0') {
      EXPECT_TRUE(calls.empty()) << "option " << s.option;
    } else {
      // An assertion rather than an expectation, since calls[0] below needs an element.
      ASSERT_EQ(calls.size(), 1u) << "option " << s.option;
      EXPECT_EQ(calls[0], s.interval) << "option " << s.option;
    }
    // The option is remembered as given, even 7, and not as interval bits; this is what makes the
    // second 7 silent.
    EXPECT_EQ(title::presentation_interval_applied, s.option);
  }
  // The last step went back to option 1, so the device itself must end on interval one, not just
  // the recorded call text.
  EXPECT_EQ(device()->state->present_interval, D3DPRESENT_INTERVAL_ONE);
}

TEST_F(FrameBegin, StartsTheFrameFromTheDefaultStateWithEmptyBatches) {
  // Leave the state a frame's drawing would: viewport on, point filtering, a texture on
  // sampler 0, a batch holding a chunk.
  D3DDevice_SetRenderState_ViewportEnable(device(), 1);
  D3DDevice_SetSamplerState_MagFilter(device(), 0, D3DTEXF_POINT);
  D3DDevice_SetSamplerState_MinFilter(device(), 0, D3DTEXF_POINT);
  D3DTexture* texture = D3DDevice_CreateTexture(device(), 4, 4, 1, 1, 0, D3DFMT_A8R8G8B8, 0, 17);
  D3DDevice_SetTexture(device(), 0, texture);
  title::quad_batch_begin(title::text_line_core_batch);
  ASSERT_NE(title::quad_batch_reserve(title::text_line_core_batch, 4), nullptr);
  title::quad_batch_end(title::text_line_core_batch);
  // Without a chunk here, the empty-batch check after frame_begin would pass even if nothing had
  // been reset.
  ASSERT_GT(title::text_line_core_batch.chunk_count, 0u);

  title::frame_begin();

  // A reference to the live state, so the checks below read what frame_begin left on the device.
  const zev::gpu::DeviceState& s = *device()->state;
  EXPECT_FALSE(s.viewport_enable);
  EXPECT_FALSE(s.z_enable);
  EXPECT_EQ(s.cull_mode, 0u);
  EXPECT_EQ(s.samplers[0].mag_filter, D3DTEXF_LINEAR);
  EXPECT_EQ(s.samplers[0].min_filter, D3DTEXF_LINEAR);
  EXPECT_EQ(s.samplers[0].texture, nullptr);
  const title::ShaderProgram& program0 = title::shader_program(title::curved_line_core_program);
  EXPECT_EQ(s.declaration, program0.declaration);
  EXPECT_EQ(s.vertex_shader, program0.vertex_shader);
  EXPECT_EQ(s.pixel_shader, program0.pixel_shader);
  // Goes over the whole global list, so the batch filled above has to be in it for its reset to be
  // covered elsewhere as well.
  for (const title::QuadBatch* batch : title::global_quad_batches) {
    EXPECT_EQ(batch->chunk_count, 0u);
  }
  // The test's own reference, kept until after the sampler check so the texture is unbound by
  // frame_begin and not by its destruction.
  D3DResource_Release(texture);
}

// ---- Creators ----

TEST_F(RecordedRendererTest, CreatorsGiveTheAskedResourceOrNull) {
  D3DIndexBuffer* indices = title::index_buffer_create(96, D3DFMT_INDEX16);
  ASSERT_NE(indices, nullptr);
  EXPECT_EQ(indices->length, 96u);
  EXPECT_EQ(indices->format, D3DFMT_INDEX16);
  D3DSurface* surface = title::render_surface_create(40, 24, D3DFMT_A2B10G10R10F_EDRAM, 0, 0);
  ASSERT_NE(surface, nullptr);
  EXPECT_EQ(surface->width, 40u);
  EXPECT_EQ(surface->format, D3DFMT_A2B10G10R10F_EDRAM);
  D3DTexture* texture = title::texture_create(8, 4, 1, 1, D3DFMT_A8R8G8B8);
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(texture->height, 4u);
  // A request the device refuses gives null, not a half-made resource.
  EXPECT_EQ(title::render_surface_create(0, 24, D3DFMT_A2B10G10R10F_EDRAM, 0, 0), nullptr);
  EXPECT_EQ(title::texture_create(8, 4, 1, 1, 0x12345678u), nullptr);
  // The creators hand their reference to the caller, so each successful result is released here;
  // the refused ones left nothing to release.
  D3DResource_Release(indices);
  D3DResource_Release(surface);
  D3DResource_Release(texture);
}

// ---- Banners ----

// A one-colour 2 x 2 picture; the loaded texture's first texel tells which file it came from.
void WritePicture(const std::filesystem::path& file, uint8_t red) {
  std::filesystem::create_directories(file.parent_path());
  zev::ui::RawImage image;
  image.width = 2;
  image.height = 2;
  // Appends one RGBA texel per pass, 4 x 4 = 16 bytes in total, which matches the 2 x 2 size.
  for (int i = 0; i < 4; ++i) image.pixels.insert(image.pixels.end(), {red, 0, 0, 255});
  ASSERT_TRUE(zev::ui::WritePng(file, image));
}

// With red 10 and alpha 255 the word is 0xFF0A0000, stored as 00 00 0A FF, so byte 2 holds the 10.
uint8_t RedOf(const D3DTexture* t) { return t->data[2]; }  // A8R8G8B8 words, little-endian

class Banners : public RecordedRendererTest {
 protected:
  void SetUp() override {
    RecordedRendererTest::SetUp();
    // Saved before the root is replaced, so TearDown can restore it for later tests.
    old_root_ = zev::kernel::GameDataRoot();
    zev::kernel::SetGameDataRoot(dir_.path());
    WritePicture(dir_ / "media/banner_wide_00.png", 10);
    WritePicture(dir_ / "media/banner_square.png", 20);
    // Only the wide banner of index 0 exists on disk, so the load below depends on the reset
    // leaving the index at 0.
    title::renderer_support_globals_reset();
    title::banner_textures_load();
    ASSERT_NE(title::banner_image_wide, nullptr);
    ASSERT_NE(title::banner_image_square, nullptr);
  }
  void TearDown() override {
    for (D3DTexture** t : {&title::banner_image_wide, &title::banner_image_square}) {
      // One pointer may still be null if an assertion in SetUp stopped it early. Both are cleared
      // after release so no later load releases them a second time.
      if (*t != nullptr) D3DResource_Release(*t);
      *t = nullptr;
    }
    // The tests change banner_image_index, to 4 for example; the reset keeps that from reaching
    // the next test.
    title::renderer_support_globals_reset();
    zev::kernel::SetGameDataRoot(old_root_);
    RecordedRendererTest::TearDown();
  }

  TempDir dir_;
  std::filesystem::path old_root_;
};

// The first case lacks the wide picture while the square one is present, the second the reverse,
// so either failure alone must cancel the reload. The removal is permanent, which is why that case
// comes last.
TEST_F(Banners, AReloadWithAMissingFileKeepsBothOldBanners) {
  struct Case {
    const char* what;
    int32_t index;
    bool remove_square;
  } cases[] = {
      {"wide banner of index 3 missing", 3, false},
      {"square banner missing", 0, true},
  };
  for (const Case& c : cases) {
    if (c.remove_square) std::filesystem::remove(dir_ / "media/banner_square.png");
    D3DTexture* wide = title::banner_image_wide;
    D3DTexture* square = title::banner_image_square;
    title::banner_image_index.value = c.index;
    title::banner_textures_load();
    EXPECT_EQ(title::banner_image_wide, wide) << c.what;
    EXPECT_EQ(title::banner_image_square, square) << c.what;
    // A count of 1 shows that the failed reload neither released the old banner nor kept an extra
    // reference to it.
    EXPECT_EQ(wide->ref_count.load(), 1u) << c.what;
    EXPECT_EQ(square->ref_count.load(), 1u) << c.what;
    EXPECT_EQ(RedOf(title::banner_image_wide), 10) << c.what;
  }
}

TEST_F(Banners, AReloadThatLoadsBothReleasesBothOldBanners) {
  WritePicture(dir_ / "media/banner_wide_04.png", 40);
  D3DTexture* old_wide = title::banner_image_wide;
  D3DTexture* old_square = title::banner_image_square;
  // Hold our own references so the old banners can be inspected after the reload drops its own.
  D3DResource_AddRef(old_wide);
  D3DResource_AddRef(old_square);
  // Bound on purpose: the reload must clear the sampler as well, or the device would still point
  // at a banner the renderer has given up.
  D3DDevice_SetTexture(device(), 0, old_wide);

  title::banner_image_index.value = 4;
  title::banner_textures_load();

  EXPECT_NE(title::banner_image_wide, old_wide);
  // The square file is unchanged, yet a new texture is expected, because a successful reload
  // replaces the pair together.
  EXPECT_NE(title::banner_image_square, old_square);
  EXPECT_EQ(RedOf(title::banner_image_wide), 40);
  EXPECT_EQ(device()->state->samplers[0].texture, nullptr);
  EXPECT_EQ(old_wide->ref_count.load(), 1u);  // only ours is left
  EXPECT_EQ(old_square->ref_count.load(), 1u);
  D3DResource_Release(old_wide);
  D3DResource_Release(old_square);
}

// Index 0 shows the zero padding and index 10 that a two-digit number gets none.
TEST(BannerFileName, IsFormattedFromTheIndexWithTwoDigits) {
  char name[title::kBannerNameBufferSize];
  title::banner_file_name(name, 0);
  EXPECT_STREQ(name, "game:\\media\\banner_wide_00.png");
  title::banner_file_name(name, 10);
  EXPECT_STREQ(name, "game:\\media\\banner_wide_10.png");
}

}  // namespace
}  // namespace prismora::test::render
