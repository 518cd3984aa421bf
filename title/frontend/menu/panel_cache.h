// Keeps the vertices of panels drawn unchanged frame after frame (a menu at rest draws the same
// panels, thousands of grid lines, every frame), so a repeat copies them into the batches instead
// of computing every line again, and copies nothing when they land where they stood the frame
// before in a buffer nothing wrote since. A panel is kept from its second unchanged sight on, so
// one that moves or fades every frame costs one key compare and nothing more.
//
// Fixed storage, nothing allocated; when the vertex store is full it is emptied and the panels
// still drawn are kept again from their next sight. Main thread only.
#pragma once

#include <cstdint>

namespace title {

// Everything a panel's vertices depend on: the call's numbers and the look read at draw time,
// every float by its bits (a NaN matches itself, -0 does not match 0), and the flags.
struct PanelCacheKey {
  uint32_t bits[15];
};

// Writes the panel's vertices into the line core, line halo and panel fill batches: the kept
// ones when each batch's open chunk has room for them all (where the calls would have put them),
// else by calling `draw(context)`, whose vertices are kept when the key was seen just before and
// they landed in the chunks open before the call.
void panel_cache_draw(const PanelCacheKey& key, void (*draw)(const void* context),
                      const void* context);
// Forgets every panel (tests).
void panel_cache_clear();

}  // namespace title
