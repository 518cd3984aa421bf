// The script program check of the loader and the assembler: every path from the first word is
// followed with its stack depth, so a program that loads can neither run off its table, nor
// jump past its end, nor leave the stack's 16 values, nor reach an op that refuses its call.
#include <vector>

#include "audio/graph/graph.h"
#include "audio/graph/opcode_table.h"
#include "audio/nodes/node_constants.h"
#include "audio/nodes/script_op.h"

namespace title {

using namespace nodes;

namespace {

constexpr int32_t kUnvisited = -1;

}  // namespace

// Walks the program as a graph of word positions, starting at word 0 with an empty stack. Returns
// null when every reachable path passes, or the broken rule, with at_word left on the word being
// examined. Without a graph, op indices are still range-checked, but flags and command codes are
// not.
const char* script_program_fault(const uint8_t* words, uint32_t word_count, uint32_t op_count,
                                 const Graph* graph, uint32_t* at_word) {
  // One slot more than there are words, because the position just past the last word is a legal
  // end.
  std::vector<int32_t> depth_at(word_count + 1, kUnvisited);
  std::vector<uint32_t> pending;
  auto reach = [&](uint32_t pc, int32_t depth) -> const char* {
    if (pc > word_count) return "jump past the end";
    if (depth_at[pc] == kUnvisited) {
      // A position is queued only on its first visit, so loops in the program cannot keep the walk
      // going. A jump back at the same depth adds nothing; one that arrives with an extra value is
      // a fault.
      depth_at[pc] = depth;
      pending.push_back(pc);
    } else if (depth_at[pc] != depth) {
      return "stack depth depends on the path";
    }
    return nullptr;
  };
  if (const char* fault = reach(0, 0)) return fault;
  while (!pending.empty()) {
    const uint32_t pc = pending.back();
    pending.pop_back();
    *at_word = pc;
    if (pc == word_count) continue;  // the end
    const int32_t depth = depth_at[pc];
    const ScriptInstruction* in = script_instruction(load_be32(words + 4 * pc));
    if (!in) return "word outside the instruction table";
    // This must come before the operand loads: in a 4-word program, a one-operand instruction at
    // word 3 would need word 4.
    if (pc + 1 + in->operand_count > word_count) return "operand past the end";
    if (depth < in->depth_needed) return "stack below 0";
    const int32_t after = depth + in->depth_change;
    if (after > static_cast<int32_t>(kScriptStackUsed)) return "stack over 16";
    uint32_t target = kNoIndex;
    for (uint32_t k = 0; k < in->operand_count; ++k) {
      const uint32_t operand = load_be32(words + 4 * (pc + 1 + k));
      switch (in->operands[k]) {
        case ScriptOperand::kOp: {
          if (operand >= op_count) return "op index past the op count";
          const AudioOp* op = graph ? graph->op(operand) : nullptr;
          // Leaves only the switch, so the remaining operands are still looked at.
          if (!op) break;
          if (in->opcode == kScriptSendEvent && !(op->flags() & kOpFlagEvent)) {
            return "event to an op without events";
          }
          if (in->opcode == kScriptPopToOp && !(op->flags() & kOpFlagSetValue)) {
            return "store to an op without set value";
          }
          if (in->opcode == kScriptSendCommand) {
            // The code follows the op index, and the operand count check above has already shown
            // that this word exists.
            const uint32_t code = load_be32(words + 4 * (pc + 2));
            if (code >= op->command_count()) return "command code past the op's commands";
          }
          break;
        }
        case ScriptOperand::kTarget: target = operand; break;
        case ScriptOperand::kCode:
        case ScriptOperand::kImmediate: break;
      }
    }
    const uint32_t next = pc + 1 + in->operand_count;
    const char* fault = nullptr;
    switch (in->opcode) {
      case kScriptRestart: fault = reach(0, 0); break;
      case kScriptStop:
      // Nothing is queued after a stop, so the words behind it are checked only if a jump leads
      // there.
      case kScriptStop2: break;
      case kScriptJump: fault = reach(target, after); break;
      case kScriptJumpEq: case kScriptJumpNe: case kScriptJumpLt: case kScriptJumpNotLt:
      case kScriptJumpGt: case kScriptJumpNotGt:
        // Both outcomes are followed with the same depth, since a conditional jump takes nothing
        // off the stack.
        fault = reach(target, after);
        if (!fault) fault = reach(next, after);
        break;
      default: fault = reach(next, after); break;
    }
    if (fault) return fault;
  }
  return nullptr;
}

}  // namespace title
