// `GraphInstance`: one playing copy of a graph. A header (flags, list links and the
// `TickContext` the ops receive), followed in the same block by the inline area, where every op
// keeps its inline record at its inline offset; a separate state area holds the op states, and
// an optional kernel memory block the kernels' delay lines.
#pragma once

#include <cstdint>

namespace title {

class Graph;

// Instance flags; changed only under the owner manager's state lock.
inline constexpr uint32_t kInstanceCreated = 0x01;
inline constexpr uint32_t kInstanceStartRequested = 0x02;
inline constexpr uint32_t kInstancePlaying = 0x04;
inline constexpr uint32_t kInstanceStopRequested = 0x08;
inline constexpr uint32_t kInstanceFinished = 0x10;
inline constexpr uint32_t kInstancePauseRequested = 0x20;
inline constexpr uint32_t kInstancePaused = 0x40;
inline constexpr uint32_t kInstanceResumeRequested = 0x80;

struct TickContext {
  uint8_t hold_released = 0;
  uint8_t hold_set = 0;
  uint8_t pause_released = 0;
  uint8_t pause_set = 0;
  uint32_t tick_stamp = 0;
  uint16_t ticks_per_control_frame = 1;
  uint16_t tick_index = 0;
  float frame_position = 0.0f;
  float frame_position_step = 0.0f;
  // The sample of this tick at which a command starts its sound: set by a script around the
  // commands it sends for a request (where the request falls in the frame), 0 otherwise.
  uint16_t start_offset = 0;
  uint8_t* state_area_base = nullptr;
  float* sample_buffer_base = nullptr;
  uint8_t* kernel_memory_base = nullptr;
  uint32_t kernel_memory_words = 0;  // the kernels touch no ring past it
};

// The frame position an instance starts with.
inline constexpr float kFramePositionAtCreation = 0.0f;

struct alignas(16) GraphInstance {
  uint8_t unused_byte = 0;
  TickContext tick;
  Graph* graph = nullptr;
  uint8_t pause = 0;
  uint8_t previous_pause = 0;
  uint8_t hold = 0;
  uint8_t previous_hold = 0;
  uint8_t* inline_area = nullptr;
  uint8_t* state_area = nullptr;
  uint8_t* kernel_memory = nullptr;
  uint32_t flags = 0;  // under the state lock
  uint32_t inline_size = 0;
  uint32_t state_size = 0;
  uint32_t kernel_memory_size = 0;
  GraphInstance* active_previous = nullptr;
  GraphInstance* active_next = nullptr;
  GraphInstance* tick_previous = nullptr;
  GraphInstance* tick_next = nullptr;
  uint8_t in_tick_list = 0;
  uint8_t in_active_list = 0;
  // A request woke an op of the instance in this tick (see AudioOp::request_control_frame); the
  // control pass runs it and clears the mark.
  uint8_t request_woken = 0;

  // The inline record of the op whose inline offset is given.
  uint8_t* inline_record(uint32_t inline_offset) const { return inline_area + inline_offset; }
};
static_assert(sizeof(GraphInstance) % 16 == 0, "the inline area follows the header aligned");

// The instance whose inline area this is: the area follows its header in the same block.
inline GraphInstance* graph_instance_of_inline_area(uint8_t* inline_area) {
  return reinterpret_cast<GraphInstance*>(inline_area) - 1;
}

}  // namespace title
