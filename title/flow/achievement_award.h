// Achievements are bits of a 32-bit word, granted per player slot during a game and sent to the
// platform as the slot's whole word. Every grant of the title goes through achievement_award.
#pragma once

#include <cstdint>

#include "objects/sides.h"

namespace title {

// The achievement bits the game flow grants.
inline constexpr uint32_t kAwardZonesUntouched = 2;       // mode 5: 30 zones, no shot, no hit
inline constexpr uint32_t kAwardLastModeUnlocked = 16;
inline constexpr uint32_t kAwardMillionEverywhere = 32;   // above 1,000,000 in all six modes
inline constexpr uint32_t kAwardEdgesUntouched = 64;      // mode 3: 8 edge waves, no shot, no hit
inline constexpr uint32_t kAwardCollector = 128;          // 500 collected
inline constexpr uint32_t kAwardScoreUncollected = 256;   // mode 3: 1000 points, nothing collected
inline constexpr uint32_t kAwardKillRun = 512;            // mode 0: 75 kills of one kind
inline constexpr uint32_t kAwardEdgeMarkersFirst = 1024;  // mode 4
inline constexpr uint32_t kAwardEdgeMarkersSecond = 2048;

// Flags of achievement_award.
inline constexpr uint32_t kAwardNoCue = 0x1;    // no cue 36
inline constexpr uint32_t kAwardNoWrite = 0x2;  // only recorded; the end of the game sends it
inline constexpr uint32_t kAwardRecordOnly = kAwardNoCue | kAwardNoWrite;

// Grants `bits` to player slot `slot`: nothing in a multiplayer game, for a slot outside
// 0..slot_count-1, or when the slot already holds any of the bits. Otherwise the bits join the
// slot's award_bits; then, unless the slot's user already holds any of them from an earlier
// game, cue 36 plays (unless kAwardNoCue) and the slot's whole word is written for the user
// (unless kAwardNoWrite).
void achievement_award(int32_t slot, uint32_t bits, uint32_t flags);

// The side has neither fired (nor bombed) nor been hit: what the "untouched" awards ask.
inline bool side_untouched(const SideRecord& s) { return s.weapon_used == 0 && s.shield_used == 0; }

}  // namespace title
