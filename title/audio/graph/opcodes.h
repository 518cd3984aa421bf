// The names of the op program's opcodes: every opcode with an op class, and the one that is
// measured without a class. The opcode table, the class registries and the tools name an
// opcode only through this list; the opcodes not listed are bare 4-byte records.
#pragma once

#include <cstdint>

namespace title {

// Opcodes 189 and above have no class; the table stops here.
inline constexpr uint32_t kOpcodeCount = 189;

// The interface ops: what the cue layer reads and drives.
inline constexpr uint32_t kOpcodeControl = 0;
inline constexpr uint32_t kOpcodeOutput = 1;
inline constexpr uint32_t kOpcodeCue = 2;
inline constexpr uint32_t kOpcodeEventCounter = 3;
inline constexpr uint32_t kOpcodeVectorControl = 4;

// Value and event links between instances.
inline constexpr uint32_t kOpcodeValueReturn = 6;
inline constexpr uint32_t kOpcodeValueSend = 7;
inline constexpr uint32_t kOpcodeEventReturn = 8;
inline constexpr uint32_t kOpcodeEventSend = 9;

// Bus ports and mix outputs of 1, 2, 5 and 6 channels (the port kinds a to d).
inline constexpr uint32_t kOpcodeBus1 = 12;
inline constexpr uint32_t kOpcodeMix1 = 13;
inline constexpr uint32_t kOpcodeBus2 = 14;
inline constexpr uint32_t kOpcodeMix2 = 15;
inline constexpr uint32_t kOpcodeBus5 = 16;
inline constexpr uint32_t kOpcodeMix5 = 17;
inline constexpr uint32_t kOpcodeBus6 = 184;
inline constexpr uint32_t kOpcodeMix6 = 185;
inline constexpr uint32_t kOpcodeRelay = 18;

// The control-rate nodes.
inline constexpr uint32_t kOpcodeCurve = 19;
inline constexpr uint32_t kOpcodeListener = 21;
inline constexpr uint32_t kOpcodeRolloff = 22;
inline constexpr uint32_t kOpcodeFoldRamp = 23;
inline constexpr uint32_t kOpcodeSmooth = 24;
inline constexpr uint32_t kOpcodeCompose = 26;
inline constexpr uint32_t kOpcodeRandom = 29;
inline constexpr uint32_t kOpcodeSpring = 30;
inline constexpr uint32_t kOpcodeProduct = 31;
inline constexpr uint32_t kOpcodeSum = 32;
inline constexpr uint32_t kOpcodePow = 35;
inline constexpr uint32_t kOpcodeMax = 36;
inline constexpr uint32_t kOpcodeMin = 37;
inline constexpr uint32_t kOpcodeFraction = 38;
inline constexpr uint32_t kOpcodeQuantize = 39;
inline constexpr uint32_t kOpcodeSine = 41;
inline constexpr uint32_t kOpcodeReciprocal = 45;
inline constexpr uint32_t kOpcodeSlew = 46;
inline constexpr uint32_t kOpcodeSchmitt = 48;
inline constexpr uint32_t kOpcodeTable = 49;
inline constexpr uint32_t kOpcodeScript = 169;
inline constexpr uint32_t kOpcodeChoice = 170;
inline constexpr uint32_t kOpcodeClosest = 171;
inline constexpr uint32_t kOpcodeSlope = 172;
inline constexpr uint32_t kOpcodeAccumulate = 174;
inline constexpr uint32_t kOpcodeProbe = 175;
inline constexpr uint32_t kOpcodeRatio = 176;
inline constexpr uint32_t kOpcodeHold = 177;

// The sample sources.
inline constexpr uint32_t kOpcodePolySource1 = 52;
inline constexpr uint32_t kOpcodePolySource2 = 53;
inline constexpr uint32_t kOpcodeSampleSet = 54;
inline constexpr uint32_t kOpcodeSource1 = 56;
inline constexpr uint32_t kOpcodeSource2 = 57;

// The multi-channel ops.
inline constexpr uint32_t kOpcodeGain1x1 = 61;
inline constexpr uint32_t kOpcodePan1x2 = 62;
inline constexpr uint32_t kOpcodePan1x5 = 63;
inline constexpr uint32_t kOpcodeCrossfade2x1 = 64;
inline constexpr uint32_t kOpcodeDualPan2x2 = 65;
inline constexpr uint32_t kOpcodeDualSurroundPan = 66;
inline constexpr uint32_t kOpcodeDiagonal5 = 69;
inline constexpr uint32_t kOpcodeBoundLink = 70;
inline constexpr uint32_t kOpcodeSixPan = 181;
inline constexpr uint32_t kOpcodeMap5To6 = 182;
inline constexpr uint32_t kOpcodeDiagonal6 = 183;
inline constexpr uint32_t kOpcodeMatrix2x4 = 186;
inline constexpr uint32_t kOpcodeQuadSurroundPan = 187;

// The kernel-backed ops.
inline constexpr uint32_t kOpcodeGain = 97;
inline constexpr uint32_t kOpcodeSampleLength = 100;
inline constexpr uint32_t kOpcodeSaturator1 = 109;
inline constexpr uint32_t kOpcodeSaturator2 = 110;
inline constexpr uint32_t kOpcodeSaturator5 = 111;
inline constexpr uint32_t kOpcodeDirectControl = 112;
inline constexpr uint32_t kOpcodeRecordOnly = 115;
inline constexpr uint32_t kOpcodeDelayLine1 = 118;
inline constexpr uint32_t kOpcodeDelayLine2 = 119;
inline constexpr uint32_t kOpcodeOnePoleLowPass1 = 127;
inline constexpr uint32_t kOpcodeOnePoleHighPass1 = 128;
inline constexpr uint32_t kOpcodeOnePoleHighPass2 = 129;
inline constexpr uint32_t kOpcodeOnePoleLowPass2 = 130;
inline constexpr uint32_t kOpcodeOnePoleLowPass5 = 131;
inline constexpr uint32_t kOpcodePeakingBand1 = 133;
inline constexpr uint32_t kOpcodePeakingBand2 = 134;
inline constexpr uint32_t kOpcodePeakingBand5 = 135;
inline constexpr uint32_t kOpcodeLowShelf1 = 139;
inline constexpr uint32_t kOpcodeLowShelf5 = 141;
inline constexpr uint32_t kOpcodeHighShelf1 = 142;
inline constexpr uint32_t kOpcodeHighShelf5 = 144;
inline constexpr uint32_t kOpcodeLowPass1 = 145;
inline constexpr uint32_t kOpcodeLowPass2 = 146;
inline constexpr uint32_t kOpcodeLowPass5 = 147;
inline constexpr uint32_t kOpcodeCompressor1 = 148;
inline constexpr uint32_t kOpcodeCompressor2 = 149;
inline constexpr uint32_t kOpcodeCompressor5 = 150;
inline constexpr uint32_t kOpcodeCompressor6 = 173;
inline constexpr uint32_t kOpcodeShelfSaturator1 = 178;
inline constexpr uint32_t kOpcodeShelfSaturator2 = 179;
inline constexpr uint32_t kOpcodeGatedCurve = 188;

// Measured as a 24-byte object with no data, though no class builds it.
inline constexpr uint32_t kOpcodeMeasuredOnly = 102;

}  // namespace title
