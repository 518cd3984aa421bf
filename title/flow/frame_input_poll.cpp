/*
 * Keeps the pad records private and turns them, once per frame, into the published input record.
 */
#include "flow/frame_input_poll.h"

#include "foundation/frame_input.h"
#include "foundation/pad_reader.h"

namespace title {

namespace {

PadBlock pads;

}  // namespace

void pads_init() { input_init(pads); }

void frame_input_poll() {
  input_poll_pads(pads);
  frame_input_set(frame_input_read(pads));
}

}  // namespace title
