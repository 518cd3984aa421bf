/*
 * Turns a TOML description into picture specs and rasterises each spec into 8-bit RGBA on the CPU.
 * ReadPictures loads the text and hands it to ParsePictures, which walks the tables through one
 * Reader; the first fault stops the walk and comes back as the result. Rings are turned into
 * closed polylines while reading, so the renderer knows one kind of shape. RenderPicture keeps a
 * float buffer with four channels per pixel: three add up light, and the fourth is shared with
 * AddPath to hold the distance to the path in hand. Limiting to 0..1 and the square root come
 * last, once the light of the whole picture is summed.
 */
#include "tools/picgen/picgen.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <numbers>
#include <set>
#include <sstream>

#include <toml++/toml.h>

namespace prismora::picgen {
namespace {

// Limits that keep a description from asking for absurd work.
constexpr uint32_t kMaxSide = 8192;
// Points and centres may lie outside the picture, up to this far on either side of zero. The bound
// also keeps the pixel boxes in AddPath well inside the range of int.
constexpr float kMaxCoordinate = 65536.0f;
constexpr float kMaxColour = 4.0f;   // a channel may overdrive; the sum is limited to 1 anyway
constexpr float kMaxPixels = 1024.0f;  // widths and glows
constexpr int64_t kMaxPoints = 4096;
constexpr int64_t kMaxSides = 512;
// A ring with sides = 0 is a circle drawn with this many sides.
constexpr int64_t kCircleSides = 128;
// How far from a path its halo is still drawn, in glow radii.
constexpr float kHaloReach = 3.5f;
// The halo's strength at the core, and how much of the core is white rather than the colour.
constexpr float kHaloStrength = 0.55f;
constexpr float kCoreWhiteness = 0.55f;

int64_t LineOf(const toml::node& n) { return static_cast<int64_t>(n.source().begin.line); }

// Checks TOML nodes and copies them into the picture structs. The bool methods return false once a
// fault is recorded, and callers pass that false straight up, so fields read before the fault stay
// filled in.
class Reader {
 public:
  explicit Reader(std::string name) : name_(std::move(name)) {}

  // Empty until the first fault; ParsePictures returns it when a method reports false.
  std::optional<SourceError> error;

  // Returns false in every case so that a check can record its fault and leave in one statement. A
  // later fault does not replace the first.
  bool Fail(const toml::node& at, const std::string& message) {
    if (!error) error = SourceError{name_, LineOf(at), message};
    return false;
  }

  // Rejects misspelt keys, which would otherwise be ignored and leave an optional setting at its
  // default. The fault points at the value's line, not at the start of the table.
  bool Keys(const toml::table& t, std::initializer_list<const char*> allowed) {
    const std::set<std::string> names(allowed.begin(), allowed.end());
    for (const auto& [key, value] : t) {
      if (names.count(std::string(key.str())) == 0) {
        return Fail(value, "unknown key '" + std::string(key.str()) + "'");
      }
    }
    return true;
  }

  // With `required` false, a missing key succeeds and leaves `out` as it was, so the caller's
  // initial value is the default. A key that is present must still pass the range check.
  bool Number(const toml::table& t, const char* key, float min, float max, float& out,
              bool required = true) {
    const toml::node* n = t.get(key);
    if (n == nullptr) return required ? Fail(t, std::string("missing '") + key + "'") : true;
    std::optional<double> v = n->value<double>();
    // TOML can spell nan and inf. A NaN compares false against both limits, so without the
    // isfinite test it would pass as in range.
    if (!v || !std::isfinite(*v) || *v < min || *v > max) {
      std::ostringstream m;
      m << "'" << key << "' must be a number from " << min << " to " << max;
      return Fail(*n, m.str());
    }
    out = static_cast<float>(*v);
    return true;
  }

  bool Integer(const toml::table& t, const char* key, int64_t min, int64_t max, int64_t& out,
               bool required = true) {
    const toml::node* n = t.get(key);
    if (n == nullptr) return required ? Fail(t, std::string("missing '") + key + "'") : true;
    // value<int64_t>() also converts whole floats such as 6.0, so the node's own type is tested
    // first.
    std::optional<int64_t> v = n->is_integer() ? n->value<int64_t>() : std::nullopt;
    if (!v || *v < min || *v > max) {
      return Fail(*n, std::string("'") + key + "' must be a whole number from " +
                          std::to_string(min) + " to " + std::to_string(max));
    }
    out = *v;
    return true;
  }

