#include "tools/audio_render/audio_render.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <numbers>
#include <sstream>
#include <thread>

#include "audio/engine/audio_engine.h"
#include "audio/engine/audio_output.h"
#include "audio/engine/engine_bind_output.h"
#include "audio/engine/graph_manager.h"
#include "audio/graph/graph.h"
#include "audio/graph/interface_ops.h"
#include "audio/graph/opcodes.h"
#include "audio/sources/resource_table.h"
#include "runtime/audio/voices.h"
#include "runtime/audio/wav_writer.h"
#include "runtime/cvar/runtime_flags.h"
#include "runtime/kernel/files.h"
#include "tools/aobjc/aobjc.h"
#include "tools/audio_render/sample_entry_op.h"

ZEV_DECLARE_path(audio_capture_wav)
ZEV_DECLARE_uint32(audio_device_frames)

namespace prismora::audio_render {

namespace {

// The title's banks run their control lists every second tick.
constexpr uint32_t kTickDivider = 2;
// How long an offline pass waits for the streaming worker's read.
constexpr uint32_t kReadWaitMs = 1000;

struct Tone {
  double hz = 0.0;
  uint64_t sample = 0;  // position of the next sample, so the phase never jumps
  float gate = 1.0f;    // 0 until the ring's store switches it on (written on the audio thread)
} g_tone;

void AddTone(void*) {
  title::AudioEngine* engine = title::audio_engine_get();
  if (!engine || !engine->engine_output() || g_tone.hz <= 0.0 || g_tone.gate == 0.0f) return;
  float* mono = engine->engine_output()->main_port(title::kMonoSet)->buffer.load();
  for (uint32_t i = 0; i < title::kAudioFrameSamples; ++i, ++g_tone.sample) {
    const double phase = 2.0 * std::numbers::pi * g_tone.hz * static_cast<double>(g_tone.sample) /
                         title::kAudioSampleRate;
    mono[i] += kToneAmplitude * static_cast<float>(std::sin(phase));
  }
}

title::AudioEngine* StartEngine(const Options& options, bool stepped) {
  title::AudioEngine* engine = title::audio_engine_create(title::AudioEngineParams{});
  if (!engine) return nullptr;
  g_tone = Tone{options.tone_hz, 0, options.tone_at > 0.0 ? 0.0f : 1.0f};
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

// "2s" or "2": seconds from the start of the render.
bool ParseTime(std::string text, double* seconds) {
  if (!text.empty() && text.back() == 's') text.pop_back();
  return ParseNumber(text.c_str(), seconds) && *seconds >= 0.0;
}

// The image's graph with one started instance whose mix outputs add into the sets.
struct Playing {
  title::Graph* graph = nullptr;
  title::GraphInstance* instance = nullptr;
};

// The image's sample sources find their samples in `resources` (null: the image plays none).
Playing StartImage(title::AudioEngine* engine, const Options& options,
                   title::AudioResourceTable* resources, std::string* error) {
  Playing playing;
  std::ifstream in(options.image, std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
  if (!in.good() && !in.eof()) {
    *error = options.image + ": cannot be read";
    return playing;
  }
  title::GraphManager* manager = engine->engine_graph_manager();
  playing.graph = manager->graph_manager_load_image(
      bytes.data(), static_cast<uint32_t>(bytes.size()), options.image.c_str(), resources,
      kTickDivider);
  if (!playing.graph) {
    *error = options.image + ": refused (see the log)";
    return playing;
  }
  playing.instance = playing.graph->graph_create_instance();
  if (!playing.instance) {
    *error = options.image + ": no instance";
    return playing;
  }
  for (uint32_t i = 0; i < playing.graph->op_count(); ++i) {
    title::AudioOp* op = playing.graph->op(i);
    switch (op->opcode()) {
      case 13: case 15: case 17: case 185:
        title::engine_bind_output(engine, playing.instance, op);
        break;
      default:
        break;
    }
  }
  for (const ScheduledCue& cue : options.cues) {
    if (!playing.graph->graph_find_kind_4(cue.name.c_str())) *error = "no cue named " + cue.name;
  }
  for (const ScheduledControl& control : options.controls) {
    if (!playing.graph->graph_find_kind_1(control.name.c_str())) {
      *error = "no control named " + control.name;
    }
  }
  if (error->empty()) playing.graph->graph_start_instance(playing.instance);
  return playing;
}

// The sample entries to play: one graph each (a sample_entry op into a mono mix output), built
// and instanced up front, started at their times.
struct Plays {
  title::AudioResourceTable table;
  std::vector<Playing> playing;
  std::vector<bool> started;
};

// The sets of --dataset, for the plays and the image's sources alike.
void OpenDataset(title::AudioEngine* engine, const Options& options, Plays* plays) {
  zev::kernel::SetGameDataRoot(options.dataset);
  plays->table.resource_table_add_search_path("game:\\");
  plays->table.set_stream_service(&engine->streamer());
}

bool BuildPlays(title::AudioEngine* engine, const Options& options, Plays* plays,
                std::string* error) {
  title::GraphManager* manager = engine->engine_graph_manager();
  for (const ScheduledPlay& play : options.plays) {
    const std::string label = play.set + ":" + play.entry;
    const aobjc::Result program = aobjc::Assemble({{label, "graph play\nsample_entry sound set " +
                                                               play.set + " entry " + play.entry +
                                                               " rate 1.0\nmix1 out source sound\n"}});
    if (!program.errors.empty()) {
      *error = label + ": " + program.errors.front();
      return false;
    }
    Playing p;
    p.graph = manager->graph_manager_load_image(program.image.data(),
                                                static_cast<uint32_t>(program.image.size()),
                                                label.c_str(), &plays->table, kTickDivider);
    if (p.graph) p.instance = p.graph->graph_create_instance();
    if (!p.instance) {
      *error = "--play " + label + ": cannot be played: the data set has no such entry or cannot "
               "be read (the log says which)";
      if (p.graph) manager->graph_manager_release_graph(p.graph);
      return false;
    }
    for (uint32_t i = 0; i < p.graph->op_count(); ++i) {
      if (p.graph->op(i)->opcode() == title::kOpcodeMix1) title::engine_bind_output(engine, p.instance, p.graph->op(i));
    }
    plays->playing.push_back(p);
  }
  plays->started.assign(plays->playing.size(), false);
  return true;
}

void StartDuePlays(const Options& options, Plays* plays, double seconds) {
  for (size_t i = 0; i < plays->playing.size(); ++i) {
    if (plays->started[i] || options.plays[i].seconds > seconds) continue;
    plays->started[i] = true;
    plays->playing[i].graph->graph_start_instance(plays->playing[i].instance);
  }
}

void EndPlays(title::AudioEngine* engine, title::AudioOutput* output, Plays* plays) {
  for (size_t i = 0; i < plays->playing.size(); ++i) {
    plays->playing[i].graph->graph_stop_instance(plays->playing[i].instance);
  }
  if (output) output->audio_output_step();
  engine->audio_engine_update();
  for (const Playing& p : plays->playing) engine->engine_graph_manager()->graph_manager_release_graph(p.graph);
  engine->audio_engine_update();
}

// Posts what is due by the start of the pass that begins at `seconds`.
void PostDue(const Options& options, const Playing& playing, double seconds,
             std::vector<bool>* cues_done, std::vector<bool>* controls_done) {
  for (size_t i = 0; i < options.cues.size(); ++i) {
    if ((*cues_done)[i] || options.cues[i].seconds > seconds) continue;
    (*cues_done)[i] = true;
    title::engine_post_trigger(
        static_cast<title::CueOp*>(playing.graph->graph_find_kind_4(options.cues[i].name.c_str())),
        playing.instance);
  }
  for (size_t i = 0; i < options.controls.size(); ++i) {
    const ScheduledControl& c = options.controls[i];
    if ((*controls_done)[i] || c.seconds > seconds) continue;
    (*controls_done)[i] = true;
    title::engine_post_set_control(
        static_cast<title::ControlOp*>(playing.graph->graph_find_kind_1(c.name.c_str())),
        playing.instance, c.value);
  }
}

}  // namespace

std::string ParseLayout(const std::string& text, ScheduledLayout* layout) {
  std::string items = text;
  const size_t at = items.find('@');
  if (at != std::string::npos) {
    if (!ParseTime(items.substr(at + 1), &layout->seconds)) return "--layout: bad time in " + text;
    items.erase(at);
  }
  title::OutputLayoutRequest& r = layout->request;
  r.point_count = 0;
  std::istringstream in(items);
  std::string item;
  while (std::getline(in, item, ',')) {
    double number = 0.0;
    if (item == "fold") {
      r.mode_byte = 0;
    } else if (item.rfind("focus=", 0) == 0 && ParseNumber(item.c_str() + 6, &number)) {
      r.value_a = static_cast<float>(number);
    } else if (item.rfind("rear=", 0) == 0 && ParseNumber(item.c_str() + 5, &number)) {
      r.mode_value = static_cast<float>(number);
    } else if (ParseNumber(item.c_str(), &number) &&
               r.point_count < title::OutputLayoutBlock::kMaxPoints) {
      r.points[r.point_count++] = static_cast<float>(number);
    } else {
      return "--layout: '" + item + "' in " + text + " is no angle, focus=, rear= or fold";
    }
  }
  if (const char* fault = title::output_layout_request_fault(r)) {
    return std::string("--layout ") + text + ": " + fault;
  }
  return {};
}

std::string ParseSweep(const std::string& text, std::vector<ScheduledControl>* controls) {
  const size_t eq = text.find('='), colon = text.find(':'), at = text.find('@');
  const size_t second_colon = at == std::string::npos ? at : text.find(':', at);
  double from = 0.0, to = 0.0, t0 = 0.0, t1 = 0.0;
  if (eq == std::string::npos || eq == 0 || colon == std::string::npos || colon < eq ||
      at == std::string::npos || at < colon || second_colon == std::string::npos ||
      !ParseNumber(text.substr(eq + 1, colon - eq - 1).c_str(), &from) ||
      !ParseNumber(text.substr(colon + 1, at - colon - 1).c_str(), &to) ||
      !ParseTime(text.substr(at + 1, second_colon - at - 1), &t0) ||
      !ParseTime(text.substr(second_colon + 1), &t1) || !(t1 > t0)) {
    return "--sweep is NAME=FROM:TO@T0:T1 with T1 after T0";
  }
  // One set per pass: the control moves in steps no control frame can see between.
  const double step = static_cast<double>(zev::audio::kPassFrames) / title::kAudioSampleRate;
  for (double t = t0; t <= t1; t += step) {
    ScheduledControl control;
    control.name = text.substr(0, eq);
    control.seconds = t;
    control.value = static_cast<float>(from + (to - from) * (t - t0) / (t1 - t0));
    controls->push_back(control);
  }
  return {};
}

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
    } else if (const char* v = value_of("--tone-at=")) {
      if (!ParseTime(v, &options->tone_at) || options->tone_at <= 0.0) return "bad --tone-at";
    } else if (const char* v = value_of("--device-frames=")) {
      if (!ParseNumber(v, &number) || number < 64.0 || number > 8192.0) {
        return "--device-frames is 64 to 8192";
      }
      options->device_frames = static_cast<uint32_t>(number);
    } else if (const char* v = value_of("--busy=")) {
      if (!ParseNumber(v, &number) || number < 0.0 || number >= 1.0) return "--busy is 0 to 0.99";
      options->busy = number;
    } else if (arg == "--timing") {
      options->timing = true;
    } else if (const char* v = value_of("--engine-capture=")) {
      options->engine_capture = v;
    } else if (arg == "--update-trace") {
      options->update_trace = true;
    } else if (arg == "--live") {
      options->live = true;
    } else if (const char* v = value_of("--image=")) {
      options->image = v;
    } else if (const char* v = value_of("--cue=")) {
      const std::string text = v;
      const size_t at = text.rfind('@');
      ScheduledCue cue;
      if (at == std::string::npos || at == 0 || !ParseTime(text.substr(at + 1), &cue.seconds)) {
        return "--cue is NAME@T";
      }
      cue.name = text.substr(0, at);
      options->cues.push_back(cue);
    } else if (const char* v = value_of("--dataset=")) {
      options->dataset = v;
    } else if (const char* v = value_of("--play=")) {
      std::string set;
      std::string list = v;
      size_t start = 0;
      while (start <= list.size()) {
        const size_t comma = std::min(list.find(',', start), list.size());
        std::string item = list.substr(start, comma - start);
        start = comma + 1;
        const size_t colon = item.find(':');
        if (colon != std::string::npos) {
          set = item.substr(0, colon);
          item = item.substr(colon + 1);
        }
        const size_t at = item.rfind('@');
        ScheduledPlay play;
        if (set.empty() || at == std::string::npos || at == 0 ||
            !ParseTime(item.substr(at + 1), &play.seconds)) {
          return "--play is SET:ENTRY@T,ENTRY@T,...";
        }
        play.set = set;
        play.entry = item.substr(0, at);
        options->plays.push_back(play);
      }
    } else if (const char* v = value_of("--layout=")) {
      ScheduledLayout layout;
      if (std::string fault = ParseLayout(v, &layout); !fault.empty()) return fault;
      options->layouts.push_back(layout);
    } else if (const char* v = value_of("--trace=")) {
      if (std::string fault = ParseTracePoints(v, &options->trace); !fault.empty()) return fault;
    } else if (const char* v = value_of("--trace-out=")) {
      options->trace_out = v;
    } else if (const char* v = value_of("--sweep=")) {
      if (std::string fault = ParseSweep(v, &options->controls); !fault.empty()) return fault;
    } else if (const char* v = value_of("--control=")) {
      const std::string text = v;
      const size_t eq = text.find('=');
      const size_t at = text.rfind('@');
      ScheduledControl control;
      if (eq == std::string::npos || eq == 0 || at == std::string::npos || at < eq ||
          !ParseNumber(text.substr(eq + 1, at - eq - 1).c_str(), &number) ||
          !ParseTime(text.substr(at + 1), &control.seconds)) {
        return "--control is NAME=V@T";
      }
      control.name = text.substr(0, eq);
      control.value = static_cast<float>(number);
      options->controls.push_back(control);
    } else {
      return "unexpected argument " + arg;
    }
  }
  if (options->out.empty()) return "--out=F.wav is required";
  if (!options->trace.empty() && options->image.empty()) return "--trace needs --image";
  if (!options->trace.empty() && options->trace_out.empty()) {
    const size_t dot = options->out.rfind('.');
    options->trace_out = options->out.substr(0, dot) + ".csv";
  }
  if (!options->live &&
      (options->tone_at > 0.0 || options->busy > 0.0 ||
       options->device_frames != Options::kLiveDeviceFrames || !options->engine_capture.empty())) {
    return "--tone-at, --device-frames, --busy and --engine-capture need --live";
  }
  if ((!options->cues.empty() || !options->controls.empty()) && options->image.empty()) {
    return "--cue, --control and --sweep need --image";
  }
  if (!options->plays.empty() && options->dataset.empty()) {
    return "--play needs --dataset";
  }
  return {};
}

