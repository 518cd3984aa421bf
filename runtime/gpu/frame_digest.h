// Test hook: a digest per presented frame of everything the graphics back end was handed. A
// deterministic rasteriser draws the same picture from the same calls with the same bytes, so two
// runs whose digests agree frame for frame drew the same frames, whichever back end ran them (the
// null device draws nothing and costs next to nothing). Repeatability tests compare these lines
// instead of drawing every frame in software and comparing a few screenshots.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "runtime/gpu/device_backend.h"

namespace zev::gpu {

// A running 64-bit digest of byte streams. Each 8-byte word goes through a step that is one to one
// in both the digest so far and the word, so streams of equal length that differ in one word
// always give different digests.
class FrameDigest {
 public:
  void Add(const void* bytes, size_t size);
  template <typename T>
  void AddValue(const T& value) {
    Add(&value, sizeof value);
  }
  uint64_t value() const { return state_; }
  void Reset() { state_ = kSeed; }

 private:
  static constexpr uint64_t kSeed = 0x6A09E667F3BCC908ull;
  void AddWord(uint64_t word);
  uint64_t state_ = kSeed;
};

// Receives each frame's digest at its present; `frame` is the presented frame's number (the first
// is 1, as screenshots count).
using FrameDigestSink = std::function<void(uint64_t frame, uint64_t digest)>;

// Wraps `inner`: every clear, draw, resolve and present that reaches it is folded into the frame's
// digest with what it reads (vertex and index bytes, constants, texture contents, render target,
// blend and sampler state, shader sources), then handed on unchanged.
std::unique_ptr<DeviceBackend> CreateDigestingBackend(std::unique_ptr<DeviceBackend> inner,
                                                      FrameDigestSink sink);

// `backend` wrapped to append "<frame> <digest>" lines to the gpu_frame_digest_file flag's file
// (written at each present, so a run that ends abruptly keeps its frames); `backend` unchanged
// when the flag is empty. The file is emptied by the first device of the process.
std::unique_ptr<DeviceBackend> WithFrameDigestFromFlags(std::unique_ptr<DeviceBackend> backend);

}  // namespace zev::gpu
