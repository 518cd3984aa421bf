// What the enemies ask about the players.
#pragma once

#include <cstdint>

namespace title {

class GameObject;

// The player the entity should chase, or null when no player is alive. Changes nothing.
GameObject* player_pick_target(const GameObject& entity);

// The player's team number (1 and 2 tint what they shoot; 0 when the player has none).
int32_t player_team_number(const GameObject& player);

}  // namespace title
