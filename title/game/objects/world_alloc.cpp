/*
 * Counts allocation checks and makes chosen ones fail: injecting skip 2 and count 1 lets two
 * checks pass, fails the third and lets later ones pass.
 */
#include "game/objects/world_alloc.h"

namespace title {

namespace {
uint32_t g_skip = 0;
uint32_t g_fail = 0;
uint64_t g_count = 0;
}  // namespace

bool world_alloc_take_failure() {
  ++g_count;
  if (g_fail == 0) return false;
  if (g_skip > 0) {
    --g_skip;
    return false;
  }
  --g_fail;
  return true;
}

void world_alloc_inject_failures(uint32_t skip, uint32_t count) {
  g_skip = skip;
  g_fail = count;
}

uint64_t world_alloc_count() { return g_count; }

}  // namespace title
