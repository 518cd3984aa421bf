#include "world/work_bands.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace title {
namespace {

TEST(WorkBands, EveryWorkerOwnsConsecutiveBandsAndWorkerZeroTheFewest) {
  for (int32_t workers = 1; workers <= kWorkBands; ++workers) {
    std::vector<int32_t> owned(workers, 0);
    int32_t previous = 0;
    for (int32_t b = 0; b < kWorkBands; ++b) {
      const int32_t owner = work_band_owner(b, workers);
      ASSERT_GE(owner, previous) << workers << " workers, band " << b;
      ASSERT_LE(owner, previous + 1) << workers << " workers, band " << b;
      ASSERT_LT(owner, workers) << workers << " workers, band " << b;
      ++owned[owner];
      previous = owner;
    }
    for (int32_t w = 0; w < workers; ++w) EXPECT_GT(owned[w], 0) << workers << " workers: " << w;
    // Worker 0 runs the frame's extra tasks besides its bands: it owns the fewest.
    EXPECT_EQ(owned[0], *std::min_element(owned.begin(), owned.end())) << workers << " workers";
  }
}

// A worker alone takes its own bands from the front in order, then the others' from the back,
// starting with the band after its own; every item once.
TEST(WorkBands, ALoneWorkerTakesItsOwnFrontFirstThenTheOthersFromTheBack) {
  struct Case {
    int32_t first;
    int32_t count;
    int32_t worker;
    int32_t workers;
    std::vector<int32_t> expected;
  };
  const Case cases[] = {
      // Six items, six workers: one each; worker 2 takes its own, then 3, 4, 5, 0, 1.
      {0, 6, 2, 6, {2, 3, 4, 5, 0, 1}},
      // Twelve rows from 1 on, four workers: bands {1,2} | {3,4} {5,6} | {7,8} | {9,10} {11,12}.
      {1, 12, 2, 4, {7, 8, 10, 9, 12, 11, 2, 1, 4, 3, 6, 5}},
      {1, 12, 0, 1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
      // Fewer items than bands: some bands are empty.
      {0, 3, 5, 6, {2, 0, 1}},
      {0, 0, 0, 3, {}},
  };
  for (const Case& c : cases) {
    WorkBands bands;
    work_bands_reset(bands, c.first, c.count);
    std::vector<int32_t> taken;
    for (int32_t item = work_bands_take(bands, c.worker, c.workers); item >= 0;
         item = work_bands_take(bands, c.worker, c.workers)) {
      taken.push_back(item);
    }
    EXPECT_EQ(taken, c.expected) << c.count << " items, worker " << c.worker << " of "
                                 << c.workers;
  }
}

// An owner and a thief meet in the middle of a band: neither takes an item twice or skips one.
TEST(WorkBands, OwnerAndThiefTakingInTurnShareABandWithoutOverlap) {
  WorkBands bands;
  work_bands_reset(bands, 0, 6 * 5);  // band 0 is 0..4
  std::vector<int32_t> owner;
  std::vector<int32_t> thief;
  // Worker 1 of 2 owns bands 3..5: empty them first, so it steals from band 0 on.
  for (int32_t b = 0; b < 15; ++b) ASSERT_GE(work_bands_take(bands, 1, 2), 15);
  for (int32_t turn = 0; turn < 3; ++turn) {
    owner.push_back(work_bands_take(bands, 0, 2));
    thief.push_back(work_bands_take(bands, 1, 2));
  }
  EXPECT_EQ(owner, (std::vector<int32_t>{0, 1, 2}));
  // The thief's round starts after its last band (5), at band 0's back; when the two have met
  // there it goes on to band 1's back.
  EXPECT_EQ(thief, (std::vector<int32_t>{4, 3, 9}));
}

// Workers racing for the items of one frame, many frames: each item is taken exactly once.
TEST(WorkBands, RacingWorkersTakeEachItemExactlyOnce) {
  constexpr int32_t kItems = 87;
  constexpr int32_t kFrames = 1000;
  for (int32_t workers : {2, 4, 6}) {
    WorkBands bands;
    std::vector<std::atomic<int32_t>> hits(kItems);
    std::atomic<int32_t> frame{-1};
    std::atomic<int32_t> done{0};
    std::vector<std::thread> threads;
    for (int32_t w = 0; w < workers; ++w) {
      threads.emplace_back([&, w] {
        for (int32_t f = 0; f < kFrames; ++f) {
          while (frame.load() != f) std::this_thread::yield();
          for (int32_t item = work_bands_take(bands, w, workers); item >= 0;
               item = work_bands_take(bands, w, workers)) {
            hits[item].fetch_add(1);
          }
          done.fetch_add(1);
        }
      });
    }
    // The first frame and item taken other than once; the workers run every frame regardless,
    // so they can be joined.
    int32_t bad_frame = -1;
    int32_t bad_item = -1;
    int32_t bad_hits = 0;
    for (int32_t f = 0; f < kFrames; ++f) {
      for (auto& h : hits) h.store(0);
      done.store(0);
      work_bands_reset(bands, 0, kItems);
      frame.store(f);
      while (done.load() != workers) std::this_thread::yield();
      for (int32_t i = 0; i < kItems && bad_frame < 0; ++i) {
        if (hits[i].load() == 1) continue;
        bad_frame = f;
        bad_item = i;
        bad_hits = hits[i].load();
      }
    }
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(bad_frame, -1) << workers << " workers: item " << bad_item << " taken " << bad_hits
                             << " times";
  }
}

}  // namespace
}  // namespace title
