/*
 * Drives one DSP kernel from the command line, from argument parsing to WAV and CSV output.
 * KernelMain has ParseKernelOptions check the text, RunKernel do the work in memory, and then
 * writes the files, so a failed run leaves no output behind. RunKernel makes each input sample
 * from an Input, feeds blocks to the kernel in place and collects both signals interleaved. The
 * Field tables let settings and traces reach kernel members by name, as a byte offset plus a kind.
 * A setting's name is checked against those tables only while parsing, so RunKernel relies on
 * options that passed ParseKernelOptions.
 */
#include "tools/audio_render/kernel_render.h"

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <numbers>
#include <sstream>

#include "audio/kernels/dsp_kernel.h"
#include "runtime/audio/wav_writer.h"

namespace prismora::audio_render {

namespace tk = title::kernels;

namespace {

// The one sample rate of a run: it turns sample numbers into seconds, bounds the input frequencies
// at half of itself and goes into the WAV header.
constexpr double kRate = 48000.0;
// Samples per channel in one pass. Settings take effect and traces are taken at this granularity.
constexpr uint32_t kN = tk::kBlockSamples;
constexpr double kNoiseDefaultDb = -20.0;

// The kind fixes how many bytes WriteField and ReadField copy, so it has to match the member's
// declared type. A wrong kind would misread the value or spill into the next member.
enum class FieldKind { kFloat, kU32, kI32, kU8 };

struct Field {
  const char* name;
  size_t offset;
  FieldKind kind;
};

// The macro argument serves as both the member and its text, so the name typed on the command line
// and shown in the CSV header is the member's own spelling. Renaming a kernel member therefore
// changes the tool's options.
#define KF(T, f) Field{#f, offsetof(T, f), FieldKind::kFloat}
#define KU(T, f) Field{#f, offsetof(T, f), FieldKind::kU32}
#define KI(T, f) Field{#f, offsetof(T, f), FieldKind::kI32}
#define KB(T, f) Field{#f, offsetof(T, f), FieldKind::kU8}

// The fields a run may set or trace, by type.
std::vector<Field> FieldsOf(int32_t type) {
  using namespace title::kernels;
  // The order of each list is also the column order of the trace. A type that reaches the default
  // has no fields: it can still run, but every setting for it is refused and its trace holds just
  // the pass and the time.
  switch (type) {
    case kKernelGainRamp:
      return {KF(GainRampKernel, target_gain), KF(GainRampKernel, current_gain)};
    case kKernelLowPass1:
      return {KF(LowPass1Kernel, target_cutoff), KF(LowPass1Kernel, cutoff),
              KF(LowPass1Kernel, out_gain), KF(LowPass1Kernel, b), KF(LowPass1Kernel, a)};
    case kKernelResonantLowPass:
      return {KF(ResonantLowPassKernel, target_cutoff), KF(ResonantLowPassKernel, cutoff),
              KF(ResonantLowPassKernel, resonance), KF(ResonantLowPassKernel, gain),
              KF(ResonantLowPassKernel, a1), KF(ResonantLowPassKernel, a2),
              KF(ResonantLowPassKernel, b0), KF(ResonantLowPassKernel, b1)};
    case kKernelHighPass1:
      return {KF(HighPass1Kernel, cutoff), KF(HighPass1Kernel, out_gain), KF(HighPass1Kernel, b),
              KF(HighPass1Kernel, a)};
    // These three types share one kernel struct, so they share one list.
    case kKernelPeaking:
    case kKernelLowShelf:
    case kKernelHighShelf:
      return {KF(BiquadKernel, frequency), KF(BiquadKernel, q), KF(BiquadKernel, gain),
              KF(BiquadKernel, clamp), KF(BiquadKernel, a1), KF(BiquadKernel, a2),
              KF(BiquadKernel, b0), KF(BiquadKernel, b1), KF(BiquadKernel, b2)};
    case kKernelResamplingDelay:
      return {KI(ResamplingDelayKernel, target_lag), KI(ResamplingDelayKernel, lag),
              KU(ResamplingDelayKernel, read_pos), KU(ResamplingDelayKernel, write_pos)};
    case kKernelSoftClipper:
      return {KF(SoftClipperKernel, drive_target), KF(SoftClipperKernel, knee_target),
              KF(SoftClipperKernel, output_gain_target)};
    case kKernelPitchTracker:
      return {KB(PitchTrackerKernel, enabled), KF(PitchTrackerKernel, level),
              KF(PitchTrackerKernel, pitch), KF(PitchTrackerKernel, level_raw),
              KF(PitchTrackerKernel, activity), KF(PitchTrackerKernel, level_smoothing),
              KF(PitchTrackerKernel, pitch_smoothing), KF(PitchTrackerKernel, level_floor),
              KF(PitchTrackerKernel, pitch_rest), KF(PitchTrackerKernel, activity_scale),
              KF(PitchTrackerKernel, reference_frequency), KF(PitchTrackerKernel, pitch_exponent),
              KF(PitchTrackerKernel, level_mean), KF(PitchTrackerKernel, pitch_mean),
              KF(PitchTrackerKernel, activity_mean)};
    case kKernelModulatedDelay:
      return {KF(ModulatedDelayKernel, dry_gain), KF(ModulatedDelayKernel, wet_gain),
              KF(ModulatedDelayKernel, lfo_phase), KF(ModulatedDelayKernel, lfo_rate),
              KF(ModulatedDelayKernel, depth), KF(ModulatedDelayKernel, feedback)};
    case kKernelCompressor:
      return {KF(CompressorKernel, attack_time), KF(CompressorKernel, release_time),
              KF(CompressorKernel, threshold), KF(CompressorKernel, slope),
              KF(CompressorKernel, makeup_gain), KF(CompressorKernel, level),
              KF(CompressorKernel, gain)};
    case kKernelBlockDelay:
      return {KF(BlockDelayKernel, send_gain), KF(BlockDelayKernel, wet_gain),
              KF(BlockDelayKernel, dry_gain), KU(BlockDelayKernel, delay_blocks),
              KU(BlockDelayKernel, write_block)};
    default:
      return {};
  }
}

#undef KF
#undef KU
#undef KI
#undef KB

// Names match exactly, case included. The returned pointer points into the given vector and is
// good only while that vector lives.
const Field* FindField(const std::vector<Field>& fields, const std::string& name) {
  for (const Field& f : fields) {
    if (name == f.name) return &f;
  }
  return nullptr;
}

// Copies bytes instead of writing through a typed pointer, because the kernel is known here only
// as a byte address and an offset. Fractions are dropped for the integer kinds, so 3.7 is stored
// as 3.
void WriteField(uint8_t* kernel, const Field& f, double value) {
  uint8_t* at = kernel + f.offset;
  switch (f.kind) {
    case FieldKind::kFloat: {
      const float v = static_cast<float>(value);
      std::memcpy(at, &v, sizeof v);
      break;
    }
    case FieldKind::kU32: {
      // Converting a negative double to an unsigned integer is undefined in C++, so every negative
      // value is mapped to all ones: both -1 and -5 store 0xFFFFFFFF.
      const uint32_t v = value < 0 ? 0xFFFFFFFFu : static_cast<uint32_t>(value);
      std::memcpy(at, &v, sizeof v);
      break;
    }
    case FieldKind::kI32: {
      const int32_t v = static_cast<int32_t>(value);
      std::memcpy(at, &v, sizeof v);
      break;
    }
    case FieldKind::kU8:
      *at = value != 0 ? 1 : 0;
      break;
  }
}

// The counterpart of WriteField for the trace. A double holds each of these kinds exactly, so
// nothing is lost before printing.
double ReadField(const uint8_t* kernel, const Field& f) {
  const uint8_t* at = kernel + f.offset;
  switch (f.kind) {
    case FieldKind::kFloat: {
      float v;
      std::memcpy(&v, at, sizeof v);
      return v;
    }
    case FieldKind::kU32: {
      uint32_t v;
      std::memcpy(&v, at, sizeof v);
      return v;
    }
    case FieldKind::kI32: {
      int32_t v;
      std::memcpy(&v, at, sizeof v);
      return v;
    }
    case FieldKind::kU8:
      return *at;
  }
  return 0;
}

// Accepts text only if strtod uses it up to the last character and the result is finite: "1e3"
// gives 1000, while "2s", "nan" and "inf" fail. The value may have been overwritten even when the
// result is false.
bool ParseDouble(const std::string& text, double* value) {
  if (text.empty()) return false;
  char* end = nullptr;
  *value = std::strtod(text.c_str(), &end);
  return end == text.c_str() + text.size() && std::isfinite(*value);
}

// Empty parts between separators are kept, but a trailing separator adds none: "a,,b" gives three
// parts, "a," gives one and an empty text gives none. Callers therefore test for an empty result
// before reading the first part.
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::stringstream in(text);
  std::string part;
  while (std::getline(in, part, separator)) parts.push_back(part);
  return parts;
}

// FIELD=V, checked against the type's fields.
std::string ParseSetting(const std::string& text, int32_t type, KernelSetting* setting) {
  const size_t eq = text.find('=');
  if (eq == std::string::npos) return "expected FIELD=VALUE, got \"" + text + "\"";
  setting->field = text.substr(0, eq);
  // The field list is a temporary that dies at the end of this condition, so the result is only
  // compared with null and not kept.
  if (!FindField(FieldsOf(type), setting->field)) {
    return "type " + std::to_string(type) + " has no field \"" + setting->field + "\"";
  }
  if (!ParseDouble(text.substr(eq + 1), &setting->value)) {
    return "bad value in \"" + text + "\"";
  }
  return {};
}

// The input generator: one description, a sample at a time.
struct Input {
  // The levels are in dB relative to full scale, where 0 dB is an amplitude of 1. Members that the
  // description leaves out keep these defaults.
  enum Kind { kTone, kNoise, kSweep, kImpulse } kind = kNoise;
  double hz = 1000, db = -6, rise_db_per_s = 0, lo = 100, hi = 4000;
  uint32_t seed = 0x12345678u;

