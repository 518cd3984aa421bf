// The six views: each builds its transform and uploads it to vertex registers c0..c3 (column
// packed: register i holds column i of the row-vector matrix), where it stays in force for every
// later draw until another view runs.
#pragma once

#include "foundation/named_var.h"
#include "foundation/vector_types.h"

namespace title {

// The scene camera's camera-to-world matrix; the free camera while free look is on.
extern Mat4 camera_matrix;
// The camera the last scene view used (the player's stick frame reads its up row).
extern Mat4 scene_camera_matrix;

// View inputs written by the game update.
extern Point2 view_centre;
extern Point2 view_offset;
extern float view_zoom;
// Shares of the screen's height (each 0..0.5) the scene leaves at the top (for the game's
// scoreboard) and at the bottom: the scene is shrunk into the rest of the screen, centred across
// it, so nothing in play lies under the HUD.
extern float view_fit_top;
extern float view_fit_bottom;

// Registry tunables and switches, read at every call; the global construction gives them their
// names, defaults (render_constants.h) and ranges. A zero or NaN divisor (and zoom) is raised to
// a small minimum at use.
extern TunableFlag free_look;            // default 0: the scene view takes camera_matrix
extern TunableFlag layout_camera_fixed;  // default 1: the layout view ignores free look
extern TunableFloat fov_divisor;         // default kLevelHigh, kLevelLow..kTunableRangeMax
extern TunableFloat projection_scale;    // default kLevelHigh, kLevelLow..kTunableRangeMax
extern TunableFloat projection_shift_x;  // default kLevelLow, kShiftMin..kTunableRangeMax
extern TunableFloat projection_shift_y;  // default kLevelLow, kShiftMin..kTunableRangeMax
extern TunableFloat layout_target_y;     // default kLevelLow, kLayoutRangeMin..kLayoutRangeMax
extern TunableFloat layout_eye_y;        // default kLevelLow, kLayoutRangeMin..kLayoutRangeMax
extern TunableFloat layout_eye_z;        // default kLayoutEyeZDefault, kLevelLow..kLayoutEyeZMax

// The matrices the views upload, built without touching the device (the uploads transpose them).
Mat4 scene_view_projection();  // also updates camera_matrix and scene_camera_matrix
Mat4 layout_view_projection();
Mat4 overlay_view_projection();
Mat4 background_view_matrix();
Mat4 screen_view_matrix();

void shader_constants_set();
void shader_constants_set_layout();
void shader_constants_set_overlay();
void shader_constants_set_background();
void shader_constants_set_screen();
void shader_constants_set_identity();

}  // namespace title
