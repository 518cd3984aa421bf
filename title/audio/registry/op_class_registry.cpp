// Opcode -> op class. The engine's own classes are entered at first use; tests and the tools'
// --test-ops add the test classes.
#include "audio/registry/op_class_registry.h"

#include <array>
#include <mutex>

#include "audio/channels/mc_op.h"
#include "audio/graph/graph.h"
#include "audio/graph/interface_ops.h"
#include "audio/graph/opcode_table.h"
#include "audio/graph/port_ops.h"
#include "audio/kernel_ops/kernel_op_classes.h"
#include "audio/nodes/node_classes.h"
#include "audio/sources/source_classes.h"

namespace title {

namespace {

struct Registry {
  std::mutex lock;
  std::array<OpClassInfo, kOpcodeCount> classes{};
  std::array<OpClassInfo, kOpcodeCount> built_in{};  // what a null registration puts back
};

// The table is built once, on the first call, and C++ makes other threads wait for that
// initialization. It is never deleted, so lookups still work while static objects are being
// destroyed.
Registry& TheRegistry() {
  static Registry* registry = [] {
    auto* r = new Registry;
    r->classes[kOpcodeControl] = op_class_info<ControlOp>();
    r->classes[kOpcodeOutput] = op_class_info<OutputOp>();
    r->classes[kOpcodeCue] = op_class_info<CueOp>();
    r->classes[kOpcodeEventCounter] = op_class_info<EventCounterOp>();
    r->classes[kOpcodeVectorControl] = op_class_info<VectorControlOp>();
    register_port_op_classes(r->classes.data());
    register_node_op_classes(r->classes.data());
    register_source_op_classes(r->classes.data());
    channels::register_channel_op_classes(r->classes.data());
    register_kernel_op_classes(r->classes.data());
    // Has to come after all the registrations above: a class entered later would be missing from
    // what a null registration restores.
    r->built_in = r->classes;
    return r;
  }();
  return *registry;
}

}  // namespace

const OpClassInfo* op_class_find(uint32_t opcode) {
  if (opcode >= kOpcodeCount) return nullptr;
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> hold(r.lock);
  const OpClassInfo& info = r.classes[opcode];
  // The pointer refers to the live slot, so a later register or remove of the same opcode changes
  // what it shows.
  return info.construct ? &info : nullptr;
}

void op_class_register(uint32_t opcode, OpFactory construct, uint32_t host_size) {
  // The range test comes first, so opcode_row is asked only about opcodes inside the table. A row
  // without a class is ignored silently.
  if (opcode >= kOpcodeCount || !opcode_row(opcode)->has_class) return;
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> hold(r.lock);
  // With a null factory host_size is unused, and the slot becomes empty if the engine has no class
  // there.
  r.classes[opcode] = construct ? OpClassInfo{construct, host_size} : r.built_in[opcode];
}

void op_class_remove(uint32_t opcode) {
  if (opcode >= kOpcodeCount) return;
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> hold(r.lock);
  // Leaves built_in alone, which is what lets a null registration undo the removal.
  r.classes[opcode] = OpClassInfo{};
}

bool op_class_built(uint32_t opcode) { return op_class_find(opcode) != nullptr; }

OpClassLookup op_class_lookup() { return {&op_class_find, &op_class_built}; }

}  // namespace title
