// A killed Attractor's Blast hits the Attractors it reaches, whose Blasts hit further ones: the
// cascade runs each nested Blast's sweep to its end before the sweep that started it resumes
// (depth first, as nested calls would), yet never grows the native stack with the cluster. Any
// other handler's Blast sweeps before the handler goes on.
#include <gtest/gtest.h>
#include <pthread.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "audio/cues/cue_ids.h"
#include "objects/player/blast.h"
#include "tests/game/attractor_fixtures.h"

namespace prismora::test {
namespace {

using title::Attractor;
using title::KillInfo;
using title::Point2;

class AttractorCascadeTest : public WaveWorld {
 protected:
  // The x of each Blast in the order they were made: one per killed Attractor, at its place.
  static std::vector<float> BlastOrder() {
    std::vector<float> xs;
    const title::ObjectList& blasts = title::object_lists[title::kListBlasts];
    for (const title::ListNode* n = blasts.next; n != &blasts; n = n->next) {
      xs.push_back(n->owner->position.x);
    }
    return xs;
  }
};

TEST_F(AttractorCascadeTest, NestedBlastsFinishBeforeTheSweepThatStartedThemResumes) {
  // First Blast steps reach 15 + the Attractor's radius 11 = 26. From the shot one at 0 they
  // reach -20 and 20; -20's reaches -40; 20's reaches 40. The walk takes column 31 (x < 0)
  // before column 0, so depth first kills 0, -20, -40, 20, 40, where a queue of Blasts taken in
  // turn would kill 0, -20, 20, -40, 40.
  title::PlayerBase* player = MakePlayer({300.0f, 300.0f});
  const float xs[] = {0.0f, 20.0f, 40.0f, -20.0f, -40.0f};
  std::vector<Attractor*> cluster;
  for (float x : xs) {
    Attractor* a = Awake({x, 0.0f});
    a->mass = 1;
    a->radius = 11.0f;
    cluster.push_back(a);
  }
  title::blast_sweep_peak_reset();
  cluster[0]->hit(KillInfo{player, player, title::kCauseProjectile});
  for (Attractor* a : cluster) EXPECT_TRUE(a->dead());
  EXPECT_EQ(BlastOrder(), (std::vector<float>{0.0f, -20.0f, -40.0f, 20.0f, 40.0f}));
  EXPECT_EQ(recorder.Cues(), std::vector<int32_t>(5, title::cue_number(title::kCueAttractorKill)));
  EXPECT_EQ(recorder.Count(title::ObjectCall::kDebris), 5u);
  EXPECT_GE(title::blast_sweep_peak_depth(), 3u);
}

TEST_F(AttractorCascadeTest, TheSameClusterDrawsTheSameWordsEveryRun) {
  title::PlayerBase* player = MakePlayer({300.0f, 300.0f});
  auto run = [&] {
    title::rng_seed(title::game_rng, 99);
    std::vector<Attractor*> cluster;
    for (int i = 0; i < 5; ++i) {
      Attractor* a = Awake({static_cast<float>(i) * 15.0f, 0.0f});
      a->mass = 1;
      cluster.push_back(a);
    }
    cluster[2]->hit(KillInfo{player, player, title::kCauseProjectile});
    const uint32_t word = title::rng_next_u32(title::game_rng);
    std::vector<float> order = BlastOrder();
    for (Attractor* a : cluster) title::object_defer_delete(a);
    title::objects_delete_deferred();
    title::delete_all_blasts();
    title::delete_all_pickups();
    return std::make_pair(word, order);
  };
  const auto first = run();
  EXPECT_EQ(first.second.size(), 5u);
  EXPECT_EQ(run(), first);
}

// An entity whose kill may set off a bomb Blast of its own and then draws one word, recorded with
// its id: a handler with code after its spawn.
struct Draw {
  int id;
  uint32_t word;
  bool operator==(const Draw&) const = default;
};
std::vector<Draw>& Draws() {
  static std::vector<Draw> draws;
  return draws;
}
class DrawingVictim : public title::Entity {
 public:
  DrawingVictim(const Point2& at, int id, float blast_radius)
      : Entity(at, title::object_type_from_number(90), ""), id_(id), blast_radius_(blast_radius) {
    radius = 4.0f;
  }
  void kill(const KillInfo& info) override {
    if (dead()) return;
    title::object_defer_delete(this);
    if (blast_radius_ > 0.0f) {
      title::blast_spawn(position, info.attacker, title::kBlastBomb, blast_radius_,
                         blast_radius_ / title::frame_time);
    }
    Draws().push_back({id_, title::rng_next_u32(title::game_rng)});
  }

