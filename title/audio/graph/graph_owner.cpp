/*
 * Reads and changes an instance's flags word under a critical section picked through the
 * instance's graph, so two threads changing different bits through these calls lose neither
 * change.
 */
#include "audio/graph/graph_owner.h"

#include "audio/graph/graph.h"
#include "audio/graph/section_hold.h"

namespace title {

std::atomic<uint8_t> GraphOwner::control_trace{0};
std::atomic<uint8_t> GraphOwner::update_trace{0};

namespace {

// Flags of instances whose graph has no manager (graphs built alone, in tests and tools).
zev::kernel::RTL_CRITICAL_SECTION g_lone_state_lock;

// An instance without a graph, or whose graph has no owner, falls back to one lock shared by such
// instances.
zev::kernel::RTL_CRITICAL_SECTION* StateLock(const GraphInstance* instance) {
  GraphOwner* owner = instance->graph ? instance->graph->owner() : nullptr;
  return owner ? owner->state_lock() : &g_lone_state_lock;
}

}  // namespace

void instance_flags_set(GraphInstance* instance, uint32_t bits) {
  SectionHold hold(StateLock(instance));
  instance->flags |= bits;
}

void instance_flags_clear(GraphInstance* instance, uint32_t bits) {
  SectionHold hold(StateLock(instance));
  instance->flags &= ~bits;
}

uint32_t instance_flags_get(const GraphInstance* instance) {
  SectionHold hold(StateLock(instance));
  return instance->flags;
}

}  // namespace title
