// The frame digest test hook: equal call streams give equal digests frame for frame, and one
// changed byte of anything a draw reads changes the digest of that frame and of no earlier one.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include <unistd.h>

#include "runtime/cvar/runtime_flags.h"
#include "runtime/gpu/device_backend.h"
#include "runtime/gpu/frame_digest.h"
#include "tests/gpu/gpu_test_support.h"

namespace prismora::test::gpu {
namespace {

using zev::gpu::CreateDeviceWithBackend;
using zev::gpu::CreateDigestingBackend;
using zev::gpu::CreateNullBackend;
using zev::gpu::DestroyDevice;
using zev::gpu::FrameDigest;

// What the scripted frame hands the device; each case changes one piece in the second frame.
struct FrameInputs {
  float vertex_x = 8.0f;
  uint32_t texel = 0xFF00FF00u;
  float constant = 1.0f;
  uint32_t blend = 0x01010101u;
  uint32_t clear_colour = 0;
  uint32_t mag_filter = D3DTEXF_LINEAR;
  bool resolve = true;
};

// One frame: a textured quad into a layer, resolved into a texture, then a line strip to the back
// buffer, and the present.
void DrawFrame(D3DDevice* d, D3DTexture* image, D3DTexture* layer_copy, D3DSurface* layer,
               const FrameInputs& in) {
  TestProgram textured(d, kQuadElements, kTexturedVs, kTexturedPs);
  TestProgram colour(d, kLineElements, kColourVs, kColourPs);
  D3DLOCKED_RECT lr{};
  ASSERT_EQ(D3DTexture_LockRect(image, 0, &lr, nullptr, 0), D3D_OK);
  for (int y = 0; y < 4; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(lr.pBits) + y * lr.Pitch);
    for (int x = 0; x < 4; ++x) row[x] = (x == 2 && y == 3) ? in.texel : 0xFF000000u;
  }
  D3DTexture_UnlockRect(image, 0);

  D3DDevice_SetRenderTarget(d, 0, layer);
  D3DDevice_Clear(d, 0, nullptr, D3DCLEAR_TARGET, in.clear_colour, 0, 0);
  textured.Bind(d);
  D3DDevice_SetTexture(d, 0, image);
  D3DDevice_SetSamplerState_MagFilter(d, 0, in.mag_filter);
  DrawInline(d, D3DPT_RECTLIST,
             std::vector<QuadVertex>{{0, 0, 0, 0}, {16, 0, 1, 0}, {16, 8, 1, 1}});
  if (in.resolve) {
    D3DDevice_Resolve(d, 0, nullptr, layer_copy, nullptr, 0, 0, nullptr, 0, 0, nullptr);
  }
  D3DDevice_SetTexture(d, 0, nullptr);

  D3DDevice_SetRenderTarget(d, 0, d->state->back_buffer);
  colour.Bind(d);
  SetIdentity(d);
  const float tint[4] = {in.constant, 0.5f, 0.25f, 1.0f};
  D3DDevice_SetPixelShaderConstantF(d, 0, tint, 1);
  D3DDevice_SetBlendState(d, 0, in.blend);
  DrawInline(d, D3DPT_LINESTRIP,
             std::vector<LineVertex>{{0, 0, 0, 1, 1, 1, 1, 1}, {in.vertex_x, 4, 0, 1, 1, 1, 1, 1}});
  D3DDevice_Present(d);
}

// The digests of two frames on `d` (its back end wrapped from here on): the first with the plain
// inputs, the second with `second`.
std::vector<uint64_t> DigestTwoFrames(D3DDevice* d, const FrameInputs& second) {
  std::vector<uint64_t> digests;
  d->backend = CreateDigestingBackend(
      std::move(d->backend), [&digests](uint64_t, uint64_t digest) { digests.push_back(digest); });
  D3DTexture* image = D3DDevice_CreateTexture(d, 4, 4, 1, 1, 0, D3DFMT_LIN_A8R8G8B8, 0, 17);
  D3DTexture* layer_copy = D3DDevice_CreateTexture(d, 16, 8, 1, 1, 0, D3DFMT_A16B16G16R16, 0, 17);
  D3DSurface* layer = D3DDevice_CreateSurface(d, 16, 8, D3DFMT_A2B10G10R10F_EDRAM, 0, nullptr);
  DrawFrame(d, image, layer_copy, layer, FrameInputs{});
  DrawFrame(d, image, layer_copy, layer, second);
  D3DResource_Release(image);
  D3DResource_Release(layer_copy);
  D3DResource_Release(layer);
  return digests;
}

// The same on a fresh null device.
std::vector<uint64_t> FrameDigests(const FrameInputs& second) {
  D3DPRESENT_PARAMETERS parameters{};
  parameters.BackBufferWidth = 32;
  parameters.BackBufferHeight = 18;
  D3DDevice* d = nullptr;
  EXPECT_EQ(CreateDeviceWithBackend(CreateNullBackend(), parameters, &d), D3D_OK);
  if (d == nullptr) return {};
  auto digests = DigestTwoFrames(d, second);
  DestroyDevice(d);
  return digests;
}

class FrameDigestDevice : public ::testing::Test {
 protected:
  void SetUp() override {
    pacing_ = cvars::frame_pacing;
    cvars::frame_pacing = false;
  }
  void TearDown() override { cvars::frame_pacing = pacing_; }

