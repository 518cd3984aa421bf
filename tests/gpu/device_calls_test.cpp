// The device layer through the recording and null back ends: the call log, what a draw reads,
// refused misuse, the video mode, pacing, the null device and the frames that reach a back end.
#include <bit>
#include <chrono>
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>
#include <epoxy/gl.h>

#include "runtime/base/frame_events.h"
#include "runtime/cvar/runtime_flags.h"
#include "runtime/gpu/device_backend.h"
#include "runtime/gpu/drawn_frames.h"
#include "runtime/gpu/video_mode.h"
#include "tests/gpu/gpu_test_support.h"

namespace prismora::test::gpu {
namespace {

// A frame touching every kind of call: resources, states, constants, buffer, indexed and inline
// draws, a resolve and the present. Leaves nothing bound; releases what it made.
void ScriptedFrame(D3DDevice* d) {
  // Creation order fixes the numbers in the call log: the declaration, the two shaders, surface,
  // texture, vertex buffer and index buffer become #3 to #9. Moving one of these lines changes
  // kScriptedFrameLog.
  TestProgram colour(d, kLineElements, kColourVs, kColourPs);
  D3DSurface* layer = D3DDevice_CreateSurface(d, 16, 8, D3DFMT_A2B10G10R10F_EDRAM, 0, nullptr);
  D3DTexture* image = D3DDevice_CreateTexture(d, 16, 8, 1, 1, 0, D3DFMT_A16B16G16R16, 0, 17);
  D3DVertexBuffer* vb = D3DDevice_CreateVertexBuffer(d, 64 * sizeof(LineVertex), 0, 0);
  D3DIndexBuffer* ib = D3DDevice_CreateIndexBuffer(d, 8, 0, D3DFMT_INDEX16, 0);
  auto* v = static_cast<LineVertex*>(D3DVertexBuffer_Lock(vb, 0, 0, 0));
  // Sixteen copies of one 8 by 4 quad: i % 4 of 0, 1, 2 and 3 gives the corners (0,0), (8,0),
  // (8,4) and (0,4). Any four vertices starting at a multiple of four therefore form a whole quad.
  for (int i = 0; i < 64; ++i) v[i] = {float(i % 4 == 1 || i % 4 == 2) * 8, float(i % 4 >= 2) * 4,
                                       0, 1, 0.5f, 0.25f, 1, 1};
  D3DVertexBuffer_Unlock(vb);
  auto* idx = static_cast<uint16_t*>(D3DIndexBuffer_Lock(ib, 0, 0, 0));
  // The second quad, not the first, so that a back end given vertices from 0 or indices that were
  // not rebased can be told from a correct one.
  idx[0] = 4, idx[1] = 5, idx[2] = 6, idx[3] = 7;
  D3DIndexBuffer_Unlock(ib);

  D3DDevice_SetRenderState_ViewportEnable(d, 0);
  D3DDevice_SetRenderState_ZEnable(d, 0);
  D3DDevice_SetRenderState_CullMode(d, 0);
  D3DDevice_SetSamplerState_MagFilter(d, 0, D3DTEXF_LINEAR);
  D3DDevice_SetRenderTarget(d, 0, layer);
  D3DDevice_Clear(d, 0, nullptr, 15, 0, 0, 0);
  colour.Bind(d);
  SetIdentity(d);
  D3DDevice_SetBlendState(d, 0, 0x01010101);
  D3DDevice_SetStreamSource(d, 0, vb, 0, sizeof(LineVertex));
  // Starts at vertex 8 and takes two quads, so the upload has to begin inside the buffer and end
  // before its end.
  D3DDevice_DrawVertices(d, D3DPT_QUADLIST, 8, 8);
  D3DDevice_SetIndices(d, ib);
  D3DDevice_DrawIndexedVertices(d, D3DPT_QUADLIST, 0, 0, 4);
  // A rectangle list takes three corners per rectangle, which is why the log shows a count of 3
  // with the 32-byte stride.
  DrawInline(d, D3DPT_RECTLIST,
             std::vector<LineVertex>{{0, 0, 0, 1, 1, 1, 1, 1}, {16, 0, 0, 1, 1, 1, 1, 1},
                                     {16, 8, 0, 1, 1, 1, 1, 1}});
  // The top six bits of the flags are a signed exponent bias: 0xEC000000 has 111011 there, which
  // is -5, so the copy is scaled by 1/32.
  D3DDevice_Resolve(d, 0xEC000000u, nullptr, image, nullptr, 0, 0, nullptr, 0, 0, nullptr);
  // The layer stops being the target here, and the image, stream and indices are unbound below, so
  // no binding still refers to a resource when it is released at the end.
  D3DDevice_SetRenderTarget(d, 0, d->state->back_buffer);
  D3DDevice_SetTexture(d, 0, image);
  D3DDevice_SetTexture(d, 0, nullptr);
  D3DDevice_SetStreamSource(d, 0, nullptr, 0, 32);
  D3DDevice_SetIndices(d, nullptr);
  D3DDevice_Present(d);
  // The releases write no line to the log, which ends with the present.
  D3DResource_Release(layer);
  D3DResource_Release(image);
  D3DResource_Release(vb);
  D3DResource_Release(ib);
}

// The call log of ScriptedFrame on a fresh device. Tests and tools read the log by its text, so
// resource names, number formats and call order stay as they are.
const std::vector<std::string> kScriptedFrameLog = {
    "D3DDevice_CreateVertexDeclaration decl#3 0:1A23A6:0 16:1A23A6:10",
    "D3DDevice_CreateVertexShader test_colour_vs vs#4",
    "D3DDevice_CreatePixelShader test_colour_ps ps#5",
    "D3DVertexShader_Bind vs#4 decl#3 ps#5",
    "D3DDevice_CreateSurface 16 8 0x1A2201BF surf#6",
    "D3DDevice_CreateTexture 16 8 0x1A20015A tex#7",
    "D3DDevice_CreateVertexBuffer 2048 vb#8",
    "D3DDevice_CreateIndexBuffer 8 1 ib#9",
    "D3DDevice_SetRenderState_ViewportEnable 0",
    "D3DDevice_SetRenderState_ZEnable 0",
    "D3DDevice_SetRenderState_CullMode 0",
    "D3DDevice_SetSamplerState_MagFilter 0 1",
    "D3DDevice_SetRenderTarget 0 surf#6",
    "D3DDevice_Clear 0 0xF 0x00000000 0 0",
    "D3DDevice_SetVertexDeclaration decl#3",
    "D3DDevice_SetVertexShader vs#4",
    "D3DDevice_SetPixelShader ps#5",
    "D3DDevice_SetVertexShaderConstantF 0 4",
    "D3DDevice_SetBlendState 0 0x01010101",
    "D3DDevice_SetStreamSource 0 vb#8 0 32",
    "D3DDevice_DrawVertices 13 8 8",
    "D3DDevice_SetIndices ib#9",
    "D3DDevice_DrawIndexedVertices 13 0 0 4",
    "D3DDevice_BeginVertices 8 3 32",
    "D3DDevice_EndVertices",
    "D3DDevice_Resolve 0xEC000000 tex#7 0",
    "D3DDevice_SetRenderTarget 0 surf#1",
    "D3DDevice_SetTexture 0 tex#7",
    "D3DDevice_SetTexture 0 null",
    "D3DDevice_SetStreamSource 0 null 0 32",
    "D3DDevice_SetIndices null",
    "D3DDevice_Present",
};

// The flags are process-wide. The copies are taken at construction and written back by the
// destructor, which also runs when an ASSERT leaves a test early, so the guard has to be declared
// before the first flag is changed.
class FlagGuard {
 public:
  FlagGuard() : pacing_(cvars::frame_pacing), pal_(cvars::video_fake_pal), sd_(cvars::video_fake_sd) {}
  ~FlagGuard() {
    cvars::frame_pacing = pacing_;
    cvars::video_fake_pal = pal_;
    cvars::video_fake_sd = sd_;
  }

