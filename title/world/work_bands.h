// A frame's items (particle shares, grid rows) split into kWorkBands bands of consecutive items,
// each band owned by one worker, a worker's bands consecutive too. A worker takes items from the
// front of its own bands, then from the back of the others'. So a worker touches the same memory
// frame after frame and its caches stay warm, two workers meet only where their bands meet (no
// line written by one is read by another in between), and a worker that starts late or is slowed
// is helped by those that finished. Which worker ran an item never changes what the item
// computes.
#pragma once

#include <atomic>
#include <cstdint>

namespace title {

inline constexpr int32_t kWorkBands = 6;
inline constexpr int32_t kWorkBandItemLimit = 0xFFFF;

// One band's items not yet taken, on a cache line of its own: the next at the front in the low
// 16 bits, the end (one past the last) in the high 16 bits.
struct alignas(64) WorkBand {
  std::atomic<uint32_t> range{0};
};

struct WorkBands {
  WorkBand bands[kWorkBands];
};

// Items [first, first + count) in kWorkBands bands as equal as can be, in order. Main thread,
// workers parked. first + count at most kWorkBandItemLimit.
void work_bands_reset(WorkBands& bands, int32_t first, int32_t count);
// The worker that owns `band` when `workers` (1..kWorkBands) run: every worker owns at least one
// band, a worker's bands are consecutive, and worker 0 owns no more than any other.
int32_t work_band_owner(int32_t band, int32_t workers);
// The next item for `worker` of `workers`: the front of its own bands in order, then the back of
// the others' from the band after its own round; -1 when every band is empty. Any thread.
int32_t work_bands_take(WorkBands& bands, int32_t worker, int32_t workers);

}  // namespace title
