// Blasts: what each kind reaches and how, its growth and end, and the enemy shots it removes.
#include "objects/player/blast.h"
#include "objects/type_ids.h"
#include "objects/enemies/attractor.h"
#include "objects/player/bullet.h"
#include "objects/enemies/gate_post.h"
#include "tests/actors/actor_fixtures.h"

namespace prismora::test {
namespace {

using title::Blast;

class BlastTest : public ActorTest {};

// Reach differs by kind. A bomb needs the target's centre inside its radius of 100, so 95 is
// reached and 105 is not. Gate and attractor blasts add the target's radius, 100 + 10 = 110, so
// 105 is reached and 111 is not. An Attractor gets a hit instead of a kill, and only kills are
// counted.
TEST_F(BlastTest, KindTable) {
  struct Case {
    const char* what;
    uint32_t kind;
    float distance;  // of the target's centre from the blast's
    title::ObjectType type_id;
    int kills, hits, counted;
  };
  // Radius 100 at once; the target's radius is 10.
  const Case cases[] = {
      {"bomb, centre inside", title::kBlastBomb, 95.0f, kTypeOther, 1, 0, 1},
      {"bomb, only overlapping", title::kBlastBomb, 105.0f, kTypeOther, 0, 0, 0},
      {"gate, overlapping", title::kBlastGate, 105.0f, kTypeOther, 1, 0, 1},
      {"gate, apart", title::kBlastGate, 111.0f, kTypeOther, 0, 0, 0},
      {"attractor blast, overlapping", title::kBlastAttractor, 105.0f, kTypeOther, 1, 0, 1},
      {"attractor blast on an Attractor", title::kBlastAttractor, 50.0f, title::kTypeAttractor, 0,
       1, 0},
      {"bomb on a capture zone", title::kBlastBomb, 10.0f, title::kTypeCaptureZone, 0, 0, 0},
      {"gate blast on a capture zone", title::kBlastGate, 10.0f, title::kTypeCaptureZone, 0, 0, 0},
  };
  for (const Case& c : cases) {
    // The counter is a global that adds up across blasts, so each row starts it from zero.
    title::blast_kills_this_frame = 0;
    ProbeEntity* e = MakeProbe(c.distance, 0.0f, 10.0f, c.type_id);
    // The owner stands 300 units out, beyond the blast, and is there to be reported as the
    // attacker.
    ProbeEntity* owner = MakeProbe(-300.0f, 0.0f, 10.0f, title::kTypePlayer, title::kFlagPlayer);
    // The target has to exist before this call, because the blast is applied during the spawn and
    // the results are read without an update.
    Blast* b = title::blast_spawn({0.0f, 0.0f}, owner, c.kind, 100.0f, 1.0e6f);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(e->kills, c.kills) << c.what;
    EXPECT_EQ(e->hits, c.hits) << c.what;
    EXPECT_EQ(title::blast_kills_this_frame, c.counted) << c.what;
    // Rows without a kill or hit have no message to look at.
    if (c.kills + c.hits > 0) {
      EXPECT_EQ(e->last.source, b) << c.what;
      EXPECT_EQ(e->last.attacker, owner) << c.what;
      EXPECT_EQ(e->last.cause, c.kind == title::kBlastBomb ? title::kCauseBomb
                                                           : title::kCauseChain)
          << c.what;
    }
    // Clears this row's target, owner and blast so that the next blast at the same place cannot
    // reach them.
    title::objects_delete_all();
  }
}

// One post meets both blasts, so the gate blast must come first: the bomb ends the post.
TEST_F(BlastTest, GatePostsAreSparedByGateBlastsOnly) {
  title::GatePost* post = AwakeGatePost(title::Point2{20.0f, 0.0f});
  title::blast_spawn({0.0f, 0.0f}, nullptr, title::kBlastGate, 100.0f, 1.0e6f);
  EXPECT_FALSE(post->dead());
  title::blast_spawn({0.0f, 0.0f}, nullptr, title::kBlastBomb, 100.0f, 1.0e6f);
  EXPECT_TRUE(post->dead());
}

TEST_F(BlastTest, PlayersAndAppearingEntitiesAreNeverTouched) {
  // The ship is also flagged harmful, so being spared cannot be put down to a lack of that flag.
  ProbeEntity* ship =
      MakeProbe(10.0f, 0.0f, 10.0f, title::kTypePlayer, title::kFlagPlayer | title::kFlagHarmful);
  ProbeEntity* appearing =
      MakeProbe(-10.0f, 0.0f, 10.0f, kTypeOther, title::kFlagHarmful | title::kFlagAppearing);
  title::blast_spawn({0.0f, 0.0f}, nullptr, title::kBlastBomb, 100.0f, 1.0e6f);
  EXPECT_EQ(ship->kills + appearing->kills, 0);
}

TEST_F(BlastTest, ABlastAtItsMaximumAtOnceAppliesOnceAndGoesAtItsFirstUpdate) {
  // A target that survives its kill message would be told again by a second application.
  class Survivor : public ProbeEntity {
   public:
    using ProbeEntity::ProbeEntity;
    // The base kill is not called, so the target stays alive and a second application would raise
    // the count to 2.
    void kill(const title::KillInfo&) override { ++kills; }
  };
  auto* s = title::world_alloc<Survivor>(title::Point2{50.0f, 0.0f}, 10.0f, kTypeOther,
                                         title::kFlagHarmful);
  Blast* b = title::blast_spawn({0.0f, 0.0f}, nullptr, title::kBlastBomb, 100.0f, 1.0e6f);
  // Growth of 1.0e6 a second would pass 100 within one frame, so the radius is held at the maximum
  // exactly.
  EXPECT_EQ(b->blast_radius, 100.0f);
  EXPECT_EQ(s->kills, 1);
  b->update();
  EXPECT_TRUE(b->dead());
  EXPECT_EQ(s->kills, 1);
}

TEST_F(BlastTest, GrowsEachFrameUpToItsMaximum) {
  ProbeEntity* e = MakeProbe(50.0f, 0.0f, 10.0f);
  Blast* b = title::blast_spawn({0.0f, 0.0f}, nullptr, title::kBlastBomb, 60.0f, 600.0f);
  // The spawn already includes one frame of growth: 600 units a second for 1/60 s gives 10.
  EXPECT_FLOAT_EQ(b->blast_radius, 10.0f);
  EXPECT_EQ(e->kills, 0);
  int frames = 0;
  // The updates take the radius through 20, 30, 40, 50 and 60, and the sixth ends the blast. The
  // limit of 100 keeps a blast that does not end from hanging the test.
  while (!b->dead() && frames < 100) {
    b->update();
    ++frames;
  }
  EXPECT_EQ(e->kills, 1);
  EXPECT_EQ(b->blast_radius, 60.0f);
  EXPECT_EQ(frames, 6);  // five growth frames, then the one that ends it
}

TEST_F(BlastTest, EnemyShotsVanishPlayerShotsSurvive) {
  title::Bullet* enemy_shot = title::bullet_spawn({30.0f, 0.0f}, {0.0f, 0.0f},
                                                  title::kBulletEnemy, 0, 0.0f, 1.0f);
  title::Bullet* player_shot = title::bullet_spawn({-30.0f, 0.0f}, {0.0f, 0.0f},
                                                   title::kBulletSide, 0, 3.14f, 1.0f);
  title::blast_spawn({0.0f, 0.0f}, nullptr, title::kBlastBomb, 100.0f, 1.0e6f);
  EXPECT_TRUE(enemy_shot->dead());
  EXPECT_FALSE(player_shot->dead());
  EXPECT_TRUE(Record().bursts.empty()) << "no burst for a removed shot";
}

TEST_F(BlastTest, ALargeEntityCentredOutsideTheSquareIsStillReached) {
  // Centre 40 units past a 100-radius gate blast, in a cell beyond the square, radius 50.
  ProbeEntity* big = MakeProbe(140.0f, 0.0f, 50.0f);
  // The reach is 100 + 50 = 150, more than the distance of 140. A search of only the cells under
  // the blast's square would miss this target, so the search has to allow for large radii.
  title::blast_spawn({0.0f, 0.0f}, nullptr, title::kBlastGate, 100.0f, 1.0e6f);
  EXPECT_EQ(big->kills, 1);
}

}  // namespace
}  // namespace prismora::test