 private:
  bool pacing_, pal_, sd_;
};

TEST(DeviceRecording, ScriptedFrameGivesTheSameCallLogOnRecordingAndGl) {
  FlagGuard flags;
  cvars::frame_pacing = false;
  std::vector<std::string> recorded;
  {
    // Each harness lives in its own block, so the recording device is gone before the GL one is
    // made. The lines are copied out because the recording is reached through the harness.
    auto h = MakeHarness(HarnessBackend::kRecord, 32, 18);
    ASSERT_NE(h, nullptr);
    ScriptedFrame(h->device());
    recorded = h->recording()->lines;
    ASSERT_EQ(h->recording()->draws.size(), 3u);
  }
  // Declared outside the block because the log callback holds a reference to it, and it must
  // outlive the device that calls back.
  std::vector<std::string> gl_lines;
  {
    auto h = MakeHarness(HarnessBackend::kGl, 32, 18);
    ASSERT_NE(h, nullptr);
    // The hook is set on the finished device, before the first scripted call, so that the list
    // starts with the same line as the recorded one.
    h->device()->state->call_log = [&](const std::string& l) { gl_lines.push_back(l); };
    ScriptedFrame(h->device());
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  }
  EXPECT_GT(recorded.size(), 30u);
  EXPECT_EQ(recorded, kScriptedFrameLog);
  // The log comes from the device layer above the back end, so the two lists must match line for
  // line, resource numbers included.
  EXPECT_EQ(recorded, gl_lines);
}

TEST(DeviceRecording, DrawsReadOnlyTheirRangeAndKeepTheirState) {
  FlagGuard flags;
  cvars::frame_pacing = false;
  auto h = MakeHarness(HarnessBackend::kRecord, 32, 18);
  ASSERT_NE(h, nullptr);
  ScriptedFrame(h->device());
  const auto& draws = h->recording()->draws;
  ASSERT_EQ(draws.size(), 3u);
  // Vertices 8..15 of the buffer: bytes 256..511.
  EXPECT_EQ(draws[0].upload_offset, 8 * sizeof(LineVertex));
  EXPECT_EQ(draws[0].upload_bytes, 8 * sizeof(LineVertex));
  EXPECT_EQ(draws[0].blend, 0x01010101u);
  EXPECT_FALSE(draws[0].viewport_enable);
  EXPECT_EQ(draws[0].vertex_shader, "test_colour_vs");
  // The first element of the identity matrix that SetIdentity wrote to the registers from 0 on,
  // which shows that the draw carries the constants set before it.
  EXPECT_EQ(draws[0].vertex_constants[0], 1.0f);
  // Indexed quad 4..7: only those vertices, indices rebased and split into two triangles.
  EXPECT_EQ(draws[1].upload_offset, 4 * sizeof(LineVertex));
  EXPECT_EQ(draws[1].vertex_count, 4u);
  // The lowest index, 4, is subtracted from 4, 5, 6, 7 to give 0 to 3, and the quad is then cut
  // along its 0-2 diagonal.
  EXPECT_EQ(draws[1].indices, (std::vector<uint32_t>{0, 1, 2, 0, 2, 3}));
  EXPECT_TRUE(draws[2].is_inline);
  // The first float of the third inline vertex, its x of 16, read back from the data kept with the
  // draw.
  EXPECT_EQ(draws[2].Float(2, 0), 16.0f);
  EXPECT_EQ(h->recording()->resolves, 1u);
  EXPECT_EQ(h->recording()->presents, 1u);
}

// Each draw reaches the back end with the program of the shaders bound for it, whichever
// programs came before: more pairs than the device keeps at hand, in turns, back again, crossed
// (linked at their first draw) and alternating.
TEST(DeviceRecording, EachDrawGetsTheProgramOfItsBoundShaders) {
  FlagGuard flags;
  cvars::frame_pacing = false;
  auto h = MakeHarness(HarnessBackend::kRecord, 32, 18);
  ASSERT_NE(h, nullptr);
  D3DDevice* d = h->device();
  // Twenty shaders of each kind give twenty matching pairs and many more crossed ones, so a device
  // that keeps only a few linked programs at hand has to drop some and find them again.
  constexpr int kShaders = 20;
  std::vector<D3DVertexShader*> vs;
  std::vector<D3DPixelShader*> ps;
  for (int i = 0; i < kShaders; ++i) {
    const std::string v = "vs_" + std::to_string(i);
    const std::string p = "ps_" + std::to_string(i);
    // The sources are the same for all twenty and only the names differ, so a draw made with the
    // wrong program shows up by name alone. The code structs point into v and p, which last until
    // the shaders are created.
    const D3DShaderCode vc{v.c_str(), kColourVs.source};
    const D3DShaderCode pc{p.c_str(), kColourPs.source};
    vs.push_back(D3DDevice_CreateVertexShader(d, &vc));
    ps.push_back(D3DDevice_CreatePixelShader(d, &pc));
    ASSERT_NE(vs.back(), nullptr);
    ASSERT_NE(ps.back(), nullptr);
  }
  D3DVertexDeclaration* decl = D3DDevice_CreateVertexDeclaration(d, kLineElements);
  D3DDevice_SetVertexDeclaration(d, decl);
  struct Case {
    const char* what;
    std::vector<std::pair<int, int>> pairs;
  };
  std::vector<Case> cases = {{"each pair in turn", {}},
                             {"back again", {}},
                             {"crossed", {}},
                             {"one vertex shader with every pixel shader, twice", {}},
                             {"every vertex shader with one pixel shader, twice", {}},
                             {"alternating", {{0, 1}, {5, 5}, {0, 1}, {5, 5}, {1, 0}, {0, 1}}}};
  for (int i = 0; i < kShaders; ++i) {
    cases[0].pairs.push_back({i, i});
    cases[1].pairs.push_back({kShaders - 1 - i, kShaders - 1 - i});
    // As 7 and 20 share no factor, each pixel shader is used once: 0 goes with 3, 1 with 10, 19
    // with 16. No shader meets its own number, since 6i + 3 is odd and cannot be a multiple of 20,
    // so these pairs are new.
    cases[2].pairs.push_back({i, (i * 7 + 3) % kShaders});
  }
  // The second round asks again for pairs from the first after nineteen others have been drawn in
  // between.
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < kShaders; ++i) {
      cases[3].pairs.push_back({2, i});
      cases[4].pairs.push_back({i, 2});
    }
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& [v, p] : c.pairs) {
      D3DDevice_SetVertexShader(d, vs[v]);
      D3DDevice_SetPixelShader(d, ps[p]);
      DrawInline(d, D3DPT_QUADLIST, PixelQuad(0, 0, 4, 4, 1, 1, 1));
      // An ASSERT, because back() on an empty list is undefined. The last draw is enough, as each
      // pass adds the one it checks.
      ASSERT_FALSE(h->recording()->draws.empty());
      EXPECT_EQ(h->recording()->draws.back().vertex_shader, "vs_" + std::to_string(v));
      EXPECT_EQ(h->recording()->draws.back().pixel_shader, "ps_" + std::to_string(p));
    }
  }
  // The bindings are cleared before the releases, so the device is not left with a shader or
  // declaration the test has given up.
  D3DDevice_SetVertexShader(d, nullptr);
  D3DDevice_SetPixelShader(d, nullptr);
  D3DDevice_SetVertexDeclaration(d, nullptr);
  D3DResource_Release(decl);
  for (int i = 0; i < kShaders; ++i) {
    D3DResource_Release(vs[i]);
    D3DResource_Release(ps[i]);
  }
}

