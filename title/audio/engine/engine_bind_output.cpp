#include "audio/engine/engine_bind_output.h"

#include "audio/base/audio_diag.h"
#include "audio/engine/audio_engine.h"
#include "audio/engine/audio_output.h"
#include "audio/graph/audio_op.h"
#include "audio/graph/port_ops.h"

namespace title {

namespace {

// The main set a mix output of this opcode serves.
bool MixSetOf(uint32_t opcode, MainSet* set) {
  switch (opcode) {
    case 13: *set = kMonoSet; return true;
    case 15: *set = kStereoSet; return true;
    case 17: *set = kFiveSet; return true;
    case 185: *set = kSixSet; return true;
    default: return false;
  }
}

// A missing engine, instance or mix output op is the caller's fault; an engine whose output did
// not start (its thread refused) is a state the game runs on silently, and its caller says so.
bool Checked(AudioEngine* engine, GraphInstance* instance, AudioOp* op, MainSet* set) {
  if (!engine || !instance || !op || !MixSetOf(op->opcode(), set)) {
    AUDIO_ASSERT(false, "output bind refused: no engine, instance or mix output op");
    return false;
  }
  return engine->engine_output() != nullptr;
}

}  // namespace

bool engine_bind_output(AudioEngine* engine, GraphInstance* instance, AudioOp* op) {
  MainSet set;
  if (!Checked(engine, instance, op, &set)) return false;
  AudioPortTable* port = engine->engine_output()->main_port(set);
  if (!port) return false;
  audio_port_bind(op, instance, port->buffer.load());
  return true;
}

bool engine_bind_output_extra(AudioEngine* engine, GraphInstance* instance, AudioOp* op,
                              uint32_t k) {
  MainSet set;
  if (!Checked(engine, instance, op, &set) || set != kMonoSet) return false;
  AudioPortTable* port = engine->engine_output()->indexed_port(k);
  if (!port) return false;
  audio_port_bind(op, instance, port->buffer.load());
  return true;
}

}  // namespace title
