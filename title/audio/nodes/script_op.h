// `ScriptOp`: a small stack machine whose program is its own record's words. A cue (an event)
// or command 0 starts it; each control frame it runs until `stop`, the end of the program, or
// the step cap. It reads other ops' values, does float arithmetic on a 16-entry stack, compares,
// branches, and stores values into, sends events to and commands other ops.
#pragma once

#include <cstdint>
#include <string>

#include "audio/nodes/node_op.h"

namespace title {

// The program encoding: an opcode word, then its operand words.
enum ScriptOpcode : uint32_t {
  kScriptRestart = 0x0000,
  kScriptSendCommand = 0x1000,  // op, code
  kScriptPushOp = 0x1001,       // op
  kScriptPopToOp = 0x1002,      // op
  kScriptPop = 0x1003,
  kScriptPushConst = 0x1004,    // immediate
  kScriptJump = 0x1100,         // target
  kScriptJumpEq = 0x1101,
  kScriptJumpNe = 0x1102,
  kScriptJumpLt = 0x1103,
  kScriptJumpNotLt = 0x1104,
  kScriptJumpGt = 0x1105,
  kScriptJumpNotGt = 0x1106,
  kScriptSendEvent = 0x1200,    // op
  kScriptStop = 0x1202,
  kScriptStop2 = 0x1203,
  kScriptCompare = 0x1300,
  kScriptAddOp = 0x1301,        // op
  kScriptSubtractOp = 0x1302,
  kScriptMulOp = 0x1303,
  kScriptDivOp = 0x1304,
  kScriptAddConst = 0x1305,     // immediate
  kScriptSubtractConst = 0x1306,
  kScriptMulConst = 0x1307,
  kScriptDivConst = 0x1308,
};

// What an instruction's operands are, by opcode; false for a word outside the table.
enum class ScriptOperand : uint8_t { kOp, kCode, kTarget, kImmediate };
struct ScriptInstruction {
  const char* mnemonic;
  uint32_t opcode;
  uint8_t operand_count;
  ScriptOperand operands[2];
  int8_t depth_change;   // the stack's change when it runs
  uint8_t depth_needed;  // values it needs on the stack
};
// The instruction of an opcode word, or null; and by mnemonic.
const ScriptInstruction* script_instruction(uint32_t opcode);
const ScriptInstruction* script_instruction_by_mnemonic(const std::string& mnemonic);

struct ScriptState {
  float stack[64];
  uint32_t pc;
  uint32_t depth;
  uint8_t running;
  uint8_t eq_flag;
  uint8_t gt_flag;
  uint8_t lt_flag;
  uint8_t reported;  // one run-time report per op and instance
  uint8_t request_woken;  // a request started it since its last run
  uint16_t start_offset;  // where that request falls in its frame: its commands start there
};

class ScriptOp final : public NodeOp {
 public:
  using NodeOp::NodeOp;
  const uint8_t* load(const uint8_t* data) override;
  uint32_t inline_size() const override { return sizeof(ScriptState); }
  bool instance_init(GraphInstance* instance) override;
  // Lists A and B, accepts events.
  uint32_t flags() const override { return 0x90000080; }
  void control_frame(GraphInstance* instance) override;
  void deliver_event(uint8_t* inline_area) override;
  // Starts it as an event does, and runs it in this tick (request_control_frame) rather than at
  // the next control frame; the sources it commands in that run start `start_offset` samples
  // into the tick. Of several requests before a run, the first one's place holds.
  void deliver_request_event(uint8_t* inline_area, uint32_t start_offset) override;
  void request_control_frame(GraphInstance* instance) override;
  void command(GraphInstance* instance, uint32_t code) override;
  uint32_t command_count() const override { return 1; }
  const char* link_fault() const override;
  const char* type_name() const override { return "script"; }

  // Clears `running`; a later start resumes at the current word.
  void script_stop(GraphInstance* instance) const;
  // Rewinds pc, depth and flags without stopping.
  void script_rewind(uint8_t* inline_area) const;

 private:
  // One instruction; false when the program ended or stopped.
  void script_step(GraphInstance* instance, ScriptState* s) const;
  void refuse_at_run(ScriptState* s, const char* what) const;
  uint32_t word_count_ = 0;
};

// The program's fault, or null: words outside the table, operands or jumps past the end, the
// stack below 0 or over 16 (or a depth that depends on the path), op operands past the op
// count, events to ops without 0x80, stores to ops without 0x200, command codes past the
// target's count. `graph` may be null (op checks then need only `op_count`).
const char* script_program_fault(const uint8_t* words, uint32_t word_count, uint32_t op_count,
                                 const class Graph* graph, uint32_t* at_word);

// The graph helpers the script uses: an op's set_value and command by index (reported and
// skipped past the op count).
void graph_op_set_value(const Graph* graph, uint32_t index, uint8_t* inline_area, float value);
void graph_op_command(const Graph* graph, uint32_t index, GraphInstance* instance, uint32_t code);

}  // namespace title
