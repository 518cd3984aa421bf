#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <chrono>
#include <random>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "render/batch/quad_batch.h"
#include "tests/support/log_capture.h"
#include "tests/world/world_test_support.h"
#include "world/particle_frame.h"
#include "world/particle_pool.h"
#include "world/particle_threads.h"
#include "runtime/kernel/threads.h"

namespace title {
namespace {

using prismora::test::world::TestTargets;

class ParticlePoolTest : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    prismora::test::world::BuildWorldGlobalsOnce();
    pool_ = particle_pool_create(kParticleListCount, GetParam(), &targets_.targets);
    ASSERT_NE(pool_, nullptr);
  }
  void TearDown() override { particle_pool_delete(pool_); }
  void Add(int n, const Vec4& velocity = {0.5f, 0.25f, 0.0f, 0.0f}) {
    for (int i = 0; i < n; ++i) {
      particle_pool_alloc(pool_, {0.0f, 0.0f, 0.0f, 0.0f}, velocity, {1.0f, 1.0f, 1.0f, 0.0f});
    }
  }
  void Frame() {
    targets_.frame_index = (targets_.frame_index + 1) % kFrameSlots;
    particle_pool_kick_and_wait(pool_, prismora::test::world::EmptySources());
  }
  int32_t WorkerSum() const {
    int32_t sum = 0;
    for (int32_t c : targets_.counts) sum += c;
    return sum;
  }
  TestTargets& targets_ = prismora::test::world::SharedTargets();
  ParticlePool* pool_ = nullptr;
};

TEST_P(ParticlePoolTest, KeysOpenListsInOrderAndAFullPoolDropsQuietly) {
  EXPECT_EQ(pool_->current_position, 0);
  EXPECT_EQ(pool_->order_keys[0], 0);
  EXPECT_EQ(particle_pool_is_full_p(pool_), 0);
  Add(kParticlesPerList);
  EXPECT_EQ(pool_->order_keys[1], kParticleListCount + 1);
  Add(1);
  EXPECT_EQ(pool_->current_position, 1);
  EXPECT_EQ(pool_->order_keys[1], 1);
  Add(kParticleCapacity - kParticlesPerList - 1);
  EXPECT_EQ(particle_pool_is_full_p(pool_), 1);
  Add(5);
  EXPECT_EQ(particle_pool_live_count(pool_), kParticleCapacity);
  EXPECT_EQ(pool_->current_position, kParticleListCount - 1);
}

TEST_P(ParticlePoolTest, AFrameWhereAllDieKeepsAtMostOneListPerShare) {
  Add(20 * kParticlesPerList);
  for (int32_t u = 0; u <= pool_->current_position; ++u) {
    ParticleList& list = pool_->lists[pool_->order_keys[u]];
    for (int32_t i = 0; i < list.count; ++i) list.particles[i].life = -1.0f;
  }
  Frame();
  EXPECT_EQ(WorkerSum(), 0);
  EXPECT_LE(pool_->current_position + 1, kParticleShares);
  EXPECT_EQ(particle_pool_live_count(pool_), 0);
  Add(3);  // the pool still takes particles
  EXPECT_EQ(particle_pool_live_count(pool_), 3);
}

// A frame with one list in use leaves the keys alone; the frames after it must sort again once
// births open lists and deaths empty some of them: the keys ascend, in use up to the current
// position and free past it.
TEST_P(ParticlePoolTest, FramesAfterOneListFramesKeepTheKeysSorted) {
  struct Step {
    const char* what;
    int32_t births;
    int32_t dying_every;  // every n-th list in use from the second loses all its particles (0: none)
  };
  const Step steps[] = {
      {"an empty frame", 0, 0},
      {"a particle born after it", 1, 0},
      {"lists born after one-list frames, every second dying in its first frame",
       20 * kParticlesPerList - 1, 2},
      {"every second list dies", 0, 2},
      {"all but the first list die", 0, 1},
      {"births after that", 3 * kParticlesPerList, 0},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    Add(step.births);
    for (int32_t u = 1; step.dying_every != 0 && u <= pool_->current_position; ++u) {
      if (u % step.dying_every != 0 && step.dying_every != 1) continue;
      ParticleList& list = pool_->lists[pool_->order_keys[u]];
      for (int32_t i = 0; i < list.count; ++i) list.particles[i].life = -1.0f;
    }
    Frame();
    EXPECT_TRUE(std::is_sorted(pool_->order_keys, pool_->order_keys + kParticleListCount));
    for (int32_t u = 0; u < kParticleListCount; ++u) {
      ASSERT_EQ(pool_->order_keys[u] < kParticleListCount, u <= pool_->current_position) << u;
    }
  }
}