  // The sample number n is absolute, counted from the start of the run, which keeps the phase
  // continuous across blocks. Noise ignores n and advances the seed on each call, so it must be
  // asked for once per sample, in order; a fresh Input repeats the same noise.
  float Sample(uint64_t n, double seconds) {
    const double t = static_cast<double>(n) / kRate;
    switch (kind) {
      case kTone:
        // The level moves with time: -6 dB rising by 3 dB per second reaches 0 dB, an amplitude of
        // 1, after two seconds. Nothing limits it beyond that.
        return static_cast<float>(std::pow(10.0, (db + rise_db_per_s * t) / 20.0) *
                                  std::sin(2 * std::numbers::pi * hz * t));
      case kNoise:
        // A linear congruential step that wraps at 32 bits. The upper 24 bits are used, since the
        // low bits of such a generator repeat quickly; 0 maps to -1 and the largest value to just
        // under 1.
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(std::pow(10.0, db / 20.0) *
                                  (static_cast<double>(seed >> 8) / 8388608.0 - 1.0));
      case kSweep: {
        // The frequency grows exponentially from lo to hi over the whole run, and the sine takes
        // its integral as the phase. For 100 to 4000 Hz in 5 s, k is ln(40) / 5, about 0.738, and
        // lo * exp(k * 5) is 4000. ParseInput demands hi > lo, which keeps k above zero and the
        // division defined.
        const double k = std::log(hi / lo) / seconds;
        return static_cast<float>(std::pow(10.0, db / 20.0) *
                                  std::sin(2 * std::numbers::pi * lo * (std::exp(k * t) - 1.0) / k));
      }
      case kImpulse:
        return n == 0 ? 1.0f : 0.0f;
    }
    return 0.0f;
  }
};

// Fills only what the text gives, so "tone:440" keeps the default level. Numbers beyond those a
// kind uses are still checked for syntax but then ignored.
std::string ParseInput(const std::string& text, Input* input) {
  const std::vector<std::string> parts = Split(text, ':');
  if (parts.empty()) return "empty --input";
  const std::string& kind = parts[0];
  std::vector<double> numbers;
  for (size_t i = 1; i < parts.size(); ++i) {
    double v;
    // The first part of a sweep is a range such as "100-4000", not a number; it is split below,
    // and numbers[0] is then the level.
    if (kind == "sweep" && i == 1) continue;
    if (!ParseDouble(parts[i], &v)) return "bad number \"" + parts[i] + "\" in --input";
    numbers.push_back(v);
  }
  if (kind == "tone") {
    // Half the sample rate is the highest frequency that samples can represent; a tone at or above
    // it would fold back to a lower one.
    if (numbers.empty() || numbers[0] <= 0 || numbers[0] >= kRate / 2) return "--input=tone:HZ needs 0 < HZ < 24000";
    input->kind = Input::kTone;
    input->hz = numbers[0];
    if (numbers.size() > 1) input->db = numbers[1];
    if (numbers.size() > 2) input->rise_db_per_s = numbers[2];
  } else if (kind == "noise") {
    input->kind = Input::kNoise;
    // Quieter than a tone by default: a filter's gain on the noise's peaks stays below full scale.
    input->db = numbers.empty() ? kNoiseDefaultDb : numbers[0];
  } else if (kind == "sweep") {
    // Splitting at '-' means a negative bound yields an extra part and fails the size test, as
    // does a missing one.
    const std::vector<std::string> range = parts.size() > 1 ? Split(parts[1], '-') : std::vector<std::string>{};
    if (range.size() != 2 || !ParseDouble(range[0], &input->lo) || !ParseDouble(range[1], &input->hi) ||
        input->lo <= 0 || input->hi <= input->lo || input->hi >= kRate / 2) {
      return "--input=sweep:LO-HI needs 0 < LO < HI < 24000";
    }
    input->kind = Input::kSweep;
    if (!numbers.empty()) input->db = numbers[0];
  } else if (kind == "impulse") {
    input->kind = Input::kImpulse;
  } else {
    return "--input is tone, noise, sweep or impulse, not \"" + kind + "\"";
  }
  return {};
}

// The frames are interleaved, and Append is given frames rather than floats: 96000 floats in two
// channels are 48000 frames. The writer is closed whether or not the append worked.
bool WriteWav(const std::string& path, const std::vector<float>& frames, uint32_t channels) {
  zev::audio::WavWriter wav;
  if (!wav.Open(path, channels, static_cast<uint32_t>(kRate))) return false;
  const bool ok = wav.Append(frames.data(), static_cast<uint32_t>(frames.size() / channels));
  wav.Close();
  return ok;
}

}  // namespace

