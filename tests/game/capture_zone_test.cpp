// Capture zones: who captures (strict touch, dead players, the earlier player), the hold, expiry
// and successor by the hold time, the shrink to deletion, the quiet kill, the push of other
// entities onto the rim, and the start-position draw with its obstacles.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "audio/cues/cue_ids.h"
#include "objects/flow_object_services.h"
#include "tests/game/objects_two_fixtures.h"
#include "world/arena.h"

namespace prismora::test {
namespace {

using title::CaptureZone;
using title::KillInfo;
using title::Point2;

// Builds capture zones by hand and steps them with update(), following one from neutral through
// captured and expiring to shrinking and deletion. A zone is captured when a live player overlaps
// it, and it hands over to a successor as it starts to shrink. The position picker and the push
// are called directly, apart from that cycle. The tests read the zone's state and radius, the
// sides' capture counts, the recorded cues and the generator. They also change global tunables and
// frame_time, so a case has to set the values it relies on before it makes its zone.
class CaptureZoneTest : public ObjectsTwoWorld {
 protected:
  // A zone at the point, already at its full radius.
  static CaptureZone* Zone(Point2 at = {0.0f, 0.0f}) {
    auto* z = static_cast<CaptureZone*>(title::capture_zone_construct(at));
    // Construction leaves the radius at 1. Setting it here skips the growth, so touch and push
    // distances are right from the first update.
    z->radius = title::capture_zone_radius.value;
    return z;
  }
  static int Zones() { return LiveMembers(title::kListCaptureZones); }
};

// Touch is strict: with the player's radius of 10, a centre distance of r + 10 does not capture
// and r + 9.5 does. With two players inside, list order decides and not distance, so the one at 50
// beats the one on the centre.
TEST_F(CaptureZoneTest, TheFirstLivePlayerStrictlyInsideCapturesItForItsSide) {
  struct Case {
    const char* what;
    std::vector<float> player_x;  // along +x from the centre, in list order
    bool first_dead;
    int captured_by;  // side of the capturing player; -1: none
  };
  const float r = title::capture_zone_radius.value;
  const float pr = 10.0f;
  const Case cases[] = {
      {"exactly touching does not capture", {r + pr}, false, -1},
      {"overlapping captures", {r + pr - 0.5f}, false, 0},
      {"a dead player never captures", {0.0f}, true, -1},
      {"of two inside, the earlier in the list", {50.0f, 0.0f}, false, 0},
      {"the dead first one is passed over", {0.0f, 10.0f}, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<title::PlayerBase*> players;
    for (size_t i = 0; i < c.player_x.size(); ++i) {
      // The index doubles as the side number, so the side whose count goes up identifies the
      // player who captured.
      players.push_back(
          prismora::test::MakePlayer(c.player_x[i], 0.0f, static_cast<int32_t>(i), pr));
    }
    // Only the flag is set: the player stays in the list, so the zone has to pass over it itself.
    if (c.first_dead) players[0]->flags |= title::kFlagDead;
    CaptureZone* z = Zone();
    // Cleared after the zone is built, so that only cues from the update are compared.
    recorder.calls.clear();
    z->update();
    EXPECT_EQ(z->zone_state, c.captured_by >= 0 ? title::kZoneCaptured : title::kZoneNeutral);
    for (int side = 0; side < 2; ++side) {
      EXPECT_EQ(title::game_state.sides[side].zones_captured, side == c.captured_by ? 1 : 0);
    }
    EXPECT_EQ(recorder.Cues(), c.captured_by >= 0 ? std::vector<int32_t>{title::cue_number(title::kCueZoneCaptured)}
                                                  : std::vector<int32_t>{});
    title::objects_delete_all();
    // The capture counts live in the game state and not in an object, so they are reset separately
    // to start the next case at 0.
    ResetSidesForGame();
  }
}

// At 0.25 s an update, a hold of 10 lasts 40 updates and the zone begins to expire one second
// earlier, at update 36. A hold of 1 is inside that last second from the start, so it expires at
// update 1 and hands over at 4. A hold of 0 still needs two updates, because the zone goes through
// expiring before it shrinks.
TEST_F(CaptureZoneTest, ACapturedZoneHoldsExpiresAndHandsOverOnceByItsHoldTime) {
  struct Case {
    const char* what;
    float hold;
    int expiring_after;   // updates after the capture
    int successor_after;  // updates after the capture
  };
  title::frame_time = 0.25f;
  const Case cases[] = {
      {"a ten-second hold", 10.0f, 36, 40},
      {"a hold of one expires at once", 1.0f, 1, 4},
      {"a hold of zero hands over in the second update", 0.0f, 1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    title::capture_zone_hold_time.value = c.hold;
    prismora::test::MakePlayer(0.0f, 0.0f);
    CaptureZone* z = Zone();
    z->update();
    ASSERT_EQ(z->zone_state, title::kZoneCaptured);
    recorder.calls.clear();
    int expiring = -1;
    int handed = -1;
    // Stops at the handover. The bound of 60 updates, or 15 s, ends the loop if it never comes,
    // and handed then stays -1 and fails the check.
    for (int n = 1; n <= 60 && handed < 0; ++n) {
      z->update();
      // The test on expiring keeps the first update in that state instead of the latest one.
      if (expiring < 0 && z->zone_state == title::kZoneExpiring) expiring = n;
      if (z->zone_state == title::kZoneShrinking) handed = n;
    }
    EXPECT_EQ(expiring, c.expiring_after);
    EXPECT_EQ(handed, c.successor_after);
    EXPECT_EQ(recorder.Cues(),
              (std::vector<int32_t>{title::cue_number(title::kCueZoneBuilt), title::cue_number(title::kCueZoneSuccessor)}));
    // The old zone is still live while it shrinks, so it is counted together with its one
    // successor.
    EXPECT_EQ(Zones(), 2);
    title::objects_delete_all();
    ResetSidesForGame();
  }
}

TEST_F(CaptureZoneTest, AShrinkingZoneIsDeletedInTheUpdateItsRadiusReachesOne) {
  title::frame_time = 0.25f;
  CaptureZone* z = Zone();
  z->zone_state = title::kZoneShrinking;
  // A tenth of the full radius above the deletion size, little enough for one update of 0.25 s to
  // cover.
  z->radius = 1.0f + 0.1f * title::capture_zone_radius.value;
  z->update();
  EXPECT_LE(z->radius, 1.0f);
  // The size must follow the radius even in the update that deletes the zone.
  EXPECT_EQ(z->size.x, z->radius);
  EXPECT_TRUE(z->dead());
  EXPECT_EQ(Zones(), 0);
}

TEST_F(CaptureZoneTest, AGrowingZoneReachesItsFullRadiusAndStaysThere) {
  auto* z = static_cast<CaptureZone*>(title::capture_zone_construct({0.0f, 0.0f}));
  EXPECT_EQ(z->radius, 1.0f);
  for (int i = 0; i < 60; ++i) z->update();
  // Exact equality requires the growth to be clamped: a last step that overshot or stopped just
  // short would fail.
  EXPECT_EQ(z->radius, title::capture_zone_radius.value);
  EXPECT_EQ(z->size.y, z->radius);
}

TEST_F(CaptureZoneTest, AKillRemovesTheZoneWithoutASuccessorOrCue) {
  CaptureZone* z = Zone();
  // An expiring zone is the one about to hand over, which makes it the state where a kill could
  // most easily produce a successor by mistake.
  z->zone_state = title::kZoneExpiring;
  recorder.calls.clear();
  z->kill(KillInfo{z, z, title::kCauseSwept});
  EXPECT_TRUE(z->dead());
  EXPECT_TRUE(recorder.calls.empty());
  EXPECT_EQ(LiveMembers(title::kListCaptureZones), 0);
}

// A pushed entity keeps its direction from the centre and is set at distance r + 8, where the
// circles just touch. For (30, 40) the distance is 50, so the direction is (0.6, 0.8). At (0.5,
// 0.5) the distance is about 0.71, under 1, and the entity is left where it is.
TEST_F(CaptureZoneTest, ThePushMovesOverlappingEnemiesOntoTheRimOnly) {
  struct Case {
    const char* what;
    Point2 at;
    bool player;
    Point2 after;
  };
  const float r = title::capture_zone_radius.value;
  const float er = 8.0f;  // MakeTarget's radius
  const Case cases[] = {
      {"an overlapping enemy lands on the rim", {30.0f, 40.0f}, false,
       {30.0f / 50.0f * (r + er), 40.0f / 50.0f * (r + er)}},
      {"one within 1 of the centre stays", {0.5f, 0.5f}, false, {0.5f, 0.5f}},
      {"one outside stays", {r + er + 1.0f, 0.0f}, false, {r + er + 1.0f, 0.0f}},
      {"a player is never pushed", {30.0f, 0.0f}, true, {30.0f, 0.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CaptureZone* z = Zone();
    z->zone_state = title::kZoneShrinking;  // no capture in the way
    title::GameObject* e = c.player ? static_cast<title::GameObject*>(MakePlayer(c.at))
                                    : MakeTarget(c.at);
    title::capture_zone_push_entities(*z);
    EXPECT_NEAR(e->position.x, c.after.x, 1e-3f);
    EXPECT_NEAR(e->position.y, c.after.y, 1e-3f);
    title::objects_delete_all();
  }
}

TEST_F(CaptureZoneTest, TheStartPositionDrawsTwoWordsATryAndAvoidsTheObstacles) {
  const auto candidate = [](title::MtRandom& g) {
    const float r = title::capture_zone_radius.value;
    // The first word gives y and the second gives x. Swapping these two statements would predict a
    // different point. Subtracting r from the extent keeps the zone's circle inside the arena.
    const float y = (title::arena_extent_y - r) *
                    (static_cast<float>(title::rng_next_u32(g)) * title::random_signed_scale - 1.0f);
    const float x = (title::arena_extent_x - r) *
                    (static_cast<float>(title::rng_next_u32(g)) * title::random_signed_scale - 1.0f);
    return Point2{x, y};
  };
  {
    SCOPED_TRACE("no obstacles: the first candidate");
    title::MtRandom g = title::game_rng;
    const Point2 first = candidate(g);
    Point2 out;
    title::capture_zone_pick_position(out);
    EXPECT_EQ(out.x, first.x);
    EXPECT_EQ(out.y, first.y);
    // g has already been moved on by the candidate's two words, so 0 here means that the picker
    // drew exactly two as well.
    EXPECT_EQ(WordsDrawnSince(g), 0);
  }
  {
    SCOPED_TRACE("every candidate blocked: the 32nd");
    // A zone with a clearance wider than the arena blocks everything.
    title::capture_zone_radius.value = 1000.0f;
    Zone();
    // Taken after the blocking zone is built, so that words its construction may draw are not
    // counted as the picker's.
    const title::MtRandom before = title::game_rng;
    title::MtRandom g = before;
    Point2 last{};
    // Replays the tries and keeps the last one: when they all fail, the picker settles for its
    // final candidate instead of giving up.
    for (int i = 0; i < title::kZonePickTries; ++i) last = candidate(g);
    Point2 out;
    title::capture_zone_pick_position(out);
    EXPECT_EQ(out.x, last.x);
    EXPECT_EQ(out.y, last.y);
    EXPECT_EQ(WordsDrawnSince(before), 2 * title::kZonePickTries);
  }
}

TEST_F(CaptureZoneTest, AtMostTenObstaclesAreGatheredPlayersFirst) {
  const title::MtRandom before = title::game_rng;
  title::MtRandom g = before;
  const float r = title::capture_zone_radius.value;
  const float y = (title::arena_extent_y - r) *
                  (static_cast<float>(title::rng_next_u32(g)) * title::random_signed_scale - 1.0f);
  const float x = (title::arena_extent_x - r) *
                  (static_cast<float>(title::rng_next_u32(g)) * title::random_signed_scale - 1.0f);
  // Four players and six zones, all far from the first candidate, fill the ten places.
  for (int i = 0; i < 4; ++i) prismora::test::MakePlayer(x + 1000.0f, y);
  for (int i = 0; i < 6; ++i) Zone({x - 1000.0f, y});
  // Were this zone gathered, it would block the first candidate and the picker would move on to
  // another point. Getting (x, y) back shows that the gathering stopped at 4 + 6 = 10.
  Zone({x, y});  // on the first candidate, but the eleventh obstacle
  Point2 out;
  // Puts the generator back to where the prediction began, so the picker's first candidate is (x,
  // y) whatever the setup drew.
  title::game_rng = before;
  title::capture_zone_pick_position(out);
  EXPECT_EQ(out.x, x);
  EXPECT_EQ(out.y, y);
}

}  // namespace
}  // namespace prismora::test
