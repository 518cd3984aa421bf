// The FuseTarget: shots only (re)light its fuse, the burned fuse kills it unscored on the exact
// update the summed frame times reach the duration, every other cause kills it at once, and the
// inner outline's scale runs from its full size down to 0, never below.
#include <gtest/gtest.h>

#include "audio/cues/cue_ids.h"
#include "objects/enemies/fuse_target.h"
#include "tests/game/attractor_fixtures.h"

namespace prismora::test {
namespace {

using title::FuseTarget;
using title::Point2;

class FuseTargetTest : public WaveWorld {
 protected:
  void SetUp() override {
    WaveWorld::SetUp();
    title::fuse_target_fuse_duration.value = 1.0f;
    title::frame_time = 0.25f;  // four updates burn the fuse, with no rounding on the way
  }
  static FuseTarget* Ready(Point2 at) {
    auto* f = static_cast<FuseTarget*>(title::fuse_target_construct(at));
    f->flags &= ~static_cast<uint32_t>(title::kFlagAppearing);
    return f;
  }
};

TEST_F(FuseTargetTest, FiftyShotsNeverKillItAndEachRestartsTheFuse) {
  title::PlayerBase* player = MakePlayer({300.0f, 0.0f});
  FuseTarget* f = Ready({0.0f, 0.0f});
  for (int shot = 0; shot < 50; ++shot) {
    f->update();
    f->hit(title::KillInfo{player, player, title::kCauseProjectile});
    ASSERT_FALSE(f->dead()) << shot;
    ASSERT_EQ(f->fuse_time, 0.0f);
  }
  EXPECT_EQ(f->fuse_lit, 1);
  EXPECT_EQ(title::game_state.sides[0].score, 0u);
}

TEST_F(FuseTargetTest, TheFuseBurnsOutOnTheUpdateItReachesTheDurationAndScoresNothing) {
  title::PlayerBase* player = MakePlayer({300.0f, 0.0f});
  FuseTarget* f = Ready({0.0f, 0.0f});
  f->update();
  EXPECT_EQ(f->fuse_time, 0.0f) << "unlit: no burning";
  f->hit(title::KillInfo{player, player, title::kCauseProjectile});
  for (int u = 1; u < 4; ++u) {
    f->update();
    ASSERT_FALSE(f->dead()) << u;
  }
  f->update();
  EXPECT_TRUE(f->dead());
  EXPECT_EQ(title::game_state.sides[0].kill_count, 0);
  EXPECT_EQ(recorder.Cues(), std::vector<int32_t>{title::cue_number(title::kCueEnemyKill)});
}

TEST_F(FuseTargetTest, EveryCauseButAShotKillsItAtOnce) {
  title::PlayerBase* player = MakePlayer({300.0f, 0.0f});
  const int32_t causes[] = {title::kCauseSwept, title::kCauseContact, title::kCauseChain,
                            title::kCauseBomb, title::kCauseGateCrossing};
  for (int32_t cause : causes) {
    SCOPED_TRACE(cause);
    FuseTarget* f = Ready({0.0f, 0.0f});
    f->hit(title::KillInfo{player, player, cause});
    EXPECT_TRUE(f->dead());
  }
  EXPECT_EQ(title::game_state.sides[0].score, 0u) << "its base score is 0";
}

TEST_F(FuseTargetTest, TheInnerOutlineShrinksWithTheFuseAndNeverInverts) {
  struct Case {
    const char* what;
    float fuse_time;
    float scale;
  };
  const Case cases[] = {
      {"unlit", 0.0f, title::fuse_target_inner_scale},
      {"half burned", 0.5f, title::fuse_target_inner_scale * 0.5f},
      {"burned out", 1.0f, 0.0f},
      {"past the duration", 3.0f, 0.0f},
  };
  FuseTarget* f = Ready({0.0f, 0.0f});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    f->fuse_time = c.fuse_time;
    EXPECT_FLOAT_EQ(title::fuse_target_inner_size(*f), c.scale);
  }
  // A fuse of no length (the tunable's range forbids it) shows no inner outline, never NaN.
  title::fuse_target_fuse_duration.value = 0.0f;
  f->fuse_time = 0.0f;
  EXPECT_EQ(title::fuse_target_inner_size(*f), 0.0f);
}

TEST_F(FuseTargetTest, TheColourFollowsItsTunableEveryUpdateAndItDrifts) {
  FuseTarget* f = Ready({0.0f, 0.0f});
  title::fuse_target_colour.value[1] = 0.25f;
  f->velocity = {100.0f, 0.0f};
  f->update();
  EXPECT_EQ(f->colour.y, 0.25f);
  EXPECT_FLOAT_EQ(f->velocity.x, 100.0f * title::fuse_target_damping);
}

}  // namespace
}  // namespace prismora::test
