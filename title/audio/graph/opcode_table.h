// The one table of opcodes of the op program: for every opcode its text name, the framing rule
// of its record (data bytes after the opcode word), the size of the op object the file format
// reserves for it, its op class and that class's flags word. The builder, the image validator,
// the assembler and the disassembler all read it, so a record is framed the same way everywhere.
#pragma once

#include <cstdint>

#include "audio/graph/opcodes.h"
#include "runtime/base/big_endian.h"

namespace title {

inline constexpr uint32_t kNoIndex = 0xFFFFFFFFu;

// D = base + mul1 x W(word1) + mul2 x W(word2); W(k) is the big-endian word at byte k counted
// from the opcode word. A fixed rule has both multipliers 0.
struct FramingRule {
  uint32_t base;
  uint32_t mul1, word1;
  uint32_t mul2, word2;
};

// Which family an opcode's class belongs to. kNone: a bare 4-byte record, no op. The families
// beyond the engine core are framed here and refused by the builder until they exist.
enum class OpFamily : uint8_t {
  kNone,
  kInterface,   // 0-4: control, output, cue, event counter, vector control
  kPort,        // 6-9: value and event links between instances
  kBusPort,     // 12, 14, 16, 184
  kMixOutput,   // 13, 15, 17, 185
  kRelay,       // 18: event relay
  kOther,       // classes of the sources, multi-channel ops and kernel-backed nodes
};

// How a record word is read by the validator and the assembler.
enum class FieldKind : uint8_t {
  kName,         // text offset from the text area
  kOp,           // op index below the record count
  kOpOrNone,     // op index, or 0xFFFFFFFF for none
  kEventOp,      // op index of an op that accepts events
  kU32,
  kF32,          // finite float
  kParam,        // a 12-byte input: source op index or 0xFFFFFFFF, selector, finite constant
  kInputCount,   // K of a multi-channel record (at most 8); its K op indices follow the N word
  kEntryCount,   // N, right after K; N entries of target op index and gain input follow them
  kSource,       // node input without a constant: op index, selector
  kVectorInput,  // 16 bytes: op index or 0xFFFFFFFF, then the constant's x, y, z
  kEventOpOrNone,
  kParamList,    // a count word; that many 12-byte inputs follow the fixed fields
  kCurvePoints,  // a count word; that many {key, constant, op index, selector} follow
  kChoiceEntries,  // a count word; that many {value, weight, scale, increment} inputs follow
  kScript,       // a word count; that many program words follow
  kOpList,       // a count word; that many op indices (or 0xFFFFFFFF) follow the fixed fields
  kNameList,     // a count word; that many text offsets follow the record's op list
};

// The most inputs a multi-channel record may list (a state holds eight kernel slots).
inline constexpr uint32_t kMaxChannelInputs = 8;

struct RecordField {
  const char* name;  // the assembler's keyword (the first field, the op's name, has none)
  FieldKind kind;
  uint32_t offset;   // byte offset counted from the opcode word
};

inline constexpr uint32_t kMaxRecordFields = 16;

struct OpcodeRow {
  uint32_t opcode;
  const char* text;         // assembler name
  bool has_class;
  FramingRule data;         // record data bytes
  uint32_t object_size;     // op object bytes (opcode 54 adds 4 x W(16))
  OpFamily family;
  uint32_t flags;           // the class's flags word (0 where the class is not built here)
  uint32_t field_count;     // fields the assembler knows (0 for classes not built here)
  RecordField fields[kMaxRecordFields];
};

// An op class the title does not build (a tool's or a test's own) puts its row in the place of
// an opcode's while it is registered: the same framing, its own text, flags and fields, so
// images name it and cannot use the opcode's own class meanwhile. Null gives the opcode its
// table row back.
void opcode_table_register_row(uint32_t opcode, const OpcodeRow* row);

// The row of an opcode, or null for 189 and above.
const OpcodeRow* opcode_row(uint32_t opcode);
// The row whose text is name, or null.
const OpcodeRow* opcode_row_by_text(const char* name);

// Bytes of a record: 4 + D. `record` holds `available` bytes from the opcode word. 0 with *fault
// set when a word of the rule lies past the available bytes ("W past end") or the record runs
// past them ("record past end"). Classless opcodes are 4 bytes.
uint64_t op_record_bytes(const uint8_t* record, uint64_t available, const char** fault);
// The op object size the format reserves for the record's opcode (opcode 54: 44 + 4 x W(16)
// with the 4-byte opcode word excluded); 0 for classless opcodes, 24 for opcode 102.
uint64_t op_record_object_size(const uint8_t* record, uint64_t available);

// The image format's words are big-endian.
using zev::load_be32;
using zev::load_be_float;
using zev::store_be32;

// Flags-word legend of the op classes.
inline constexpr uint32_t kOpFlagKind1 = 0x00000001;
inline constexpr uint32_t kOpFlagKind2 = 0x00000002;
inline constexpr uint32_t kOpFlagKind4 = 0x00000004;
inline constexpr uint32_t kOpFlagKind8 = 0x00000008;
inline constexpr uint32_t kOpFlagKind16 = 0x00000010;
inline constexpr uint32_t kOpFlagValue = 0x00000040;
inline constexpr uint32_t kOpFlagEvent = 0x00000080;
inline constexpr uint32_t kOpFlagSetValue = 0x00000200;
inline constexpr uint32_t kOpFlagReturn = 0x00400000;
inline constexpr uint32_t kOpFlagSend = 0x00800000;
inline constexpr uint32_t kOpFlagValuePort = 0x01000000;
inline constexpr uint32_t kOpFlagEventPort = 0x02000000;
inline constexpr uint32_t kOpFlagAudioPort = 0x04000000;
inline constexpr uint32_t kOpFlagListB = 0x10000000;
inline constexpr uint32_t kOpFlagListC = 0x20000000;
inline constexpr uint32_t kOpFlagListD = 0x40000000;
inline constexpr uint32_t kOpFlagListA = 0x80000000;

}  // namespace title