// Compares the first eight characters only, so "--kernel-set=..." alone also lands here and is
// answered with the fault that the type is missing.
bool IsKernelRun(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--kernel", 8) == 0) return true;
  }
  return false;
}

// Works in two steps: the loop reads all arguments, then the checks that depend on several of them
// run. On a fault the options may be partly filled and should not be used.
std::string ParseKernelOptions(int argc, char** argv, KernelRunOptions* options) {
  // Timed settings are held back as text because their field names can be checked only once the
  // type is known, and --kernel may come after them on the command line.
  std::vector<std::string> later;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Returns the text after the prefix, or null if the argument has another name. Each prefix
    // includes its '=', which keeps "--kernel=" from matching "--kernel-set=" and "--input=" from
    // matching "--input-out=".
    auto value_of = [&arg](const char* name) -> const char* {
      const size_t n = std::strlen(name);
      return arg.compare(0, n, name) == 0 ? arg.c_str() + n : nullptr;
    };
    double number = 0;
    if (const char* v = value_of("--kernel=")) {
      const std::vector<std::string> parts = Split(v, ',');
      // A size of 0 is how the kernel library reports a type it does not know. The type has to be
      // the first part, since the settings after it are checked against its fields.
      if (parts.empty() || !ParseDouble(parts[0], &number) || tk::dsp_kernel_size(static_cast<int32_t>(number)) == 0) {
        return std::string("--kernel: no kernel type \"") + v + "\"";
      }
      options->type = static_cast<int32_t>(number);
      for (size_t p = 1; p < parts.size(); ++p) {
        // The names ch and count are tested before the fields, as they are arguments of the
        // kernel's construction and not members written afterwards.
        if (parts[p].rfind("ch=", 0) == 0) {
          if (!ParseDouble(parts[p].substr(3), &number) || number < 1 || number > tk::kMaxKernelChannels) {
            return "--kernel: ch is 1 to 6";
          }
          options->channels = static_cast<uint16_t>(number);
        } else if (parts[p].rfind("count=", 0) == 0) {
          if (!ParseDouble(parts[p].substr(6), &number) || number < 1 || number > 4096) {
            return "--kernel: count is 1 to 4096 blocks";
          }
          options->count = static_cast<uint32_t>(number);
        } else {
          KernelSetting s;
          if (std::string fault = ParseSetting(parts[p], options->type, &s); !fault.empty()) {
            return "--kernel: " + fault;
          }
          options->fields.push_back(s);
        }
      }
    } else if (const char* v = value_of("--kernel-set=")) {
      later.push_back(v);
    } else if (const char* v = value_of("--input=")) {
      options->input = v;
    } else if (const char* v = value_of("--out=")) {
      options->out = v;
    } else if (const char* v = value_of("--input-out=")) {
      options->input_out = v;
    } else if (const char* v = value_of("--trace-kernel=")) {
      options->trace = v;
    } else if (const char* v = value_of("--seconds=")) {
      if (!ParseDouble(v, &number) || number <= 0 || number > 3600) return "bad --seconds";
      options->seconds = number;
    } else {
      return "unexpected argument " + arg;
    }
  }
  if (options->type < 0) return "--kernel=TYPE is required";
  for (const std::string& text : later) {
    // The time follows the last '@'. For "cutoff=800@2s" the setting is "cutoff=800" and the time
    // text "2s", from which the trailing 's' is dropped because ParseDouble accepts nothing after
    // the number.
    const size_t at = text.rfind('@');
    if (at == std::string::npos) return "--kernel-set needs FIELD=V@T, got \"" + text + "\"";
    KernelSetting s;
    if (std::string fault = ParseSetting(text.substr(0, at), options->type, &s); !fault.empty()) {
      return "--kernel-set: " + fault;
    }
    std::string when = text.substr(at + 1);
    if (!when.empty() && when.back() == 's') when.pop_back();
    if (!ParseDouble(when, &s.at_seconds) || s.at_seconds < 0) return "--kernel-set: bad time in \"" + text + "\"";
    options->later.push_back(s);
  }
  // Parsed only to report a bad description as a usage fault; the result is discarded and
  // RunKernel parses the text again for its own generator.
  Input probe;
  if (std::string fault = ParseInput(options->input, &probe); !fault.empty()) return fault;
  if (options->out.empty()) return "--out=F.wav is required";
  return {};
}

