#include "tools/samplec/sample_recipe.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <sstream>
#include <vector>

namespace prismora::samplec {

namespace {

constexpr double kMaxSeconds = 600.0;

bool Number(const std::string& text, double* value) {
  std::string t = text;
  if (!t.empty() && t.back() == 's') t.pop_back();
  char* end = nullptr;
  *value = std::strtod(t.c_str(), &end);
  return !t.empty() && end && *end == 0 && std::isfinite(*value);
}

// A small deterministic generator so two builds give the same bytes.
struct Noise {
  uint32_t state = 1;
  float Next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return static_cast<float>(static_cast<double>(state) / 2147483648.0 - 1.0);
  }
};

struct Renderer {
  uint32_t rate = 48000;
  std::vector<float> out;    // the left channel, or the only one
  std::vector<float> right;  // a stereo recipe's right channel
  bool stereo = false;
  double pan_left = 1.0, pan_right = 1.0;  // the layers' channel gains (equal power in stereo)
  double gain = 0.5;
  double start = 0.0;
  double attack = 0.0;  // shape: per-layer envelope
  double decay = 0.0;
  uint32_t repeats = 1;  // repeat: copies of each layer
  double every = 0.0;
  Noise noise;

  // Lays one rendered layer (unit gain) at the start time, shaped and repeated.
  void Add(const std::vector<double>& layer) {
    const double attack_frames = attack * rate, decay_frames = decay * rate;
    for (uint32_t k = 0; k < repeats; ++k) {
      const size_t first = static_cast<size_t>(std::llround((start + k * every) * rate));
      if (out.size() < first + layer.size()) {
        out.resize(first + layer.size(), 0.0f);
        if (stereo) right.resize(out.size(), 0.0f);
      }
      for (size_t i = 0; i < layer.size(); ++i) {
        double g = gain;
        if (attack_frames > 0.0 && i < attack_frames) g *= i / attack_frames;
        if (decay_frames > 0.0) g *= std::exp(-std::max(0.0, i - attack_frames) / decay_frames);
        out[first + i] += static_cast<float>(g * pan_left * layer[i]);
        if (stereo) right[first + i] += static_cast<float>(g * pan_right * layer[i]);
      }
    }
  }
};

enum class Wave { kSine, kSquare, kSaw };

// A quarter of the rate: a sample played up to half an octave higher by the engine's linear
// resampler still keeps its partials under half the rate.
constexpr double kPartialLimit = 0.25;

// One layer of a periodic wave. The square and the saw are their Fourier series cut off below
// the partial limit: drawn with hard edges their partials past half the rate fold back as
// inharmonic buzz, and an edge jumps twice the wave's height in one sample. Each partial is
// weighed by the Lanczos factor, so the cut-off series neither rings nor overshoots at an edge.
std::vector<double> Oscillator(Wave wave, double hz, size_t frames, uint32_t rate) {
  const double two_pi = 2.0 * std::numbers::pi;
  std::vector<double> layer(frames);
  if (wave == Wave::kSine || hz <= 0.0) {
    for (size_t i = 0; i < frames; ++i) {
      layer[i] = std::sin(two_pi * std::fmod(hz * static_cast<double>(i) / rate, 1.0));
    }
    return layer;
  }
  // square: 4/pi sum of sin(k x)/k over odd k; saw (rising from -1 to 1): -2/pi sum of
  // sin(k x)/k over every k.
  const int step = wave == Wave::kSquare ? 2 : 1;
  const int last = std::max(1, static_cast<int>(std::ceil(kPartialLimit * rate / hz)) - 1);
  std::vector<double> weight(static_cast<size_t>(last) + 1, 0.0);
  for (int k = 1; k <= last; k += step) {
    const double x = std::numbers::pi * k / (last + 1);
    weight[static_cast<size_t>(k)] =
        (wave == Wave::kSquare ? 4.0 : -2.0) / std::numbers::pi / k * std::sin(x) / x;
  }
  for (size_t i = 0; i < frames; ++i) {
    const double phase = two_pi * std::fmod(hz * static_cast<double>(i) / rate, 1.0);
    // sin(k x) by the recurrence sin((k + 1) x) = 2 cos(x) sin(k x) - sin((k - 1) x), started
    // afresh each sample so no error builds up along the layer.
    const double c2 = 2.0 * std::cos(phase);
    double before = 0.0, now = std::sin(phase), v = 0.0;
    for (int k = 1; k <= last; ++k) {
      v += weight[static_cast<size_t>(k)] * now;
      const double next = c2 * now - before;
      before = now;
      now = next;
    }
    layer[i] = v;
  }
  return layer;
}

size_t Frames(double seconds, uint32_t rate) {
  return static_cast<size_t>(std::llround(seconds * rate));
}

std::vector<std::string> Words(const std::string& statement) {
  std::istringstream in(statement);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

}  // namespace

bool RenderRecipe(const std::string& recipe, uint32_t rate, Pcm* pcm, std::string* error) {
  Renderer r;
  r.rate = rate;
  double wrap = 0.0;  // a loop's length: whatever sounds past it folds back to its start
  // The layers before the first pan sit in the middle.
  r.stereo = RecipeChannels(recipe) == 2;
  if (r.stereo) r.pan_left = r.pan_right = std::sqrt(0.5);
  std::stringstream statements(recipe);
  std::string statement;
  while (std::getline(statements, statement, ';')) {
    const std::vector<std::string> w = Words(statement);
    if (w.empty()) continue;
    const std::string& op = w[0];
    std::vector<double> args;
    for (size_t i = 1; i < w.size(); ++i) {
      double v = 0.0;
      if (!Number(w[i], &v)) {
        *error = "recipe \"" + statement + "\": " + w[i] + " is not a number";
        return false;
      }
      args.push_back(v);
    }
    auto need = [&](size_t n) {
      if (args.size() == n) return true;
      *error = "recipe \"" + statement + "\": " + op + " takes " + std::to_string(n) + " numbers";
      return false;
    };
    auto duration_ok = [&](double d) {
      const double last_start = r.start + (r.repeats - 1) * r.every;
      if (d > 0.0 && d <= kMaxSeconds && last_start + d <= kMaxSeconds) return true;
      *error = "recipe \"" + statement + "\": duration out of range";
      return false;
    };
    const double two_pi = 2.0 * std::numbers::pi;
    if (op == "sine" || op == "square" || op == "saw") {
      if (!need(2) || !duration_ok(args[1])) return false;
      const Wave wave = op == "square" ? Wave::kSquare : op == "saw" ? Wave::kSaw : Wave::kSine;
      r.Add(Oscillator(wave, args[0], Frames(args[1], rate), rate));
    } else if (op == "sweep") {
      if (!need(3) || !duration_ok(args[2])) return false;
      if (args[0] <= 0.0 || args[1] <= 0.0) {
        *error = "recipe \"" + statement + "\": sweep frequencies must be above 0";
        return false;
      }
      std::vector<double> layer(Frames(args[2], rate));
      double phase = 0.0;
      for (size_t i = 0; i < layer.size(); ++i) {
        const double t = static_cast<double>(i) / static_cast<double>(layer.size());
        const double hz = args[0] * std::pow(args[1] / args[0], t);  // exponential glide
        layer[i] = std::sin(two_pi * phase);
        phase = std::fmod(phase + hz / rate, 1.0);
      }
      r.Add(layer);
    } else if (op == "noise" || op == "pink") {
      if (!need(1) || !duration_ok(args[0])) return false;
      std::vector<double> layer(Frames(args[0], rate));
      double b0 = 0, b1 = 0, b2 = 0;
      for (size_t i = 0; i < layer.size(); ++i) {
        double v = r.noise.Next();
        if (op == "pink") {  // three-pole approximation of a -3 dB/octave slope
          b0 = 0.99765 * b0 + v * 0.0990460;
          b1 = 0.96300 * b1 + v * 0.2965164;
          b2 = 0.57000 * b2 + v * 1.0526913;
          v = (b0 + b1 + b2 + v * 0.1848) * 0.25;
        }
        layer[i] = v;
      }
      r.Add(layer);
    } else if (op == "gain" || op == "mix") {
      if (!need(1)) return false;
      r.gain = args[0];
    } else if (op == "at") {
      if (!need(1)) return false;
      if (args[0] < 0.0 || args[0] > kMaxSeconds) {
        *error = "recipe \"" + statement + "\": start time out of range";
        return false;
      }
      r.start = args[0];
    } else if (op == "shape") {
      if (!need(2)) return false;
      if (args[0] < 0.0 || args[1] < 0.0 || args[0] > kMaxSeconds || args[1] > kMaxSeconds) {
        *error = "recipe \"" + statement + "\": shape times must be 0 to 600 seconds";
        return false;
      }
      r.attack = args[0];
      r.decay = args[1];
    } else if (op == "repeat") {
      if (!need(2)) return false;
      if (args[0] < 1.0 || args[0] > 1000.0 || args[0] != std::floor(args[0]) || args[1] < 0.0 ||
          (args[0] - 1.0) * args[1] > kMaxSeconds) {
        *error = "recipe \"" + statement + "\": repeat takes a count of 1 to 1000 and a gap of 0 "
                 "or more within 600 seconds";
        return false;
      }
      r.repeats = static_cast<uint32_t>(args[0]);
      r.every = args[1];
    } else if (op == "pan") {
      if (!need(1)) return false;
      if (args[0] < -1.0 || args[0] > 1.0) {
        *error = "recipe \"" + statement + "\": pan takes -1 (left) to 1 (right)";
        return false;
      }
      const double angle = (args[0] + 1.0) * std::numbers::pi / 4.0;
      r.pan_left = std::cos(angle);
      r.pan_right = std::sin(angle);
    } else if (op == "wrap") {
      if (!need(1)) return false;
      if (args[0] <= 0.0 || args[0] > kMaxSeconds) {
        *error = "recipe \"" + statement + "\": wrap takes a length above 0, up to 600 seconds";
        return false;
      }
      wrap = args[0];
    } else if (op == "seed") {
      if (!need(1)) return false;
      r.noise.state = static_cast<uint32_t>(args[0]) | 1u;
    } else if (op == "env") {
      if (!need(2) || args[0] < 0.0 || args[1] < 0.0) {
        if (error->empty()) *error = "recipe \"" + statement + "\": env times must be 0 or more";
        return false;
      }
      const size_t n = r.out.size();
      const double attack = args[0] * rate, release = args[1] * rate;
      for (size_t i = 0; i < n; ++i) {
        double g = 1.0;
        if (attack > 0.0 && i < attack) g = i / attack;
        const double left = static_cast<double>(n - i);
        if (release > 0.0 && left < release) g *= left / release;
        r.out[i] = static_cast<float>(r.out[i] * g);
        if (r.stereo) r.right[i] = static_cast<float>(r.right[i] * g);
      }
    } else {
      *error = "recipe \"" + statement + "\": unknown statement " + op;
      return false;
    }
  }
  if (r.out.empty()) {
    *error = "recipe \"" + recipe + "\" makes no sound";
    return false;
  }
  if (wrap > 0.0) {
    // A looping bed's tails (a chord held over the bar, a reverb-like release) continue into
    // its first bar instead of lengthening the loop.
    const size_t n = std::max<size_t>(Frames(wrap, rate), 1);
    auto fold = [n](std::vector<float>* channel) {
      if (channel->size() < n) channel->resize(n, 0.0f);
      for (size_t i = n; i < channel->size(); ++i) (*channel)[i % n] += (*channel)[i];
      channel->resize(n);
    };
    fold(&r.out);
    if (r.stereo) fold(&r.right);
  }
  pcm->rate = rate;
  pcm->channels = r.stereo ? 2 : 1;
  if (r.stereo) {
    pcm->samples.resize(r.out.size() * 2);
    for (size_t i = 0; i < r.out.size(); ++i) {
      pcm->samples[2 * i] = r.out[i];
      pcm->samples[2 * i + 1] = r.right[i];
    }
  } else {
    pcm->samples = std::move(r.out);
  }
  return true;
}

uint32_t RecipeChannels(const std::string& recipe) {
  std::stringstream scan(recipe);
  for (std::string statement; std::getline(scan, statement, ';');) {
    const std::vector<std::string> w = Words(statement);
    if (!w.empty() && w[0] == "pan") return 2;
  }
  return 1;
}

}  // namespace prismora::samplec
