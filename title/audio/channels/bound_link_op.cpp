// `BoundLinkOp`: the frame's record and connect pass over a mixing object placed from outside.
// Nothing in the engine places one yet, so a connect without an object is logged and skipped,
// and the release deletes an object exactly once.
#include "audio/base/audio_diag.h"
#include "audio/channels/channel_ops.h"

namespace title::channels {

namespace {

// H = 12; the own block is the object pointer (two words in host form).
constexpr MultiChannelShape kBoundLink{"bound link", 12, 0, 0, 2, 0};

class ObjectBinder final : public ChannelBinder {
 public:
  explicit ObjectBinder(BoundMixingObject* object) : object_(object) {}
  void bind_input(uint32_t slot, uint32_t kind, uint32_t ref) override {
    object_->bind_input(slot, kind, ref);
  }
  void bind_output(uint32_t entry, uint32_t kind, uint32_t ref) override {
    object_->bind_output(entry, kind, ref);
  }

 private:
  BoundMixingObject* object_;
};

BoundMixingObject** Slot(const BoundLinkOp* op, const GraphInstance* instance) {
  return reinterpret_cast<BoundMixingObject**>(op->own_block(instance));
}

}  // namespace

BoundLinkOp::BoundLinkOp(Graph* graph, uint32_t opcode)
    : MultiChannelOp(graph, opcode, kBoundLink) {}

bool BoundLinkOp::instance_init(GraphInstance* instance) {
  *Slot(this, instance) = nullptr;
  return true;
}

BoundMixingObject* BoundLinkOp::object(const GraphInstance* instance) const {
  return *Slot(this, instance);
}

void BoundLinkOp::place(GraphInstance* instance, BoundMixingObject* object) const {
  BoundMixingObject** slot = Slot(this, instance);
  delete *slot;
  *slot = object;
}

void BoundLinkOp::check(GraphInstance* instance) const {
  if (!object(instance)) audio_error_printf("bound link %s: no mixing object placed", name_);
}

void BoundLinkOp::connect(GraphInstance* instance) {
  BoundMixingObject* o = object(instance);
  if (!o) {
    audio_debug_printf("bound link %s: no mixing object placed; nothing bound", name_);
    return;
  }
  ObjectBinder binder(o);
  connect_into(instance, &binder);
}

void BoundLinkOp::instance_release(GraphInstance* instance) {
  BoundMixingObject** slot = Slot(this, instance);
  delete *slot;
  *slot = nullptr;
}

}  // namespace title::channels