  // An array of `count` numbers, each within min..max.
  bool Numbers(const toml::node& n, const char* what, size_t count, float min, float max,
               float* out) {
    const toml::array* a = n.as_array();
    if (a == nullptr || a->size() != count) {
      return Fail(n, std::string(what) + " must be an array of " + std::to_string(count) +
                         " numbers");
    }
    for (size_t i = 0; i < count; ++i) {
      std::optional<double> v = (*a)[i].value<double>();
      if (!v || !std::isfinite(*v) || *v < min || *v > max) {
        std::ostringstream m;
        m << what << " values must be numbers from " << min << " to " << max;
        return Fail((*a)[i], m.str());
      }
      out[i] = static_cast<float>(*v);
    }
    return true;
  }

  bool Colour(const toml::table& t, const char* key, Rgb& out) {
    const toml::node* n = t.get(key);
    if (n == nullptr) return Fail(t, std::string("missing '") + key + "'");
    float c[3];
    if (!Numbers(*n, key, 3, 0.0f, kMaxColour, c)) return false;
    out = {c[0], c[1], c[2]};
    return true;
  }

  // Reads the keys that paths and rings share. A missing glow leaves 0, which draws the core
  // without a halo.
  bool Style(const toml::table& t, GlowPath& path) {
    if (!Colour(t, "colour", path.colour)) return false;
    if (!Number(t, "width", 0.25f, kMaxPixels, path.width)) return false;
    return Number(t, "glow", 0.0f, kMaxPixels, path.glow, false);
  }

  // Reads a polyline of at least two points, the fewest that AddPath can make a segment from.
  // Without 'closed' the line stays open.
  bool Path(const toml::table& t, GlowPath& path) {
    if (!Keys(t, {"points", "closed", "colour", "width", "glow"})) return false;
    const toml::node* pts = t.get("points");
    if (pts == nullptr) return Fail(t, "missing 'points'");
    const toml::array* a = pts->as_array();
    if (a == nullptr || a->size() < 2 || static_cast<int64_t>(a->size()) > kMaxPoints) {
      return Fail(*pts, "'points' must be an array of 2 to " + std::to_string(kMaxPoints) +
                            " [x, y] pairs");
    }
    for (const toml::node& p : *a) {
      float xy[2];
      if (!Numbers(p, "a point", 2, -kMaxCoordinate, kMaxCoordinate, xy)) return false;
      path.points.push_back({xy[0], xy[1]});
    }
    if (const toml::node* c = t.get("closed")) {
      std::optional<bool> v = c->value<bool>();
      if (!v) return Fail(*c, "'closed' must be true or false");
      path.closed = *v;
    }
    return Style(t, path);
  }

  // Builds a regular polygon as a closed path whose corners lie on the radius, so a few-sided ring
  // has edges that pass nearer to the centre than `radius`.
  bool Ring(const toml::table& t, GlowPath& path) {
    if (!Keys(t, {"centre", "radius", "sides", "turn", "colour", "width", "glow"})) return false;
    const toml::node* c = t.get("centre");
    if (c == nullptr) return Fail(t, "missing 'centre'");
    float centre[2];
    float radius = 0;
    float turn = 0;
    int64_t sides = 0;
    if (!Numbers(*c, "'centre'", 2, -kMaxCoordinate, kMaxCoordinate, centre) ||
        !Number(t, "radius", 0.5f, kMaxCoordinate, radius) ||
        !Integer(t, "sides", 0, kMaxSides, sides) || !Number(t, "turn", -360, 360, turn, false)) {
      return false;
    }
    // The range check above lets 1 and 2 through, and neither makes a polygon. 'sides' is a
    // required key, so the node looked up here exists.
    if (sides > 0 && sides < 3) return Fail(*t.get("sides"), "'sides' must be 0 (circle) or 3+");
    const int64_t n = sides == 0 ? kCircleSides : sides;
    const double start = turn * std::numbers::pi / 180.0;
    for (int64_t i = 0; i < n; ++i) {
      // Corners start straight above the centre and run clockwise, since y grows downwards. Centre
      // (100, 100), radius 50, 4 sides and turn 0 give (100, 50), (150, 100), (100, 150), (50,
      // 100); a positive turn moves them clockwise.
      const double a = start + 2.0 * std::numbers::pi * static_cast<double>(i) / n;
      path.points.push_back({centre[0] + radius * static_cast<float>(std::sin(a)),
                             centre[1] - radius * static_cast<float>(std::cos(a))});
    }
    path.closed = true;
    return Style(t, path);
  }

