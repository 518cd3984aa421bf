// Opcode -> node class. `control` is the graph core's control op, which serves as
// the control value: its set_value and flag 0x200 are there.
#include "audio/graph/graph.h"
#include "audio/graph/opcodes.h"
#include "audio/nodes/node_classes.h"
#include "audio/nodes/script_op.h"

namespace title {

// Writes by opcode into the caller's table, which must reach past the highest opcode used here.
// Entries for other opcodes are left as they were, and an entry already present for one of these
// opcodes is replaced.
void register_node_op_classes(OpClassInfo* classes) {
  classes[kOpcodeCurve] = op_class_info<BreakpointCurveOp>();
  classes[kOpcodeTable] = op_class_info<IndexedTableOp>();
  classes[kOpcodeSchmitt] = op_class_info<ThresholdTriggerOp>();
  classes[kOpcodeRolloff] = op_class_info<RolloffGainOp>();
  classes[kOpcodeRatio] = op_class_info<ProjectedRatioOp>();
  classes[kOpcodeListener] = op_class_info<ListenerRelativeOp>();
  classes[kOpcodeSlew] = op_class_info<SlewHoldOp>();
  classes[kOpcodeFoldRamp] = op_class_info<FoldedRampOp>();
  classes[kOpcodeScript] = op_class_info<ScriptOp>();
  classes[kOpcodeChoice] = op_class_info<WeightedChoiceOp>();
  classes[kOpcodeRandom] = op_class_info<RandomOp>();
  // Product, sum, max and min get identical entries, so the table alone does not tell the four
  // apart, and a change to the class reaches all of them.
  classes[kOpcodeProduct] = op_class_info<CombinerOp>();
  classes[kOpcodeSum] = op_class_info<CombinerOp>();
  classes[kOpcodeMax] = op_class_info<CombinerOp>();
  classes[kOpcodeMin] = op_class_info<CombinerOp>();
  classes[kOpcodeSpring] = op_class_info<SpringFollowerOp>();
  // The same class also serves fraction, sine and reciprocal further down, so these four rows
  // belong together although they are not adjacent.
  classes[kOpcodeQuantize] = op_class_info<LazyFunctionOp>();
  classes[kOpcodeSmooth] = op_class_info<ControlLowpassOp>();
  classes[kOpcodePow] = op_class_info<PowOp>();
  classes[kOpcodeCompose] = op_class_info<ComposeVectorOp>();
  classes[kOpcodeAccumulate] = op_class_info<AccumulatorOp>();
  classes[kOpcodeFraction] = op_class_info<LazyFunctionOp>();
  classes[kOpcodeSine] = op_class_info<LazyFunctionOp>();
  classes[kOpcodeReciprocal] = op_class_info<LazyFunctionOp>();
  classes[kOpcodeSlope] = op_class_info<SlopeOp>();
  classes[kOpcodeHold] = op_class_info<SampleHoldOp>();
  classes[kOpcodeClosest] = op_class_info<SegmentClosestPointOp>();
  classes[kOpcodeProbe] = op_class_info<ProbeOp>();
}

}  // namespace title
