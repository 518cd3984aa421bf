#include "audio/graph/opcode_table.h"

#include <array>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <utility>

namespace title {

namespace {

constexpr FramingRule Fixed(uint32_t d) { return {d, 0, 0, 0, 0}; }
constexpr FramingRule Var(uint32_t base, uint32_t mul1, uint32_t word1, uint32_t mul2 = 0,
                          uint32_t word2 = 0) {
  return {base, mul1, word1, mul2, word2};
}

struct Shape {
  FramingRule data;
  uint32_t object_size;
};

// The framing of every opcode with a class; the rest are bare 4-byte records.
constexpr Shape ShapeOf(uint32_t op) {
  switch (op) {
    case 3: case 6: case 9: return {Fixed(4), 20};
    case 12: case 14: case 16: case 184: return {Fixed(4), 24};
    case 0: case 2: case 7: case 8: case 18: return {Fixed(8), 20};
    case 13: case 15: case 17: case 185: return {Fixed(8), 24};
    case 38: case 41: case 45: case 172: case 177: return {Fixed(12), 20};
    case 1: case 4: case 171: case 175: return {Fixed(16), 20};
    case 97: case 100: return {Fixed(16), 24};
    case 24: case 35: return {Fixed(24), 20};
    case 29: return {Fixed(28), 20};
    case 176: return {Fixed(32), 20};
    case 30: case 39: case 115: return {Fixed(36), 20};
    case 26: case 174: return {Fixed(44), 20};
    case 109: case 110: case 111: return {Fixed(52), 24};
    case 118: case 119: return {Fixed(56), 24};
    case 46: return {Fixed(60), 20};
    case 127: case 128: case 129: case 130: case 131: case 148: case 149: case 150: case 173:
    case 188: return {Fixed(64), 24};
    case 48: return {Fixed(68), 20};
    case 22: return {Fixed(72), 20};
    case 112: return {Fixed(76), 24};
    case 133: case 134: case 135: case 139: case 141: case 142: case 144: case 145: case 146:
    case 147: return {Fixed(88), 24};
    case 23: return {Fixed(96), 20};
    case 178: case 179: return {Fixed(124), 32};
    case 21: return {Fixed(192), 20};
    case 31: case 32: case 36: case 37: return {Var(8, 12, 8), 24};
    case 169: return {Var(12, 4, 12), 24};
    case 70: return {Var(12, 16, 12, 4, 8), 32};
    case 170: return {Var(20, 48, 8), 24};
    case 61: case 64: case 69: case 183: return {Var(24, 16, 24, 4, 20), 32};
    case 19: return {Var(28, 16, 28), 24};
    case 49: return {Var(28, 12, 28), 24};
    case 62: case 182: return {Var(36, 16, 36, 4, 32), 32};
    case 65: return {Var(48, 16, 48, 4, 44), 32};
    case 63: return {Var(60, 16, 60, 4, 56), 32};
    case 52: case 53: return {Var(72, 4, 72), 48};
    case 181: return {Var(72, 16, 72, 4, 68), 32};
    case 56: case 57: return {Var(80, 4, 80), 36};
    case 54: return {Var(84, 4, 16, 4, 84), 44};
    case 66: return {Var(96, 16, 96, 4, 92), 32};
    case 186: return {Var(120, 16, 120, 4, 116), 32};
    case 187: return {Var(168, 16, 168, 4, 164), 32};
    default: return {Fixed(0), 0};
  }
}

OpFamily FamilyOf(uint32_t op) {
  switch (op) {
    case 0: case 1: case 2: case 3: case 4: return OpFamily::kInterface;
    case 6: case 7: case 8: case 9: return OpFamily::kPort;
    case 12: case 14: case 16: case 184: return OpFamily::kBusPort;
    case 13: case 15: case 17: case 185: return OpFamily::kMixOutput;
    case 18: return OpFamily::kRelay;
    case 175: return OpFamily::kTest;
    default: return OpFamily::kOther;
  }
}

// Audio formats by channel count of the bus and mix-output kinds a to d (1, 2, 5, 6 channels).
constexpr uint32_t kAudioFormat1 = 0x00000800;
constexpr uint32_t kAudioFormat2 = 0x00001000;
constexpr uint32_t kAudioFormat5 = 0x00004000;
constexpr uint32_t kAudioFormat6 = 0x00008000;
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
constexpr uint32_t kTestOpFlags = kOpFlagListC | kAudioFormat1;

uint32_t FlagsOf(uint32_t op) {
  switch (op) {
    case 0: return 0x00000241;
    case 1: return 0x10000002;
    case 2: return 0x00400004;
    case 3: return 0x00000088;
    case 4: return 0x00000050;
    case 6: return 0x01400040;
    case 7: return 0x01800040;
    case 8: return 0x12400080;
    case 9: return 0x02800080;
    case 12: return kBusFlags | kAudioFormat1;
    case 14: return kBusFlags | kAudioFormat2;
    case 16: return kBusFlags | kAudioFormat5;
    case 184: return kBusFlags | kAudioFormat6;
    case 13: return kMixFlags | kAudioFormat1;
    case 15: return kMixFlags | kAudioFormat2;
    case 17: return kMixFlags | kAudioFormat5;
    case 185: return kMixFlags | kAudioFormat6;
    case 18: return 0x90000080;
    case 19: case 21: case 22: case 23: case 24: case 26: case 29: case 30: case 31: case 32:
    case 35: case 36: case 37: case 38: case 39: case 41: case 45: case 46: case 48: case 49:
    case 170: case 171: case 172: case 174: case 175: case 176: case 177:
      return kNodeOpFlags;
    case 169: return 0x90000080;  // script: lists A and B, accepts events
    case 61: case 64: return kChannelFlags | kAudioFormat1;
    case 62: case 65: return kChannelFlags | kAudioFormat2;
    case 186: return kChannelFlags | kAudioFormat4;
    case 63: case 66: case 69: case 187: return kChannelFlags | kAudioFormat5;
    case 181: case 182: case 183: return kChannelFlags | kAudioFormat6;
    case 70: return 0x00010000;  // no state and no tick: in no list
    case 97: case 100: case 109: case 110: case 111: case 112: case 118: case 119: case 127:
    case 128: case 129: case 130: case 131: case 133: case 134: case 135: case 139: case 141:
    case 142: case 144: case 145: case 146: case 147: case 148: case 149: case 150: case 173:
    case 178: case 179:
      return kKernelOpFlags;
    case 188: return kKernelOpFlags | kOpFlagEvent;
    case 52: case 54: case 56: return kSourceFlags | kAudioFormat1;
    case 53: case 57: return kSourceFlags | kAudioFormat2;
    default: return 0;
  }
}

constexpr RecordField kName{"", FieldKind::kName, 4};

// Kernel-backed records: the name, then input triples from byte 8 (keywords in record order);
// the delay lines put their maximum delay in front of them. False for other opcodes.
bool SetKernelOpFields(OpcodeRow* row) {
  auto set = [row](std::initializer_list<const char*> params, uint32_t first = 8) {
    row->field_count = 1;
    row->fields[0] = kName;
    if (first != 8) row->fields[row->field_count++] = {"max", FieldKind::kF32, 8};
    uint32_t offset = first;
    for (const char* p : params) {
      row->fields[row->field_count++] = {p, FieldKind::kParam, offset};
      offset += 12;
    }
  };
  switch (row->opcode) {
    case 97: set({"gain"}); break;
    case 100: set({"length"}); break;
    case 112: set({"dry", "wet", "phase", "rate", "depth", "feedback"}); break;
    case 118: case 119: set({"delay", "feedback", "wet", "dry"}, 12); break;
    case 109: case 110: case 111: set({"drive", "knee", "argument", "factor"}); break;
    case 127: case 128: case 129: case 130: case 131:
      set({"cutoff", "exponent", "scale", "level", "gain"});
      break;
    case 148: case 149: case 150: case 173:
      set({"attack", "release", "threshold", "slope", "gain"});
      break;
    case 188: set({"p0", "p1", "p2", "p3", "p4"}); break;
    case 133: case 134: case 135: case 139: case 141: case 142: case 144: case 145: case 146:
    case 147:
      set({"freq", "exponent", "scale", "shape", "level", "gain", "limit"});
      break;
    case 178: case 179:
      set({"level1", "gain1", "freq", "slope", "level2", "gain2", "drive", "knee", "argument",
           "factor"});
      break;
    case 115: set({}); break;
    default: return false;
  }
  return true;
}

// Multi-channel records: the name, the inputs as 12-byte triples from byte 8 (keywords in
// record order; "" leaves a triple unread and zero), then K and N, behind which the op indices
// and the entries follow.
void SetChannelFields(OpcodeRow* row) {
  auto set = [row](std::initializer_list<const char*> params, uint32_t first = 8) {
    row->field_count = 1;
    row->fields[0] = kName;
    uint32_t offset = first;
    for (const char* p : params) {
      if (*p) row->fields[row->field_count++] = {p, FieldKind::kParam, offset};
      offset += 12;
    }
    row->fields[row->field_count++] = {"inputs", FieldKind::kInputCount, offset};
    row->fields[row->field_count++] = {"entry", FieldKind::kEntryCount, offset + 4};
  };
  switch (row->opcode) {
    case 61: case 183: set({"master"}); break;
    case 69: set({"gain"}); break;
    case 64: set({"position"}); break;
    case 62: set({"master", "pan"}); break;
    case 182: set({"gain", "level"}); break;
    case 65: set({"master", "pan0", "pan1"}); break;
    case 63: set({"master", "angle", "second", "focus"}); break;
    case 181: set({"master", "angle", "second", "focus", "level"}); break;
    case 66: set({"master", "angle0", "angle1", "second0", "second1", "focus0", "focus1"}); break;
    case 186: set({"", "p0", "p1", "p2", "p3", "p4", "p5", "p6", "p7"}); break;
    case 187:
      set({"master", "angle0", "second0", "focus0", "angle1", "second1", "focus1", "angle2",
           "second2", "focus2", "angle3", "second3", "focus3"});
      break;
    case 70: set({}); break;
    default: row->field_count = 0; break;
  }
}

void SetFields(OpcodeRow* row) {
  auto set = [row](std::initializer_list<RecordField> fields) {
    row->field_count = 1;
    row->fields[0] = kName;
    for (const RecordField& f : fields) row->fields[row->field_count++] = f;
  };
  switch (row->opcode) {
    case 0: set({{"default", FieldKind::kF32, 8}}); break;
    case 1:
      set({{"input", FieldKind::kOpOrNone, 8}, {"arg", FieldKind::kU32, 12},
           {"const", FieldKind::kF32, 16}});
      break;
    case 2: set({{"target", FieldKind::kEventOp, 8}}); break;
    case 3: case 6: case 9: case 12: case 14: case 16: case 184: set({}); break;
    case 4:
      set({{"x", FieldKind::kF32, 8}, {"y", FieldKind::kF32, 12}, {"z", FieldKind::kF32, 16}});
      break;
    case 7: set({{"source", FieldKind::kOp, 8}}); break;
    case 8: set({{"word", FieldKind::kU32, 8}}); break;
    case 13: case 15: case 17: case 185: set({{"source", FieldKind::kOp, 8}}); break;
    case 18: set({{"target", FieldKind::kEventOp, 8}}); break;
    case 56: case 57:
      set({{"set", FieldKind::kName, 8}, {"entry", FieldKind::kName, 12},
           {"pitch", FieldKind::kParam, 16}, {"rate", FieldKind::kParam, 28},
           {"level", FieldKind::kParam, 40}, {"gain", FieldKind::kParam, 52},
           {"start", FieldKind::kParam, 64}, {"done", FieldKind::kEventOpOrNone, 76},
           {"dest", FieldKind::kOpList, 80}});
      break;
    case 52: case 53:
      set({{"set", FieldKind::kName, 8}, {"entry", FieldKind::kName, 12},
           {"voices", FieldKind::kU32, 16}, {"pitch", FieldKind::kParam, 20},
           {"rate", FieldKind::kParam, 32}, {"level", FieldKind::kParam, 44},
           {"gain", FieldKind::kParam, 56}, {"done", FieldKind::kEventOpOrNone, 68},
           {"dest", FieldKind::kOpList, 72}});
      break;
    case 54:
      set({{"voices", FieldKind::kU32, 8}, {"set", FieldKind::kName, 12},
           {"entry", FieldKind::kNameList, 16}, {"select", FieldKind::kParam, 20},
           {"pitch", FieldKind::kParam, 32}, {"rate", FieldKind::kParam, 44},
           {"level", FieldKind::kParam, 56}, {"gain", FieldKind::kParam, 68},
           {"done", FieldKind::kEventOpOrNone, 80}, {"dest", FieldKind::kOpList, 84}});
      break;
    default:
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
  switch (row->opcode) {
    case 19: set({{"x", K::kSource, 8}, {"exponent", K::kParam, 16}, {"point", K::kCurvePoints, 28}}); break;
    case 49: set({{"x", K::kSource, 8}, {"start", K::kParam, 16}, {"value", K::kParamList, 28}}); break;
    case 48:
      set({{"x", K::kSource, 8}, {"threshold", K::kParam, 16}, {"width", K::kParam, 28},
           {"low", K::kParam, 40}, {"high", K::kParam, 52}, {"rising", K::kEventOpOrNone, 64},
           {"falling", K::kEventOpOrNone, 68}});
      break;
    case 22:
      set({{"x", K::kSource, 8}, {"rolloff", K::kParam, 16}, {"ceiling", K::kParam, 28},
           {"scale", K::kParam, 40}, {"reference", K::kParam, 52}, {"maximum", K::kParam, 64}});
      break;
    case 176:
      set({{"speed", K::kParam, 8}, {"a", K::kOp, 20}, {"b", K::kOp, 24}, {"c", K::kOp, 28},
           {"d", K::kOp, 32}});
      break;
    case 21:
      set({{"bias", K::kParam, 8}, {"offset", K::kVectorInput, 20},
           {"direction", K::kVectorInput, 36}, {"source_origin", K::kVectorInput, 68},
           {"source_forward", K::kVectorInput, 84}, {"source_up", K::kVectorInput, 100},
           {"listener_origin", K::kVectorInput, 132}, {"listener_forward", K::kVectorInput, 148},
           {"listener_up", K::kVectorInput, 164}});
      break;
    case 46:
      set({{"target", K::kSource, 8}, {"rise", K::kParam, 16}, {"hold", K::kParam, 28},
           {"fall", K::kParam, 40}, {"top", K::kEventOpOrNone, 52},
           {"hold_over", K::kEventOpOrNone, 56}, {"bottom", K::kEventOpOrNone, 60}});
      break;
    case 23:
      set({{"x", K::kSource, 8}, {"lo", K::kParam, 16}, {"a", K::kParam, 40},
           {"hi", K::kParam, 52}, {"b", K::kParam, 76}, {"exponent", K::kParam, 88}});
      break;
    case 169: set({{"program", K::kScript, 12}}); break;
    case 170: set({{"threshold", K::kParam, 12}, {"entry", K::kChoiceEntries, 8}}); break;
    case 29: set({{"low", K::kParam, 8}, {"high", K::kParam, 20}}); break;
    case 31: case 32: case 36: case 37: set({{"input", K::kParamList, 8}}); break;
    case 30:
      set({{"target", K::kSource, 8}, {"stiffness", K::kParam, 16}, {"damping", K::kParam, 28}});
      break;
    case 39: set({{"x", K::kSource, 8}, {"step", K::kParam, 16}, {"offset", K::kParam, 28}}); break;
    case 24: set({{"x", K::kSource, 8}, {"cutoff", K::kParam, 16}}); break;
    case 35: set({{"x", K::kSource, 8}, {"exponent", K::kParam, 16}}); break;
    case 26:
      set({{"x", K::kParam, 8}, {"y", K::kParam, 20}, {"z", K::kParam, 32},
           {"source", K::kOpOrNone, 44}});
      break;
    case 174:
      set({{"start", K::kParam, 8}, {"rate", K::kParam, 20}, {"trigger", K::kParam, 32},
           {"target", K::kEventOpOrNone, 44}});
      break;
    case 38: case 41: case 45: case 172: case 177: set({{"x", K::kSource, 8}}); break;
    case 171: set({{"a", K::kOp, 8}, {"b", K::kOp, 12}, {"c", K::kOp, 16}}); break;
    case 175: set({{"source", K::kSource, 12}}); break;
    default: break;
  }
}

const char* ChannelText(uint32_t op) {
  switch (op) {
    case 61: return "mix1x1";
    case 62: return "pan2";
    case 63: return "pan5";
    case 64: return "xfade";
    case 65: return "dualpan";
    case 66: return "dualsurround";
    case 69: return "diag5";
    case 70: return "boundlink";
    case 181: return "pan6";
    case 182: return "map5to6";
    case 183: return "diag6";
    case 186: return "matrix2x4";
    case 187: return "quadsurround";
    default: return nullptr;
  }
}

// The node ops' assembler names.
const char* NodeText(uint32_t op) {
  switch (op) {
    case 19: return "curve";
    case 49: return "table";
    case 48: return "schmitt";
    case 22: return "rolloff";
    case 176: return "ratio";
    case 21: return "listener";
    case 46: return "slew";
    case 23: return "foldramp";
    case 169: return "script";
    case 170: return "choice";
    case 29: return "random";
    case 31: return "product";
    case 32: return "sum";
    case 37: return "min";
    case 36: return "max";
    case 30: return "spring";
    case 39: return "quantize";
    case 24: return "smooth";
    case 35: return "pow";
    case 26: return "compose";
    case 174: return "accumulate";
    case 38: return "fraction";
    case 41: return "sine";
    case 45: return "reciprocal";
    case 172: return "slope";
    case 177: return "hold";
    case 171: return "closest";
    case 175: return "probe";
    default: return nullptr;
  }
}

// The kernel-backed ops' assembler names.
const char* KernelOpText(uint32_t op) {
  switch (op) {
    case 97: return "gain";
    case 100: return "sample_length";
    case 112: return "direct_control";
    case 118: return "delay1";
    case 119: return "delay2";
    case 109: return "saturator1";
    case 110: return "saturator2";
    case 111: return "saturator5";
    case 127: return "onepole_lowpass1";
    case 128: return "onepole_highpass1";
    case 129: return "onepole_highpass2";
    case 130: return "onepole_lowpass2";
    case 131: return "onepole_lowpass5";
    case 148: return "compressor1";
    case 149: return "compressor2";
    case 150: return "compressor5";
    case 173: return "compressor6";
    case 188: return "gated_curve";
    case 133: return "peaking1";
    case 134: return "peaking2";
    case 135: return "peaking5";
    case 139: return "lowshelf1";
    case 141: return "lowshelf5";
    case 142: return "highshelf1";
    case 144: return "highshelf5";
    case 145: return "lowpass1";
    case 146: return "lowpass2";
    case 147: return "lowpass5";
    case 178: return "shelf_saturator1";
    case 179: return "shelf_saturator2";
    case 115: return "record_only";
    default: return nullptr;
  }
}

// The sample sources' assembler names.
const char* SourceText(uint32_t op) {
  switch (op) {
    case 52: return "poly1";
    case 53: return "poly2";
    case 54: return "sampleset";
    case 56: return "source1";
    case 57: return "source2";
    default: return nullptr;
  }
}

bool HasClass(uint32_t op) {
  if (op >= kOpcodeCount || op == 102) return false;
  return ShapeOf(op).object_size != 0;
}

std::array<OpcodeRow, kOpcodeCount> BuildTable() {
  static const char* const kTexts[] = {
      "control", "output", "cue", "counter", "vector", nullptr, "value_return", "value_send",
      "event_return", "event_send", nullptr, nullptr, "bus1", "mix1", "bus2", "mix2", "bus5",
      "mix5", "relay"};
  static char other_names[kOpcodeCount][8];
  std::array<OpcodeRow, kOpcodeCount> table{};
  for (uint32_t op = 0; op < kOpcodeCount; ++op) {
    OpcodeRow& row = table[op];
    row.opcode = op;
    row.has_class = HasClass(op);
    const Shape shape = ShapeOf(op);
    row.data = row.has_class ? shape.data : Fixed(0);
    row.object_size = op == 102 ? 24 : (row.has_class ? shape.object_size : 0);
    row.family = row.has_class ? FamilyOf(op) : OpFamily::kNone;
    row.flags = row.has_class ? FlagsOf(op) : 0;
    const char* text = op < std::size(kTexts) ? kTexts[op] : nullptr;
    if (op == 184) text = "bus6";
    if (op == 185) text = "mix6";
    if (const char* kernel_op = KernelOpText(op)) text = kernel_op;
    if (const char* source = SourceText(op)) text = source;
    if (const char* node = NodeText(op)) text = node;
    if (const char* channel = ChannelText(op)) text = channel;
    if (!text) {
      std::snprintf(other_names[op], sizeof other_names[op], "op%u", op);
      text = other_names[op];
    }
    row.text = text;
    if (row.has_class) SetFields(&row);
    if (row.has_class && row.field_count == 0) SetNodeFields(&row);
  }
  return table;
}

const std::array<OpcodeRow, kOpcodeCount>& Table() {
  static const std::array<OpcodeRow, kOpcodeCount> table = BuildTable();
  return table;
}

// Row 175 is the probe; with the test rows on it is the test-only sample player instead, an
// entry of a sample data set through its player and a ramp state (same framing).
const OpcodeRow& TestSampleRow() {
  static const OpcodeRow row = [] {
    OpcodeRow r = Table()[kTestSampleOpcode];
    r.text = "test_sample";
    r.flags = kTestOpFlags;
    r.field_count = 1;
    r.fields[0] = kName;
    r.fields[r.field_count++] = {"set", FieldKind::kName, 8};
    r.fields[r.field_count++] = {"entry", FieldKind::kName, 12};
    r.fields[r.field_count++] = {"rate", FieldKind::kF32, 16};
    return r;
  }();
  return row;
}

// Rows 97 and 100 are the gain and sample-length ops; with the test rows on they are the
// test-only tone (a sine through a ramp state whose target follows a control) and mix (a
// multi-channel state over two inputs), with the same framing.
const OpcodeRow& TestToneRow() {
  static const OpcodeRow row = [] {
    OpcodeRow r = Table()[97];
    r.text = "test_tone";
    r.family = OpFamily::kTest;
    r.flags = kTestOpFlags;
    r.field_count = 1;
    r.fields[0] = kName;
    r.fields[r.field_count++] = {"freq", FieldKind::kF32, 8};
    r.fields[r.field_count++] = {"level", FieldKind::kOpOrNone, 12};
    r.fields[r.field_count++] = {"glide", FieldKind::kU32, 16};
    return r;
  }();
  return row;
}

const OpcodeRow& TestMixRow() {
  static const OpcodeRow row = [] {
    OpcodeRow r = Table()[100];
    r.text = "test_mix";
    r.family = OpFamily::kTest;
    r.flags = kTestOpFlags;
    r.field_count = 1;
    r.fields[0] = kName;
    r.fields[r.field_count++] = {"a", FieldKind::kOp, 8};
    r.fields[r.field_count++] = {"b", FieldKind::kOp, 12};
    r.fields[r.field_count++] = {"gain", FieldKind::kF32, 16};
    return r;
  }();
  return row;
}

std::atomic<bool> test_rows{false};

}  // namespace

void opcode_table_use_test_rows(bool on) { test_rows.store(on, std::memory_order_relaxed); }

const OpcodeRow* opcode_row(uint32_t opcode) {
  if (opcode >= kOpcodeCount) return nullptr;
  if (test_rows.load(std::memory_order_relaxed)) {
    if (opcode == kTestSampleOpcode) return &TestSampleRow();
    if (opcode == 97) return &TestToneRow();
    if (opcode == 100) return &TestMixRow();
  }
  return &Table()[opcode];
}

const OpcodeRow* opcode_row_by_text(const char* name) {
  for (const OpcodeRow& table_row : Table()) {
    const OpcodeRow* row = opcode_row(table_row.opcode);
    if (std::strcmp(row->text, name) == 0) return row;
  }
  return nullptr;
}

uint64_t op_record_bytes(const uint8_t* record, uint64_t available, const char** fault) {
  *fault = nullptr;
  if (available < 4) {
    *fault = "record past end";
    return 0;
  }
  const OpcodeRow* row = opcode_row(load_be32(record));
  if (!row || !row->has_class) return 4;
  const FramingRule& r = row->data;
  uint64_t d = r.base;
  for (const auto& [mul, word] : {std::pair{r.mul1, r.word1}, std::pair{r.mul2, r.word2}}) {
    if (mul == 0) continue;
    if (uint64_t{word} + 4 > available) {
      *fault = "W past end";
      return 0;
    }
    d += uint64_t{mul} * load_be32(record + word);
  }
  if (4 + d > available) {
    *fault = "record past end";
    return 0;
  }
  return 4 + d;
}

uint64_t op_record_object_size(const uint8_t* record, uint64_t available) {
  const OpcodeRow* row = opcode_row(available >= 4 ? load_be32(record) : kNoIndex);
  if (!row) return 0;
  if (row->opcode == 54) return available >= 20 ? 44 + 4 * uint64_t{load_be32(record + 16)} : 44;
  return row->object_size;
}

float load_be_float(const uint8_t* p) {
  const uint32_t bits = load_be32(p);
  float v;
  std::memcpy(&v, &bits, 4);
  return v;
}

}  // namespace title