  bool Picture(const toml::table& t, PictureSpec& spec) {
    if (!Keys(t, {"file", "size", "top", "bottom", "path", "ring"})) return false;
    const toml::node* f = t.get("file");
    if (f == nullptr) return Fail(t, "missing 'file'");
    std::optional<std::string> file = f->value<std::string>();
    // The shortest name is one character plus ".png". The character set has no slash, backslash or
    // colon, so the name joined to the output folder stays directly inside it.
    if (!file || file->size() < 5 || file->size() > 64 ||
        file->substr(file->size() - 4) != ".png" ||
        file->find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_.") != std::string::npos ||
        (*file)[0] == '.') {
      return Fail(*f, "'file' must be a plain lower-case name ending in .png");
    }
    spec.file = *file;
    const toml::node* s = t.get("size");
    if (s == nullptr) return Fail(t, "missing 'size'");
    float size[2];
    if (!Numbers(*s, "'size'", 2, 1, kMaxSide, size)) return false;
    if (size[0] != std::floor(size[0]) || size[1] != std::floor(size[1])) {
      return Fail(*s, "'size' must be whole pixels");
    }
    spec.width = static_cast<uint32_t>(size[0]);
    spec.height = static_cast<uint32_t>(size[1]);
    if (!Colour(t, "top", spec.top) || !Colour(t, "bottom", spec.bottom)) return false;
    // Paths are stored before rings whatever their order in the source. Light is added, so drawing
    // order does not decide which shape lies on top.
    for (const char* kind : {"path", "ring"}) {
      const toml::node* list = t.get(kind);
      if (list == nullptr) continue;
      const toml::array* a = list->as_array();
      // Checking the whole array here is what lets the loop below dereference as_table() without a
      // test.
      if (a == nullptr || !a->is_array_of_tables()) {
        return Fail(*list, std::string("'") + kind + "' must be a list of tables ([[picture." +
                               kind + "]])");
      }
      for (const toml::node& entry : *a) {
        GlowPath path;
        const toml::table& e = *entry.as_table();
        if (!(kind[0] == 'p' ? Path(e, path) : Ring(e, path))) return false;
        spec.paths.push_back(std::move(path));
      }
    }
    return true;
  }

