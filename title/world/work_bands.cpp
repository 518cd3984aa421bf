#include "world/work_bands.h"

#include <cassert>

namespace title {

namespace {

constexpr uint32_t kFrontMask = 0xFFFFu;

uint32_t front_of(uint32_t range) { return range & kFrontMask; }
uint32_t end_of(uint32_t range) { return range >> 16; }

// Claims are the only writes to a band while workers run, and the items' own data is published
// by the frame's release, so a relaxed exchange is enough to hand each item to one worker.
int32_t take_front(WorkBand& band) {
  uint32_t range = band.range.load(std::memory_order_relaxed);
  while (front_of(range) < end_of(range)) {
    if (band.range.compare_exchange_weak(range, range + 1, std::memory_order_relaxed)) {
      return static_cast<int32_t>(front_of(range));
    }
  }
  return -1;
}

int32_t take_back(WorkBand& band) {
  uint32_t range = band.range.load(std::memory_order_relaxed);
  while (front_of(range) < end_of(range)) {
    const uint32_t last = end_of(range) - 1;
    if (band.range.compare_exchange_weak(range, (last << 16) | front_of(range),
                                         std::memory_order_relaxed)) {
      return static_cast<int32_t>(last);
    }
  }
  return -1;
}

}  // namespace

void work_bands_reset(WorkBands& bands, int32_t first, int32_t count) {
  assert(first >= 0 && count >= 0 && first + count <= kWorkBandItemLimit);
  for (int32_t b = 0; b < kWorkBands; ++b) {
    const auto begin = static_cast<uint32_t>(first + b * count / kWorkBands);
    const auto end = static_cast<uint32_t>(first + (b + 1) * count / kWorkBands);
    bands.bands[b].range.store((end << 16) | begin, std::memory_order_relaxed);
  }
}

// Rounded up, so when the bands do not divide evenly the later workers own the extra ones and
// worker 0, which has the frame's extra tasks, owns no more than any other.
int32_t work_band_owner(int32_t band, int32_t workers) {
  return (band * workers + workers - 1) / kWorkBands;
}

int32_t work_bands_take(WorkBands& bands, int32_t worker, int32_t workers) {
  assert(workers >= 1 && workers <= kWorkBands && worker >= 0 && worker < workers);
  int32_t last_own = 0;
  for (int32_t b = 0; b < kWorkBands; ++b) {
    if (work_band_owner(b, workers) != worker) continue;
    last_own = b;
    const int32_t item = take_front(bands.bands[b]);
    if (item >= 0) return item;
  }
  for (int32_t i = 1; i < kWorkBands; ++i) {
    const int32_t b = (last_own + i) % kWorkBands;
    if (work_band_owner(b, workers) == worker) continue;
    const int32_t item = take_back(bands.bands[b]);
    if (item >= 0) return item;
  }
  return -1;
}

}  // namespace title
