#include "tools/audio_render/audio_render.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "audio/engine/audio_engine.h"
#include "audio/engine/audio_output.h"
#include "runtime/audio/voices.h"
#include "runtime/cvar/runtime_flags.h"

ZEV_DECLARE_path(audio_capture_wav)

namespace prismora::audio_render {

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Tone {
  double hz = 0.0;
  uint64_t sample = 0;  // position of the next sample, so the phase never jumps
} g_tone;

void AddTone(void*) {
  title::AudioEngine* engine = title::audio_engine_get();
  if (!engine || !engine->engine_output() || g_tone.hz <= 0.0) return;
  float* mono = engine->engine_output()->main_port(title::kMonoSet)->buffer.load();
  for (uint32_t i = 0; i < title::kAudioFrameSamples; ++i, ++g_tone.sample) {
    const double phase = 2.0 * kPi * g_tone.hz * static_cast<double>(g_tone.sample) /
                         title::kAudioSampleRate;
    mono[i] += kToneAmplitude * static_cast<float>(std::sin(phase));
  }
}

title::AudioEngine* StartEngine(const Options& options, bool stepped) {
  title::AudioEngine* engine = title::audio_engine_create(title::AudioEngineParams{});
  if (!engine) return nullptr;
  g_tone = Tone{options.tone_hz, 0};
  engine->engine_set_render_hooks(&AddTone, nullptr);
  if (stepped) {
    engine->engine_start_stepped();
  } else {
    engine->engine_start();
  }
  return engine;
}

bool ParseNumber(const char* text, double* value) {
  char* end = nullptr;
  *value = std::strtod(text, &end);
  return end != text && *end == 0 && std::isfinite(*value);
}

}  // namespace

std::string ParseOptions(int argc, char** argv, Options* options) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value_of = [&arg](const char* name) -> const char* {
      const size_t n = std::strlen(name);
      return arg.compare(0, n, name) == 0 ? arg.c_str() + n : nullptr;
    };
    double number = 0.0;
    if (const char* v = value_of("--out=")) {
      options->out = v;
    } else if (const char* v = value_of("--seconds=")) {
      if (!ParseNumber(v, &number) || number <= 0.0 || number > 3600.0) return "bad --seconds";
      options->seconds = number;
    } else if (const char* v = value_of("--channels=")) {
      if (!ParseNumber(v, &number) || (number != 2.0 && number != 6.0)) return "--channels is 2 or 6";
      options->channels = static_cast<uint32_t>(number);
    } else if (const char* v = value_of("--test-tone=")) {
      if (!ParseNumber(v, &number) || number <= 0.0 || number >= 24000.0) return "bad --test-tone";
      options->tone_hz = number;
    } else if (arg == "--live") {
      options->live = true;
    } else {
      return "unexpected argument " + arg;
    }
  }
  if (options->out.empty()) return "--out=F.wav is required";
  return {};
}

std::vector<float> RenderOffline(const Options& options) {
  const uint32_t passes = static_cast<uint32_t>(
      std::ceil(options.seconds * title::kAudioSampleRate / zev::audio::kPassFrames));
  std::vector<float> frames(size_t{passes} * zev::audio::kPassFrames * options.channels);
  if (zev::audio::xaudio_initialize_offline(options.channels) != zev::audio::kVoiceOk) return {};
  title::AudioEngine* engine = StartEngine(options, true);
  title::AudioOutput* output = engine ? engine->engine_output() : nullptr;
  for (uint32_t p = 0; output && p < passes; ++p) {
    output->audio_output_step();
    zev::audio::xaudio_offline_render(
        frames.data() + size_t{p} * zev::audio::kPassFrames * options.channels,
        zev::audio::kPassFrames);
  }
  title::audio_engine_destroy();
  zev::audio::xaudio_shutdown();
  if (!output) frames.clear();
  return frames;
}

bool RenderLive(const Options& options) {
  cvars::audio_capture_wav = options.out;
  if (zev::audio::xaudio_initialize(zev::audio::kStackChannels) != zev::audio::kVoiceOk) {
    return false;
  }
  title::AudioEngine* engine = StartEngine(options, false);
  std::this_thread::sleep_for(std::chrono::duration<double>(options.seconds));
  const uint32_t underruns = engine && engine->engine_output()
                                 ? engine->engine_output()->underrun_count()
                                 : 0;
  title::audio_engine_destroy();
  const zev::audio::StackStatistics stats = zev::audio::xaudio_statistics();
  zev::audio::xaudio_shutdown();
  std::printf("audio_render: %llu passes, %llu device frames, %u underruns, %u device losses\n",
              static_cast<unsigned long long>(stats.passes),
              static_cast<unsigned long long>(stats.device_frames), underruns,
              stats.device_losses);
  return engine != nullptr;
}

double ExpectedToneRms(uint32_t channels) {
  const double centre = kToneAmplitude * 0.5 / std::sqrt(2.0);  // sine RMS at half gain
  return channels == 2 ? centre / std::sqrt(2.0) : centre;
}

}  // namespace prismora::audio_render