// The order of the setup matters: construct the kernel, claim its memory, enable it, write the
// settings, then run. Settings written before construction could be overwritten by it.
std::string RunKernel(const KernelRunOptions& options, KernelRunResult* result) {
  Input input;
  if (std::string fault = ParseInput(options.input, &input); !fault.empty()) return fault;
  const std::vector<Field> fields = FieldsOf(options.type);
  const uint32_t size = tk::dsp_kernel_size(options.type);
  if (size == 0) return "no kernel type " + std::to_string(options.type);

  // The scratch state: the kernel at offset 0 of its area, its ring claimed from kernel memory.
  std::vector<float> area_words(size / sizeof(float) + 4);
  auto* area = reinterpret_cast<uint8_t*>(area_words.data());
  uint32_t count = options.count;
  // No count was given, so a default ring length in blocks is chosen, longer for the resampling
  // delay.
  if (count == 0) count = options.type == tk::kKernelResamplingDelay ? 96 : 16;
  tk::DspKernel* kernel = tk::dsp_kernel_create(options.type, area, 0, options.channels, count);
  if (!kernel) return "the kernel could not be built";
  // The claim starts at word 0 and its result tells how many words the kernel needs, so the vector
  // can be allocated only after it. It must outlive the pass loop, because the context keeps a
  // bare pointer to it.
  const uint32_t memory_words = tk::dsp_kernel_claim_memory(kernel, 0);
  std::vector<float> memory(memory_words);
  // Done before the settings are written, so that "enabled=0" on the command line still has the
  // last word.
  if (options.type == tk::kKernelPitchTracker) {
    tk::pitch_tracker_set_enabled(reinterpret_cast<tk::PitchTrackerKernel*>(kernel), 0, 1);
  }
  // The lookup is dereferenced without a test, which holds because ParseSetting accepted each name
  // for this same type. A field given twice keeps its last value.
  for (const KernelSetting& s : options.fields) WriteField(area, *FindField(fields, s.field), s.value);

  tk::KernelContext context;
  context.ticks_per_control_frame = 4;  // a control frame of four passes
  // One over the four ticks of a control frame; change both together.
  context.frame_position_step = 0.25f;
  context.kernel_memory = memory.empty() ? nullptr : memory.data();
  context.kernel_memory_words = memory_words;
  // Offset 0 is where the kernel was created in the area.
  const tk::KernelSlot slot{options.type, 0};
  // Pass stamps count up from 0, so this starting value equals none of them.
  int32_t stored_stamp = -3;

  const uint32_t channels = options.channels;
  // Rounded up to whole passes, so the output can be up to one pass longer than asked; any
  // positive duration gives at least one pass.
  const uint64_t passes = static_cast<uint64_t>(std::ceil(options.seconds * kRate / kN));
  result->input.assign(passes * kN * channels, 0.0f);
  result->output.assign(passes * kN * channels, 0.0f);
  std::ostringstream trace;
  if (!options.trace.empty()) {
    trace << "pass,seconds";
    for (const Field& f : fields) trace << ',' << f.name;
    trace << '\n';
  }
  // Makes each timed setting a single write. Repeating it every pass would overwrite what the
  // kernel itself does to the field afterwards.
  std::vector<bool> applied(options.later.size(), false);
  std::vector<float> block(size_t{kN} * channels);
  for (uint64_t p = 0; p < passes; ++p) {
    const double start = static_cast<double>(p * kN) / kRate;
    for (size_t i = 0; i < options.later.size(); ++i) {
      // Tested at the start of a pass, so a setting waits for the first pass that begins at or
      // after its time, and one later than the last pass start is not applied. Settings due in the
      // same pass are written in command-line order.
      if (!applied[i] && start >= options.later[i].at_seconds) {
        WriteField(area, *FindField(fields, options.later[i].field), options.later[i].value);
        applied[i] = true;
      }
    }
    // The kernel's block is planar, each channel's kN samples in a row, while the results are
    // interleaved. With two channels, sample 3 of channel 1 sits at kN + 3 in the block and at
    // index 7 of the first pass in the result. All channels receive the same sample.
    for (uint32_t n = 0; n < kN; ++n) {
      const float x = input.Sample(p * kN + n, options.seconds);
      for (uint32_t c = 0; c < channels; ++c) {
        block[c * kN + n] = x;
        result->input[(p * kN + n) * channels + c] = x;
      }
    }
    context.stamp = static_cast<int32_t>(p);
    // Runs 0, 1, 2, 3 and starts over, one step per pass.
    context.tick_index = static_cast<uint16_t>(p % context.ticks_per_control_frame);
    // Processes the block in place, so the input had to be copied to the result before this call.
    tk::dsp_kernel_run_list(&slot, 1, &stored_stamp, area, block.data(), context, 1);
    for (uint32_t n = 0; n < kN; ++n) {
      for (uint32_t c = 0; c < channels; ++c) {
        result->output[(p * kN + n) * channels + c] = block[c * kN + n];
      }
    }
    // Read after the pass ran, so a row shows the fields as the pass left them, next to the time
    // at which it started.
    if (!options.trace.empty()) {
      trace << p << ',' << start;
      for (const Field& f : fields) trace << ',' << ReadField(area, f);
      trace << '\n';
    }
  }
  result->trace_csv = trace.str();
  return {};
}

