// What the session hands the front end each frame: the controls record built from the pads, and
// the front end's fade level that the session owns.
#pragma once

#include <cstdint>

namespace title {

// Bits of the held, pressed and raw pressed words.
inline constexpr uint32_t kInputStart = 0x1;
inline constexpr uint32_t kInputA = 0x2;
inline constexpr uint32_t kInputUp = 0x4;
inline constexpr uint32_t kInputDown = 0x8;
inline constexpr uint32_t kInputLeft = 0x10;
inline constexpr uint32_t kInputRight = 0x20;
inline constexpr uint32_t kInputBack = 0x40;  // B or Back
inline constexpr uint32_t kInputLeftShoulder = 0x80;
inline constexpr uint32_t kInputRightShoulder = 0x100;
inline constexpr uint32_t kInputLeftTrigger = 0x200;
inline constexpr uint32_t kInputRightTrigger = 0x400;
inline constexpr uint32_t kInputX = 0x800;
inline constexpr uint32_t kInputY = 0x1000;
inline constexpr uint32_t kInputRightStickUp = 0x2000;
inline constexpr uint32_t kInputRightStickDown = 0x4000;
inline constexpr uint32_t kInputRightStickLeft = 0x8000;
inline constexpr uint32_t kInputRightStickRight = 0x10000;

// The frame's controls, built on the stack by the session step and passed by pointer to the
// menu update, page input callbacks and item handlers.
struct SessionInput {
  int32_t pad_index;     // the highest pad holding Start or A this frame; -1 none
  uint32_t held;         // bits held now, over the pads read
  uint32_t pressed;      // bits newly held, after the cross-axis locks
  uint32_t pressed_raw;  // bits newly held, before the locks
  float left_y;          // sums over the pads read of the filtered values
  float right_y;
  float left_trigger;
  float right_trigger;
};

// The front end's fade level (the session's `menu_fade`): the brightness of the page; raised by
// the menu update, held at rest by the intro.
float session_menu_fade();
void session_set_menu_fade(float level);

// Set by the start-up before the intro opens; the intro clears it when it opens the main menu
// (the front end once called it frontend_intro_active).
extern uint8_t intro_active;

// Per frame: a value below the dead zone reads 0; at or beyond a clamp limit it reads the limit's
// replacement; NaN reads 0.
float pad_axis_filter(float value);

}  // namespace title
