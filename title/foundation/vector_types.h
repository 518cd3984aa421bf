// The title's plain vector and matrix values: four-float vectors (x, y, z, w), two-float points
// and sixteen-float matrices in row-major order (element (i, j) at 4i + j).
#pragma once

namespace title {

struct Vec4 {
  float x;
  float y;
  float z;
  float w;
};

struct Point2 {
  float x;
  float y;
};

struct Mat4 {
  float m[16];
};

}  // namespace title
