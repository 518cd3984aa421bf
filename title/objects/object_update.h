// The per-object step the frame update runs on every live object: the appear phase, the class's
// behaviour, the movement, the wall test and the contact with players.
#pragma once

namespace title {

class GameObject;

// One step of o, in this order: appear progress (an object finishing its appear phase is updated
// and moved in the same call, but gets no player contact until the next); `update`; the move by
// velocity x `frame_time` (skipped while `enemies_frozen` unless o is a player or has 0x8);
// `after_move` with 0x800; the wall test (a player against its slot's rectangle when confined,
// else the arena; others unless 0x800000 without 0x8) with `wall_contact` on contact; then, for a
// harmful entity that was not appearing at entry and lacks 0x40, `harmful_touch` on every live
// player within the sum of the radii, in player-list order.
void object_update(GameObject& o);

// Appear progress gained per second: the appear phase lasts a second.
inline constexpr float object_appear_rate = 1.0f;

}  // namespace title
