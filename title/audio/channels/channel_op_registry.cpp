/*
 * Fills a caller-owned table, indexed by opcode, with the class info of the multi-channel ops. The
 * writes are unchecked, so the array must reach past the largest of these opcodes; slots of other
 * opcodes are left as they were.
 */
#include "audio/channels/channel_ops.h"

namespace title::channels {

void register_channel_op_classes(OpClassInfo* classes) {
  classes[kOpcodeGain1x1] = op_class_info<Gain1x1Op>();
  classes[kOpcodePan1x2] = op_class_info<Pan1x2Op>();
  classes[kOpcodePan1x5] = op_class_info<Pan1x5Op>();
  classes[kOpcodeCrossfade2x1] = op_class_info<Crossfade2x1Op>();
  classes[kOpcodeDualPan2x2] = op_class_info<DualPan2x2Op>();
  classes[kOpcodeDualSurroundPan] = op_class_info<DualSurroundPanOp>();
  classes[kOpcodeDiagonal5] = op_class_info<Diagonal5Op>();
  classes[kOpcodeBoundLink] = op_class_info<BoundLinkOp>();
  classes[kOpcodeSixPan] = op_class_info<SixPanOp>();
  classes[kOpcodeMap5To6] = op_class_info<Map5To6Op>();
  classes[kOpcodeDiagonal6] = op_class_info<Diagonal6Op>();
  classes[kOpcodeMatrix2x4] = op_class_info<Matrix2x4Op>();
  classes[kOpcodeQuadSurroundPan] = op_class_info<QuadSurroundPanOp>();
}

}  // namespace title::channels