 private:
  int id_;
  float blast_radius_;
};

TEST_F(AttractorCascadeTest, AHandlerThatDrawsAfterItsBlastDrawsAfterTheBlastsVictims) {
  // A bomb reaches victim 1 only; its own Blast reaches victim 2, 40 away. As nested calls,
  // victim 2's kill (inside victim 1's spawn) draws before victim 1 goes on to draw.
  title::PlayerBase* player = MakePlayer({300.0f, 300.0f});
  title::world_alloc<DrawingVictim>(Point2{0.0f, 0.0f}, 1, 60.0f);
  title::world_alloc<DrawingVictim>(Point2{40.0f, 0.0f}, 2, 0.0f);
  title::rng_seed(title::game_rng, 5);
  title::MtRandom expected = title::game_rng;
  Draws().clear();
  title::blast_spawn({0.0f, 0.0f}, player, title::kBlastBomb, 10.0f, 10.0f / title::frame_time);
  const uint32_t first = title::rng_next_u32(expected);
  const uint32_t second = title::rng_next_u32(expected);
  EXPECT_EQ(Draws(), (std::vector<Draw>{{2, first}, {1, second}}));
}

// 2,000 Attractors on one spot, each with one unit of mass: a shot sets off a cascade 2,000
// Blasts deep. On a 256 KB thread stack nested sweeps would overflow long before the end.
struct StackedRun {
  int dead = 0;
  int blasts = 0;
};

void* RunStacked(void* out) {
  constexpr int kStacked = 2000;
  title::PlayerBase* player = title::world_alloc<FixturePlayer>(Point2{400.0f, 300.0f});
  std::vector<Attractor*> stack;
  for (int i = 0; i < kStacked; ++i) {
    Attractor* a = title::world_alloc<Attractor>(Point2{0.0f, 0.0f});
    a->flags &= ~static_cast<uint32_t>(title::kFlagAppearing);
    a->mass = 1;
    stack.push_back(a);
  }
  stack.front()->hit(KillInfo{player, player, title::kCauseProjectile});
  auto* result = static_cast<StackedRun*>(out);
  for (Attractor* a : stack) result->dead += a->dead() ? 1 : 0;
  result->blasts = LiveMembers(title::kListBlasts);
  return nullptr;
}

TEST_F(AttractorCascadeTest, TwoThousandStackedAttractorsEachDieOnceOnASmallThreadStack) {
  pthread_attr_t attr;
  ASSERT_EQ(pthread_attr_init(&attr), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&attr, 256 * 1024), 0);
  StackedRun result;
  pthread_t thread;
  ASSERT_EQ(pthread_create(&thread, &attr, RunStacked, &result), 0);
  ASSERT_EQ(pthread_join(thread, nullptr), 0);
  pthread_attr_destroy(&attr);
  EXPECT_EQ(result.dead, 2000);
  EXPECT_EQ(result.blasts, 2000);  // one Blast per death: none died twice
  const std::vector<int32_t> cues = recorder.Cues();
  EXPECT_EQ(std::count(cues.begin(), cues.end(), title::cue_number(title::kCueAttractorKill)), 2000);
}

}  // namespace
}  // namespace prismora::test
