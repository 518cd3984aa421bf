// GatePost: one post of a gate (type 24). Posts exist in linked pairs joined by a beam; the
// first (the leader) tethers the pair, walks it at random and turns it about its middle, the
// follower adds the leader's drift. A shot only flashes a post; any other kill passes on to the
// partner; a post whose partner is gone kills itself in its next update. Flying through the beam
// is the crossing pass's (gate_crossing.h). Main thread only.
#pragma once

#include <cstdint>

#include "foundation/global_construction.h"
#include "foundation/named_var.h"
#include "objects/entity.h"

namespace title {

inline constexpr const char* kGatePostShapeName = "GatePost";

class GatePost : public Entity {
 public:
  // In the GatePost list; unpaired, not the leader, harmful, appearing, counted; one random word
  // (the spin sign).
  explicit GatePost(const Point2& position);
  // Unpairs (the partner no longer points here) and leaves the GatePost list.
  ~GatePost() override;

  // The shape's edges brightened by the hit flash; the appear rings while appearing.
  void draw() override;
  void update() override;
  // Reflects the velocity and the drift, so a walk into a wall turns away from it.
  void wall_contact(const Point2& normal) override;
  // Faces the partner along the beam (flat without one).
  bool build_transform(Mat4& out) override;
  bool kill_fact_gate_leader() const override { return is_leader != 0; }
  GameObject* kill_fact_gate_partner() const override { return partner; }
  // A projectile only flashes the post; any other cause kills it.
  void hit(const KillInfo& info) override;
  // Cause 5 (the beam crossed): the shape's effect, then the kill without effects or cue. Any
  // other: the kill without effects, the post's own debris, then the partner's kill.
  void kill(const KillInfo& info) override;

  // Clears the link both ways.
  void unpair();

  ListNode gate_node;            // membership in the GatePost list
  uint8_t is_leader = 0;         // the first post of its pair
  GatePost* partner = nullptr;   // the other post; null before pairing and after unpairing
  float post_flash = 0.0f;       // a shot's flash on this post: 1, then decays
  float beam_flash = 0.0f;       // the beam's flash: 1 when a shot bounces off it, then decays
  Point2 drift{0.0f, 0.0f};      // the leader's random-walk velocity
  Point2 previous_position;      // where it stood at the start of its last update
  float spin_sign = 1.0f;        // the leader's decides which way the pair turns
};

// The two posts' places for a pair around `p`: two random seeds (two draws each, the first seed
// first), the posts across their midpoint along the seeds' line at the tether length ((1, 0)
// when the seeds nearly coincide).
void gate_post_pair_place(const Point2& p, Point2& first, Point2& second);
// Partners both ways and the leader flag on the first; a missing member leaves its link null.
void gate_post_pair_link(GatePost* first, GatePost* second);
// Makes a pair around `p`, links it, marks the first as leader, plays cue 49 and returns the
// first post. Both posts or neither: when the second cannot be had, the first is destroyed
// unlinked and null comes back (no cue).
GatePost* gate_post_pair_create(const Point2& p);

// The registry rows (a float row no routine reads keeps its place).
extern TunableFloat gate_post_spin_speed;
extern TunableFloat gate_post_tether_length;
extern TunableFloat gate_post_damping;
extern TunableFloat gate_post_wander_step;
extern TunableFloat gate_post_wander_decay;
extern TunableVec4 gate_post_colour;
extern TunableVec4 gate_beam_colour;
extern TunableVec4 gate_beam_flash_colour;
extern TunableFloat gate_combo_window;
extern TunableFloat gate_post_spare;
// The rows above, at their places in the construction sequence.
InitializerBlock gate_post_initializers();

inline constexpr float gate_post_radius = 10.0f;
inline constexpr float gate_post_size = 1.0f;
// Half-size of the random squares the pair's axis is drawn from.
inline constexpr float gate_pair_spread = 1.0f;
// Midpoint factor of the placement, and the fair coin of the spin sign.
inline constexpr float gate_half_factor = 0.5f;
// Below this half-spread the pair's axis is (1, 0).
inline constexpr float gate_pair_min_spread = 1e-3f;
// Tether and turn act only while the posts are farther apart than this.
inline constexpr float gate_min_pair_distance = 1.0f;
inline constexpr float gate_flash_decay = 0.05f;  // per update
// The flash colour a shot turns a post to, pooled in the data with the spread, the radius and the
// bounce factor; seeded equal (over 1 in green: the flash saturates toward white).
inline constexpr float gate_flash_red = 1.0f;
inline constexpr float gate_flash_green = 10.0f;
inline constexpr float gate_flash_blue = 2.0f;
// How much a full hit flash brightens the edges (pooled with the bounce factor; seeded equal).
inline constexpr float gate_flash_gain = 2.0f;

static_assert(gate_pair_min_spread > 0.0f);
static_assert(gate_flash_red == gate_pair_spread && gate_flash_green == gate_post_radius);

// The fallback outline: a diamond with a cross, eight segments.
inline constexpr int32_t kGatePostOutlinePoints = 16;
extern const Point2 gate_post_outline[kGatePostOutlinePoints];

}  // namespace title
