// KillInfo: the record of one hit or death, built by the caller on its stack and read by the
// victim, the kill handling, the award and the drops; nobody keeps a pointer to it.
#pragma once

#include <cstdint>

namespace title {

class GameObject;

// Why an object died.
enum KillCause : int32_t {
  kCauseSwept = 0,       // game-over sweep, orphaned gate post, released tail: no credit
  kCauseProjectile = 1,  // a bullet (or a wall, credited to the last shooter)
  kCauseContact = 2,     // clear-all, touching a player, swallowed by an attractor
  kCauseChain = 3,       // gate and attractor blasts, burned fuses, released tails
  kCauseBomb = 4,
  kCauseGateCrossing = 5,
};

struct KillInfo {
  GameObject* source;    // what did the killing; places and pushes the debris
  GameObject* attacker;  // who gets the credit; only a player attacker is awarded
  int32_t cause;         // a KillCause
};

// Only projectiles, chain reactions and gate crossings score.
constexpr bool kill_cause_scores(int32_t cause) {
  return cause == kCauseProjectile || cause == kCauseChain || cause == kCauseGateCrossing;
}
// Sweeps and contact kills drop nothing; bombs drop but do not score.
constexpr bool kill_cause_drops(int32_t cause) {
  return cause != kCauseSwept && cause != kCauseContact;
}

}  // namespace title