 private:
  bool pacing_ = true;
};

TEST_F(FrameDigestDevice, EqualCallStreamsGiveEqualDigestsEveryFrame) {
  const auto first = FrameDigests({});
  const auto second = FrameDigests({});
  ASSERT_EQ(first.size(), 2u);
  EXPECT_EQ(first, second);
}

TEST_F(FrameDigestDevice, TheGlAndTheNullBackEndGiveTheSameDigests) {
  // What the digest takes is what the device hands any back end, so a drawn run and a null run
  // can be compared.
  auto harness = MakeHarness(HarnessBackend::kGl, 32, 18);
  ASSERT_NE(harness, nullptr);
  const auto drawn = DigestTwoFrames(harness->device(), {});
  ASSERT_EQ(drawn.size(), 2u);
  EXPECT_EQ(drawn, FrameDigests({}));
}

TEST_F(FrameDigestDevice, OneChangedInputChangesThatFrameOnly) {
  const auto plain = FrameDigests({});
  ASSERT_EQ(plain.size(), 2u);
  const struct {
    const char* what;
    std::function<void(FrameInputs&)> change;
  } cases[] = {
      {"one vertex coordinate", [](FrameInputs& in) { in.vertex_x = 9.0f; }},
      {"one texel written by a lock", [](FrameInputs& in) { in.texel ^= 1u; }},
      {"one shader constant", [](FrameInputs& in) { in.constant = 0.999f; }},
      {"the blend state", [](FrameInputs& in) { in.blend = 0x00010001u; }},
      {"the clear colour", [](FrameInputs& in) { in.clear_colour = 1; }},
      {"a sampler's filter", [](FrameInputs& in) { in.mag_filter = D3DTEXF_POINT; }},
      {"a resolve left out", [](FrameInputs& in) { in.resolve = false; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FrameInputs changed;
    c.change(changed);
    const auto digests = FrameDigests(changed);
    ASSERT_EQ(digests.size(), 2u);
    EXPECT_EQ(digests[0], plain[0]);
    EXPECT_NE(digests[1], plain[1]);
  }
}

TEST(FrameDigest, OneWordChangedAnywhereChangesTheDigest) {
  std::vector<uint8_t> bytes(4096, 7);
  FrameDigest plain;
  plain.Add(bytes.data(), bytes.size());
  for (size_t at : {size_t{0}, size_t{1}, size_t{2048}, size_t{4095}}) {
    auto changed_bytes = bytes;
    changed_bytes[at] ^= 0x80;
    FrameDigest changed;
    changed.Add(changed_bytes.data(), changed_bytes.size());
    EXPECT_NE(changed.value(), plain.value()) << "byte " << at;
  }
  // The same bytes cut into different pieces are a different stream.
  FrameDigest split;
  split.Add(bytes.data(), 100);
  split.Add(bytes.data() + 100, bytes.size() - 100);
  EXPECT_NE(split.value(), plain.value());
}

TEST_F(FrameDigestDevice, TheFlagWritesOneLinePerPresentedFrame) {
  const auto file = std::filesystem::temp_directory_path() /
                    ("frame_digest_test_" + std::to_string(::getpid()) + ".txt");
  const std::string saved = cvars::gpu_frame_digest_file;
  cvars::gpu_frame_digest_file = file.string();
  D3DPRESENT_PARAMETERS parameters{};
  parameters.BackBufferWidth = 32;
  parameters.BackBufferHeight = 18;
  D3DDevice* d = nullptr;
  ASSERT_EQ(CreateDeviceWithBackend(zev::gpu::WithFrameDigestFromFlags(CreateNullBackend()),
                                    parameters, &d),
            D3D_OK);
  cvars::gpu_frame_digest_file = saved;
  D3DDevice_Clear(d, 0, nullptr, D3DCLEAR_TARGET, 0xFF0000FFu, 0, 0);
  D3DDevice_Present(d);
  D3DDevice_Present(d);
  DestroyDevice(d);

  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::filesystem::remove(file);
  ASSERT_EQ(lines.size(), 2u);
  const std::regex form(R"((\d+) ([0-9a-f]{16}))");
  std::smatch first, second;
  ASSERT_TRUE(std::regex_match(lines[0], first, form)) << lines[0];
  ASSERT_TRUE(std::regex_match(lines[1], second, form)) << lines[1];
  EXPECT_EQ(std::stoull(second[1]), std::stoull(first[1]) + 1);
  // The clear is in the first frame only.
  EXPECT_NE(first[2], second[2]);
}

}  // namespace
}  // namespace prismora::test::gpu