std::vector<float> RenderOffline(const Options& options, std::string* error) {
  std::string fault;
  if (!options.plays.empty()) register_sample_entry_op();
  const uint32_t passes = static_cast<uint32_t>(
      std::ceil(options.seconds * title::kAudioSampleRate / zev::audio::kPassFrames));
  std::vector<float> frames(size_t{passes} * zev::audio::kPassFrames * options.channels);
  if (zev::audio::xaudio_initialize_offline(options.channels) != zev::audio::kVoiceOk) return {};
  title::AudioEngine* engine = StartEngine(options, true);
  title::AudioOutput* output = engine ? engine->engine_output() : nullptr;
  if (engine && options.timing) engine->engine_graph_manager()->set_timing_enabled(true);
  auto plays = std::make_unique<Plays>();
  if (output && !options.dataset.empty()) OpenDataset(engine, options, plays.get());
  Playing playing;
  if (output && !options.image.empty()) {
    playing = StartImage(engine, options, options.dataset.empty() ? nullptr : &plays->table,
                         &fault);
    if (!fault.empty()) output = nullptr;
  }
  if (output && !options.plays.empty() && !BuildPlays(engine, options, plays.get(), &fault)) {
    output = nullptr;
  }
  std::vector<bool> cues_done(options.cues.size()), controls_done(options.controls.size());
  std::vector<bool> layouts_done(options.layouts.size());
  GraphTrace trace;
  if (playing.instance && fault.empty() && !options.trace.empty()) {
    fault = trace.Resolve(playing.graph, options.trace);
    if (!fault.empty()) output = nullptr;
  }
  for (uint32_t p = 0; output && p < passes; ++p) {
    const double seconds =
        static_cast<double>(p) * zev::audio::kPassFrames / title::kAudioSampleRate;
    StartDuePlays(options, plays.get(), seconds);
    for (size_t i = 0; i < options.layouts.size(); ++i) {
      if (layouts_done[i] || options.layouts[i].seconds > seconds) continue;
      layouts_done[i] = true;
      engine->engine_output_layout_post(options.layouts[i].request);
    }
    if (playing.instance) PostDue(options, playing, seconds, &cues_done, &controls_done);
    // A pass whose tick counter the divider divides runs the control frame.
    const uint32_t tick = engine->tick_counter();
    const bool control_frame = tick % kTickDivider == 0;
    if (control_frame) trace.BeginFrame(tick / kTickDivider, seconds);
    if (options.update_trace) title::GraphManager::update_trace.store(1);
    output->audio_output_step();
    // Streamed entries: every read handed over in this pass arrives by the next.
    if (!options.dataset.empty()) engine->streamer().wait_idle(kReadWaitMs);
    if (control_frame && playing.instance && !options.trace.empty()) {
      trace.Sample(playing.instance);
    }
    zev::audio::xaudio_offline_render(
        frames.data() + size_t{p} * zev::audio::kPassFrames * options.channels,
        zev::audio::kPassFrames);
  }
  if (playing.instance) {
    playing.graph->graph_stop_instance(playing.instance);
    if (output) output->audio_output_step();
    engine->audio_engine_update();
  }
  if (engine && options.timing) {
    title::graph_timing_dump(engine->engine_graph_manager()->timing_table(),
                             title::kGraphTimingDumpColumns);
  }
  if (playing.graph) engine->engine_graph_manager()->graph_manager_release_graph(playing.graph);
  if (engine) EndPlays(engine, output, plays.get());
  plays->table.set_stream_service(nullptr);  // the streamer goes with the engine
  if (title::audio_engine_destroy()) {
    plays.reset();
  } else {
    // The streaming worker did not end: what it reads stays (the engine logged it).
    title::audio_keep_for_unjoined_threads(std::shared_ptr<void>(std::move(plays)));
  }
  zev::audio::xaudio_shutdown();
  if (!output) frames.clear();
  if (output && !options.trace.empty()) {
    std::ofstream csv(options.trace_out, std::ios::binary);
    csv << trace.csv();
    if (!csv.good()) {
      fault = "cannot write " + options.trace_out;
      frames.clear();
    }
  }
  if (error) *error = fault;
  return frames;
}

