// `OpStateBase`: the head of every op state, the per-instance processing record of an op in the
// instance's state area. A self-describing block: its parts are found through stored 32-bit
// offsets and its behaviour through its kind tag, so the block holds no host pointer and can
// be walked by anything that has the instance's state area.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "audio/graph/graph_instance.h"
#include "audio/kernels/dsp_kernel.h"

namespace title {

inline constexpr uint32_t kStateKindRamp = 2;
inline constexpr uint32_t kStateKindMultiChannel = 3;
inline constexpr uint32_t kStateKindPort = 4;
inline constexpr uint32_t kStateKindBus = 6;

inline constexpr uint32_t kNoBufferPosition = 0xFFFFFFFFu;
inline constexpr int32_t kTickStampNever = -3;

struct OpStateBase {
  uint32_t class_word;          // 0
  uint32_t kind;                // 4
  uint32_t output_position;     // 8: first output block, in floats of the sample buffer area
  uint8_t active;               // 12
  uint8_t in_pass;              // 13: a pass is inside this state's inputs (cycle guard)
  uint16_t kernel_slots_offset;  // 14
  uint8_t buffers_assigned;     // 16
  uint8_t kernel_memory_assigned;  // 17
  uint8_t output_silent;        // 18: the last tick it sounded gave +0.0 throughout, unwritten
  uint8_t flag;                 // 19
  int32_t tick_stamp;           // 20: of the last kernel dispatch
  uint32_t word24;              // 24
  uint32_t output_blocks;       // 28
  uint16_t kernel_slot_count;   // 32
  uint16_t pad34;
  uint32_t owner;               // 36
};
static_assert(offsetof(OpStateBase, output_position) == 8);
static_assert(offsetof(OpStateBase, kernel_slots_offset) == 14);
static_assert(offsetof(OpStateBase, tick_stamp) == 20);
static_assert(offsetof(OpStateBase, kernel_slot_count) == 32);
static_assert(offsetof(OpStateBase, owner) == 36);
static_assert(sizeof(OpStateBase) == 40);

// A kernel slot is the kernels' own list entry, so the dispatch walks the state's list in place:
// {type (kEmptyKernelSlot: empty), offset of the kernel object in the state area}.
using KernelSlot = kernels::KernelSlot;
inline constexpr int32_t kEmptyKernelSlot = -1;
static_assert(sizeof(KernelSlot) == 8);

// A value binding: the input's kind and its state's offset in the state area.
struct ValueBinding {
  uint32_t kind;
  uint32_t offset;
};

// Whether a binding names a state: kinds 0, 2, 3 and 4 do; 1 (inert), unbound and unknown
// kinds do not.
inline bool audio_value_kind_bound(const ValueBinding* binding) {
  return binding->kind == 0 || (binding->kind >= 2 && binding->kind <= 4);
}

inline OpStateBase* op_state_at(const TickContext* tick, uint32_t offset) {
  return reinterpret_cast<OpStateBase*>(tick->state_area_base + offset);
}
inline KernelSlot* op_state_kernel_slots(OpStateBase* state) {
  return reinterpret_cast<KernelSlot*>(reinterpret_cast<uint8_t*>(state) +
                                       state->kernel_slots_offset);
}
inline float* op_state_output(const OpStateBase* state, const TickContext* tick) {
  return tick->sample_buffer_base + state->output_position;
}

void op_state_base_construct(OpStateBase* state, uint32_t kind, uint32_t owner,
                             uint32_t output_blocks);
// The buffer claim: the first call takes position, the next ones keep it.
uint32_t op_state_first_use(OpStateBase* state, uint32_t position);
// The kernel memory claim: each delay kernel (types 11 and 18) gets its ring's position.
uint32_t op_state_kernel_memory(OpStateBase* state, const TickContext* tick, uint32_t count);
// 1 when slot i exists and was written, 0 otherwise.
uint32_t op_state_set_kernel_slot(OpStateBase* state, uint32_t i, int32_t type,
                                  uint32_t offset);
// The kernels' view of a tick: the averaging period is the control frame, its factor the frame
// position step, and the delay rings live in the instance's kernel memory.
kernels::KernelContext kernel_context_from_tick(const TickContext* tick);
// True when the state's list holds a kernel. A state's blocks are read only by its kernels and,
// in a tick whose process answered non-zero, by its consumers: a silent state without kernels
// leaves its blocks unwritten (they hold another state's or instance's audio).
inline bool op_state_has_kernels(const OpStateBase* state) {
  const auto* slots = reinterpret_cast<const KernelSlot*>(
      reinterpret_cast<const uint8_t*>(state) + state->kernel_slots_offset);
  for (uint32_t i = 0; i < state->kernel_slot_count; ++i) {
    if (slots[i].type != kEmptyKernelSlot) return true;
  }
  return false;
}
// Runs the state's kernels over its output blocks once per tick, in list order; 1.
uint32_t kernel_params_run(OpStateBase* state, const TickContext* tick, uint32_t flag);
// kernel_params_run, where most states of a mix, having no kernel, only stamp the tick.
inline uint32_t kernel_params_apply(OpStateBase* state, const TickContext* tick, uint32_t flag) {
  if (op_state_has_kernels(state)) return kernel_params_run(state, tick, flag);
  state->tick_stamp = static_cast<int32_t>(tick->tick_stamp);
  return 1;
}

// The op state operations, dispatched on the kind.
uint32_t op_state_assign_buffers(OpStateBase* state, const TickContext* tick, uint32_t position);
uint32_t op_state_assign_kernel_memory(OpStateBase* state, const TickContext* tick,
                                       uint32_t count);
// Processes the state for this tick; non-zero when it produced output.
uint32_t op_state_process(OpStateBase* state, const TickContext* tick, uint32_t audible = 1);
void op_state_destroy(OpStateBase* state);

// The evaluators of a binding: process, output address, buffer claim, kernel memory claim.
// An inert, unbound or unknown kind gives 0 and calls nothing.
// audible: whether the consumer can hear the input through its gains (a hint to it).
uint32_t audio_value_kind_eval_a(const ValueBinding* binding, const TickContext* tick,
                                 uint32_t audible = 1);
float* audio_value_kind_eval_b(const ValueBinding* binding, const TickContext* tick);
// True when the bound state sounded this tick with +0.0 in every sample and left its blocks
// unwritten: its consumer reads audio_zero_block() in their place, or skips what adding +0.0
// would not change.
bool audio_value_kind_silent(const ValueBinding* binding, const TickContext* tick);
uint32_t audio_value_kind_eval_c(const ValueBinding* binding, const TickContext* tick,
                                 uint32_t position);
uint32_t audio_value_kind_eval_d(const ValueBinding* binding, const TickContext* tick,
                                 uint32_t count);

// Statistics counters: no decision depends on them; atomic (relaxed) because creation and
// destruction run on the title's thread while the audio thread processes.
// Live op states.
extern std::atomic<uint32_t> g_live_op_states;
// Op processes of the current tick (statistics).
extern std::atomic<uint32_t> op_process_count;

}  // namespace title
