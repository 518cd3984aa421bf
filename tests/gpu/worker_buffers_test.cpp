// Six worker threads fill their own vertex buffers for the next frame slot while the main thread
// draws the previous slot, as the particle workers do. Locks need no graphics context, each draw
// uploads only what it reads, and the frames equal those of a single-threaded run.
#include <barrier>
#include <thread>

#include "runtime/cvar/runtime_flags.h"
#include "runtime/gpu/device_backend.h"
#include "tests/gpu/gpu_test_support.h"

namespace prismora::test::gpu {
namespace {

constexpr int kWorkers = 6;
constexpr int kSlots = 3;
constexpr int kFrames = 1000;
constexpr uint32_t kCapacity = 256;  // vertices per buffer

// Quads the worker writes for a frame: a count and a place that change every frame.
uint32_t QuadsFor(int frame, int worker) { return 1 + static_cast<uint32_t>(frame + worker) % 5; }

void Fill(D3DVertexBuffer* vb, int frame, int worker) {
  const uint32_t quads = QuadsFor(frame, worker);
  auto* v = static_cast<LineVertex*>(D3DVertexBuffer_Lock(vb, 0, 0, 0));
  for (uint32_t q = 0; q < quads; ++q) {
    const float x = static_cast<float>((frame * 3 + worker * 5 + static_cast<int>(q) * 7) % 14);
    const float y = static_cast<float>(worker * 2 + (q % 2));
    const float c = 0.125f * static_cast<float>(1 + (frame + q) % 7);
    const auto quad = PixelQuad(x, y, x + 2, y + 1, c, 0.5f, 1.0f - c);
    std::copy(quad.begin(), quad.end(), v + q * 4);
  }
  D3DVertexBuffer_Unlock(vb);
}

struct RunResult {
  std::vector<uint64_t> frame_hashes;
  bool ranges_ok = true;
};

// Runs the frames with the workers on threads (threaded) or inline on the main thread.
RunResult RunFrames(HarnessBackend backend, bool threaded) {
  RunResult result;
  const bool pacing = cvars::frame_pacing;
  cvars::frame_pacing = false;
  auto h = MakeHarness(backend, 16, 16);
  if (h == nullptr) return result;
  D3DDevice* d = h->device();
  TestProgram colour(d, kLineElements, kColourVs, kColourPs);
  colour.Bind(d);
  SetIdentity(d);
  D3DDevice_SetRenderState_ViewportEnable(d, 0);
  D3DDevice_SetBlendState(d, 0, 0x01010101);
  D3DVertexBuffer* buffers[kSlots][kWorkers];
  for (auto& slot : buffers) {
    for (auto*& b : slot) b = D3DDevice_CreateVertexBuffer(d, kCapacity * sizeof(LineVertex), 0, 0);
  }
  std::barrier start(kWorkers + 1), done(kWorkers + 1);
  std::vector<std::thread> workers;
  if (threaded) {
    for (int w = 0; w < kWorkers; ++w) {
      workers.emplace_back([&, w] {
        for (int f = 0; f < kFrames + 1; ++f) {
          start.arrive_and_wait();
          Fill(buffers[f % kSlots][w], f, w);
          done.arrive_and_wait();
        }
      });
    }
  }
  size_t draws_seen = 0;
  for (int f = 0; f <= kFrames; ++f) {
    if (threaded) {
      start.arrive_and_wait();
    } else {
      for (int w = 0; w < kWorkers; ++w) Fill(buffers[f % kSlots][w], f, w);
    }
    if (f > 0) {  // draw the previous frame's slot while the workers fill this one
      const int drawn = f - 1;
      D3DDevice_Clear(d, 0, nullptr, D3DCLEAR_TARGET, 0, 0, 0);
      for (int w = 0; w < kWorkers; ++w) {
        D3DDevice_SetStreamSource(d, 0, buffers[drawn % kSlots][w], 0, sizeof(LineVertex));
        D3DDevice_DrawVertices(d, D3DPT_QUADLIST, 0, QuadsFor(drawn, w) * 4);
      }
      if (backend == HarnessBackend::kGl) {
        std::vector<float> px;
        h->ReadBackBuffer(&px);
        uint64_t hash = 1469598103934665603ull;
        for (float v : px) hash = (hash ^ static_cast<uint64_t>(v * 4096.0f)) * 1099511628211ull;
        result.frame_hashes.push_back(hash);
      } else {
        const auto& draws = h->recording()->draws;
        for (int w = 0; w < kWorkers; ++w) {
          const auto& r = draws[draws_seen + static_cast<size_t>(w)];
          result.ranges_ok &= r.upload_offset == 0 &&
                              r.upload_bytes == QuadsFor(drawn, w) * 4 * sizeof(LineVertex);
        }
        draws_seen = draws.size();
      }
    }
    if (threaded) done.arrive_and_wait();
  }
  for (auto& t : workers) t.join();
  D3DDevice_SetStreamSource(d, 0, nullptr, 0, 32);
  for (auto& slot : buffers) {
    for (auto* b : slot) D3DResource_Release(b);
  }
  cvars::frame_pacing = pacing;
  return result;
}

TEST(WorkerBuffers, RecordingShowsOnlyTheDrawnRangesUploaded) {
  const RunResult r = RunFrames(HarnessBackend::kRecord, true);
  EXPECT_TRUE(r.ranges_ok);
}

TEST(WorkerBuffers, ThreadedFillsGiveTheSameFramesAsASingleThread) {
  const RunResult threaded = RunFrames(HarnessBackend::kGl, true);
  const RunResult single = RunFrames(HarnessBackend::kGl, false);
  ASSERT_EQ(threaded.frame_hashes.size(), static_cast<size_t>(kFrames));
  EXPECT_EQ(threaded.frame_hashes, single.frame_hashes);
  // The frames differ from one another: the comparison is not between blank images.
  EXPECT_NE(single.frame_hashes[0], single.frame_hashes[1]);
}

}  // namespace
}  // namespace prismora::test::gpu
