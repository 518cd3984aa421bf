// Opcode -> sample-source class.
#include "audio/graph/graph.h"
#include "audio/sources/source_classes.h"
#include "audio/sources/source_reader.h"

namespace title {

// Writes five slots of the caller's table, indexed by opcode, so `classes` must extend past the
// highest of these opcodes; other slots keep what they held.
void register_source_op_classes(OpClassInfo* classes) {
  source_reader_register();
  // Both plain opcodes share one class, as both poly opcodes do below.
  classes[kOpcodeSource2] = op_class_info<PlainSampleSourceOp>();
  classes[kOpcodeSource1] = op_class_info<PlainSampleSourceOp>();
  classes[kOpcodePolySource2] = op_class_info<PolySampleSourceOp>();
  classes[kOpcodePolySource1] = op_class_info<PolySampleSourceOp>();
  classes[kOpcodeSampleSet] = op_class_info<SampleSetSourceOp>();
}

}  // namespace title