// A usage fault ends with 2 and a failed run or write with 1, each with its message on stderr; the
// summary is printed only once all requested files are written.
int KernelMain(int argc, char** argv) {
  KernelRunOptions options;
  if (std::string fault = ParseKernelOptions(argc, argv, &options); !fault.empty()) {
    std::fprintf(stderr,
                 "audio_render: %s\nusage: audio_render --kernel=TYPE[,ch=N][,count=N][,FIELD=V...] "
                 "[--kernel-set=FIELD=V@T]... --input=tone:HZ[:DB[:DB_PER_S]]|noise[:DB]|"
                 "sweep:LO-HI[:DB]|impulse --out=F.wav [--input-out=F.wav] [--seconds=S] "
                 "[--trace-kernel=F.csv]\n",
                 fault.c_str());
    return 2;
  }
  KernelRunResult result;
  if (std::string fault = RunKernel(options, &result); !fault.empty()) {
    std::fprintf(stderr, "audio_render: %s\n", fault.c_str());
    return 1;
  }
  if (!WriteWav(options.out, result.output, options.channels) ||
      (!options.input_out.empty() && !WriteWav(options.input_out, result.input, options.channels))) {
    std::fprintf(stderr, "audio_render: cannot write %s\n", options.out.c_str());
    return 1;
  }
  if (!options.trace.empty()) {
    std::ofstream csv(options.trace);
    csv << result.trace_csv;
    if (!csv) {
      std::fprintf(stderr, "audio_render: cannot write %s\n", options.trace.c_str());
      return 1;
    }
  }
  // Summed in double because a long run adds millions of small squares, which a float total would
  // begin to lose. The means below divide by the number of samples over all channels.
  double in = 0, out = 0;
  for (float v : result.input) in += double{v} * v;
  for (float v : result.output) out += double{v} * v;
  const double frames = static_cast<double>(result.output.size()) / options.channels;
  std::printf("audio_render: kernel %d, %.0f frames x %u channels, RMS in %.5f out %.5f\n",
              options.type, frames, options.channels, std::sqrt(in / result.input.size()),
              std::sqrt(out / result.output.size()));
  return 0;
}

}  // namespace prismora::audio_render
