// A screenshot's pixels for look checks that must hold whatever the exact pixels: brightness of
// regions, of rings around a point, and how strongly a row of pixels repeats at a period.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "runtime/gpu/device_picture.h"

namespace prismora::test {

class FramePixels {
 public:
  // Decodes a PNG screenshot of `width` x `height`; empty() when it cannot be read.
  FramePixels(const std::string& png, uint32_t width, uint32_t height) : w_(width), h_(height) {
    std::vector<uint32_t> argb;
    std::string fault;
    if (png.empty() ||
        !zev::gpu::DecodePicture(reinterpret_cast<const uint8_t*>(png.data()), png.size(), width,
                                 height, &argb, &fault)) {
      return;
    }
    argb_ = argb;
    luminance_.resize(argb.size());
    for (size_t i = 0; i < argb.size(); ++i) {
      const uint32_t p = argb[i];
      luminance_[i] = static_cast<float>(((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF)) / 3;
    }
  }

  bool empty() const { return luminance_.empty(); }
  int width() const { return static_cast<int>(w_); }
  int height() const { return static_cast<int>(h_); }
  // 0..255, the mean of the three colour channels.
  float Luminance(int x, int y) const { return luminance_[static_cast<size_t>(y) * w_ + x]; }
  // The pixel's red, green and blue, 0..255 each.
  struct Rgb {
    int r, g, b;
  };
  Rgb RgbAt(int x, int y) const {
    const uint32_t p = argb_[static_cast<size_t>(y) * w_ + x];
    return {static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF),
            static_cast<int>(p & 0xFF)};
  }

  // Mean luminance of the pixels at a distance in [inner, outer) from (cx, cy) whose direction
  // lies in [from, to) radians (the whole ring by default).
  float RingMean(float cx, float cy, float inner, float outer, float from = -3.1416f,
                 float to = 3.1416f) const {
    double sum = 0;
    int n = 0;
    for (int y = 0; y < height(); ++y) {
      for (int x = 0; x < width(); ++x) {
        const float dx = static_cast<float>(x) - cx, dy = static_cast<float>(y) - cy;
        const float r = std::hypot(dx, dy);
        const float a = std::atan2(dy, dx);
        if (r < inner || r >= outer || a < from || a >= to) continue;
        sum += Luminance(x, y);
        ++n;
      }
    }
    return n == 0 ? 0.0f : static_cast<float>(sum / n);
  }

  // Centre of the pixels brighter than `level`, weighted by their luminance.
  void BrightCentre(float level, float* cx, float* cy) const {
    double sx = 0, sy = 0, sw = 0;
    for (int y = 0; y < height(); ++y) {
      for (int x = 0; x < width(); ++x) {
        const float l = Luminance(x, y);
        if (l <= level) continue;
        sx += l * x, sy += l * y, sw += l;
      }
    }
    *cx = sw > 0 ? static_cast<float>(sx / sw) : -1.0f;
    *cy = sw > 0 ? static_cast<float>(sy / sw) : -1.0f;
  }

  // The column means of the box [x0, x1) x [y0, y1) with their slow trend removed (a running
  // mean over `smooth` pixels either side), so only lines that repeat across the box remain.
  std::vector<float> DetrendedColumns(int x0, int x1, int y0, int y1, int smooth = 9) const {
    std::vector<float> cols;
    for (int x = x0; x < x1; ++x) {
      float s = 0;
      for (int y = y0; y < y1; ++y) s += Luminance(x, y);
      cols.push_back(s / static_cast<float>(y1 - y0));
    }
    std::vector<float> out(cols.size());
    for (int i = 0; i < static_cast<int>(cols.size()); ++i) {
      const int lo = std::max(0, i - smooth);
      const int hi = std::min(static_cast<int>(cols.size()), i + smooth + 1);
      float m = 0;
      for (int k = lo; k < hi; ++k) m += cols[k];
      out[i] = cols[i] - m / static_cast<float>(hi - lo);
    }
    return out;
  }

  // The luminances of the box [x0, x1) x [y0, y1), brightest first.
  std::vector<float> BoxDescending(int x0, int x1, int y0, int y1) const {
    std::vector<float> v;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) v.push_back(Luminance(x, y));
    std::sort(v.begin(), v.end(), std::greater<float>());
    return v;
  }

  // The luminance that a share `q` (0..1) of the box's pixels lies at or below (0.5 the median).
  float BoxPercentile(int x0, int x1, int y0, int y1, float q) const {
    const std::vector<float> v = BoxDescending(x0, x1, y0, y1);
    if (v.empty()) return 0.0f;
    const auto rank = static_cast<size_t>((1.0f - q) * static_cast<float>(v.size()));
    return v[std::min(rank, v.size() - 1)];
  }

  // The mean luminance of the brightest `share` of the box's pixels (strokes of text in a box
  // around it, whatever their exact pixels).
  float BoxBrightestMean(int x0, int x1, int y0, int y1, float share) const {
    const std::vector<float> v = BoxDescending(x0, x1, y0, y1);
    const size_t n = std::max<size_t>(1, static_cast<size_t>(share * static_cast<float>(v.size())));
    if (v.size() < n) return 0.0f;
    double s = 0;
    for (size_t i = 0; i < n; ++i) s += v[i];
    return static_cast<float>(s / static_cast<double>(n));
  }

  // How strongly `values` repeat with `period` pixels: the magnitude of their Fourier component.
  static float PeriodStrength(const std::vector<float>& values, float period) {
    double re = 0, im = 0;
    for (size_t i = 0; i < values.size(); ++i) {
      const double phase = 2 * 3.14159265358979 * static_cast<double>(i) / period;
      re += values[i] * std::cos(phase);
      im += values[i] * std::sin(phase);
    }
    return static_cast<float>(std::hypot(re, im) / static_cast<double>(values.size()));
  }

 private:
  uint32_t w_, h_;
  std::vector<float> luminance_;
  std::vector<uint32_t> argb_;
};

}  // namespace prismora::test
