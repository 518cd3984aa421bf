// The kill award: the score table, the kill count, extra lives and bombs, and the kills that
// change nothing.
#include <gtest/gtest.h>

#include <limits>

#include "objects/player/bullet.h"
#include "objects/enemies/wanderer.h"
#include "objects/enemies/attractor.h"
#include "objects/enemies/gate_post.h"
#include "objects/kill_award.h"
#include "tests/game/kill_fixtures.h"

namespace {

using prismora::test::CallRecorder;
using prismora::test::MakePlayer;
using prismora::test::MakeTraced;
using title::GameObject;
using title::KillInfo;
using title::ObjectCall;
using title::game_state;
using title::kTypeCharger;
using title::kTypeDarter;
using title::kTypeSpinHomer;
using title::kTypeSpiralOrbiter;
using title::kTypeTailSegment;
using title::kTypeWallBouncer;

// Feeds hand-built kills to player_award_kill and checks what it writes to side 0 and slot 0 and
// what it asks for through object calls. The world setup gives one side, one slot and a multiplier
// of 1. That state is global and carries over between table rows, so each test overwrites the
// fields its rows depend on. Where texts, cues or awards matter, a CallRecorder made just before
// the call collects them. The last test checks saturating_multiply alone and needs no world.
class KillAward : public prismora::test::KillWorld {
 protected:
  // The base fixture neither sets nor clears mode_flags, so flags left by the threshold cases
  // would otherwise reach the next test in the process.
  void TearDown() override {
    title::game_state.mode_flags = 0;
    KillWorld::TearDown();
  }
  // Builds a bare victim that sits in the all-objects list alone and gets its type after
  // construction. Nothing frees it here; the base TearDown deletes the whole world.
  static GameObject* Victim(title::ObjectType type, float x = 0.0f, float y = 0.0f) {
    GameObject* v = MakeTraced(0);
    v->type_id = type;
    v->position = {x, y};
    return v;
  }
};

TEST_F(KillAward, ScoreTable) {
  title::PlayerBase* player = MakePlayer(0.0f, 0.0f);
  auto* attractor = title::world_alloc<title::Attractor>(title::Point2{0.0f, 0.0f});
  auto* leader = title::world_alloc<title::GatePost>(title::Point2{0.0f, 0.0f});
  leader->is_leader = 1;
  auto* follower = title::world_alloc<title::GatePost>(title::Point2{0.0f, 0.0f});
  auto* plain_shot = title::world_alloc<title::Bullet>(title::Point2{0.0f, 0.0f},
                                                       title::Point2{0.0f, 0.0f}, 0u, 0, 0.0f,
                                                       1.0f);
  auto* charged_shot = title::world_alloc<title::Bullet>(title::Point2{0.0f, 0.0f},
                                                         title::Point2{0.0f, 0.0f}, 0u, 0, 0.0f,
                                                         1.0f);
  charged_shot->gate_bounces = 1;
  struct Case {
    const char* what;
    GameObject* victim;
    GameObject* source;  // null: the player
    int32_t mode;
    int32_t multiplier;
    int32_t combo;
    uint64_t score;
    int32_t kills;
    std::vector<int32_t> awards;
  };
  // A Charger is worth 350: times multiplier 3 gives 1050, doubled in mode 5 to 2100, and five
  // times 1050 for an Attractor or a charged shot is 5250. The leader's 900 at combo 3 and 2500 at
  // combo 7 both fit 100 times the combo squared with the combo held at 5. Score and kill count
  // are independent: a WallBouncer counts without scoring, a follower scores without counting.
  const Case cases[] = {
      {"Charger x3, mode 1", Victim(kTypeCharger), nullptr, 1, 3, 0, 1050, 1, {}},
      {"Charger x3, mode 5: doubled", Victim(kTypeCharger), nullptr, 5, 3, 0, 2100, 1, {}},
      {"Charger x3 by an Attractor: five times", Victim(kTypeCharger), attractor, 1, 3, 0, 5250, 1,
       {}},
      {"Charger x3 by a plain shot", Victim(kTypeCharger), plain_shot, 1, 3, 0, 1050, 1, {}},
      {"Charger x3 by a gate-charged shot: five times", Victim(kTypeCharger), charged_shot, 1, 3, 0,
       5250, 1, {}},
      {"WallBouncer: no score, still a kill", Victim(kTypeWallBouncer), nullptr, 1, 5, 0, 0, 1, {}},
      {"Darter x1: 10", Victim(kTypeDarter), nullptr, 1, 1, 0, 10, 1, {}},
      {"a small score below 5 scores nothing", Victim(kTypeSpinHomer), nullptr, 1, 0, 0, 0, 1, {}},
      {"GatePost leader crossed at combo 3", leader, player, 1, 1, 3, 900, 1, {}},
      {"GatePost leader, combo 7: capped, award 0x1", leader, player, 1, 1, 7, 2500, 1, {0x1}},
      {"GatePost follower: no kill count", follower, player, 1, 1, 0, 100, 0, {}},
      {"TailSegment: no kill count", Victim(kTypeTailSegment), nullptr, 1, 1, 0, 0, 0, {}},
      {"Wanderer, plain", title::world_alloc<title::Wanderer>(title::Point2{0.0f, 0.0f}, 0.0f),
       nullptr, 1, 1, 0, 75, 1, {}},
      {"unknown type", Victim(title::object_type_from_number(50)), nullptr, 1, 9, 0, 0, 1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto& side = game_state.sides[0];
    // Starting each row at 0 also keeps the score, at most 5250, far below the 100000 at which
    // lives and bombs are given.
    side.score = 0;
    side.kill_count = 0;
    side.multiplier = c.multiplier;
    title::game_state.slots[0].gate_combo_count = c.combo;
    title::game_state.game_mode = title::game_mode_from_number(c.mode);
    CallRecorder recorder;
    // A null source and an explicit player both end up as the player, but only the explicit one
    // turns the cause into a gate crossing; the leader and follower rows rely on that.
    const KillInfo info{c.source != nullptr ? c.source : player, player,
                        c.source == player ? title::kCauseGateCrossing : title::kCauseProjectile};
    title::player_award_kill(&info, c.victim);
    EXPECT_EQ(side.score, c.score);
    EXPECT_EQ(side.kill_count, c.kills);
    EXPECT_EQ(recorder.Ids(ObjectCall::kAchievement), c.awards);
    // The score text shows exactly when something was scored, at the victim.
    EXPECT_EQ(recorder.Count(ObjectCall::kTextA), c.score > 0 ? 1u : 0u);
  }
  // In mode 0 a gate-charged kill counts toward the gate bonus and shows it until the 75th.
  title::game_state.game_mode = title::kGameModeTimed;
  // The first kill raises the count from 74 to 75 and must still set the display time; the second
  // makes it 76 and must leave the display at 0.
  title::game_state.slots[0].gate_bonus_kills = 74;
  for (float shown : {title::gate_bonus_display_time, 0.0f}) {
    title::game_state.slots[0].gate_bonus_display = 0.0f;
    const KillInfo info{charged_shot, player, title::kCauseProjectile};
    title::player_award_kill(&info, Victim(kTypeCharger));
    EXPECT_EQ(title::game_state.slots[0].gate_bonus_display, shown);
  }
  EXPECT_EQ(title::game_state.slots[0].gate_bonus_kills, 76);
}

TEST_F(KillAward, KillsThatChangeNothing) {
  title::PlayerBase* player = MakePlayer(0.0f, 0.0f);
  GameObject* charger = Victim(kTypeCharger);
  GameObject* burner = Victim(kTypeSpiralOrbiter);
  struct Case {
    const char* what;
    KillInfo info;
  };
  // KillInfo holds the source, the credited object and the cause, in that order. The first three
  // rows vary the cause with a player credited; the last two vary who is credited.
  const Case cases[] = {
      {"swept", {charger, player, title::kCauseSwept}},
      {"contact", {charger, player, title::kCauseContact}},
      {"bomb", {charger, player, title::kCauseBomb}},
      {"credited to a non-player", {burner, burner, title::kCauseChain}},
      {"credited to nobody", {charger, nullptr, title::kCauseProjectile}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CallRecorder recorder;
    title::player_award_kill(&c.info, charger);
    EXPECT_EQ(game_state.sides[0].score, 0u);
    EXPECT_EQ(game_state.sides[0].kill_count, 0);
    EXPECT_TRUE(recorder.calls.empty());
  }
  title::player_award_kill(nullptr, charger);
  const KillInfo info{player, player, title::kCauseProjectile};
  title::player_award_kill(&info, nullptr);
  EXPECT_EQ(game_state.sides[0].kill_count, 0);
}

TEST_F(KillAward, ExtraLivesAndBombsAtTheirThresholds) {
  title::PlayerBase* player = MakePlayer(40.0f, 60.0f);
  GameObject* charger = Victim(kTypeCharger);  // 350 a kill at multiplier 1
  struct Case {
    const char* what;
    uint64_t score_before;
    int32_t lives;
    uint32_t mode_flags;
    int32_t lives_after, bombs_after;
    int64_t next_life, next_bomb;
    std::vector<int32_t> cues;
    std::vector<float> text_y;  // award texts, in order
  };
  // 350 points take 99900 to 100250, over both thresholds, which then step to 1000000. The last
  // row ends at 5000350, already past that, yet gets one life and one bomb. Cue 26 goes with the
  // life and 25 with the bomb, life first. Two texts split around the player's y of 60; a lone one
  // sits on it.
  const Case cases[] = {
      {"below both", 1000, 3, 0, 3, 3, 100000, 100000, {}, {}},
      {"crossing both: two texts above and below", 99900, 3, 0, 4, 4, 1000000, 1000000,
       {26, 25}, {60.0f - title::award_text_offset, 60.0f + title::award_text_offset}},
      {"at 9 lives: stays 9, threshold moves, cue plays", 99900, 9, title::kModeFlagNoScoreBombs,
       9, 3, 1000000, 100000, {26}, {60.0f}},
      {"no lives from score", 99900, 3, title::kModeFlagNoScoreLives, 3, 4, 100000, 1000000,
       {25}, {60.0f}},
      {"far past the threshold: still one step", 5000000, 3, 0, 4, 4, 1000000, 1000000,
       {26, 25}, {60.0f - title::award_text_offset, 60.0f + title::award_text_offset}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto& side = game_state.sides[0];
    side.score = c.score_before;
    side.lives = c.lives;
    side.bombs = 3;
    side.next_life_score = 100000;
    side.next_bomb_score = 100000;
    side.lives_flash = side.bombs_flash = 0.0f;
    title::game_state.mode_flags = c.mode_flags;
    CallRecorder recorder;
    const KillInfo info{player, player, title::kCauseProjectile};
    title::player_award_kill(&info, charger);
    EXPECT_EQ(side.lives, c.lives_after);
    EXPECT_EQ(side.bombs, c.bombs_after);
    EXPECT_EQ(side.next_life_score, c.next_life);
    EXPECT_EQ(side.next_bomb_score, c.next_bomb);
    // The flash follows the threshold, not the life count: it is also set at 9 lives, where no
    // life is added.
    EXPECT_EQ(side.lives_flash, c.next_life != 100000 ? 1.0f : 0.0f);
    EXPECT_EQ(recorder.Cues(), c.cues);
    std::vector<float> ys;
    for (const auto& call : recorder.calls) {
      if (call.kind == ObjectCall::kTextB) ys.push_back(call.at.y);
    }
    EXPECT_EQ(ys, c.text_y);
  }
}

TEST(SaturatingMultiply, LimitsInsteadOfOverflowing) {
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  EXPECT_EQ(title::saturating_multiply(21, 2), 42);
  EXPECT_EQ(title::saturating_multiply(kMax, 2), kMax);
  // kMax / 2 + 1 is 2 to the 62nd, and its double is exactly one above kMax.
  EXPECT_EQ(title::saturating_multiply(kMax / 2 + 1, 2), kMax);
  EXPECT_EQ(title::saturating_multiply(kMin, 2), kMin);
  // With mixed signs the product falls below kMin, so the limit depends on the sign of the
  // product, not of the first operand.
  EXPECT_EQ(title::saturating_multiply(kMax, -2), kMin);
}

}  // namespace
