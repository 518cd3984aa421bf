// The families of initializers and exit routines that the modules' blocks are made of. Each
// initializer family builds one global completely and then, as its last step, registers exactly
// one exit routine; a block's initializer is usually one call of a family:
//
//   TunableFloat player_speed;
//   void player_speed_construct() { global_float_tunable(player_speed, "player_speed", 4, 0, 10); }
//   constexpr GlobalInitializer kInitializers[] = {{140, player_speed_construct}, ...};
#pragma once

#include <cstdint>

#include "foundation/named_var.h"
#include "foundation/global_construction.h"

namespace title {

// The extra word the four-float tunables' modifier gives them (the same for all of them).
inline constexpr float kVec4ModifierExtra = 1.0f;

// Flag tunable: value = default = the flag. Exit: named_var_exit.
void global_flag_tunable(TunableFlag& var, const char* name, bool value);
// Int tunable built by the constructor with an integer range modifier. Exit: named_var_exit.
void global_int_tunable(TunableInt& var, const char* name, int32_t value, int32_t min,
                        int32_t max);
// Inline int tunable: no range (flag bit clear, min = max = extra = 0). Exit: named_var_exit.
void global_inline_int_tunable(TunableInt& var, const char* name, int32_t value);
// Float tunable built by the constructor with a range modifier; the default is kept even when it
// lies outside the range. Exit: named_var_exit.
void global_float_tunable(TunableFloat& var, const char* name, float value, float min, float max);
// Inline float tunable: no range (min = max = extra = kOrigin). Exit: named_var_exit.
void global_inline_float_tunable(TunableFloat& var, const char* name, float value);
// Three-float tunable: value = default = (x, y, z). Exit: named_var_exit.
void global_vec3_tunable(TunableVec3& var, const char* name, float x, float y, float z);
// Four-float tunable built by the constructor with the four-float modifier. Exit: named_var_exit.
void global_vec4_tunable(TunableVec4& var, const char* name, float x, float y, float z, float w);
// Command entry: records the routine and its argument. Exit: named_var_exit.
void global_command_entry(CommandEntry& var, const char* name, CommandRoutine routine,
                          int32_t argument);
// Variable reference with an integer value: storage, value = default = the number.
// Exit: named_var_exit.
void global_var_ref_int(NamedVarRefInt& var, const char* name, void* storage, int32_t value);
// The registry's sentinel: type 0, so the ring built through it so far stays as it is.
// Exit: registry_head_exit.
void global_registry_head();

// The registry's sentinel (index 432, after every variable linked through it).
InitializerBlock registry_head_initializers();

// Exit routines.
void named_var_exit(void* var);       // named_var_destroy of the variable
void registry_head_exit(void* head);  // the same for the sentinel
void empty_exit_routine(void* object);  // a global whose teardown has nothing to do
void event_close_exit(void* word);      // event_close_checked of an event's handle word

}  // namespace title
