// Graphics device costs on the CPU: filling and uploading vertex data, and one draw call, on the
// recording and OpenGL back ends (OpenGL on whatever driver SDL finds; llvmpipe headless).
#include <cstring>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include "runtime/cvar/runtime_flags.h"
#include "runtime/gpu/device_backend.h"
#include "runtime/gpu/gl/gl_device_harness.h"

namespace {

using zev::gpu::gl::DeviceHarness;
using zev::gpu::gl::HarnessBackend;

const D3DVERTEXELEMENT9 kLine[] = {{0, 0, D3DDECLTYPE_FLOAT4, 0, D3DDECLUSAGE_POSITION, 0, 0},
                                   {0, 16, D3DDECLTYPE_FLOAT4, 0, D3DDECLUSAGE_COLOR, 0, 0},
                                   D3DDECL_END()};
const D3DShaderCode kVs{"bench_vs", R"(
out vec4 v_colour;
void main() { v_colour = in_color; zev_set_position(in_position); }
)"};
const D3DShaderCode kPs{"bench_ps", "in vec4 v_colour;\nvoid main() { out_colour = v_colour; }\n"};

// A device with one bound line program, drawing into a 1 x 1 target so rasterising costs nothing.
struct Bench {
  std::unique_ptr<DeviceHarness> harness;
  D3DDevice* d = nullptr;
  D3DVertexDeclaration* decl = nullptr;
  D3DVertexShader* vs = nullptr;
  D3DPixelShader* ps = nullptr;
  D3DSurface* target = nullptr;

  explicit Bench(HarnessBackend backend) {
    cvars::frame_pacing = false;
    std::string error;
    harness = DeviceHarness::Create(backend, 64, 36, &error);
    if (!harness) return;
    d = harness->device();
    decl = D3DDevice_CreateVertexDeclaration(d, kLine);
    vs = D3DDevice_CreateVertexShader(d, &kVs);
    ps = D3DDevice_CreatePixelShader(d, &kPs);
    target = D3DDevice_CreateSurface(d, 1, 1, D3DFMT_A2B10G10R10F_EDRAM, 0, nullptr);
    D3DDevice_SetRenderTarget(d, 0, target);
    D3DDevice_SetVertexDeclaration(d, decl);
    D3DDevice_SetVertexShader(d, vs);
    D3DDevice_SetPixelShader(d, ps);
  }
  ~Bench() {
    if (!harness) return;
    D3DDevice_SetStreamSource(d, 0, nullptr, 0, 32);
    D3DDevice_SetRenderTarget(d, 0, d->state->back_buffer);
    D3DResource_Release(target);
    D3DResource_Release(decl);
    D3DResource_Release(vs);
    D3DResource_Release(ps);
  }
};

// Lock, fill, unlock and draw (which uploads) a buffer of `bytes`, all vertices degenerate.
void FillAndUpload(benchmark::State& state, HarnessBackend backend) {
  Bench b(backend);
  if (!b.harness) {
    state.SkipWithError("no device");
    return;
  }
  const auto bytes = static_cast<uint32_t>(state.range(0));
  D3DVertexBuffer* vb = D3DDevice_CreateVertexBuffer(b.d, bytes, 0, 0);
  const uint32_t vertices = bytes / 32 / 4 * 4;
  for (auto _ : state) {
    void* p = D3DVertexBuffer_Lock(vb, 0, 0, 0);
    std::memset(p, 0, bytes);
    D3DVertexBuffer_Unlock(vb);
    D3DDevice_SetStreamSource(b.d, 0, vb, 0, 32);
    D3DDevice_DrawVertices(b.d, D3DPT_QUADLIST, 0, vertices);
  }
  if (backend == HarnessBackend::kGl) glFinish();
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes);
  D3DDevice_SetStreamSource(b.d, 0, nullptr, 0, 32);
  D3DResource_Release(vb);
}

void BM_FillAndUploadGl(benchmark::State& state) { FillAndUpload(state, HarnessBackend::kGl); }
BENCHMARK(BM_FillAndUploadGl)->Arg(128 << 10)->Arg(4 << 20)->Unit(benchmark::kMicrosecond);

