// Blast: the expanding circle of destruction of bombs (kind 0), crossed gates (kind 1) and killed
// Attractors (kind 2). A plain GameObject of type id 15 in the blast list; it grows from its
// centre at a fixed rate to its maximum radius, and in every frame of its growth sends the kill
// message to the entities in the circle and removes the enemy shots in it. Players are never
// touched. Drawn as four concentric rings. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <numbers>

#include "foundation/named_var.h"
#include "objects/type_ids.h"
#include "objects/game_object.h"
#include "objects/kill_info.h"

namespace title {


enum BlastKind : uint32_t {
  kBlastBomb = 0,       // reaches an entity once its centre is inside; cause 4
  kBlastGate = 1,       // reaches on overlap, spares gate posts; cause 3
  kBlastAttractor = 2,  // reaches on overlap, hits Attractors instead of killing them; cause 3
};

class Blast : public GameObject {
 public:
  // Builds the blast and applies it once at its first radius.
  Blast(const Point2& centre, GameObject* owner, uint32_t kind, float max_radius,
        float growth_rate);
  ~Blast() override;

  void draw() override;
  void update() override;
  int32_t kill_fact_blast_kind() const override { return static_cast<int32_t>(kind); }

  ListNode list_node;  // membership in the blast list
  uint32_t kind;
  float max_radius;
  float growth_rate;   // radius per second
  float blast_radius;  // the circle of destruction now
};

// One application at the current radius.
void blast_apply(Blast& blast);
// The three sweeps: the entities, then the enemy shots under the circle. A sweep started inside
// another's visit runs to its end before the visitor goes on (the order of nested calls); one
// asked for through blast_sweep_queue_next waits on the sweep stack until the visit returns.
void blast_sweep_bomb(const KillInfo& info, const Point2& centre, float radius);
void blast_sweep_gate(const KillInfo& info, const Point2& centre, float radius);
void blast_sweep_attractor(const KillInfo& info, const Point2& centre, float radius);
// The next sweep, when started inside a visit, is queued instead of nested (cleared by that
// sweep, or by a false here when none started). Only blast_spawn_last sets it.
void blast_sweep_queue_next(bool queue);
// Start-up: room on the sweep stack for any ordinary frame, so no Blast of a game allocates (a
// deep cascade still grows it once and keeps it).
void blast_sweeps_reserve();
// The deepest the queue of running sweeps has been since the last reset (for measurements).
size_t blast_sweep_peak_depth();
void blast_sweep_peak_reset();

// Builds a blast, or nothing when no memory can be had (null then).
Blast* blast_spawn(const Point2& centre, GameObject* owner, uint32_t kind, float max_radius,
                   float growth_rate);
// The same as its caller's last act: inside another Blast's sweep, this Blast's first sweep is
// queued and runs when the visit returns, so chains of such Blasts keep the native stack flat.
// The caller must draw no random number (nor change anything) after it; checked in debug builds.
Blast* blast_spawn_last(const Point2& centre, GameObject* owner, uint32_t kind, float max_radius,
                        float growth_rate);

// Kill messages the blasts sent this frame; the frame update clears it, the audio reads it.
extern int32_t blast_kills_this_frame;

// The colours of the bomb's rings and of the other kinds'; read at every draw.
extern TunableVec4 blast_colour_bomb;
extern TunableVec4 blast_colour_other;

// The drawing: four rings of 128 segments, each ring a little wider than the last, none past the
// maximum radius.
inline constexpr int32_t kBlastRings = 4;
inline constexpr int32_t kBlastRingSegments = 128;
inline constexpr float blast_ring_spread = 0.06f;
inline constexpr float blast_line_width = 1.0f;
inline constexpr float blast_ring_step = 2.0f * std::numbers::pi_v<float> / kBlastRingSegments;

}  // namespace title