// Each misuse is refused before the back end: nothing is drawn and GL stays error-free.
TEST(DeviceRecording, MisuseIsRefused) {
  FlagGuard flags;
  cvars::frame_pacing = false;
  // The recording back end shows that nothing got through to it; the GL one shows that no bad
  // value reached the driver.
  for (auto backend : {HarnessBackend::kRecord, HarnessBackend::kGl}) {
    auto h = MakeHarness(backend, 32, 18);
    ASSERT_NE(h, nullptr);
    D3DDevice* d = h->device();
    TestProgram colour(d, kLineElements, kColourVs, kColourPs);
    D3DVertexBuffer* vb = D3DDevice_CreateVertexBuffer(d, 4 * sizeof(LineVertex), 0, 0);
    // The cases share one device and their order matters. The second binds the program and the
    // third binds the stream, so the draws after them are refused for their own fault and not for
    // a missing binding.
    struct Case {
      const char* what;
      std::function<void()> misuse;
    } cases[] = {
        {"draw with no program", [&] { D3DDevice_DrawVertices(d, D3DPT_QUADLIST, 0, 4); }},
        {"draw with no stream",
         [&] {
           colour.Bind(d);
           D3DDevice_DrawVertices(d, D3DPT_QUADLIST, 0, 4);
         }},
        {"vertices past the buffer",
         [&] {
           D3DDevice_SetStreamSource(d, 0, vb, 0, sizeof(LineVertex));
           // The buffer holds four vertices, 0 to 3, so a draw of four from vertex 4 lies wholly
           // past its end.
           D3DDevice_DrawVertices(d, D3DPT_QUADLIST, 4, 4);
         }},
        {"unknown primitive", [&] { D3DDevice_DrawVertices(d, 7, 0, 4); }},
        {"quad list of 3 vertices", [&] { D3DDevice_DrawVertices(d, D3DPT_QUADLIST, 0, 3); }},
        {"indexed draw without indices",
         [&] { D3DDevice_DrawIndexedVertices(d, D3DPT_TRIANGLELIST, 0, 0, 3); }},
        {"negative inline count",
         [&] {
           // As unsigned, -4 is 4294967292, still a multiple of four, so the check for whole quads
           // does not stop it and the size has to. The next case asks for 2^30 vertices of 32
           // bytes, or 2^35 bytes, which would be 0 in 32 bits.
           EXPECT_EQ(D3DDevice_BeginVertices(d, D3DPT_QUADLIST, static_cast<uint32_t>(-4), 32),
                     nullptr);
         }},
        {"huge inline count",
         [&] { EXPECT_EQ(D3DDevice_BeginVertices(d, D3DPT_POINTLIST, 1u << 30, 32), nullptr); }},
        {"end without begin", [&] { D3DDevice_EndVertices(d); }},
        {"sampler out of range",
         [&] { D3DDevice_SetSamplerState_AddressU(d, 16, D3DTADDRESS_CLAMP); }},
        {"unknown address mode", [&] { D3DDevice_SetSamplerState_AddressU(d, 0, 5); }},
        {"unknown blend code", [&] { D3DDevice_SetBlendState(d, 0, 0x0001001F); }},
        {"constants past register 255",
         [&] {
           // Two registers from 255 on would include register 256. The array does hold both, so
           // only the register range is wrong.
           float c[8] = {};
           D3DDevice_SetPixelShaderConstantF(d, 255, c, 2);
         }},
        {"lock of a null buffer",
         [&] { EXPECT_EQ(D3DVertexBuffer_Lock(nullptr, 0, 0, 0), nullptr); }},
        {"lock past the end", [&] { EXPECT_EQ(D3DVertexBuffer_Lock(vb, 64, 128, 0), nullptr); }},
        {"unknown texture format",
         [&] { EXPECT_EQ(D3DDevice_CreateTexture(d, 4, 4, 1, 1, 0, 0x12345678, 0, 17), nullptr); }},
        {"zero-size surface",
         [&] {
           EXPECT_EQ(D3DDevice_CreateSurface(d, 0, 4, D3DFMT_A2B10G10R10F_EDRAM, 0, nullptr),
                     nullptr);
         }},
        {"resolve into nothing",
         [&] {
           D3DDevice_Resolve(d, 0xEC000000u, nullptr, nullptr, nullptr, 0, 0, nullptr, 0, 0,
                             nullptr);
         }},
        {"resolve from or to the ends of the coordinate range",
         [&] {
           D3DTexture* t = D3DDevice_CreateTexture(d, 4, 4, 1, 1, 0, D3DFMT_A16B16G16R16, 0, 17);
           // With coordinates at the ends of the 32-bit range, adding an offset or a size can
           // overflow a signed integer, so the device has to refuse them without such sums.
           const D3DPOINT far_point{std::numeric_limits<int32_t>::min(), 0};
           const D3DRECT far_rect{std::numeric_limits<int32_t>::max() - 1, 0,
                                  std::numeric_limits<int32_t>::max(), 4};
           D3DDevice_Resolve(d, 0, nullptr, t, &far_point, 0, 0, nullptr, 0, 0, nullptr);
           D3DDevice_Resolve(d, 0, &far_rect, t, nullptr, 0, 0, nullptr, 0, 0, nullptr);
           D3DResource_Release(t);
         }},
    };
    for (const auto& c : cases) {
      c.misuse();
      // The draw list and the resolve count are never cleared between cases. They must simply stay
      // empty, and the first failing message names the case that broke them.
      if (backend == HarnessBackend::kRecord) {
        EXPECT_TRUE(h->recording()->draws.empty()) << c.what;
        EXPECT_EQ(h->recording()->resolves, 0u) << c.what;
      } else {
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << c.what;
      }
    }
    // The state the refused calls would have changed is unchanged.
    EXPECT_EQ(d->state->blend[0], 0x00010001u);
    EXPECT_EQ(d->state->samplers[0].address_u, D3DTADDRESS_WRAP);
    D3DDevice_SetStreamSource(d, 0, nullptr, 0, 32);
    D3DResource_Release(vb);
  }
}