// The worst frame: 10.4 MiB of vertex data in 128 KB chunks, one draw each.
void BM_WorstFrameUploadGl(benchmark::State& state) {
  Bench b(HarnessBackend::kGl);
  if (!b.harness) {
    state.SkipWithError("no device");
    return;
  }
  constexpr uint32_t kChunk = 128 << 10;
  constexpr uint32_t kChunks = 83;  // 10.4 MiB
  D3DVertexBuffer* vb = D3DDevice_CreateVertexBuffer(b.d, kChunk, 0, 0);
  for (auto _ : state) {
    for (uint32_t i = 0; i < kChunks; ++i) {
      D3DDevice_SetStreamSource(b.d, 0, vb, 0, 32);
      D3DDevice_DrawVertices(b.d, D3DPT_QUADLIST, 0, kChunk / 32);
    }
  }
  glFinish();
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kChunk * kChunks);
  D3DDevice_SetStreamSource(b.d, 0, nullptr, 0, 32);
  D3DResource_Release(vb);
}
BENCHMARK(BM_WorstFrameUploadGl)->Unit(benchmark::kMillisecond);

// One small draw: the per-call cost of the device layer and its back end.
void DrawCall(benchmark::State& state, HarnessBackend backend) {
  Bench b(backend);
  if (!b.harness) {
    state.SkipWithError("no device");
    return;
  }
  D3DVertexBuffer* vb = D3DDevice_CreateVertexBuffer(b.d, 4 * 32, 0, 0);
  size_t n = 0;
  for (auto _ : state) {
    D3DDevice_SetStreamSource(b.d, 0, vb, 0, 32);
    D3DDevice_DrawVertices(b.d, D3DPT_QUADLIST, 0, 4);
    // The recording keeps every draw: drop them now and then so memory stays flat.
    if (b.harness->recording() && ++n % 4096 == 0) b.harness->recording()->draws.clear();
  }
  D3DDevice_SetStreamSource(b.d, 0, nullptr, 0, 32);
  D3DResource_Release(vb);
}
void BM_DrawCallRecord(benchmark::State& state) { DrawCall(state, HarnessBackend::kRecord); }
void BM_DrawCallGl(benchmark::State& state) { DrawCall(state, HarnessBackend::kGl); }
BENCHMARK(BM_DrawCallRecord);
BENCHMARK(BM_DrawCallGl);

// Draw calls with no recorder attached, as the title runs: what each call costs when nobody
// listens to the call log. The null back end draws nothing, so it shows the device layer alone.
enum class DrawKind { kVertices, kIndexed };
void DrawWithoutRecorder(benchmark::State& state, HarnessBackend backend, DrawKind kind) {
  Bench b(backend);
  if (!b.harness) {
    state.SkipWithError("no device");
    return;
  }
  if (b.d->state->call_log) {
    state.SkipWithError("a recorder listens");
    return;
  }
  D3DVertexBuffer* vb = D3DDevice_CreateVertexBuffer(b.d, 4 * 32, 0, 0);
  D3DIndexBuffer* ib = D3DDevice_CreateIndexBuffer(b.d, 4 * 2, 0, D3DFMT_INDEX16, 0);
  auto* indices = static_cast<uint16_t*>(D3DIndexBuffer_Lock(ib, 0, 0, 0));
  for (uint16_t i = 0; i < 4; ++i) indices[i] = i;
  D3DIndexBuffer_Unlock(ib);
  D3DDevice_SetStreamSource(b.d, 0, vb, 0, 32);
  D3DDevice_SetIndices(b.d, ib);
  for (auto _ : state) {
    if (kind == DrawKind::kVertices) {
      D3DDevice_DrawVertices(b.d, D3DPT_QUADLIST, 0, 4);
    } else {
      D3DDevice_DrawIndexedVertices(b.d, D3DPT_QUADLIST, 0, 0, 4);
    }
  }
  if (backend == HarnessBackend::kGl) glFinish();
  D3DDevice_SetStreamSource(b.d, 0, nullptr, 0, 32);
  D3DDevice_SetIndices(b.d, nullptr);
  D3DResource_Release(vb);
  D3DResource_Release(ib);
}
void BM_DrawVerticesNoRecorderNull(benchmark::State& state) {
  DrawWithoutRecorder(state, HarnessBackend::kNull, DrawKind::kVertices);
}
void BM_DrawIndexedNoRecorderNull(benchmark::State& state) {
  DrawWithoutRecorder(state, HarnessBackend::kNull, DrawKind::kIndexed);
}
void BM_DrawVerticesNoRecorderGl(benchmark::State& state) {
  DrawWithoutRecorder(state, HarnessBackend::kGl, DrawKind::kVertices);
}
void BM_DrawIndexedNoRecorderGl(benchmark::State& state) {
  DrawWithoutRecorder(state, HarnessBackend::kGl, DrawKind::kIndexed);
}
BENCHMARK(BM_DrawVerticesNoRecorderNull);
BENCHMARK(BM_DrawIndexedNoRecorderNull);
BENCHMARK(BM_DrawVerticesNoRecorderGl);
BENCHMARK(BM_DrawIndexedNoRecorderGl);

}  // namespace
