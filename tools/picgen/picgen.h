// picgen: the start-up pictures from their text description. A picture is a vertical background
// gradient with glowing paths (polylines and regular polygons) drawn over it in the game's neon
// style. Colours are authored as the intensity wanted on screen; the programs that draw these
// pictures square each texel, so every texel stores the square root of its intensity.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "runtime/ui/presenter.h"

namespace prismora::picgen {

struct Rgb {
  float r = 0, g = 0, b = 0;
};
struct Point {
  float x = 0, y = 0;
};

// A glowing path: a white-hot core `width` pixels to each side of the line, and a halo of the
// path's colour falling off over `glow` pixels.
struct GlowPath {
  std::vector<Point> points;
  bool closed = false;
  Rgb colour;
  float width = 1;
  float glow = 0;
};

struct PictureSpec {
  std::string file;  // plain PNG file name, written into the output folder
  uint32_t width = 0;
  uint32_t height = 0;
  Rgb top;     // background at the top row
  Rgb bottom;  // background at the bottom row
  std::vector<GlowPath> paths;
};

struct SourceError {
  std::string file;
  int64_t line = 0;
  std::string message;
  std::string ToString() const;  // "file:line: message"
};

// Reads a description (TOML: [[picture]] tables with [[picture.path]] and [[picture.ring]]
// entries). Every fault names the file and line.
std::optional<SourceError> ReadPictures(const std::string& path, std::vector<PictureSpec>& out);
std::optional<SourceError> ParsePictures(const std::string& text, const std::string& source_name,
                                         std::vector<PictureSpec>& out);

// Renders the picture as 8-bit RGBA, opaque, each channel round(255 sqrt(intensity)) with the
// intensity limited to 0..1.
zev::ui::RawImage RenderPicture(const PictureSpec& spec);

}  // namespace prismora::picgen
