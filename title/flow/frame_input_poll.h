// The flow's hold on the console's pads: their records live here and nowhere else, and each
// frame starts by polling them into the frame's input record (foundation/frame_input.h), which
// is all the rest of the title reads of them.
#pragma once

namespace title {

// The four pad records, none connected until the first poll (a step of the start-up).
void pads_init();
// Polls the four pads and publishes what they read as this frame's input record.
void frame_input_poll();

}  // namespace title
