// Opcode -> sample-source class.
#include "audio/graph/graph.h"
#include "audio/sources/source_classes.h"
#include "audio/sources/source_reader.h"

namespace title {

namespace {

template <typename Op>
OpClassInfo Info() {
  return {&op_construct<Op>, static_cast<uint32_t>(sizeof(Op))};
}

}  // namespace

void register_source_op_classes(OpClassInfo* classes) {
  source_reader_register();
  classes[kOpcodeSource2] = Info<PlainSampleSourceOp>();
  classes[kOpcodeSource1] = Info<PlainSampleSourceOp>();
  classes[kOpcodePolySource2] = Info<PolySampleSourceOp>();
  classes[kOpcodePolySource1] = Info<PolySampleSourceOp>();
  classes[kOpcodeSampleSet] = Info<SampleSetSourceOp>();
}

}  // namespace title
