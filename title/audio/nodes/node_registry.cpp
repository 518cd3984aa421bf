// Opcode -> node class. `control` (opcode 0) is the graph core's control op, which serves as
// the control value: its set_value and flag 0x200 are there.
#include "audio/graph/graph.h"
#include "audio/nodes/node_classes.h"
#include "audio/nodes/script_op.h"

namespace title {

namespace {

template <typename Op>
OpClassInfo Info() {
  return {&op_construct<Op>, static_cast<uint32_t>(sizeof(Op))};
}

}  // namespace

void register_node_op_classes(OpClassInfo* classes) {
  classes[19] = Info<BreakpointCurveOp>();
  classes[49] = Info<IndexedTableOp>();
  classes[48] = Info<ThresholdTriggerOp>();
  classes[22] = Info<RolloffGainOp>();
  classes[176] = Info<ProjectedRatioOp>();
  classes[21] = Info<ListenerRelativeOp>();
  classes[46] = Info<SlewHoldOp>();
  classes[23] = Info<FoldedRampOp>();
  classes[169] = Info<ScriptOp>();
  classes[170] = Info<WeightedChoiceOp>();
  classes[29] = Info<RandomOp>();
  classes[31] = Info<CombinerOp>();
  classes[32] = Info<CombinerOp>();
  classes[36] = Info<CombinerOp>();
  classes[37] = Info<CombinerOp>();
  classes[30] = Info<SpringFollowerOp>();
  classes[39] = Info<LazyFunctionOp>();
  classes[24] = Info<ControlLowpassOp>();
  classes[35] = Info<PowOp>();
  classes[26] = Info<ComposeVectorOp>();
  classes[174] = Info<AccumulatorOp>();
  classes[38] = Info<LazyFunctionOp>();
  classes[41] = Info<LazyFunctionOp>();
  classes[45] = Info<LazyFunctionOp>();
  classes[172] = Info<SlopeOp>();
  classes[177] = Info<SampleHoldOp>();
  classes[171] = Info<SegmentClosestPointOp>();
  classes[175] = Info<ProbeOp>();
}

}  // namespace title