 private:
  std::string name_;
};

// Projects the point onto the line through a and b, then clamps to the segment so that ends are
// round. For a = (0, 0), b = (10, 0) and the point (13, 4), t is 1.3, clamped to 1, and the
// distance is 5. Two equal points give t = 0 and the distance to that point, without dividing by
// zero.
float DistanceToSegment(float px, float py, Point a, Point b) {
  const float dx = b.x - a.x;
  const float dy = b.y - a.y;
  const float len2 = dx * dx + dy * dy;
  float t = len2 > 0 ? ((px - a.x) * dx + (py - a.y) * dy) / len2 : 0.0f;
  t = std::clamp(t, 0.0f, 1.0f);
  const float ex = a.x + t * dx - px;
  const float ey = a.y + t * dy - py;
  return std::sqrt(ex * ex + ey * ey);
}

// Adds no light itself: it lowers the fourth channel to the distance from each pixel's centre to
// the path. The caller must first set that channel to infinity, and the path needs at least one
// point, as count - 1 would wrap round for an empty open path.
void AddPath(const GlowPath& path, uint32_t width, uint32_t height, std::vector<float>& light) {
  // Covers the core with its soft edge plus the halo: width 2 and glow 10 reach 38 pixels. At 3.5
  // glow radii the halo is down to about 0.000003 of the colour, so the cut does not show.
  const float reach = path.width + 1.0f + kHaloReach * path.glow;
  const size_t count = path.points.size();
  const size_t segments = path.closed ? count : count - 1;
  for (size_t s = 0; s < segments; ++s) {
    const Point a = path.points[s];
    // The modulo joins the last point to the first on a closed path; an open path stops one
    // segment earlier and does not wrap.
    const Point b = path.points[(s + 1) % count];
    // The box around the segment is clipped to the picture. A segment wholly outside gives a start
    // beyond the end, and the loops do not run.
    const int x0 = std::max(0, static_cast<int>(std::floor(std::min(a.x, b.x) - reach)));
    const int x1 = std::min(static_cast<int>(width) - 1,
                            static_cast<int>(std::ceil(std::max(a.x, b.x) + reach)));
    const int y0 = std::max(0, static_cast<int>(std::floor(std::min(a.y, b.y) - reach)));
    const int y1 = std::min(static_cast<int>(height) - 1,
                            static_cast<int>(std::ceil(std::max(a.y, b.y) + reach)));
    for (int y = y0; y <= y1; ++y) {
      for (int x = x0; x <= x1; ++x) {
        // Only the nearest segment of a path lights a pixel, so joints do not double up: the
        // fourth channel keeps that distance and the caller applies it once per path.
        const float d = DistanceToSegment(static_cast<float>(x) + 0.5f,
                                          static_cast<float>(y) + 0.5f, a, b);
        float& nearest = light[(static_cast<size_t>(y) * width + x) * 4 + 3];
        nearest = std::min(nearest, d);
      }
    }
  }
}

}  // namespace

std::string SourceError::ToString() const {
  return file + ":" + std::to_string(line) + ": " + message;
}

// Pictures are appended to `out` as they pass, so after a fault it still holds those read before
// it; use it only when no error is returned.
std::optional<SourceError> ParsePictures(const std::string& text, const std::string& source_name,
                                         std::vector<PictureSpec>& out) {
  toml::table root;
  try {
    root = toml::parse(text, source_name);
  } catch (const toml::parse_error& e) {
    return SourceError{source_name, static_cast<int64_t>(e.source().begin.line),
                       std::string(e.description())};
  }
  Reader reader(source_name);
  for (const auto& [key, value] : root) {
    if (key.str() != "picture") {
      reader.Fail(value, "unknown key '" + std::string(key.str()) + "'");
      return reader.error;
    }
  }
  // A missing key yields a null array here, so an empty description ends in the same fault as a
  // wrongly typed one.
  const toml::array* pictures = root["picture"].as_array();
  if (pictures == nullptr || !pictures->is_array_of_tables() || pictures->empty()) {
    return SourceError{source_name, 1, "no [[picture]] tables"};
  }
  std::set<std::string> files;
  for (const toml::node& n : *pictures) {
    PictureSpec spec;
    if (!reader.Picture(*n.as_table(), spec)) return reader.error;
    // Two pictures with one name would write to the same output file, and the later would replace
    // the earlier.
    if (!files.insert(spec.file).second) {
      reader.Fail(n, "picture file '" + spec.file + "' appears twice");
      return reader.error;
    }
    out.push_back(std::move(spec));
  }
  return std::nullopt;
}

std::optional<SourceError> ReadPictures(const std::string& path, std::vector<PictureSpec>& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return SourceError{path, 0, "cannot be opened"};
  std::ostringstream text;
  text << in.rdbuf();
  return ParsePictures(text.str(), path, out);
}

zev::ui::RawImage RenderPicture(const PictureSpec& spec) {
  const uint32_t w = spec.width;
  const uint32_t h = spec.height;
  // RGB light plus the distance scratch channel of the path being drawn.
  std::vector<float> light(static_cast<size_t>(w) * h * 4, 0.0f);
  for (uint32_t y = 0; y < h; ++y) {
    // Dividing by h - 1 makes the last row exactly the bottom colour; a picture one row high takes
    // the top colour instead of dividing by zero.
    const float t = h > 1 ? static_cast<float>(y) / static_cast<float>(h - 1) : 0.0f;
    for (uint32_t x = 0; x < w; ++x) {
      float* p = &light[(static_cast<size_t>(y) * w + x) * 4];
      p[0] = spec.top.r + (spec.bottom.r - spec.top.r) * t;
      p[1] = spec.top.g + (spec.bottom.g - spec.top.g) * t;
      p[2] = spec.top.b + (spec.bottom.b - spec.top.b) * t;
    }
  }
  for (const GlowPath& path : spec.paths) {
    // Each path starts from fresh distances; values left by the one before would light its pixels
    // again in the new colour.
    for (size_t i = 3; i < light.size(); i += 4) light[i] = HUGE_VALF;
    AddPath(path, w, h, light);
    for (size_t i = 0; i < light.size(); i += 4) {
      const float d = light[i + 3];
      // Still infinite means that no segment's box covered the pixel, so this path adds nothing to
      // it.
      if (!std::isfinite(d)) continue;
      // A one-pixel soft edge on the core, a Gaussian halo around it.
      const float core = std::clamp(path.width + 0.5f - d, 0.0f, 1.0f);
      // At one glow radius from the line the strength is 0.55 / e, about 0.20. The test on glow
      // avoids dividing by zero.
      const float halo =
          path.glow > 0 ? kHaloStrength * std::exp(-(d * d) / (path.glow * path.glow)) : 0.0f;
      // On the line itself, with a glow, white is 0.55 and tint is 0.45 + 0.55 = 1, so colour (0,
      // 0.5, 1) adds (0.55, 1.05, 1.55). The excess stays in the buffer until the final limit.
      const float white = core * kCoreWhiteness;
      const float tint = core * (1.0f - kCoreWhiteness) + halo;
      light[i] += white + tint * path.colour.r;
      light[i + 1] += white + tint * path.colour.g;
      light[i + 2] += white + tint * path.colour.b;
    }
  }
  zev::ui::RawImage image;
  image.width = w;
  image.height = h;
  image.pixels.resize(static_cast<size_t>(w) * h * 4);
  for (size_t i = 0, o = 0; i < light.size(); i += 4, o += 4) {
    for (int c = 0; c < 3; ++c) {
      // The limit comes before the root, so light above 1 becomes 255. An intensity of 0.25 has
      // root 0.5 and is stored as 128.
      const float v = std::clamp(light[i + c], 0.0f, 1.0f);
      image.pixels[o + c] = static_cast<uint8_t>(std::lround(std::sqrt(v) * 255.0f));
    }
    // The fourth float is a distance, not an alpha, so it is not copied.
    image.pixels[o + 3] = 255;
  }
  return image;
}

}  // namespace prismora::picgen
