// The type ids the actors create or tell apart (the Player's, the Attractor's and the gate post's
// live with their classes in the object model).
#pragma once

#include <cstdint>

namespace title {

inline constexpr int32_t kTypeWobbleChaser = 4;
inline constexpr int32_t kTypeBullet = 5;
inline constexpr int32_t kTypeBlast = 15;
inline constexpr int32_t kTypeDividingPair = 17;
inline constexpr int32_t kTypeSpinner = 19;
inline constexpr int32_t kTypeWanderer = 22;
inline constexpr int32_t kTypeShooter = 27;
inline constexpr int32_t kTypeCaptureZone = 28;
inline constexpr int32_t kTypeProximityShell = 31;

}  // namespace title
