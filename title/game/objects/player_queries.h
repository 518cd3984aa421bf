// What the enemies ask about the players.
#pragma once

#include <cstdint>

namespace title {

class GameObject;

// The player the entity should chase, or null when no player is alive. Changes nothing.
GameObject* player_pick_target(const GameObject& entity);

// The live, unfrozen player nearest to the object (never the object itself), or null.
GameObject* player_nearest_alive(const GameObject& object);
// 1 when no player slot holds a live player, else 0.
int32_t player_slots_all_dead();
// Gives the lead player a short shield (a named command's routine).
void player_mark_leader();

// The player's team number (1 and 2 tint what they shoot; 0 when the player has none).
int32_t player_team_number(const GameObject& player);

}  // namespace title
