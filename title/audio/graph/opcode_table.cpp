/*
 * Describes the opcodes' records: how long each is, which fields sit at which byte offset, how big
 * its object is, and its family, flags and assembler name. Each switch function answers one of
 * these questions, and BuildTable joins the answers into one row per opcode on first use. Lookups
 * by number or name go through opcode_row, which prefers a registered row to the built one. The
 * two record functions at the end read the big-endian opcode word, take its row and work out sizes
 * from counts stored in the record. A new opcode with a class needs matching cases in the shape,
 * flags, field and name switches.
 */
#include "audio/graph/opcode_table.h"

#include <array>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <utility>

namespace title {

namespace {

// Zero multipliers mark the count words as absent, and op_record_bytes skips them; the zero word
// offsets are therefore not read as counts.
constexpr FramingRule Fixed(uint32_t d) { return {d, 0, 0, 0, 0}; }
// Data length is base + mul1 * (count at word1) + mul2 * (count at word2). The base leaves out the
// 4-byte opcode word, but word1 and word2 are measured from it, so the two kinds of offset differ
// by 4.
constexpr FramingRule Var(uint32_t base, uint32_t mul1, uint32_t word1, uint32_t mul2 = 0,
                          uint32_t word2 = 0) {
  return {base, mul1, word1, mul2, word2};
}

// The data rule does not count the opcode word. An object_size of zero means the opcode has no
// class, which is what HasClass tests.
struct Shape {
  FramingRule data;
  uint32_t object_size;
};

// The framing of every opcode with a class; the rest are bare 4-byte records.
constexpr Shape ShapeOf(uint32_t op) {
  // A fixed size must equal the end of the opcode's last field less 4. Gain has its name at byte 4
  // and one 12-byte input at 8, so it ends at 20 and is Fixed(16).
  switch (op) {
    case kOpcodeEventCounter: case kOpcodeValueReturn: case kOpcodeEventSend: return {Fixed(4), 20};
    case kOpcodeBus1: case kOpcodeBus2: case kOpcodeBus5: case kOpcodeBus6: return {Fixed(4), 24};
    case kOpcodeControl: case kOpcodeCue: case kOpcodeValueSend: case kOpcodeEventReturn:
    case kOpcodeRelay:
      return {Fixed(8), 20};
    case kOpcodeMix1: case kOpcodeMix2: case kOpcodeMix5: case kOpcodeMix6: return {Fixed(8), 24};
    case kOpcodeFraction: case kOpcodeSine: case kOpcodeReciprocal: case kOpcodeSlope:
    case kOpcodeHold:
      return {Fixed(12), 20};
    case kOpcodeOutput: case kOpcodeVectorControl: case kOpcodeClosest: case kOpcodeProbe:
      return {Fixed(16), 20};
    case kOpcodeGain: case kOpcodeSampleLength: return {Fixed(16), 24};
    case kOpcodeSmooth: case kOpcodePow: return {Fixed(24), 20};
    case kOpcodeRandom: return {Fixed(28), 20};
    case kOpcodeRatio: return {Fixed(32), 20};
    case kOpcodeSpring: case kOpcodeQuantize: case kOpcodeRecordOnly: return {Fixed(36), 20};
    case kOpcodeCompose: case kOpcodeAccumulate: return {Fixed(44), 20};
    case kOpcodeSaturator1: case kOpcodeSaturator2: case kOpcodeSaturator5: return {Fixed(52), 24};
    case kOpcodeDelayLine1: case kOpcodeDelayLine2: return {Fixed(56), 24};
    case kOpcodeSlew: return {Fixed(60), 20};
    case kOpcodeOnePoleLowPass1: case kOpcodeOnePoleHighPass1: case kOpcodeOnePoleHighPass2:
    case kOpcodeOnePoleLowPass2: case kOpcodeOnePoleLowPass5: case kOpcodeCompressor1:
    case kOpcodeCompressor2: case kOpcodeCompressor5: case kOpcodeCompressor6:
    case kOpcodeGatedCurve:
      return {Fixed(64), 24};
    case kOpcodeSchmitt: return {Fixed(68), 20};
    case kOpcodeRolloff: return {Fixed(72), 20};
    case kOpcodeDirectControl: return {Fixed(76), 24};
    case kOpcodePeakingBand1: case kOpcodePeakingBand2: case kOpcodePeakingBand5:
    case kOpcodeLowShelf1: case kOpcodeLowShelf5: case kOpcodeHighShelf1: case kOpcodeHighShelf5:
    case kOpcodeLowPass1: case kOpcodeLowPass2: case kOpcodeLowPass5:
      return {Fixed(88), 24};
    case kOpcodeFoldRamp: return {Fixed(96), 20};
    case kOpcodeShelfSaturator1: case kOpcodeShelfSaturator2: return {Fixed(124), 32};
    case kOpcodeListener: return {Fixed(192), 20};
    // The count at byte 8 is followed by 12-byte inputs. Three inputs give 8 + 3 * 12 = 44 data
    // bytes, a record of 48. Where the arrays directly follow the last count, the base equals that
    // count's offset, because the count's own 4 bytes make up for the opcode word left out.
    case kOpcodeProduct: case kOpcodeSum: case kOpcodeMax: case kOpcodeMin:
      return {Var(8, 12, 8), 24};
    case kOpcodeScript: return {Var(12, 4, 12), 24};
    // Two arrays share the tail: 4-byte op indices counted at byte 8 and 16-byte entries counted
    // at byte 12. With 2 indices and 1 entry the data is 12 + 16 + 8 = 36 bytes.
    case kOpcodeBoundLink: return {Var(12, 16, 12, 4, 8), 32};
    // The base is larger than the count's offset here because the 12-byte threshold stands between
    // the count at byte 8 and the entries at byte 24. Two entries give 20 + 96 = 116 data bytes, a
    // record of 120.
    case kOpcodeChoice: return {Var(20, 48, 8), 24};
    case kOpcodeGain1x1: case kOpcodeCrossfade2x1: case kOpcodeDiagonal5: case kOpcodeDiagonal6:
      return {Var(24, 16, 24, 4, 20), 32};
    case kOpcodeCurve: return {Var(28, 16, 28), 24};
    case kOpcodeTable: return {Var(28, 12, 28), 24};
    case kOpcodePan1x2: case kOpcodeMap5To6: return {Var(36, 16, 36, 4, 32), 32};
    case kOpcodeDualPan2x2: return {Var(48, 16, 48, 4, 44), 32};
    case kOpcodePan1x5: return {Var(60, 16, 60, 4, 56), 32};
    case kOpcodePolySource1: case kOpcodePolySource2: return {Var(72, 4, 72), 48};
    case kOpcodeSixPan: return {Var(72, 16, 72, 4, 68), 32};
    case kOpcodeSource1: case kOpcodeSource2: return {Var(80, 4, 80), 36};
    // The count at byte 16 is for the entry names and the one at byte 84 for the destinations.
    // Three names and two destinations give 84 + 12 + 8 = 104 data bytes. The object size of 44 is
    // only the part without names; op_record_object_size adds the rest.
    case kOpcodeSampleSet: return {Var(84, 4, 16, 4, 84), 44};
    case kOpcodeDualSurroundPan: return {Var(96, 16, 96, 4, 92), 32};
    case kOpcodeMatrix2x4: return {Var(120, 16, 120, 4, 116), 32};
    case kOpcodeQuadSurroundPan: return {Var(168, 16, 168, 4, 164), 32};
    // Zero object size makes HasClass return false, so an opcode left out of this switch is framed
    // as a bare opcode word.
    default: return {Fixed(0), 0};
  }
}

// Called only for opcodes with a class. BuildTable gives the others kNone, so kOther means a class
// outside the named families.
OpFamily FamilyOf(uint32_t op) {
  switch (op) {
    case kOpcodeControl: case kOpcodeOutput: case kOpcodeCue: case kOpcodeEventCounter:
    case kOpcodeVectorControl: return OpFamily::kInterface;
    case kOpcodeValueReturn: case kOpcodeValueSend: case kOpcodeEventReturn: case kOpcodeEventSend:
      return OpFamily::kPort;
    case kOpcodeBus1: case kOpcodeBus2: case kOpcodeBus5: case kOpcodeBus6:
      return OpFamily::kBusPort;
    case kOpcodeMix1: case kOpcodeMix2: case kOpcodeMix5: case kOpcodeMix6:
      return OpFamily::kMixOutput;
    case kOpcodeRelay: return OpFamily::kRelay;
    default: return OpFamily::kOther;
  }
}

// Audio formats by channel count of the bus and mix-output kinds a to d (1, 2, 5, 6 channels).
constexpr uint32_t kAudioFormat1 = 0x00000800;
constexpr uint32_t kAudioFormat2 = 0x00001000;
constexpr uint32_t kAudioFormat5 = 0x00004000;
constexpr uint32_t kAudioFormat6 = 0x00008000;
// Used by the 2x4 matrix alone; no bus, mix output or source here is given this format.
constexpr uint32_t kAudioFormat4 = 0x00002000;
constexpr uint32_t kBusFlags = 0x44410000;  // list D, audio return port
// Multi-channel ops: list B (their tick is the control frame), 0x10000, and the format of their
// columns, so an op whose rows match it may take them as an entry.
constexpr uint32_t kChannelFlags = 0x10010000;
constexpr uint32_t kMixFlags = 0x24800000;  // list C, audio send port
constexpr uint32_t kNodeOpFlags = 0x10000040;  // list B, value
// Sample sources: list C (their update and their playback run in the audio pass), value,
// 0x10000 and the format of their output, so mixing ops and mix outputs take them as entries.
constexpr uint32_t kSourceFlags = 0x20010040;
// Kernel-backed ops: list B (their update is the control frame, when the inputs they read move)
// and value; the gated curve takes events too.
constexpr uint32_t kKernelOpFlags = 0x10000040;

// Flags are either written out or made from a group's constant and one format bit. kOpcodeBus2
// gives 0x44410000 | 0x00001000 = 0x44411000. The format bits do not overlap the group constants,
// so the or loses nothing.
uint32_t FlagsOf(uint32_t op) {
  switch (op) {
    case kOpcodeControl: return 0x00000241;
    case kOpcodeOutput: return 0x10000002;
    case kOpcodeCue: return 0x00400004;
    case kOpcodeEventCounter: return 0x00000088;
    case kOpcodeVectorControl: return 0x00000050;
    case kOpcodeValueReturn: return 0x01400040;
    case kOpcodeValueSend: return 0x01800040;
    case kOpcodeEventReturn: return 0x12400080;
    case kOpcodeEventSend: return 0x02800080;
    case kOpcodeBus1: return kBusFlags | kAudioFormat1;
    case kOpcodeBus2: return kBusFlags | kAudioFormat2;
    case kOpcodeBus5: return kBusFlags | kAudioFormat5;
    case kOpcodeBus6: return kBusFlags | kAudioFormat6;
    case kOpcodeMix1: return kMixFlags | kAudioFormat1;
    case kOpcodeMix2: return kMixFlags | kAudioFormat2;
    case kOpcodeMix5: return kMixFlags | kAudioFormat5;
    case kOpcodeMix6: return kMixFlags | kAudioFormat6;
    case kOpcodeRelay: return 0x90000080;
    case kOpcodeCurve: case kOpcodeListener: case kOpcodeRolloff: case kOpcodeFoldRamp:
    case kOpcodeSmooth: case kOpcodeCompose: case kOpcodeRandom: case kOpcodeSpring:
    case kOpcodeProduct: case kOpcodeSum:
    case kOpcodePow: case kOpcodeMax: case kOpcodeMin: case kOpcodeFraction: case kOpcodeQuantize:
    case kOpcodeSine: case kOpcodeReciprocal: case kOpcodeSlew: case kOpcodeSchmitt:
    case kOpcodeTable:
    case kOpcodeChoice: case kOpcodeClosest: case kOpcodeSlope: case kOpcodeAccumulate:
    case kOpcodeProbe: case kOpcodeRatio: case kOpcodeHold:
      return kNodeOpFlags;
    case kOpcodeScript: return 0x90000080;  // script: lists A and B, accepts events
    case kOpcodeGain1x1: case kOpcodeCrossfade2x1: return kChannelFlags | kAudioFormat1;
    case kOpcodePan1x2: case kOpcodeDualPan2x2: return kChannelFlags | kAudioFormat2;
    case kOpcodeMatrix2x4: return kChannelFlags | kAudioFormat4;
    case kOpcodePan1x5: case kOpcodeDualSurroundPan: case kOpcodeDiagonal5:
    case kOpcodeQuadSurroundPan: return kChannelFlags | kAudioFormat5;
    case kOpcodeSixPan: case kOpcodeMap5To6: case kOpcodeDiagonal6:
      return kChannelFlags | kAudioFormat6;
    case kOpcodeBoundLink: return 0x00010000;  // no state and no tick: in no list
    case kOpcodeGain: case kOpcodeSampleLength: case kOpcodeSaturator1: case kOpcodeSaturator2:
    case kOpcodeSaturator5: case kOpcodeDirectControl: case kOpcodeDelayLine1:
    case kOpcodeDelayLine2: case kOpcodeOnePoleLowPass1:
    case kOpcodeOnePoleHighPass1: case kOpcodeOnePoleHighPass2: case kOpcodeOnePoleLowPass2:
    case kOpcodeOnePoleLowPass5: case kOpcodePeakingBand1: case kOpcodePeakingBand2:
    case kOpcodePeakingBand5: case kOpcodeLowShelf1: case kOpcodeLowShelf5:
    case kOpcodeHighShelf1: case kOpcodeHighShelf5: case kOpcodeLowPass1: case kOpcodeLowPass2:
    case kOpcodeLowPass5: case kOpcodeCompressor1: case kOpcodeCompressor2: case kOpcodeCompressor5:
    case kOpcodeCompressor6:
    case kOpcodeShelfSaturator1: case kOpcodeShelfSaturator2:
      return kKernelOpFlags;
    case kOpcodeGatedCurve: return kKernelOpFlags | kOpFlagEvent;
    case kOpcodePolySource1: case kOpcodeSampleSet: case kOpcodeSource1:
      return kSourceFlags | kAudioFormat1;
    case kOpcodePolySource2: case kOpcodeSource2: return kSourceFlags | kAudioFormat2;
    // kOpcodeRecordOnly has a class but no case above, so its row carries no flags, like the rows
    // of opcodes without a class.
    default: return 0;
  }
}

// Field 0 of each built row that has fields. Its offset of 4 puts it right behind the opcode word,
// and its keyword is empty, unlike those of the fields after it.
constexpr RecordField kName{"", FieldKind::kName, 4};

// Kernel-backed records: the name, then input triples from byte 8 (keywords in record order);
// the delay lines put their maximum delay in front of them. False for other opcodes.
bool SetKernelOpFields(OpcodeRow* row) {
  // Starts the row afresh with the name, then lays the inputs 12 bytes apart. The order of the
  // keywords alone decides their offsets, so moving one moves where it is read: for the saturators
  // drive is at 8, knee at 20, argument at 32 and factor at 44.
  auto set = [row](std::initializer_list<const char*> params, uint32_t first = 8) {
    row->field_count = 1;
    row->fields[0] = kName;
    // Any start other than 8 means that a float stands at byte 8 in front of the inputs. The delay
    // lines pass 12, which puts delay at 12 and dry at 48; the record ends at 60, as Fixed(56)
    // says.
    if (first != 8) row->fields[row->field_count++] = {"max", FieldKind::kF32, 8};
    uint32_t offset = first;
    for (const char* p : params) {
      row->fields[row->field_count++] = {p, FieldKind::kParam, offset};
      offset += 12;
    }
  };
  switch (row->opcode) {
    case kOpcodeGain: set({"gain"}); break;
    case kOpcodeSampleLength: set({"length"}); break;
    case kOpcodeDirectControl: set({"dry", "wet", "phase", "rate", "depth", "feedback"}); break;
    case kOpcodeDelayLine1: case kOpcodeDelayLine2:
      set({"delay", "feedback", "wet", "dry"}, 12); break;
    case kOpcodeSaturator1: case kOpcodeSaturator2: case kOpcodeSaturator5:
      set({"drive", "knee", "argument", "factor"}); break;
    case kOpcodeOnePoleLowPass1: case kOpcodeOnePoleHighPass1: case kOpcodeOnePoleHighPass2:
    case kOpcodeOnePoleLowPass2: case kOpcodeOnePoleLowPass5:
      set({"cutoff", "exponent", "scale", "level", "gain"});
      break;
    case kOpcodeCompressor1: case kOpcodeCompressor2: case kOpcodeCompressor5:
    case kOpcodeCompressor6:
      set({"attack", "release", "threshold", "slope", "gain"});
      break;
    case kOpcodeGatedCurve: set({"p0", "p1", "p2", "p3", "p4"}); break;
    case kOpcodePeakingBand1: case kOpcodePeakingBand2: case kOpcodePeakingBand5:
    case kOpcodeLowShelf1: case kOpcodeLowShelf5: case kOpcodeHighShelf1: case kOpcodeHighShelf5:
    case kOpcodeLowPass1: case kOpcodeLowPass2:
    case kOpcodeLowPass5:
      set({"freq", "exponent", "scale", "shape", "level", "gain", "limit"});
      break;
    case kOpcodeShelfSaturator1: case kOpcodeShelfSaturator2:
      set({"level1", "gain1", "freq", "slope", "level2", "gain2", "drive", "knee", "argument",
           "factor"});
      break;
    // Describes the name alone, so the other 32 of the 36 data bytes have no field. The true
    // result still matters: it keeps SetFields from going on to the channel ops, whose default
    // would clear the count.
    case kOpcodeRecordOnly: set({}); break;
    // Leaves the row untouched, so that SetFields can try the channel ops next.
    default: return false;
  }
  return true;
}

// Multi-channel records: the name, the inputs as 12-byte triples from byte 8 (keywords in
// record order; "" leaves a triple unread and zero), then K and N, behind which the op indices
// and the entries follow.
void SetChannelFields(OpcodeRow* row) {
  // The two counts land right behind the last input, and their offsets must match the count words
  // in ShapeOf. For kOpcodePan1x2 master is at 8, pan at 20, the input count at 32 and the entry
  // count at 36, as in Var(36, 16, 36, 4, 32).
  auto set = [row](std::initializer_list<const char*> params, uint32_t first = 8) {
    row->field_count = 1;
    row->fields[0] = kName;
    uint32_t offset = first;
    for (const char* p : params) {
      // An unnamed triple gets no field but still takes its 12 bytes; otherwise the later inputs
      // and both counts would be placed too early.
      if (*p) row->fields[row->field_count++] = {p, FieldKind::kParam, offset};
      offset += 12;
    }
    row->fields[row->field_count++] = {"inputs", FieldKind::kInputCount, offset};
    row->fields[row->field_count++] = {"entry", FieldKind::kEntryCount, offset + 4};
  };
  switch (row->opcode) {
    case kOpcodeGain1x1: case kOpcodeDiagonal6: set({"master"}); break;
    case kOpcodeDiagonal5: set({"gain"}); break;
    case kOpcodeCrossfade2x1: set({"position"}); break;
    case kOpcodePan1x2: set({"master", "pan"}); break;
    case kOpcodeMap5To6: set({"gain", "level"}); break;
    case kOpcodeDualPan2x2: set({"master", "pan0", "pan1"}); break;
    case kOpcodePan1x5: set({"master", "angle", "second", "focus"}); break;
    case kOpcodeSixPan: set({"master", "angle", "second", "focus", "level"}); break;
    case kOpcodeDualSurroundPan:
      set({"master", "angle0", "angle1", "second0", "second1", "focus0", "focus1"}); break;
    // The unnamed first triple fills bytes 8 to 19, so p0 starts at 20. Nine triples end at 116,
    // where the input count stands, with the entry count at 120.
    case kOpcodeMatrix2x4: set({"", "p0", "p1", "p2", "p3", "p4", "p5", "p6", "p7"}); break;
    // The longest row of the table: the name, 13 inputs and two counts make 16 fields. The fields
    // array of a row must have room for that many, since the setters append without looking at its
    // size.
    case kOpcodeQuadSurroundPan:
      set({"master", "angle0", "second0", "focus0", "angle1", "second1", "focus1", "angle2",
           "second2", "focus2", "angle3", "second3", "focus3"});
      break;
    // With no inputs the two counts move up to bytes 8 and 12.
    case kOpcodeBoundLink: set({}); break;
    // A count of zero tells BuildTable that no setter has taken the opcode yet, so it goes on to
    // SetNodeFields. A setter that knows the opcode leaves at least the name, hence one or more.
    default: row->field_count = 0; break;
  }
}

// First link of the chain that fills a row's fields: the cases here, then the kernel ops, then the
// channel ops, and last the node ops, which BuildTable calls itself when the count is still zero.
void SetFields(OpcodeRow* row) {
  auto set = [row](std::initializer_list<RecordField> fields) {
    row->field_count = 1;
    row->fields[0] = kName;
    for (const RecordField& f : fields) row->fields[row->field_count++] = f;
  };
  switch (row->opcode) {
    case kOpcodeControl: set({{"default", FieldKind::kF32, 8}}); break;
    case kOpcodeOutput:
      set({{"input", FieldKind::kOpOrNone, 8}, {"arg", FieldKind::kU32, 12},
           {"const", FieldKind::kF32, 16}});
      break;
    case kOpcodeCue: set({{"target", FieldKind::kEventOp, 8}}); break;
    case kOpcodeEventCounter: case kOpcodeValueReturn: case kOpcodeEventSend: case kOpcodeBus1:
    // An empty list still leaves the name, so the count is 1 and the later setters do not take
    // these opcodes for unhandled ones.
    case kOpcodeBus2: case kOpcodeBus5: case kOpcodeBus6: set({}); break;
    case kOpcodeVectorControl:
      set({{"x", FieldKind::kF32, 8}, {"y", FieldKind::kF32, 12}, {"z", FieldKind::kF32, 16}});
      break;
    case kOpcodeValueSend: set({{"source", FieldKind::kOp, 8}}); break;
    case kOpcodeEventReturn: set({{"word", FieldKind::kU32, 8}}); break;
    case kOpcodeMix1: case kOpcodeMix2: case kOpcodeMix5: case kOpcodeMix6:
      set({{"source", FieldKind::kOp, 8}}); break;
    case kOpcodeRelay: set({{"target", FieldKind::kEventOp, 8}}); break;
    // The destination list starts with its count at byte 80, the word that ShapeOf multiplies by
    // 4. The five inputs before it are 12 bytes apart, from 16 to 64.
    case kOpcodeSource1: case kOpcodeSource2:
      set({{"set", FieldKind::kName, 8}, {"entry", FieldKind::kName, 12},
           {"pitch", FieldKind::kParam, 16}, {"rate", FieldKind::kParam, 28},
           {"level", FieldKind::kParam, 40}, {"gain", FieldKind::kParam, 52},
           {"start", FieldKind::kParam, 64}, {"done", FieldKind::kEventOpOrNone, 76},
           {"dest", FieldKind::kOpList, 80}});
      break;
    case kOpcodePolySource1: case kOpcodePolySource2:
      set({{"set", FieldKind::kName, 8}, {"entry", FieldKind::kName, 12},
           {"voices", FieldKind::kU32, 16}, {"pitch", FieldKind::kParam, 20},
           {"rate", FieldKind::kParam, 32}, {"level", FieldKind::kParam, 44},
           {"gain", FieldKind::kParam, 56}, {"done", FieldKind::kEventOpOrNone, 68},
           {"dest", FieldKind::kOpList, 72}});
      break;
    // The names' count sits at byte 16, between the fixed fields, while the names themselves lie
    // in the variable tail. The next fixed field therefore follows at byte 20 whatever the number
    // of names.
    case kOpcodeSampleSet:
      set({{"voices", FieldKind::kU32, 8}, {"set", FieldKind::kName, 12},
           {"entry", FieldKind::kNameList, 16}, {"select", FieldKind::kParam, 20},
           {"pitch", FieldKind::kParam, 32}, {"rate", FieldKind::kParam, 44},
           {"level", FieldKind::kParam, 56}, {"gain", FieldKind::kParam, 68},
           {"done", FieldKind::kEventOpOrNone, 80}, {"dest", FieldKind::kOpList, 84}});
      break;
    default:
      // The order is needed: SetChannelFields clears the count of an opcode it does not know, so
      // it may run only when the kernel setter has left the row alone.
      if (!SetKernelOpFields(row)) SetChannelFields(row);
      break;
  }
}

// Node records: keyword, kind and byte offset from the opcode word of every field.
void SetNodeFields(OpcodeRow* row) {
  using K = FieldKind;
  auto set = [row](std::initializer_list<RecordField> fields) {
    row->field_count = 1;
    row->fields[0] = kName;
    for (const RecordField& f : fields) row->fields[row->field_count++] = f;
  };
  // Offsets are written out because the fields differ in width: in these records a source takes 8
  // bytes, an input 12, a vector input 16 and an op index 4. Smooth has its source at 8 and cutoff
  // at 16, ending at 28, which agrees with Fixed(24).
  switch (row->opcode) {
    case kOpcodeCurve:
      set({{"x", K::kSource, 8}, {"exponent", K::kParam, 16}, {"point", K::kCurvePoints, 28}});
      break;
    case kOpcodeTable:
      set({{"x", K::kSource, 8}, {"start", K::kParam, 16}, {"value", K::kParamList, 28}});
      break;
    case kOpcodeSchmitt:
      set({{"x", K::kSource, 8}, {"threshold", K::kParam, 16}, {"width", K::kParam, 28},
           {"low", K::kParam, 40}, {"high", K::kParam, 52}, {"rising", K::kEventOpOrNone, 64},
           {"falling", K::kEventOpOrNone, 68}});
      break;
    case kOpcodeRolloff:
      set({{"x", K::kSource, 8}, {"rolloff", K::kParam, 16}, {"ceiling", K::kParam, 28},
           {"scale", K::kParam, 40}, {"reference", K::kParam, 52}, {"maximum", K::kParam, 64}});
      break;
    case kOpcodeRatio:
      set({{"speed", K::kParam, 8}, {"a", K::kOp, 20}, {"b", K::kOp, 24}, {"c", K::kOp, 28},
           {"d", K::kOp, 32}});
      break;
    // Three 16-byte stretches have no field: bytes 52 to 67, 116 to 131 and 180 to 195. They
    // belong to the record all the same, which is why it is 196 bytes long although the last field
    // ends at 180.
    case kOpcodeListener:
      set({{"bias", K::kParam, 8}, {"offset", K::kVectorInput, 20},
           {"direction", K::kVectorInput, 36}, {"source_origin", K::kVectorInput, 68},
           {"source_forward", K::kVectorInput, 84}, {"source_up", K::kVectorInput, 100},
           {"listener_origin", K::kVectorInput, 132}, {"listener_forward", K::kVectorInput, 148},
           {"listener_up", K::kVectorInput, 164}});
      break;
    case kOpcodeSlew:
      set({{"target", K::kSource, 8}, {"rise", K::kParam, 16}, {"hold", K::kParam, 28},
           {"fall", K::kParam, 40}, {"top", K::kEventOpOrNone, 52},
           {"hold_over", K::kEventOpOrNone, 56}, {"bottom", K::kEventOpOrNone, 60}});
      break;
    // Bytes 28 to 39 and 64 to 75 have no keyword, so a starts at 40 and not at 28, and b at 76
    // and not at 64.
    case kOpcodeFoldRamp:
      set({{"x", K::kSource, 8}, {"lo", K::kParam, 16}, {"a", K::kParam, 40},
           {"hi", K::kParam, 52}, {"b", K::kParam, 76}, {"exponent", K::kParam, 88}});
      break;
    case kOpcodeScript: set({{"program", K::kScript, 12}}); break;
    // The fields are not in byte order: the entry count is at 8, before the threshold at 12, and
    // the entries themselves start at 24.
    case kOpcodeChoice: set({{"threshold", K::kParam, 12}, {"entry", K::kChoiceEntries, 8}}); break;
    case kOpcodeRandom: set({{"low", K::kParam, 8}, {"high", K::kParam, 20}}); break;
    case kOpcodeProduct: case kOpcodeSum: case kOpcodeMax: case kOpcodeMin:
      set({{"input", K::kParamList, 8}}); break;
    case kOpcodeSpring:
      set({{"target", K::kSource, 8}, {"stiffness", K::kParam, 16}, {"damping", K::kParam, 28}});
      break;
    case kOpcodeQuantize:
      set({{"x", K::kSource, 8}, {"step", K::kParam, 16}, {"offset", K::kParam, 28}}); break;
    case kOpcodeSmooth: set({{"x", K::kSource, 8}, {"cutoff", K::kParam, 16}}); break;
    case kOpcodePow: set({{"x", K::kSource, 8}, {"exponent", K::kParam, 16}}); break;
    case kOpcodeCompose:
      set({{"x", K::kParam, 8}, {"y", K::kParam, 20}, {"z", K::kParam, 32},
           {"source", K::kOpOrNone, 44}});
      break;
    case kOpcodeAccumulate:
      set({{"start", K::kParam, 8}, {"rate", K::kParam, 20}, {"trigger", K::kParam, 32},
           {"target", K::kEventOpOrNone, 44}});
      break;
    case kOpcodeFraction: case kOpcodeSine: case kOpcodeReciprocal: case kOpcodeSlope:
    case kOpcodeHold: set({{"x", K::kSource, 8}}); break;
    case kOpcodeClosest: set({{"a", K::kOp, 8}, {"b", K::kOp, 12}, {"c", K::kOp, 16}}); break;
    // The source starts at 12 and not at 8; the word at byte 8 has no field.
    case kOpcodeProbe: set({{"source", K::kSource, 12}}); break;
    // Leaves the count at zero. In BuildTable only opcodes with a class get this far.
    default: break;
  }
}

// This and the other name functions return null for opcodes outside their group, which lets
// BuildTable ask them one after another.
const char* ChannelText(uint32_t op) {
  switch (op) {
    case kOpcodeGain1x1: return "mix1x1";
    case kOpcodePan1x2: return "pan2";
    case kOpcodePan1x5: return "pan5";
    case kOpcodeCrossfade2x1: return "xfade";
    case kOpcodeDualPan2x2: return "dualpan";
    case kOpcodeDualSurroundPan: return "dualsurround";
    case kOpcodeDiagonal5: return "diag5";
    case kOpcodeBoundLink: return "boundlink";
    case kOpcodeSixPan: return "pan6";
    case kOpcodeMap5To6: return "map5to6";
    case kOpcodeDiagonal6: return "diag6";
    case kOpcodeMatrix2x4: return "matrix2x4";
    case kOpcodeQuadSurroundPan: return "quadsurround";
    default: return nullptr;
  }
}

// The node ops' assembler names.
const char* NodeText(uint32_t op) {
  switch (op) {
    case kOpcodeCurve: return "curve";
    case kOpcodeTable: return "table";
    case kOpcodeSchmitt: return "schmitt";
    case kOpcodeRolloff: return "rolloff";
    case kOpcodeRatio: return "ratio";
    case kOpcodeListener: return "listener";
    case kOpcodeSlew: return "slew";
    case kOpcodeFoldRamp: return "foldramp";
    case kOpcodeScript: return "script";
    case kOpcodeChoice: return "choice";
    case kOpcodeRandom: return "random";
    case kOpcodeProduct: return "product";
    case kOpcodeSum: return "sum";
    case kOpcodeMin: return "min";
    case kOpcodeMax: return "max";
    case kOpcodeSpring: return "spring";
    case kOpcodeQuantize: return "quantize";
    case kOpcodeSmooth: return "smooth";
    case kOpcodePow: return "pow";
    case kOpcodeCompose: return "compose";
    case kOpcodeAccumulate: return "accumulate";
    case kOpcodeFraction: return "fraction";
    case kOpcodeSine: return "sine";
    case kOpcodeReciprocal: return "reciprocal";
    case kOpcodeSlope: return "slope";
    case kOpcodeHold: return "hold";
    case kOpcodeClosest: return "closest";
    case kOpcodeProbe: return "probe";
    default: return nullptr;
  }
}

// The kernel-backed ops' assembler names.
const char* KernelOpText(uint32_t op) {
  switch (op) {
    case kOpcodeGain: return "gain";
    case kOpcodeSampleLength: return "sample_length";
    case kOpcodeDirectControl: return "direct_control";
    case kOpcodeDelayLine1: return "delay1";
    case kOpcodeDelayLine2: return "delay2";
    case kOpcodeSaturator1: return "saturator1";
    case kOpcodeSaturator2: return "saturator2";
    case kOpcodeSaturator5: return "saturator5";
    case kOpcodeOnePoleLowPass1: return "onepole_lowpass1";
    case kOpcodeOnePoleHighPass1: return "onepole_highpass1";
    case kOpcodeOnePoleHighPass2: return "onepole_highpass2";
    case kOpcodeOnePoleLowPass2: return "onepole_lowpass2";
    case kOpcodeOnePoleLowPass5: return "onepole_lowpass5";
    case kOpcodeCompressor1: return "compressor1";
    case kOpcodeCompressor2: return "compressor2";
    case kOpcodeCompressor5: return "compressor5";
    case kOpcodeCompressor6: return "compressor6";
    case kOpcodeGatedCurve: return "gated_curve";
    case kOpcodePeakingBand1: return "peaking1";
    case kOpcodePeakingBand2: return "peaking2";
    case kOpcodePeakingBand5: return "peaking5";
    case kOpcodeLowShelf1: return "lowshelf1";
    case kOpcodeLowShelf5: return "lowshelf5";
    case kOpcodeHighShelf1: return "highshelf1";
    case kOpcodeHighShelf5: return "highshelf5";
    case kOpcodeLowPass1: return "lowpass1";
    case kOpcodeLowPass2: return "lowpass2";
    case kOpcodeLowPass5: return "lowpass5";
    case kOpcodeShelfSaturator1: return "shelf_saturator1";
    case kOpcodeShelfSaturator2: return "shelf_saturator2";
    case kOpcodeRecordOnly: return "record_only";
    default: return nullptr;
  }
}

// The assembler names of the interface ops, the ports, the buses and the mix outputs.
const char* CoreText(uint32_t op) {
  switch (op) {
    case kOpcodeControl: return "control";
    case kOpcodeOutput: return "output";
    case kOpcodeCue: return "cue";
    case kOpcodeEventCounter: return "counter";
    case kOpcodeVectorControl: return "vector";
    case kOpcodeValueReturn: return "value_return";
    case kOpcodeValueSend: return "value_send";
    case kOpcodeEventReturn: return "event_return";
    case kOpcodeEventSend: return "event_send";
    case kOpcodeBus1: return "bus1";
    case kOpcodeMix1: return "mix1";
    case kOpcodeBus2: return "bus2";
    case kOpcodeMix2: return "mix2";
    case kOpcodeBus5: return "bus5";
    case kOpcodeMix5: return "mix5";
    case kOpcodeBus6: return "bus6";
    case kOpcodeMix6: return "mix6";
    case kOpcodeRelay: return "relay";
    default: return nullptr;
  }
}

// The sample sources' assembler names.
const char* SourceText(uint32_t op) {
  switch (op) {
    case kOpcodePolySource1: return "poly1";
    case kOpcodePolySource2: return "poly2";
    case kOpcodeSampleSet: return "sampleset";
    case kOpcodeSource1: return "source1";
    case kOpcodeSource2: return "source2";
    default: return nullptr;
  }
}

// The range test comes first, so any number may be passed. kOpcodeMeasuredOnly is refused by name:
// it has an object size in the table but no class.
bool HasClass(uint32_t op) {
  if (op >= kOpcodeCount || op == kOpcodeMeasuredOnly) return false;
  return ShapeOf(op).object_size != 0;
}

// Builds a row for each opcode below kOpcodeCount, with or without a class, so the table can be
// indexed by opcode directly.
std::array<OpcodeRow, kOpcodeCount> BuildTable() {
  // Static because the rows keep pointers into it for as long as the table lives. Eight bytes hold
  // "op", up to five digits and the terminator.
  static char other_names[kOpcodeCount][8];
  // The zeroed rows matter: an opcode without a class never reaches a setter and must end with a
  // field count of 0.
  std::array<OpcodeRow, kOpcodeCount> table{};
  for (uint32_t op = 0; op < kOpcodeCount; ++op) {
    OpcodeRow& row = table[op];
    row.opcode = op;
    row.has_class = HasClass(op);
    const Shape shape = ShapeOf(op);
    row.data = row.has_class ? shape.data : Fixed(0);
    // The one row with an object size but no class. op_record_bytes frames such a record as 4
    // bytes, while op_record_object_size reports 24 for it.
    row.object_size = op == kOpcodeMeasuredOnly ? 24 : (row.has_class ? shape.object_size : 0);
    row.family = row.has_class ? FamilyOf(op) : OpFamily::kNone;
    row.flags = row.has_class ? FlagsOf(op) : 0;
    const char* text = CoreText(op);
    // The groups share no opcode, so at most one of these lookups gives a name. If one were ever
    // listed twice, the later lookup would win.
    if (const char* kernel_op = KernelOpText(op)) text = kernel_op;
    if (const char* source = SourceText(op)) text = source;
    if (const char* node = NodeText(op)) text = node;
    if (const char* channel = ChannelText(op)) text = channel;
    // Reached by the opcodes without a class, since those with one are all named above. Opcode 7,
    // if it had none, would be called "op7".
    if (!text) {
      std::snprintf(other_names[op], sizeof other_names[op], "op%u", op);
      text = other_names[op];
    }
    row.text = text;
    if (row.has_class) SetFields(&row);
    // Must follow SetFields, whose zero count is the sign that the opcode is still undescribed.
    if (row.has_class && row.field_count == 0) SetNodeFields(&row);
  }
  return table;
}

// The local static is built on the first call, and the language makes concurrent first calls wait
// for it. Pointers to its rows stay good until the program ends.
const std::array<OpcodeRow, kOpcodeCount>& Table() {
  static const std::array<OpcodeRow, kOpcodeCount> table = BuildTable();
  return table;
}

// Rows an op class of a tool or a test puts in place of the table's, by opcode.
std::array<std::atomic<const OpcodeRow*>, kOpcodeCount> registered_rows{};

}  // namespace

// Keeps the pointer and not a copy, so the row must outlive its use by any reader. Null brings the
// built row back, and an opcode out of range is ignored. The release store pairs with the acquire
// load in opcode_row, so a reader that sees the pointer also sees the row as filled in before the
// call.
void opcode_table_register_row(uint32_t opcode, const OpcodeRow* row) {
  if (opcode < kOpcodeCount) registered_rows[opcode].store(row, std::memory_order_release);
}

// Null is returned only for an opcode out of range. An opcode without a class still has a row, so
// callers have to test has_class as well.
const OpcodeRow* opcode_row(uint32_t opcode) {
  if (opcode >= kOpcodeCount) return nullptr;
  if (const OpcodeRow* own = registered_rows[opcode].load(std::memory_order_acquire)) return own;
  return &Table()[opcode];
}

// Goes through the opcodes in order but compares the name of the row in force. A registered row is
// found by its own text, and the built name it hides no longer matches. A registered row's text
// must therefore not be null.
const OpcodeRow* opcode_row_by_text(const char* name) {
  for (const OpcodeRow& table_row : Table()) {
    const OpcodeRow* row = opcode_row(table_row.opcode);
    if (std::strcmp(row->text, name) == 0) return row;
  }
  return nullptr;
}

// Returns the whole length with the opcode word included, or 0 with fault set when the record does
// not fit in the available bytes. On success fault is null and the length is at least 4, so a
// caller stepping through records always moves on.
uint64_t op_record_bytes(const uint8_t* record, uint64_t available, const char** fault) {
  *fault = nullptr;
  if (available < 4) {
    *fault = "record past end";
    return 0;
  }
  const OpcodeRow* row = opcode_row(load_be32(record));
  // Unknown opcodes and those without a class count as one bare word and are not a fault.
  if (!row || !row->has_class) return 4;
  const FramingRule& r = row->data;
  uint64_t d = r.base;
  // Both counts are added in 64 bits, because a large count from the record would wrap in 32: 48 *
  // 0x10000000 is already 0x300000000.
  for (const auto& [mul, word] : {std::pair{r.mul1, r.word1}, std::pair{r.mul2, r.word2}}) {
    // Without this skip a fixed rule would go on to test and read word 0, which is the opcode
    // itself.
    if (mul == 0) continue;
    // The count word has to lie inside the available bytes before it is read; having room for the
    // opcode alone proves nothing about a count at byte 168.
    if (uint64_t{word} + 4 > available) {
      *fault = "W past end";
      return 0;
    }
    d += uint64_t{mul} * load_be32(record + word);
  }
  // Checked after both counts are added, so a returned length lies wholly within the available
  // bytes. A record that ends exactly at the limit is accepted.
  if (4 + d > available) {
    *fault = "record past end";
    return 0;
  }
  return 4 + d;
}

// Gives the object's size, not the record's. With fewer than 4 bytes the opcode is not read and
// kNoIndex is looked up in its place.
uint64_t op_record_object_size(const uint8_t* record, uint64_t available) {
  const OpcodeRow* row = opcode_row(available >= 4 ? load_be32(record) : kNoIndex);
  if (!row) return 0;
  if (row->opcode == kOpcodeSampleSet) {
    // The object grows by 4 bytes for each entry name, counted at byte 16, so 3 names give 44 + 12
    // = 56. Reading that count takes 20 bytes; a shorter record gets the size without names.
    return available >= 20 ? 44 + 4 * uint64_t{load_be32(record + 16)} : 44;
  }
  return row->object_size;
}

}  // namespace title