TEST(DeviceRecording, BrokenShaderFailsCreationAndItsProgramIsRefused) {
  auto h = MakeHarness(HarnessBackend::kGl, 32, 18);
  ASSERT_NE(h, nullptr);
  const D3DShaderCode broken{"broken_ps", "void main() { out_colour = undefined_name; }\n"};
  // A shader that does not compile gives a null pointer at creation, with nothing for the caller
  // to release.
  EXPECT_EQ(D3DDevice_CreatePixelShader(h->device(), &broken), nullptr);
  // Compiles alone but does not link: the varying it reads is never written.
  const D3DShaderCode unmatched{"unmatched_ps", "in vec3 v_missing;\n"
                                                "void main() { out_colour = vec4(v_missing, 1); }\n"};
  TestProgram p(h->device(), kLineElements, kColourVs, unmatched);
  // Two outcomes are accepted: the pair is turned down when the program is made, or it is bound
  // and drawn with. Either way no GL error may be left behind.
  if (p.ok()) {
    p.Bind(h->device());
    DrawInline(h->device(), D3DPT_QUADLIST, PixelQuad(0, 0, 4, 4, 1, 1, 1));
  }
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST(VideoMode, DefaultsAndFakedModes) {
  FlagGuard flags;
  struct Case {
    // The two switches work separately. PAL changes the standard and the rate, 60 to 50 Hz, but
    // the height only in standard definition, 480 to 576; high definition stays at 1280 by 720.
    bool sd, pal;
    uint32_t width, height, hd, standard;
    float refresh;
  } cases[] = {{false, false, 1280, 720, 1, XC_VIDEO_STANDARD_NTSC_M, 60.0f},
               {true, false, 640, 480, 0, XC_VIDEO_STANDARD_NTSC_M, 60.0f},
               {false, true, 1280, 720, 1, XC_VIDEO_STANDARD_PAL_I, 50.0f},
               {true, true, 640, 576, 0, XC_VIDEO_STANDARD_PAL_I, 50.0f}};
  for (const auto& c : cases) {
    cvars::video_fake_sd = c.sd;
    cvars::video_fake_pal = c.pal;
    XVIDEO_MODE m{};
    XGetVideoMode(&m);
    EXPECT_EQ(m.dwDisplayWidth, c.width);
    EXPECT_EQ(m.dwDisplayHeight, c.height);
    EXPECT_EQ(m.fIsHiDef, c.hd);
    EXPECT_EQ(m.VideoStandard, c.standard);
    EXPECT_EQ(m.RefreshRate, c.refresh);
  }
}

// 300 presents of a trivial frame on the null device, timed on the monotonic clock.
// A clock that only moves when the pacer sleeps or a test spends "work" time, so pacing is
// checked exactly and independently of the machine's load.
class ManualPacingClock final : public zev::gpu::PacingClock {
 public:
  // The clock installs itself for the whole process and its destructor puts null back, so only one
  // may exist at a time. Declare it before the device or pacer that uses it, so that it is
  // destroyed after them.
  ManualPacingClock() { zev::gpu::SetPacingClockForTesting(this); }
  ~ManualPacingClock() override { zev::gpu::SetPacingClockForTesting(nullptr); }
  Clock::time_point Now() override { return now_; }
  void SleepUntil(Clock::time_point deadline) override {
    // Counts the call even when the deadline has already passed, while the time itself never moves
    // backwards.
    ++sleeps;
    if (deadline > now_) now_ = deadline;
  }
  void Spend(double seconds) {
    // The cast cuts off fractions of a clock tick, which is why the tests compare sums of many
    // frames with a small tolerance.
    now_ += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  }
  double Seconds() const { return std::chrono::duration<double>(now_.time_since_epoch()).count(); }
  int sleeps = 0;

 private:
  Clock::time_point now_{};
};

// Clock seconds taken by 300 presents on the null device, each frame spending `work` seconds
// before its present.
double SecondsFor300Presents(bool pal, uint32_t interval, bool pacing, double work = 0.0) {
  FlagGuard flags;
  cvars::video_fake_pal = pal;
  cvars::frame_pacing = pacing;
  ManualPacingClock clock;
  auto h = MakeHarness(HarnessBackend::kNull, 32, 18);
  // No case expects a negative time, so a harness that could not be made fails the caller's
  // comparison.
  if (h == nullptr) return -1;
  D3DDevice* d = h->device();
  D3DDevice_SetRenderState_PresentInterval(d, interval);
  D3DDevice_Present(d);  // the first present sets the first deadline
  // Taken after the first present, so that the 300 presents below span 300 whole periods.
  const double start = clock.Seconds();
  for (int i = 0; i < 300; ++i) {
    clock.Spend(work);
    D3DDevice_Clear(d, 0, nullptr, 15, 0, 0, 0);
    D3DDevice_Present(d);
  }
  return clock.Seconds() - start;
}

// The expected times are 300 presents times the interval over the rate: 300 / 60 is 5 s, 300 / 50
// is 6 s, and interval 2 doubles the first to 10 s. Work of 12 ms fits into the 16.7 ms period and
// costs nothing extra; 25 ms does not, so the frames set the time, 300 x 0.025 = 7.5 s.
TEST(FramePacing, PresentsFollowTheModeRateAndIntervalWhateverTheFrameCosts) {
  struct Case {
    const char* what;
    bool pal;
    uint32_t interval;
    double work;  // seconds each frame spends before its present
    double seconds;
  } cases[] = {
      {"60 Hz", false, D3DPRESENT_INTERVAL_ONE, 0.0, 5.0},
      {"60 Hz, busy frames", false, D3DPRESENT_INTERVAL_ONE, 0.012, 5.0},
      {"fake 50 Hz PAL", true, D3DPRESENT_INTERVAL_ONE, 0.0, 6.0},
      {"interval 2", false, D3DPRESENT_INTERVAL_TWO, 0.0, 10.0},
      {"interval 3", false, D3DPRESENT_INTERVAL_THREE, 0.0, 15.0},
      // A frame longer than its period is never followed by a burst of short ones.
      {"60 Hz, frames slower than the period", false, D3DPRESENT_INTERVAL_ONE, 0.025, 7.5},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(SecondsFor300Presents(c.pal, c.interval, true, c.work), c.seconds, 1e-5) << c.what;
  }
}

TEST(FramePacing, PacingOffOrImmediateNeverWaits) {
  EXPECT_NEAR(SecondsFor300Presents(false, D3DPRESENT_INTERVAL_ONE, false), 0.0, 1e-9);
  EXPECT_NEAR(SecondsFor300Presents(false, D3DPRESENT_INTERVAL_IMMEDIATE, true), 0.0, 1e-9);
  // With pacing off the clock moves only by the work itself, 300 x 0.001 = 0.3 s.
  EXPECT_NEAR(SecondsFor300Presents(false, D3DPRESENT_INTERVAL_ONE, false, 0.001), 0.3, 1e-6);
}

TEST(FramePacing, LateFrameRestartsInsteadOfCatchingUp) {
  ManualPacingClock clock;
  zev::gpu::FramePacer pacer;
  // The first Wait has no deadline to meet and only starts the schedule, so it does not count as a
  // sleep below.
  pacer.Wait(D3DPRESENT_INTERVAL_ONE, 60.0, true);
  clock.Spend(0.1);  // six periods late
  const double start = clock.Seconds();
  pacer.Wait(D3DPRESENT_INTERVAL_ONE, 60.0, true);  // late: no wait
  EXPECT_EQ(clock.Seconds(), start);
  EXPECT_EQ(clock.sleeps, 0);
  // The next deadline is counted from the late present, at 0.1 + 1/60 s. Had the old schedule been
  // kept, the missed periods would let several frames through without a wait.
  pacer.Wait(D3DPRESENT_INTERVAL_ONE, 60.0, true);  // one full period, not a burst
  EXPECT_NEAR(clock.Seconds() - start, 1.0 / 60, 1e-6);
  EXPECT_EQ(clock.sleeps, 1);
}

// The frame after a paced present starts at the deadline the present slept to, or where a late
// present found itself; unpaced presents give no start.
TEST(FramePacing, TheNextFrameStartsAtTheDeadlineOrWhereALatePresentFoundItself) {
  ManualPacingClock clock;
  zev::gpu::FramePacer pacer;
  // Moves the clock away from zero, because a start of 0.0 means that there is none.
  clock.Spend(100.0);
  pacer.Wait(D3DPRESENT_INTERVAL_ONE, 60.0, true);
  EXPECT_NEAR(zev::gpu::PacedFrameStartSeconds(), 100.0, 1e-9) << "the first present";
  clock.Spend(0.004);
  // Only 4 ms of the 16.7 ms period are used, so the present sleeps and the next frame starts at
  // the deadline, 100.0167 s.
  pacer.Wait(D3DPRESENT_INTERVAL_ONE, 60.0, true);
  EXPECT_NEAR(zev::gpu::PacedFrameStartSeconds(), 100.0 + 1.0 / 60, 1e-9) << "slept to it";
  // The deadline is now 100.0333 s, but the clock reaches 100.0467 s, so the present is late and
  // the frame starts at the clock's own time.
  clock.Spend(0.030);
  const double late = clock.Seconds();
  pacer.Wait(D3DPRESENT_INTERVAL_ONE, 60.0, true);
  EXPECT_NEAR(zev::gpu::PacedFrameStartSeconds(), late, 1e-9) << "late";
  // Both kinds of unpaced present must clear the start left by the late one, or the next frame
  // would be given a stale time.
  pacer.Wait(D3DPRESENT_INTERVAL_IMMEDIATE, 60.0, true);
  EXPECT_EQ(zev::gpu::PacedFrameStartSeconds(), 0.0) << "an immediate present";
  pacer.Wait(D3DPRESENT_INTERVAL_ONE, 60.0, false);
  EXPECT_EQ(zev::gpu::PacedFrameStartSeconds(), 0.0) << "pacing off";
}

// A back end that keeps the scale of every resolve it is handed.
class ResolveScales final : public zev::gpu::DeviceBackend {
 public:
  // The vector is borrowed and the device owns this back end, so the vector has to outlive the
  // device.
  explicit ResolveScales(std::vector<float>* scales) : scales_(scales) {}
  const char* Name() const override { return "resolve scales"; }
  int32_t Initialize(D3DDevice&) override { return D3D_OK; }
  bool CompileShader(D3DResource&, const std::string&, const std::string&, bool) override {
    // Success is reported without doing any work, here and in the other steps, so that the device
    // can be created and a resolve gets as far as this back end.
    return true;
  }
  bool LinkProgram(zev::gpu::LinkedProgram&, const D3DVertexDeclaration*) override { return true; }
  bool CreateSurfaceStorage(D3DSurface&) override { return true; }
  void Clear(D3DDevice&, uint32_t, const float[4]) override {}
  void Draw(D3DDevice&, const zev::gpu::DrawCall&, const zev::gpu::LinkedProgram&) override {}
  void Resolve(D3DDevice&, const zev::gpu::ResolveCall& r) override { scales_->push_back(r.scale); }
  bool Present(D3DDevice&, D3DTexture&) override { return false; }

 private:
  std::vector<float>* scales_;
};

// A resolve scales by 2 to the power of the flags' signed 6-bit bias plus the texture's own:
// the float the library's ldexp gives, also past the normal floats.
TEST(DeviceRecording, AResolveScalesByTheFlagsAndTheTexturesExponentBias) {
  struct Case {
    const char* what;
    int32_t flag_bias, texture_bias;
  };
  const Case cases[] = {
      {"no bias", 0, 0},
      {"the frame's bloom bias", -5, 0},
      {"the largest flag bias", 31, 0},
      {"the smallest flag bias", -32, 0},
      {"both, cancelling", 7, -7},
      {"past the smallest normal float", -32, -100},
      {"past the largest float", 31, 100},
  };
  std::vector<float> scales;
  D3DPRESENT_PARAMETERS parameters{};
  parameters.BackBufferWidth = 16;
  parameters.BackBufferHeight = 8;
  D3DDevice* d = nullptr;
  ASSERT_EQ(zev::gpu::CreateDeviceWithBackend(std::make_unique<ResolveScales>(&scales),
                                              parameters, &d),
            D3D_OK);
  D3DTexture* t = D3DDevice_CreateTexture(d, 16, 8, 1, 1, 0, D3DFMT_A16B16G16R16, 0, 17);
  ASSERT_NE(t, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Emptied for each case, so the size check proves that this one resolve reached the back end
    // exactly once.
    scales.clear();
    t->exp_bias = c.texture_bias;
    // Packs the signed bias into the top six bits. For -5, -5 & 63 is 59, and 59 shifted left by
    // 26 is 0xEC000000, the value ScriptedFrame passes.
    const uint32_t flags = static_cast<uint32_t>(c.flag_bias & 63) << 26;
    D3DDevice_Resolve(d, flags, nullptr, t, nullptr, 0, 0, nullptr, 0, 0, nullptr);
    ASSERT_EQ(scales.size(), 1u);
    // The extreme sums leave the normal range: -32 - 100 gives 2^-132, a subnormal float, and 31 +
    // 100 gives 2^131, which is infinity as a float.
    const float expected = std::ldexp(1.0f, c.flag_bias + c.texture_bias);
    // The bits are compared, so a scale that is merely close does not pass.
    EXPECT_EQ(std::bit_cast<uint32_t>(scales[0]), std::bit_cast<uint32_t>(expected));
  }
  D3DResource_Release(t);
  zev::gpu::DestroyDevice(d);
}

TEST(NullDevice, ScriptedSceneRunsPacedWithBlackReadBack) {
  FlagGuard flags;
  cvars::frame_pacing = true;
  ManualPacingClock clock;
  auto h = MakeHarness(HarnessBackend::kNull, 32, 18);
  ASSERT_NE(h, nullptr);
  ScriptedFrame(h->device());  // its present sets the first deadline
  const double start = clock.Seconds();
  for (int i = 0; i < 600; ++i) ScriptedFrame(h->device());
  // 600 presents at 60 Hz take 10 s, the same as with an empty frame: the calls themselves do not
  // move the manual clock.
  EXPECT_NEAR(clock.Seconds() - start, 10.0, 1e-5);
  D3DTexture* front = D3DDevice_GetFrontBuffer(h->device());
  ASSERT_NE(front, nullptr);
  // Four bytes per pixel, alpha included, and each one must be zero, as the null device draws
  // nothing even though the frames cleared, drew and resolved.
  for (uint32_t i = 0; i < front->width * front->height * 4; ++i) {
    ASSERT_EQ(front->data[i], 0) << i;
  }
  // The front buffer comes with a reference that the caller has to release.
  D3DResource_Release(front);
}

TEST(DrawnFramePlan, DrawsEachScreenshotFrameAndItsHistoryOnly) {
  const zev::gpu::DrawnFramePlan every;
  // A history of 3 means a shot is drawn from three frames before it: 7 to 10 for the first, 47 to
  // 50 and 49 to 52 for the others. Frame 51 comes after the shot at 50 but is still drawn, for
  // the one at 52.
  const zev::gpu::DrawnFramePlan shots({10, 50, 52}, 3);
  // An empty list is not the same as a plan without the hook: this one draws nothing, while the
  // default plan draws every frame.
  const zev::gpu::DrawnFramePlan no_shots({}, 3);
  struct Case {
    const char* what;
    const zev::gpu::DrawnFramePlan& plan;
    uint64_t frame;
    bool drawn;
  };
  const Case cases[] = {
      {"without the hook the first frame", every, 1, true},
      {"without the hook any frame", every, 123456, true},
      {"long before a screenshot", shots, 1, false},
      {"one frame before its history", shots, 6, false},
      {"the first frame of its history", shots, 7, true},
      {"the screenshot frame", shots, 10, true},
      {"right after a screenshot", shots, 11, false},
      {"two screenshots' histories overlapping", shots, 51, true},
      {"the later of the two", shots, 52, true},
      {"after the last screenshot", shots, 53, false},
      {"with no screenshot listed", no_shots, 1, false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.plan.Draws(c.frame), c.drawn) << c.what;
}

// The hook's flags, restored after the test.
class DrawOnlyFlags {
 public:
  DrawOnlyFlags(bool draw_only, std::vector<std::string> screenshots, uint32_t history)
      : draw_only_(cvars::draw_only_screenshot_frames),
        shots_(cvars::screenshot_frames),
        history_(cvars::screenshot_history_frames) {
    // The old values were copied in the initializer list, which runs before this body, so
    // overwriting the flags here loses nothing.
    cvars::draw_only_screenshot_frames = draw_only;
    cvars::screenshot_frames = std::move(screenshots);
    cvars::screenshot_history_frames = history;
  }
  ~DrawOnlyFlags() {
    cvars::draw_only_screenshot_frames = draw_only_;
    cvars::screenshot_frames = shots_;
    cvars::screenshot_history_frames = history_;
  }

 private:
  bool draw_only_;
  std::vector<std::string> shots_;
  uint32_t history_;
  // Brings frame_pacing back as well, so a test may switch it off while this object lives without
  // a guard of its own.
  FlagGuard pacing_;
};

// Copies of what the recording counted, kept because the harness is gone once the run returns.
// Empty calls mean that the harness could not be made.
struct RunOfFrames {
  std::vector<std::string> calls;
  uint32_t draws = 0, resolves = 0, presents = 0, overlay_presents = 0;
  uint64_t frames_announced = 0;
};

// `frames` scripted frames on a fresh recording device, with the screenshot `ahead` frames after
// the last frame presented so far and `history` frames drawn before it.
RunOfFrames RunScriptedFrames(bool draw_only, uint64_t ahead, int frames, uint32_t history) {
  // The count of presented frames runs on through the whole process, so the screenshot's number is
  // built from where it stands now. A fixed number could already have passed when other tests ran
  // first.
  const uint64_t before = zev::frame::PresentedFrames();
  DrawOnlyFlags flags(draw_only, {std::to_string(before + ahead)}, history);
  cvars::frame_pacing = false;
  RunOfFrames run;
  auto h = MakeHarness(HarnessBackend::kRecord, 32, 18);
  if (h == nullptr) return run;
  for (int i = 0; i < frames; ++i) ScriptedFrame(h->device());
  run.calls = h->recording()->lines;
  run.draws = static_cast<uint32_t>(h->recording()->draws.size());
  run.resolves = h->recording()->resolves;
  run.presents = h->recording()->presents;
  run.overlay_presents = h->recording()->overlay_presents;
  // Reported as a difference for the same reason: only the frames of this run count.
  run.frames_announced = zev::frame::PresentedFrames() - before;
  return run;
}

TEST(DrawOnlyScreenshotFrames, OnlyTheScreenshotAndItsHistoryReachTheBackEnd) {
  // The flag's default is the history measured to leave the picture as a full run draws it.
  EXPECT_EQ(cvars::screenshot_history_frames, zev::gpu::kScreenshotHistoryFrames);
  for (const uint32_t history : {static_cast<uint32_t>(zev::gpu::kScreenshotHistoryFrames), 20u}) {
    SCOPED_TRACE("history " + std::to_string(history));
    const uint64_t ahead = zev::gpu::kScreenshotHistoryFrames + 10;
    // Ten frames follow the screenshot, so the run also shows that drawing stops after it. Nine or
    // more frames come before the longer history, which needs ahead to stay above the history for
    // history + 1 to hold.
    const int frames = static_cast<int>(ahead) + 10;
    const RunOfFrames all = RunScriptedFrames(false, ahead, frames, history);
    const RunOfFrames some = RunScriptedFrames(true, ahead, frames, history);
    // The title sees no difference: every call is made and logged, every frame is announced.
    ASSERT_FALSE(all.calls.empty());
    // The log is written above the point where frames are dropped, so both runs must give the same
    // lines, resource numbers included.
    EXPECT_EQ(some.calls, all.calls);
    EXPECT_EQ(all.frames_announced, static_cast<uint64_t>(frames));
    EXPECT_EQ(some.frames_announced, static_cast<uint64_t>(frames));
    // The back end gets the screenshot frame and the history before it, and nothing else; every
    // other frame shows only the overlays, which take keys every frame.
    EXPECT_EQ(all.presents, static_cast<uint32_t>(frames));
    EXPECT_EQ(all.overlay_presents, 0u);
    // The history plus the screenshot frame itself: with a history of 20, that is 21 presents.
    EXPECT_EQ(some.presents, history + 1);
    EXPECT_EQ(some.overlay_presents, frames - (history + 1));
    EXPECT_EQ(some.resolves, history + 1);
    // A scripted frame makes three draws and one resolve. The division comes first and is exact,
    // giving 3, so a history of 20 expects 3 x 21 = 63 draws.
    EXPECT_EQ(some.draws, all.draws / frames * (history + 1));
  }
}

}  // namespace
}  // namespace prismora::test::gpu
