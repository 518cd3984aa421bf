/*
 * Drives a voice as a pair: the ramp holds gain, rate and the input-active byte, while the reader
 * it names by offset in the instance's state area supplies the samples. Attaching only records
 * that offset, and each later call that needs the reader looks it up again. Starting and stopping
 * change both halves together so that their running states agree.
 */
#include "audio/sources/source_ramp.h"

#include "audio/sources/source_constants.h"
#include "audio/sources/source_reader.h"

namespace title {

namespace {

// Null means either that nothing is attached (kind -1) or that the state at the offset was never
// built as a reader.
SourceReader* Reader(const RampState* ramp, GraphInstance* instance) {
  if (ramp->input_kind == -1) return nullptr;
  return source_reader_at(instance->state_area, ramp->input_offset);
}

}  // namespace

void source_ramp_init(RampState* ramp, uint32_t channels, uint16_t inputs, uint8_t step_mode) {
  ramp_state_init(ramp, 0, channels, inputs, step_mode);
}

void source_ramp_attach(RampState* ramp, int32_t kind, uint32_t reader_offset) {
  ramp->input_kind = kind;
  ramp->input_offset = reader_offset;
  ramp->input_active = 0;
}

void source_ramp_set_rate(RampState* ramp, float rate) { ramp_state_set_input_value(ramp, rate); }

void source_ramp_set_gain(RampState* ramp, float gain) { ramp_state_set_target(ramp, gain); }

// The ramp's byte can still be set after the reader ran out of data, so the reader's own flag
// decides when there is one.
uint8_t source_ramp_is_running(const RampState* ramp, GraphInstance* instance) {
  if (!ramp->input_active) return 0;
  const SourceReader* reader = Reader(ramp, instance);
  return !reader || reader->running ? 1 : 0;
}

void source_ramp_set_start(RampState* ramp, GraphInstance* instance, uint32_t frame) {
  // The first tick of the new start glides up from silence: no click at the restart.
  ramp->last_gain = kFloorValue;
  if (SourceReader* reader = Reader(ramp, instance)) source_reader_seek(reader, frame);
}

void source_ramp_start(RampState* ramp, GraphInstance* instance) {
  ramp->last_gain = kFloorValue;
  SourceReader* reader = Reader(ramp, instance);
  if (!reader) return;
  // The ramp hands its rate over only while it plays: a stopped voice takes the latest now.
  source_reader_set_rate(reader, ramp->input_value);
  const uint32_t offset = instance->tick.start_offset;
  source_reader_start(reader, offset);
  // Takes the reader's delay, not the requested offset, because the reader caps it at the last
  // sample of the block.
  if (reader->running) ramp->start_offset = static_cast<uint8_t>(reader->delay);
  // A stopped reader refuses to start at the end of its data, and the ramp then stays inactive
  // too.
  ramp->input_active = reader->running;
}

void source_ramp_stop(RampState* ramp, GraphInstance* instance) {
  if (SourceReader* reader = Reader(ramp, instance)) source_reader_stop(reader);
  ramp->input_active = 0;
}

void source_ramp_destroy(RampState* ramp) {
  if (ramp->base.kind == kStateKindRamp) ramp_state_destroy(ramp);
}

}  // namespace title