TEST_P(ParticlePoolTest, RandomBurstsAndDeathsKeepCountsAndVerticesWhole) {
  std::mt19937 random(5);
  for (int frame = 0; frame < 300; ++frame) {
    const int burst = static_cast<int>(random() % 900);
    Add(burst, {static_cast<float>(random() % 7) - 3.0f, 1.0f, 0.0f, 0.0f});
    // Some particles die at once.
    for (int32_t u = 0; u <= pool_->current_position; ++u) {
      ParticleList& list = pool_->lists[pool_->order_keys[u]];
      for (int32_t i = 0; i < list.count; ++i) {
        if (random() % 5 == 0) list.particles[i].life = -0.5f;
      }
    }
    int32_t alive_before = 0;
    for (int32_t u = 0; u <= pool_->current_position; ++u) {
      const ParticleList& list = pool_->lists[pool_->order_keys[u]];
      for (int32_t i = 0; i < list.count; ++i) alive_before += std::signbit(list.particles[i].life) ? 0 : 1;
    }
    if (frame % 50 == 0) targets_.FillSentinel();
    Frame();
    ASSERT_EQ(WorkerSum(), alive_before) << "frame " << frame;
    ASSERT_EQ(particle_pool_live_count(pool_), alive_before) << "frame " << frame;
    if (frame % 50 != 0) continue;
    for (uint32_t w = 0; w < kParticleWorkers; ++w) {
      const uint32_t slot = targets_.frame_index * kParticleWorkers + w;
      const auto* line = reinterpret_cast<const uint32_t*>(targets_.lines[slot]->data);
      const auto* sprite = reinterpret_cast<const uint32_t*>(targets_.sprites[slot]->data);
      for (int32_t i = 0; i < 4 * targets_.counts[w] * 8; ++i) {
        ASSERT_NE(line[i], TestTargets::kSentinel) << "line float " << i << " worker " << w;
      }
      for (int32_t i = 0; i < 4 * targets_.counts[w] * 7; ++i) {
        ASSERT_NE(sprite[i], TestTargets::kSentinel) << "sprite float " << i << " worker " << w;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Workers, ParticlePoolTest, ::testing::Values(1, 2, 6));

// FNV-1a over 32-bit words (vertices are whole floats), to compare what several runs drew
// without keeping it all.
void HashWords(uint64_t& hash, const void* data, size_t bytes) {
  const auto* w = static_cast<const uint32_t*>(data);
  for (size_t i = 0; i < bytes / 4; ++i) hash = (hash ^ w[i]) * 1099511628211ull;
}

bool AlwaysLight(void*) { return true; }

struct Drawn {
  std::vector<uint64_t> frames;
  int alone = 0;  // frames the calling thread ran alone (no generation released)
};

// Per frame, a hash of the particle vertices in the order the frame draws them (share by share),
// over random bursts and deaths, with `workers` workers; with `light`, the frame's extra work is
// light, so a frame of few particles runs on the calling thread. Every fifth stretch of ten frames
// kills every particle and adds few, so some frames are light.
Drawn DrawnSequence(int workers, bool light = false) {
  prismora::test::world::BuildWorldGlobalsOnce();
  TestTargets& targets = prismora::test::world::SharedTargets();
  targets.frame_index = 0;
  ParticlePool* pool = particle_pool_create(kParticleListCount, workers, &targets.targets);
  EXPECT_NE(pool, nullptr);
  if (pool == nullptr) return {};
  if (light) pool->hooks.light = AlwaysLight;
  std::mt19937 random(11);
  auto uniform = [&random](float lo, float hi) {
    return lo + (hi - lo) * static_cast<float>(random() % 10000) / 10000.0f;
  };
  Drawn drawn;
  for (int frame = 0; frame < 300; ++frame) {
    const bool few = frame % 50 >= 40;
    const int burst = static_cast<int>(random() % (few ? 200 : 1200));
    const Vec4 at = {uniform(-300.0f, 300.0f), uniform(-200.0f, 200.0f), 0.0f, 0.0f};
    for (int i = 0; i < burst; ++i) {
      particle_pool_alloc(pool, at, {uniform(-8.0f, 8.0f), uniform(-8.0f, 8.0f), 0.0f, 0.0f},
                          {uniform(0.0f, 1.0f), uniform(0.0f, 1.0f), 1.0f, 0.0f});
    }
    for (int32_t u = 0; u <= pool->current_position; ++u) {
      ParticleList& list = pool->lists[pool->order_keys[u]];
      for (int32_t i = 0; i < list.count; ++i) {
        if (few || random() % 7 == 0) list.particles[i].life = -0.5f;
      }
    }
    targets.frame_index = (targets.frame_index + 1) % kFrameSlots;
    const uint32_t generation = pool->generation.load();
    particle_pool_kick_and_wait(pool, prismora::test::world::EmptySources());
    drawn.alone += pool->generation.load() == generation ? 1 : 0;
    uint64_t hash = 14695981039346656037ull;
    for (uint32_t share = 0; share < kParticleWorkers; ++share) {
      const uint32_t slot = targets.frame_index * kParticleWorkers + share;
      const size_t quads = static_cast<size_t>(targets.counts[share]);
      HashWords(hash, &targets.counts[share], sizeof(int32_t));
      HashWords(hash, targets.lines[slot]->data, quads * 4 * sizeof(LineVertex));
      HashWords(hash, targets.sprites[slot]->data, quads * 4 * sizeof(SpriteVertex));
    }
    drawn.frames.push_back(hash);
  }
  particle_pool_delete(pool);
  return drawn;
}

// Nor on whether the calling thread ran a light frame alone, the workers left asleep.
TEST(ParticleWorkers, TheDrawnVerticesDoNotDependOnHowManyWorkersRan) {
  const Drawn one = DrawnSequence(1);
  ASSERT_EQ(one.frames.size(), 300u);
  EXPECT_EQ(one.alone, 0) << "without the light hook every frame is released";
  const struct {
    int workers;
    bool light;
  } kRuns[] = {{2, false}, {4, false}, {6, false}, {6, false}, {1, true}, {6, true}};
  for (const auto& run : kRuns) {
    const Drawn many = DrawnSequence(run.workers, run.light);
    ASSERT_EQ(many.frames.size(), one.frames.size());
    for (size_t frame = 0; frame < one.frames.size(); ++frame) {
      ASSERT_EQ(many.frames[frame], one.frames[frame])
          << run.workers << " workers, light " << run.light << ", frame " << frame;
    }
    if (run.light) {
      // The few-particle stretches ran alone; the full frames were still released.
      EXPECT_GT(many.alone, 0) << run.workers << " workers";
      EXPECT_LT(many.alone, 200) << run.workers << " workers";
    }
  }
}

TEST(ParticleShares, SharesCoverEveryPositionInUseOnceInOrder) {
  for (int32_t positions : {1, 2, 5, 6, 7, 13, kParticleListCount}) {
    EXPECT_EQ(particle_share_begin(0, positions), 0) << positions;
    EXPECT_EQ(particle_share_begin(kParticleShares, positions), positions) << positions;
    for (int32_t share = 0; share < kParticleShares; ++share) {
      const int32_t size =
          particle_share_begin(share + 1, positions) - particle_share_begin(share, positions);
      EXPECT_GE(size, positions / kParticleShares) << positions << " share " << share;
      EXPECT_LE(size, positions / kParticleShares + 1) << positions << " share " << share;
    }
  }
}

TEST(ParticleKeys, SortAndSearchFindTheLastListInUse) {
  int32_t keys[4] = {0, 260, 3, 257};
  int_heap_sort(keys, 4);
  EXPECT_EQ(keys[0], 0);
  EXPECT_EQ(keys[1], 3);
  EXPECT_EQ(keys[2], 257);
  EXPECT_EQ(keys[3], 260);
  ParticlePool pool;
  pool.list_count = 256;
  pool.order_keys = keys;
  pool.current_position = 3;
  EXPECT_EQ(particle_order_find_current(&pool), 1);
  int32_t one[1] = {9};
  int_heap_sort(one, 1);
  EXPECT_EQ(one[0], 9);
}

// The linear order agrees with a sort of the keys whatever lists are in use, at any pool size.
TEST(ParticleKeys, TheLinearOrderIsTheSortedOrder) {
  std::mt19937 random(5);
  for (int32_t n : {1, 2, 7, 64, 256}) {
    for (int trial = 0; trial < 50; ++trial) {
      std::vector<int32_t> keys(static_cast<size_t>(n));
      const uint32_t in_use_one_in = 1 + trial % 4;  // from every list to a quarter of them
      for (int32_t i = 0; i < n; ++i) {
        keys[static_cast<size_t>(i)] = random() % in_use_one_in == 0 ? i : n + i;
      }
      std::shuffle(keys.begin(), keys.end(), random);
      std::vector<int32_t> sorted = keys;
      int_heap_sort(sorted.data(), n);
      std::vector<uint8_t> marks(static_cast<size_t>(n));
      ParticlePool pool;
      pool.list_count = n;
      pool.order_keys = keys.data();
      pool.in_use_marks = marks.data();
      particle_order_sort(pool);
      ASSERT_EQ(keys, sorted) << n << " lists, trial " << trial;
    }
  }
}

// Starts workers as the title does, except the one named, which fails.
int failing_worker = -1;
int start_calls = 0;
bool StartFailing(HandleWord* word, zev::kernel::ThreadEntry entry, void* parameter,
                  uint32_t stack) {
  if (start_calls++ == failing_worker) return false;
  return thread_start(word, entry, parameter, stack);
}

TEST(ParticleWorkers, AWorkerThatCannotStartFailsCreationNamingIt) {
  prismora::test::world::BuildWorldGlobalsOnce();
  prismora::test::ScopedLogCapture log;
  TestTargets& targets = prismora::test::world::SharedTargets();
  // The last worker that starts on this machine's cores (the fourth where there are enough).
  failing_worker = std::min(3, static_cast<int>(zev::kernel::GetProcessCoreCount()) - 1);
  start_calls = 0;
  ParticlePool* pool = particle_pool_create(kParticleListCount, 6, &targets.targets, StartFailing);
  EXPECT_EQ(pool, nullptr);
  const std::string line =
      "particle worker " + std::to_string(failing_worker) + " could not be started";
  EXPECT_EQ(log.Matching({line.c_str()}).size(), 1u) << log.All();
}

// The process's cores cut to one for the test's lifetime (the main thread's mask is the
// process's), restored after.
class OneCore {
 public:
  OneCore() {
    sched_getaffinity(0, sizeof saved_, &saved_);
    cpu_set_t one;
    CPU_ZERO(&one);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
      if (CPU_ISSET(cpu, &saved_)) {
        CPU_SET(cpu, &one);
        break;
      }
    }
    sched_setaffinity(0, sizeof one, &one);
  }
  ~OneCore() { sched_setaffinity(0, sizeof saved_, &saved_); }
  OneCore(const OneCore&) = delete;
  OneCore& operator=(const OneCore&) = delete;

 private:
  cpu_set_t saved_{};
};

TEST(ParticleWorkers, OneAllowedCoreRunsOneWorkerThatDoesEveryShare) {
  prismora::test::world::BuildWorldGlobalsOnce();
  TestTargets& targets = prismora::test::world::SharedTargets();
  OneCore one_core;
  ASSERT_EQ(zev::kernel::GetProcessCoreCount(), 1u);
  ParticlePool* pool = particle_pool_create(kParticleListCount, 6, &targets.targets);
  ASSERT_NE(pool, nullptr);
  EXPECT_EQ(pool->worker_count, 1);
  EXPECT_EQ(pool->spin_limit, 0) << "a spin on the only core delays the thread it waits for";
  for (int i = 0; i < 3000; ++i) {
    particle_pool_alloc(pool, {0, 0, 0, 0}, {1, 0, 0, 0}, {1, 1, 1, 0});
  }
  for (int frame = 0; frame < 20; ++frame) {
    targets.frame_index = (targets.frame_index + 1) % kFrameSlots;
    particle_pool_kick_and_wait(pool, prismora::test::world::EmptySources());
  }
  int32_t drawn = 0;
  for (int32_t c : targets.counts) drawn += c;
  EXPECT_EQ(drawn, 3000);
  particle_pool_delete(pool);
}

// What each worker found its own cores to be, against the process's.
struct CoreCheck {
  cpu_set_t process{};
  std::atomic<int> ran{0};
  std::atomic<int> held{0};  // workers allowed fewer cores than the process
};

void RecordWorkerCores(void* context, int32_t, int32_t) {
  auto& check = *static_cast<CoreCheck*>(context);
  cpu_set_t own;
  CPU_ZERO(&own);
  sched_getaffinity(0, sizeof own, &own);  // 0: the calling thread
  if (!CPU_EQUAL(&own, &check.process)) check.held.fetch_add(1);
  check.ran.fetch_add(1);
}

// A worker held to one core waits behind whatever else runs there, and the frame waits for it:
// every worker may run on every core the process may use.
TEST(ParticleWorkers, NoWorkerIsHeldToOneCore) {
  prismora::test::world::BuildWorldGlobalsOnce();
  TestTargets& targets = prismora::test::world::SharedTargets();
  CoreCheck check;
  ASSERT_EQ(sched_getaffinity(0, sizeof check.process, &check.process), 0);
  ParticlePool* pool = particle_pool_create(kParticleListCount, 6, &targets.targets);
  ASSERT_NE(pool, nullptr);
  pool->hooks = {RecordWorkerCores, nullptr, &check};
  particle_pool_kick_and_wait(pool, prismora::test::world::EmptySources());
  EXPECT_EQ(check.ran.load(), pool->worker_count);
  EXPECT_EQ(check.held.load(), 0) << "of " << pool->worker_count << " workers";
  particle_pool_delete(pool);
}

TEST(ParticleWorkers, DeletingThePoolJoinsEveryWorker) {
  prismora::test::world::BuildWorldGlobalsOnce();
  TestTargets& targets = prismora::test::world::SharedTargets();
  ParticlePool* pool = particle_pool_create(kParticleListCount, 6, &targets.targets);
  ASSERT_NE(pool, nullptr);
  particle_pool_kick_and_wait(pool, prismora::test::world::EmptySources());
  particle_workers_stop(*pool);
  for (const WorkerRecord& w : pool->workers) EXPECT_EQ(w.thread, 0u);
  particle_pool_delete(pool);
}

TEST(ParticleWorkers, BadCountsAreRefused) {
  prismora::test::world::BuildWorldGlobalsOnce();
  TestTargets& targets = prismora::test::world::SharedTargets();
  EXPECT_EQ(particle_pool_create(kParticleListCount, 0, &targets.targets), nullptr);
  EXPECT_EQ(particle_pool_create(kParticleListCount, 7, &targets.targets), nullptr);
  EXPECT_EQ(particle_pool_create(kParticleListCount, 2, nullptr), nullptr);
}

}  // namespace
}  // namespace title

