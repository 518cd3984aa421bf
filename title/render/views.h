// The six views: each builds its transform and uploads it to vertex registers c0..c3 (column
// packed: register i holds column i of the row-vector matrix), where it stays in force for every
// later draw until another view runs.
#pragma once

#include "title/foundation/vector_types.h"

namespace title {

// The scene camera's camera-to-world matrix; the free camera while free look is on.
extern Mat4 camera_matrix;
// The camera the last scene view used (the player's stick frame reads its up row).
extern Mat4 scene_camera_matrix;

// View inputs written by the game update.
extern Point2 view_centre;
extern Point2 view_offset;
extern float view_zoom;

// Tunables and switches (registry storages), read at every call.
extern bool free_look;
extern bool layout_camera_fixed;
extern float fov_divisor;
extern float projection_scale;
extern float projection_shift_x;
extern float projection_shift_y;
extern float layout_target_y;
extern float layout_eye_y;
extern float layout_eye_z;

// The matrices the views upload, built without touching the device (the uploads transpose them).
Mat4 scene_view_projection();   // also updates camera_matrix and scene_camera_matrix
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
