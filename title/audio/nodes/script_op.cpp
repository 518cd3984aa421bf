/*
 * Interprets small stack programs kept in the op's record. An event only marks the script as
 * running; the control frame then executes words until a stop, the program's end or the step cap.
 * Program counter, stack, compare flags and the request's offset live in the instance's state
 * block, separate from the program. The link check follows the paths beforehand, and the
 * interpreter repeats the bounds, depth and target checks as it runs. Loading must set the word
 * count before the link check, and instance_init must clear the state before the first event.
 */
#include "audio/nodes/script_op.h"

#include <cmath>
#include <cstring>

#include "audio/base/audio_diag.h"
#include "audio/graph/graph.h"
#include "audio/graph/interface_ops.h"
#include "audio/graph/opcode_table.h"
#include "audio/nodes/node_constants.h"

namespace title {

using namespace nodes;

namespace {

using Operand = ScriptOperand;

// The last two numbers are the depth change and the depth needed: pop_to_op has -1 and 1, while
// compare has 0 and 2 because it leaves both values in place. The path check and the interpreter
// both rely on these rows. A new opcode also needs a case in script_step, or its operands would be
// taken for opcodes.
constexpr ScriptInstruction kInstructions[] = {
    {"restart", kScriptRestart, 0, {}, 0, 0},
    {"send_command", kScriptSendCommand, 2, {Operand::kOp, Operand::kCode}, 0, 0},
    {"push_op", kScriptPushOp, 1, {Operand::kOp}, 1, 0},
    {"pop_to_op", kScriptPopToOp, 1, {Operand::kOp}, -1, 1},
    {"pop", kScriptPop, 0, {}, -1, 1},
    {"push_const", kScriptPushConst, 1, {Operand::kImmediate}, 1, 0},
    {"jump", kScriptJump, 1, {Operand::kTarget}, 0, 0},
    {"jump_eq", kScriptJumpEq, 1, {Operand::kTarget}, 0, 0},
    {"jump_ne", kScriptJumpNe, 1, {Operand::kTarget}, 0, 0},
    {"jump_lt", kScriptJumpLt, 1, {Operand::kTarget}, 0, 0},
    {"jump_not_lt", kScriptJumpNotLt, 1, {Operand::kTarget}, 0, 0},
    {"jump_gt", kScriptJumpGt, 1, {Operand::kTarget}, 0, 0},
    {"jump_not_gt", kScriptJumpNotGt, 1, {Operand::kTarget}, 0, 0},
    {"send_event", kScriptSendEvent, 1, {Operand::kOp}, 0, 0},
    {"stop", kScriptStop, 0, {}, 0, 0},
    {"stop2", kScriptStop2, 0, {}, 0, 0},
    {"compare", kScriptCompare, 0, {}, 0, 2},
    {"add_op", kScriptAddOp, 1, {Operand::kOp}, 0, 1},
    {"subtract_op", kScriptSubtractOp, 1, {Operand::kOp}, 0, 1},
    {"mul_op", kScriptMulOp, 1, {Operand::kOp}, 0, 1},
    {"div_op", kScriptDivOp, 1, {Operand::kOp}, 0, 1},
    {"add_const", kScriptAddConst, 1, {Operand::kImmediate}, 0, 1},
    {"subtract_const", kScriptSubtractConst, 1, {Operand::kImmediate}, 0, 1},
    {"mul_const", kScriptMulConst, 1, {Operand::kImmediate}, 0, 1},
    {"div_const", kScriptDivConst, 1, {Operand::kImmediate}, 0, 1},
};

constexpr uint32_t kProgram = 12;

// Copies the bits unchanged: 0x3F800000 becomes 1.0, where a cast would give 1065353216.
float AsFloat(uint32_t bits) {
  float v;
  std::memcpy(&v, &bits, 4);
  return v;
}

// Leaves running and reported alone, so a rewind in the middle of a run continues from word 0.
void Rewind(ScriptState* s) {
  s->pc = 0;
  s->depth = 0;
  s->eq_flag = s->gt_flag = s->lt_flag = 0;
}

}  // namespace

const ScriptInstruction* script_instruction(uint32_t opcode) {
  for (const ScriptInstruction& i : kInstructions) {
    if (i.opcode == opcode) return &i;
  }
  return nullptr;
}

const ScriptInstruction* script_instruction_by_mnemonic(const std::string& mnemonic) {
  for (const ScriptInstruction& i : kInstructions) {
    if (mnemonic == i.mnemonic) return &i;
  }
  return nullptr;
}

void graph_op_set_value(const Graph* graph, uint32_t index, uint8_t* inline_area, float value) {
  AudioOp* op = graph->op(index);
  if (!op) {
    AUDIO_ASSERT(false, "set value: op index past the op count");
    return;
  }
  op->set_value(inline_area, value);
}

void graph_op_command(const Graph* graph, uint32_t index, GraphInstance* instance,
                      uint32_t code) {
  AudioOp* op = graph->op(index);
  if (!op) {
    AUDIO_ASSERT(false, "command: op index past the op count");
    return;
  }
  op->command(instance, code);
}

const uint8_t* ScriptOp::load(const uint8_t* data) {
  load_base(data);
  word_count_ = load_be32(data + 8);
  // With two program words the record ends at 12 + 8 = 20 bytes.
  return data + kProgram + 4 * word_count_;
}

// Needs the other ops to be built, since the check reads their flags and command counts.
const char* ScriptOp::link_fault() const {
  uint32_t at = 0;
  const char* fault =
      script_program_fault(body() + kProgram, word_count_, graph_->op_count(), graph_, &at);
  if (fault) audio_error_printf("script %s: word %u: %s", name_ ? name_ : "", at, fault);
  return fault;
}

bool ScriptOp::instance_init(GraphInstance* instance) {
  ScriptState* s = state<ScriptState>(instance);
  Rewind(s);
  s->running = 0;
  s->reported = 0;
  s->request_woken = 0;
  s->start_offset = 0;
  return true;
}

// The program counter is not touched, so an event to a script that is already running has no
// further effect.
void ScriptOp::deliver_event(uint8_t* inline_area) { state_in<ScriptState>(inline_area)->running = 1; }

void ScriptOp::deliver_request_event(uint8_t* inline_area, uint32_t start_offset) {
  ScriptState* s = state_in<ScriptState>(inline_area);
  // The first request before a run fixes the offset: requests at 100 and then 40 keep 100.
  if (!s->request_woken) s->start_offset = static_cast<uint16_t>(start_offset);
  s->request_woken = 1;
  s->running = 1;
  graph_instance_of_inline_area(inline_area)->request_woken = 1;
}

void ScriptOp::request_control_frame(GraphInstance* instance) {
  // Scripts woken by a plain event wait for the regular control frame. The run clears the flag, so
  // one request does not run twice.
  if (state<ScriptState>(instance)->request_woken) control_frame(instance);
}

void ScriptOp::command(GraphInstance* instance, uint32_t code) {
  if (code != 0) {
    AUDIO_ASSERT(false, nullptr);
    return;
  }
  deliver_event(instance->inline_area);
}

// Keeps the counter and stack, so a later event resumes where the script stood unless
// script_rewind comes first.
void ScriptOp::script_stop(GraphInstance* instance) const {
  state<ScriptState>(instance)->running = 0;
}

void ScriptOp::script_rewind(uint8_t* inline_area) const { Rewind(state_in<ScriptState>(inline_area)); }

// Logs only the first refusal of an instance, since a faulty program could otherwise log on every
// step. It does not stop the script; the caller decides that.
void ScriptOp::refuse_at_run(ScriptState* s, const char* what) const {
  if (s->reported) return;
  s->reported = 1;
  audio_error_printf("script %s: %s at word %u", name_ ? name_ : "", what, s->pc);
}

void ScriptOp::control_frame(GraphInstance* instance) {
  ScriptState* s = state<ScriptState>(instance);
  uint32_t steps = 0;
  while (s->running) {
    // Exactly kScriptStepCap steps may run; the next pass through the loop ends the script.
    if (steps++ == kScriptStepCap) {
      // A program that never stops would hold the audio thread: it is stopped instead.
      refuse_at_run(s, "no stop within the step cap; stopped");
      s->running = 0;
      Rewind(s);
      break;
    }
    script_step(instance, s);
  }
  // The request's place in its tick is spent with this run.
  s->request_woken = 0;
  s->start_offset = 0;
}

void ScriptOp::script_step(GraphInstance* instance, ScriptState* s) const {
  const uint8_t* words = body() + kProgram;
  auto word = [&](uint32_t i) { return load_be32(words + 4 * i); };
  auto end = [s] {
    s->running = 0;
    Rewind(s);
  };
  // Running off the end is a normal stop, and it also covers an empty program.
  if (s->pc >= word_count_) return end();
  const uint32_t opcode = word(s->pc++);
  const ScriptInstruction* instruction = script_instruction(opcode);
  // The counter is already past this word, so the run goes on with the next one.
  if (!instruction) return refuse_at_run(s, "word outside the instruction table");
  // Operands past the end end the program.
  if (s->pc + instruction->operand_count > word_count_) {
    refuse_at_run(s, "operand past the end");
    return end();
  }
  if (s->depth < instruction->depth_needed) {
    // Skips the operands too, so the next step starts on an opcode.
    s->pc += instruction->operand_count;
    return refuse_at_run(s, "too few values on the stack");
  }
  const uint32_t operand = instruction->operand_count ? word(s->pc) : 0;
  auto value_of = [&](uint32_t op) { return graph_op_value(graph_, op, instance, 0); };
  // At depth 0 this binds to slot 0 only to keep the index in range; the cases that use top need
  // at least one value.
  float& top = s->stack[s->depth ? s->depth - 1 : 0];
  // The counter stands on the operand here. For a jump at word 4, not taken continues at word 6,
  // while taken goes to the operand as an absolute word index.
  auto jump_if = [&](bool taken) { s->pc = taken ? operand : s->pc + 1; };
  switch (opcode) {
    case kScriptRestart:
      // Reported before the rewind because the message prints the counter.
      refuse_at_run(s, "restart");
      Rewind(s);
      return;
    case kScriptSendCommand: {
      const uint32_t code = word(s->pc + 1);
      s->pc += 2;
      const AudioOp* target = graph_->op(operand);
      if (!target || code >= target->command_count()) return refuse_at_run(s, "command refused");
      // The command starts its sound where the script's request fell in the tick.
      instance->tick.start_offset = s->start_offset;
      graph_op_command(graph_, operand, instance, code);
      // Cleared again so that later commands in this instance do not inherit the script's offset.
      instance->tick.start_offset = 0;
      return;
    }
    case kScriptPushOp:
    case kScriptPushConst: {
      ++s->pc;
      if (s->depth >= kScriptStackUsed) return refuse_at_run(s, "push past 16 values");
      s->stack[s->depth++] = opcode == kScriptPushOp ? value_of(operand) : AsFloat(operand);
      return;
    }
    case kScriptPopToOp: {
      ++s->pc;
      // The value is taken off before the target is tested, so a refused store still leaves the
      // depth the table promises.
      const float v = s->stack[--s->depth];
      const AudioOp* target = graph_->op(operand);
      if (!target || !(target->flags() & kOpFlagSetValue)) return refuse_at_run(s, "store refused");
      graph_op_set_value(graph_, operand, instance->inline_area, v);
      return;
    }
    case kScriptPop: --s->depth; return;
    case kScriptJump: jump_if(true); return;
    case kScriptJumpEq: jump_if(s->eq_flag); return;
    case kScriptJumpNe: jump_if(!s->eq_flag); return;
    case kScriptJumpLt: jump_if(s->lt_flag); return;
    case kScriptJumpNotLt: jump_if(!s->lt_flag); return;
    case kScriptJumpGt: jump_if(s->gt_flag); return;
    case kScriptJumpNotGt: jump_if(!s->gt_flag); return;
    case kScriptSendEvent: {
      ++s->pc;
      const AudioOp* target = graph_->op(operand);
      if (!target || !(target->flags() & kOpFlagEvent)) return refuse_at_run(s, "event refused");
      graph_->op(operand)->deliver_event(instance->inline_area);
      return;
    }
    case kScriptStop:
    case kScriptStop2: return end();
    case kScriptCompare: {
      const float a = s->stack[s->depth - 2];
      const float b = top;
      // Equality has a tolerance but the other two flags do not, so a nearly equal pair can set
      // both eq and lt. With a NaN all three are clear, and the negated jumps are taken.
      s->eq_flag = std::fabs(a - b) < kEpsilon;
      s->lt_flag = a < b;
      s->gt_flag = a > b;
      return;
    }
    case kScriptAddOp: ++s->pc; top = top + value_of(operand); return;
    case kScriptSubtractOp: ++s->pc; top = top - value_of(operand); return;
    case kScriptMulOp: ++s->pc; top = top * value_of(operand); return;
    case kScriptDivOp: {
      // The divisor is read twice (its check, then its use): a source that changes between
      // the reads is divided by its second value.
      (void)value_of(operand);
      ++s->pc;
      const float divisor = value_of(operand);
      // The quotient is skipped and the top value stays; the counter is already past the operand,
      // so the program continues.
      if (divisor == 0.0f) return refuse_at_run(s, "division by zero");
      top = top / divisor;
      return;
    }
    case kScriptAddConst: ++s->pc; top = top + AsFloat(operand); return;
    case kScriptSubtractConst: ++s->pc; top = top - AsFloat(operand); return;
    case kScriptMulConst: ++s->pc; top = AsFloat(operand) * top; return;
    case kScriptDivConst: {
      ++s->pc;
      const float divisor = AsFloat(operand);
      if (divisor == 0.0f) return refuse_at_run(s, "division by zero");
      top = top / divisor;
      return;
    }
    default: return;
  }
}

}  // namespace title