namespace {

uint64_t SteadyNanoseconds() {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

// The engine's frames handed over by the output loop's frame requests, interleaved into a WAV.
zev::audio::WavWriter g_engine_capture;

void CaptureEngineFrame(const float* set, uint32_t channels, uint32_t frames) {
  float interleaved[6 * title::kAudioFrameSamples];
  if (channels != 6 || frames != title::kAudioFrameSamples) return;
  for (uint32_t i = 0; i < frames; ++i) {
    for (uint32_t c = 0; c < channels; ++c) interleaved[i * channels + c] = set[c * frames + i];
  }
  g_engine_capture.Append(interleaved, frames);
}

// The calling thread's share of a live run: a 60 Hz loop that spins its busy share of each frame
// (as a loaded game thread would) and posts the tone when its time comes. The post's moment.
uint64_t RunTitleLoop(const Options& options, title::AudioEngine* engine) {
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  const auto end =
      start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(options.seconds));
  const auto frame = std::chrono::duration<double>(1.0 / 60.0);
  uint64_t posted_at = 0;
  for (auto next = start; next < end;) {
    if (options.tone_at > 0.0 && posted_at == 0 &&
        Clock::now() - start >= std::chrono::duration<double>(options.tone_at)) {
      posted_at = SteadyNanoseconds();
      if (!engine->engine_set_control(nullptr, &g_tone.gate, 1.0f)) posted_at = 0;
    }
    // One loop frame's worth of the engine's frames, rendered for the capture as they are asked.
    if (g_engine_capture.is_open()) {
      title::audio_capture_begin(&CaptureEngineFrame, static_cast<float>(frame.count()));
    }
    const auto spin_until = next + std::chrono::duration_cast<Clock::duration>(frame * options.busy);
    while (Clock::now() < spin_until) {
    }
    next += std::chrono::duration_cast<Clock::duration>(frame);
    std::this_thread::sleep_until(std::min(next, end));
  }
  return posted_at;
}

}  // namespace

