/*
 * Keeps the request count and the injected-failure countdown behind world_alloc. A set g_decided
 * means the next request was already counted and granted, so world_alloc_take_failure uses it up
 * without touching the counters again.
 */
#include "objects/world_alloc.h"

namespace title {

namespace {
uint32_t g_skip = 0;
uint32_t g_fail = 0;
uint64_t g_count = 0;
bool g_decided = false;
}  // namespace

bool world_alloc_take_failure() {
  if (g_decided) {
    g_decided = false;
    return false;
  }
  ++g_count;
  if (g_fail == 0) return false;
  if (g_skip > 0) {
    --g_skip;
    return false;
  }
  --g_fail;
  return true;
}

bool world_alloc_decide_next() {
  // Cleared first, or a leftover decision would be consumed instead of a new one made.
  g_decided = false;
  g_decided = !world_alloc_take_failure();
  return g_decided;
}

void world_alloc_forget_decision() { g_decided = false; }

void world_alloc_inject_failures(uint32_t skip, uint32_t count) {
  g_skip = skip;
  g_fail = count;
  g_decided = false;
}

uint64_t world_alloc_count() { return g_count; }

}  // namespace title
