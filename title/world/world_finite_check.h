// A debug build's check, once per world frame (the world harness runs it in every build), that no
// grid position, grid vertex or written particle vertex has gone non-finite: such a value never
// comes back (no clamp or comparison catches a NaN), so the first frame it appears in is logged.
#pragma once

namespace title {

// True when every grid position of the frame's write slot, every vertex of the frame's grid line
// and point buffers and every particle vertex written this frame is finite; otherwise logs the
// first bad one (once per run) and gives false.
bool world_values_finite();

}  // namespace title
