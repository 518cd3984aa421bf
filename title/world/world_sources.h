// What the grid and the particles read of the frame's objects, copied out of the object lists on
// the main thread before the workers are released: the Attractors, the players, the Blasts and
// the circles that dent the grid. Plain records, so the gatherings work on fixtures in tests and
// the workers never touch an object.
#pragma once

#include <cstdint>

namespace title {

struct AttractorSample {
  float x;
  float y;
  float size;
  uint8_t active;          // set once it was shot or made to attract
  uint8_t attract_screen;  // it belongs to the attract screen
  uint8_t hit_this_frame;
  uint8_t fed_this_frame;
};

struct ObjectSample {
  float x;
  float y;
  float radius;  // for bullets the grid push radius
  uint32_t flags;
};

inline constexpr int32_t kAttractorSamples = 256;
inline constexpr int32_t kPlayerSamples = 8;
inline constexpr int32_t kBlastSamples = 4;
inline constexpr int32_t kZoneSamples = 256;
inline constexpr int32_t kBulletSamples = 4096;
inline constexpr int32_t kMarkerSamples = 2048;

// Each array holds its list's members in list order, up to its capacity (the rest dropped: no
// gathering can use more than the hash or the force table hold).
struct WorldSources {
  AttractorSample attractors[kAttractorSamples];
  int32_t attractor_count;
  ObjectSample players[kPlayerSamples];
  int32_t player_count;
  ObjectSample blasts[kBlastSamples];
  int32_t blast_count;
  ObjectSample zones[kZoneSamples];
  int32_t zone_count;
  ObjectSample bullets[kBulletSamples];
  int32_t bullet_count;
  ObjectSample markers[kMarkerSamples];
  int32_t marker_count;
};

// The frame's copy, filled by the objects (objects/roster/world_sources_fill.h) before the world's
// frame runs.
extern WorldSources world_sources;

}  // namespace title
