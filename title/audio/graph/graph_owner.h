// What a graph asks of the owner of its instances, which sits above the graph: the engine's
// graph manager starts and stops them through its command ring and keeps the lock their flags
// words are read under. A graph without an owner starts and stops nothing. The requests an
// owner posts for an instance's ports are `GraphCommand`s, which the port ops carry out.
#pragma once

#include <atomic>
#include <cstdint>

#include "runtime/kernel/sync.h"

namespace title {

class AudioOp;
struct GraphInstance;

class GraphOwner {
 public:
  // 1 when posted. Start only from exactly 0x01; a refused post restores the flags.
  virtual uint32_t graph_manager_start_instance(GraphInstance* instance) = 0;
  // 1 when posted or, for a never-started instance, finished at once.
  virtual uint32_t graph_manager_stop_instance(GraphInstance* instance) = 0;
  virtual zev::kernel::RTL_CRITICAL_SECTION* state_lock() = 0;

  // Diagnostic switches: the control pass runs lists A and B on every pass while set.
  static std::atomic<uint8_t> control_trace;
  // While set, every graph update of the next audio pass writes its trace lines (the audio log
  // category, trace level); the pass clears it at its end, so each setting traces one pass.
  static std::atomic<uint8_t> update_trace;

 protected:
  ~GraphOwner() = default;
};

// The instance flags word, under the owner manager's state lock (a lock of its own for an
// instance whose graph has no manager).
void instance_flags_set(GraphInstance* instance, uint32_t bits);
void instance_flags_clear(GraphInstance* instance, uint32_t bits);
uint32_t instance_flags_get(const GraphInstance* instance);

enum GraphSubCode : uint32_t {
  kGraphStart = 0,
  kGraphStop = 1,
  kGraphBindA = 2,  // 2-5: bind bus-port kinds a-d
  kGraphConnect = 6,
  kGraphConnectByArea = 7,
  kGraphUnbindA = 8,  // 8-11: unbind kinds a-d
  kGraphDisconnect = 12,
  kGraphDisconnectByArea = 13,
  kGraphPause = 14,
  kGraphResume = 15,
};

// The payload of a graph command; its length depends on the sub-code (see graph_command_bytes).
struct GraphCommand {
  uint32_t sub_code;
  GraphInstance* instance;  // 0, 1, 14, 15
  GraphInstance* instance_a;
  AudioOp* op_a;
  GraphInstance* instance_b;
  AudioOp* op_b;
};
}  // namespace title
