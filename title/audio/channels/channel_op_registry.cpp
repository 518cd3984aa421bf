#include "audio/channels/channel_ops.h"

namespace title::channels {

namespace {

template <typename Op>
constexpr OpClassInfo Info() {
  return {&op_construct<Op>, static_cast<uint32_t>(sizeof(Op))};
}

}  // namespace

void register_channel_op_classes(OpClassInfo* classes) {
  classes[kGain1x1Opcode] = Info<Gain1x1Op>();
  classes[kPan1x2Opcode] = Info<Pan1x2Op>();
  classes[kPan1x5Opcode] = Info<Pan1x5Op>();
  classes[kCrossfade2x1Opcode] = Info<Crossfade2x1Op>();
  classes[kDualPan2x2Opcode] = Info<DualPan2x2Op>();
  classes[kDualSurroundPanOpcode] = Info<DualSurroundPanOp>();
  classes[kDiagonal5Opcode] = Info<Diagonal5Op>();
  classes[kBoundLinkOpcode] = Info<BoundLinkOp>();
  classes[kSixPanOpcode] = Info<SixPanOp>();
  classes[kMap5To6Opcode] = Info<Map5To6Op>();
  classes[kDiagonal6Opcode] = Info<Diagonal6Op>();
  classes[kMatrix2x4Opcode] = Info<Matrix2x4Op>();
  classes[kQuadSurroundPanOpcode] = Info<QuadSurroundPanOp>();
}

}  // namespace title::channels
