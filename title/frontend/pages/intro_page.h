// The intro: two timed phases over the game scene, a splash picture fading in and out, then the
// logo springing open sideways with two fixed lines under it (and, in region group 0, a notice).
// A or Start only shortens a phase; the second phase's end resumes the audio and opens the main
// menu. While open it holds the front end's fade at rest so the main menu fades in after it.
#pragma once

#include <cstdint>

#include "flow/session_input.h"
#include "foundation/global_construction.h"
#include "foundation/named_var.h"
#include "frontend/game_flow_pages.h"  // menu_open_intro, which the flow opens

namespace title {

struct IntroState {
  uint8_t skip_second_phase;  // the first phase leads straight to the main menu; never set
  uint8_t second_phase;
  float spring_velocity;
  float spring_position;  // the logo's opening, 0 closed to 1 open
  float timer;            // time in the phase, in frame-time units
  float fade;             // the phase's fade-in
};

extern IntroState intro_state;

// The intro's tunables and its reset command (construction indexes 325 to 335).
extern TunableFloat intro_logo_y;
extern TunableFloat intro_logo_size;
extern TunableFloat intro_picture_level;
extern TunableFloat intro_text_width;
extern TunableFloat intro_text_dy;
extern TunableFlag intro_notice_everywhere;
extern TunableFlag intro_hold_timer;
extern TunableFloat intro_spring_stiffness;
extern TunableFloat intro_spring_damping;
extern CommandEntry intro_cmd_reset;
extern TunableFloat banner_level;

// A phase lasts this long in frame-time units; A or Start raises the timer to the skip time,
// where the picture's fade-out begins (the draw's end slope fades it over the last half unit), so
// a press in each phase reaches the main menu in about a second.
inline constexpr float INTRO_PHASE_TIME = 4.0f;
inline constexpr float INTRO_SKIP_TIME = 3.5f;

void intro_input(SessionInput* controls);
void intro_draw();
// The reset command: the spring and the fade back to rest.
void intro_reset_command(int32_t argument);

// The banner page: the banner picture full screen; A or Start opens the main menu.
void menu_open_banner_page();
void banner_page_draw();

// True when the demonstration notice shows: region group 0, or forced.
bool intro_notice_shown();

InitializerBlock intro_initializers();

}  // namespace title