namespace title {
namespace {

// Worker 0's extra work, held back until the main thread's wait has logged `until`: a worker
// that is late (scheduled only after the warning) or stuck (until the error), whatever the load.
struct HeldWorker {
  const prismora::test::ScopedLogCapture* log;
  const char* until;
};

void HoldWorkerZero(void* context) {
  const auto& held = *static_cast<const HeldWorker*>(context);
  // Bounded, so a wait that never logs fails the test instead of hanging it.
  for (int i = 0; i < 6000 && held.log->Matching({held.until}).empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

TEST(ParticleWorkers, ALateWorkerIsLoggedAndOnlyAStalledOneIsAnError) {
  struct Case {
    const char* what;
    uint32_t stall_ms;
    const char* held_until;
    size_t errors;
  };
  const Case cases[] = {
      {"late past the slow limit (a loaded machine): an info line, no error", kHandshakeStallMs,
       "hand-shake slow", 0},
      {"away past the stall limit (a lost wake-up): the info line, then an error", 100,
       "hand-shake stalled", 1},
  };
  prismora::test::world::BuildWorldGlobalsOnce();
  for (const Case& c : cases) {
    ParticlePool* pool = particle_pool_create(kParticleListCount, 3,
                                              &prismora::test::world::SharedTargets().targets);
    ASSERT_NE(pool, nullptr);
    pool->handshake_slow_ms = 20;
    pool->handshake_stall_ms = c.stall_ms;
    prismora::test::ScopedLogCapture log;
    HeldWorker held{&log, c.held_until};
    pool->hooks = {nullptr, HoldWorkerZero, &held};
    particle_pool_kick_and_wait(pool, prismora::test::world::EmptySources());
    EXPECT_EQ(log.Matching({"[info]", "slow", "done", "missing workers: 0"}).size(), 1u)
        << c.what << "\n" << log.All();
    EXPECT_EQ(log.Matching({"[error]", "stalled", "done", "missing workers: 0"}).size(), c.errors)
        << c.what << "\n" << log.All();
    // Nothing reaches standard error (warnings and above) unless the worker stalled.
    EXPECT_EQ(log.Matching({"[warn"}).size(), 0u) << c.what << "\n" << log.All();
    EXPECT_EQ(log.Matching({"[error]"}).size(), c.errors) << c.what << "\n" << log.All();
    particle_pool_delete(pool);
  }
}

}  // namespace
}  // namespace title