bool RenderLive(const Options& options) {
  cvars::audio_capture_wav = options.out;
  cvars::audio_device_frames = options.device_frames;
  if (zev::audio::xaudio_initialize(zev::audio::kStackChannels) != zev::audio::kVoiceOk) {
    return false;
  }
  title::AudioEngine* engine = StartEngine(options, false);
  if (engine && options.timing) engine->engine_graph_manager()->set_timing_enabled(true);
  if (!options.engine_capture.empty() &&
      !g_engine_capture.Open(options.engine_capture, 6, title::kAudioSampleRate)) {
    std::fprintf(stderr, "audio_render: cannot write %s\n", options.engine_capture.c_str());
  }
  const uint64_t posted_at = engine ? RunTitleLoop(options, engine) : 0;
  title::audio_capture_end();
  const uint32_t underruns = engine && engine->engine_output()
                                 ? engine->engine_output()->underrun_count()
                                 : 0;
  // The table is the output thread's while it runs: read only once the thread is joined.
  if (engine && options.timing && engine->engine_stop_joined()) {
    title::graph_timing_dump(engine->engine_graph_manager()->timing_table(),
                             title::kGraphTimingDumpColumns);
  }
  // A thread that did not end may still hand frames to the capture: the file stays open then.
  if (!title::audio_engine_destroy()) {
    std::fprintf(stderr, "audio_render: an engine thread did not end; the engine capture is "
                         "left open\n");
  } else if (g_engine_capture.is_open()) {
    std::printf("audio_render: %llu engine frames captured into %s\n",
                static_cast<unsigned long long>(g_engine_capture.frames_written()),
                options.engine_capture.c_str());
    g_engine_capture.Close();
  }
  const zev::audio::StackStatistics stats = zev::audio::xaudio_statistics();
  zev::audio::xaudio_shutdown();
  std::printf("audio_render: %llu passes, %llu device frames, %u underruns, %u device losses\n",
              static_cast<unsigned long long>(stats.passes),
              static_cast<unsigned long long>(stats.device_frames), underruns,
              stats.device_losses);
  if (options.tone_at > 0.0) {
    if (posted_at == 0 || stats.first_sound_ns < posted_at) {
      std::printf("audio_render: the tone never reached the device\n");
    } else {
      std::printf("audio_render: tone posted at %.3f s reached the device %.2f ms later "
                  "(%u-frame device buffer)\n",
                  options.tone_at, (stats.first_sound_ns - posted_at) / 1.0e6,
                  options.device_frames);
    }
  }
  return engine != nullptr;
}

double ExpectedToneRms(uint32_t channels) {
  const double centre = kToneAmplitude * 0.5 / std::sqrt(2.0);  // sine RMS at half gain
  return channels == 2 ? centre / std::sqrt(2.0) : centre;
}

}  // namespace prismora::audio_render
