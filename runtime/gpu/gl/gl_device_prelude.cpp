#include "runtime/gpu/gl/gl_device_internal.h"

namespace zev::gpu::gl {

// Clip space: the console's depth runs 0..w, GL's -w..w, so z becomes 2z - w. Targets keep their
// top row first, so clip y is negated. With the viewport transform off, positions are pixels of
// the bound target and become clip coordinates here (w kept so the divide still applies).
const char kVertexPrelude[] = R"(#version 330 core
layout(std140) uniform ZevVertexConstants { vec4 vc[256]; };
layout(std140) uniform ZevDeviceState { vec4 zev_target; vec4 zev_point; };
layout(location = 0) in vec4 in_position;
layout(location = 1) in vec4 in_normal;
layout(location = 2) in vec4 in_texcoord;
layout(location = 3) in vec4 in_color;
void zev_set_position(vec4 p) {
  if (zev_target.z != 0.0) {
    gl_Position = vec4(p.x, -p.y, 2.0 * p.z - p.w, p.w);
  } else {
    gl_Position = vec4(p.x * 2.0 / zev_target.x - p.w, p.y * 2.0 / zev_target.y - p.w,
                       2.0 * p.z - p.w, p.w);
  }
  gl_PointSize = zev_point.x;
}
#line 1
)";

const char kPixelPrelude[] = R"(#version 330 core
layout(std140) uniform ZevPixelConstants { vec4 pc[256]; };
layout(std140) uniform ZevDeviceState { vec4 zev_target; vec4 zev_point; };
uniform sampler2D s0; uniform sampler2D s1; uniform sampler2D s2; uniform sampler2D s3;
uniform sampler2D s4; uniform sampler2D s5; uniform sampler2D s6; uniform sampler2D s7;
uniform sampler2D s8; uniform sampler2D s9; uniform sampler2D s10; uniform sampler2D s11;
uniform sampler2D s12; uniform sampler2D s13; uniform sampler2D s14; uniform sampler2D s15;
layout(location = 0) out vec4 out_colour;
vec2 zev_point_coord() { return gl_PointCoord; }
#line 1
)";

}  // namespace zev::gpu::gl
