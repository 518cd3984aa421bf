/*
 * Plays a test tone, a sound image or sample entries through the title's audio engine and captures
 * the result. Options are parsed first; then the offline path steps the engine pass by pass on the
 * calling thread and returns the samples, while the live path lets the engine run on its own and
 * plays the part of the game's loop beside it. Scheduled cues, controls, layouts and plays are
 * posted before the pass in which they fall due. The tone comes from a render hook and shared
 * state that is set up before the engine starts. Teardown has a fixed order: stop instances,
 * release graphs, destroy the engine, and only then free what its streaming worker may read.
 */
#include "tools/audio_render/audio_render.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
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

// RenderLive sets both flags before it initialises the voice stack.
ZEV_DECLARE_path(audio_capture_wav)
ZEV_DECLARE_uint32(audio_device_frames)

namespace prismora::audio_render {

namespace {

// The title's banks run their control lists every second tick.
constexpr uint32_t kTickDivider = 2;
// How long an offline pass waits for the streaming worker's read.
constexpr uint32_t kReadWaitMs = 1000;

// A shot's burst of the tone: 10 ms.
constexpr uint32_t kShotSamples = title::kAudioSampleRate / 100;

struct Tone {
  double hz = 0.0;
  uint64_t sample = 0;  // position of the next sample, so the phase never jumps
  float gate = 1.0f;    // 0 until the ring's store switches it on (written on the audio thread)
  bool shots = false;   // the gate plays a burst at each change instead of sounding throughout
  // The gate value the last burst answered. A gate that differs from it starts a new burst.
  float shot_seen = 0.0f;
  // Samples still to play, carried from frame to frame as a burst may be longer than one.
  uint32_t burst_left = 0;
} g_tone;

// When each shot was posted (steady clock, nanoseconds).
std::vector<uint64_t> g_shot_posts;

// Render hook: adds the tone to the engine's mono set once per audio frame. It does nothing
// without an engine, an output or a tone frequency.
void AddTone(void*) {
  title::AudioEngine* engine = title::audio_engine_get();
  if (!engine || !engine->engine_output() || g_tone.hz <= 0.0) return;
  uint32_t samples = title::kAudioFrameSamples;
  if (g_tone.shots) {
    // Any change counts, not a particular value: the live loop posts 1, 2, 3 and so on. A change
    // during a burst starts the full length again.
    if (g_tone.gate != g_tone.shot_seen) {
      g_tone.shot_seen = g_tone.gate;
      g_tone.burst_left = kShotSamples;
    }
    // Once the burst is used up this is 0 and the loop below adds nothing.
    samples = std::min(samples, g_tone.burst_left);
    g_tone.burst_left -= samples;
  } else if (g_tone.gate == 0.0f) {
    return;
  }
  title::AudioPortTable* port = engine->engine_output()->main_port(title::kMonoSet);
  if (!port) return;
  float* mono = port->buffer.load();
  // The position moves on only with samples really written, so a burst takes up the phase where
  // the one before left off.
  for (uint32_t i = 0; i < samples; ++i, ++g_tone.sample) {
    const double phase = 2.0 * std::numbers::pi * g_tone.hz * static_cast<double>(g_tone.sample) /
                         title::kAudioSampleRate;
    mono[i] += kToneAmplitude * static_cast<float>(std::sin(phase));
  }
}

// Creates and starts the engine, or returns null. A stepped engine is driven by the caller's
// audio_output_step calls; otherwise it runs by itself.
title::AudioEngine* StartEngine(const Options& options, bool stepped) {
  title::AudioEngine* engine = title::audio_engine_create(title::AudioEngineParams{});
  if (!engine) return nullptr;
  // Set before the hook is installed and the engine started, as the audio thread reads it from
  // then on. The gate begins closed when --tone-at or shots will open it later, and open
  // otherwise.
  g_tone = Tone{options.tone_hz, 0, options.tone_at > 0.0 || options.shot_frames ? 0.0f : 1.0f,
                options.shot_frames != 0};
  engine->engine_set_render_hooks(&AddTone, nullptr);
  if (stepped) {
    engine->engine_start_stepped();
  } else {
    engine->engine_start();
  }
  return engine;
}

// The whole text must be one finite number; an empty text or trailing characters fail. *value is
// written even on failure.
bool ParseNumber(const char* text, double* value) {
  char* end = nullptr;
  *value = std::strtod(text, &end);
  return end != text && *end == 0 && std::isfinite(*value);
}

// "2s" or "2": seconds from the start of the render.
bool ParseTime(std::string text, double* seconds) {
  // The text is passed by value so that the unit can be cut off here; "1.5s" and "1.5" both give
  // 1.5.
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
  // The iterators read past the stream's state, so what shows here is a file that did not open.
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
  // The graph stays in the result without an instance, so that the caller still releases it.
  if (!playing.instance) {
    *error = options.image + ": no instance";
    return playing;
  }
  // Outputs are bound while the instance is not yet started.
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
  // Checked before anything plays, because PostDue looks the names up again and uses the ops
  // without a test. With several unknown names the last one is reported.
  for (const ScheduledCue& cue : options.cues) {
    if (!playing.graph->graph_find_kind_4(cue.name.c_str())) *error = "no cue named " + cue.name;
  }
  for (const ScheduledControl& control : options.controls) {
    if (!playing.graph->graph_find_kind_1(control.name.c_str())) {
      *error = "no control named " + control.name;
    }
  }
  // With an unknown name the instance is returned unstarted; the caller reads *error and still
  // tears it down.
  if (error->empty()) playing.graph->graph_start_instance(playing.instance);
  return playing;
}

// The sample entries to play: one graph each (a sample_entry op into a mono mix output), built
// and instanced up front, started at their times.
struct Plays {
  // Holds the samples the graphs play from and the streaming worker reads into, so it has to
  // outlive both.
  title::AudioResourceTable table;
  // In the order of Options::plays; StartDuePlays finds the time of entry i there by the same
  // index.
  std::vector<Playing> playing;
  // Keeps a play from being started again in each pass after its time.
  std::vector<bool> started;
};

// The sets of --dataset, for the plays and the image's sources alike.
void OpenDataset(title::AudioEngine* engine, const Options& options, Plays* plays) {
  zev::kernel::SetGameDataRoot(options.dataset);
  plays->table.resource_table_add_search_path("game:\\");
  // The streamer belongs to the engine, so RenderOffline clears this pointer before it destroys
  // the engine.
  plays->table.set_stream_service(&engine->streamer());
}

// Assembles, loads and instances one small graph per play. False with *error set at the first that
// fails; those built before it stay in `plays`, where EndPlays releases them.
bool BuildPlays(title::AudioEngine* engine, const Options& options, Plays* plays,
                std::string* error) {
  title::GraphManager* manager = engine->engine_graph_manager();
  for (const ScheduledPlay& play : options.plays) {
    const std::string label = play.set + ":" + play.entry;
    // The program is built as text: a sample_entry op named sound at rate 1.0, feeding a mix1 op.
    // The label serves as its file name in messages.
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
      // This graph has not been added to `plays`, so EndPlays would not release it.
      if (p.graph) manager->graph_manager_release_graph(p.graph);
      return false;
    }
    for (uint32_t i = 0; i < p.graph->op_count(); ++i) {
      if (p.graph->op(i)->opcode() == title::kOpcodeMix1) title::engine_bind_output(engine, p.instance, p.graph->op(i));
    }
    plays->playing.push_back(p);
  }
  // Sized only once all plays are built. After a failure the render loop does not run, so nothing
  // looks at the flags.
  plays->started.assign(plays->playing.size(), false);
  return true;
}

void StartDuePlays(const Options& options, Plays* plays, double seconds) {
  for (size_t i = 0; i < plays->playing.size(); ++i) {
    // A play starts with the first pass that begins at or after its time, so it may be late by
    // less than one pass.
    if (plays->started[i] || options.plays[i].seconds > seconds) continue;
    plays->started[i] = true;
    plays->playing[i].graph->graph_start_instance(plays->playing[i].instance);
  }
}

// Stops all plays, started or not, and releases their graphs. In a stepped engine nothing runs by
// itself, so the pass and the updates between stopping and releasing have to be made here.
// `output` is null after a failed set-up, and the pass is then left out.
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
    // The flag makes each cue go out once, in the first pass that begins at or after its time.
    if ((*cues_done)[i] || options.cues[i].seconds > seconds) continue;
    (*cues_done)[i] = true;
    title::engine_post_trigger(
        static_cast<title::CueOp*>(playing.graph->graph_find_kind_4(options.cues[i].name.c_str())),
        playing.instance);
  }
  // Controls follow in list order, so of two sets of the same control due in one pass the later in
  // the list is posted last.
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

// Reads a list such as "30,-30,focus=0.5@2s": two points, value_a 0.5, due at 2 s. Returns the
// fault as a message, or an empty string when the text is good.
std::string ParseLayout(const std::string& text, ScheduledLayout* layout) {
  std::string items = text;
  const size_t at = items.find('@');
  // Without an "@" the layout keeps the time it came with.
  if (at != std::string::npos) {
    if (!ParseTime(items.substr(at + 1), &layout->seconds)) return "--layout: bad time in " + text;
    items.erase(at);
  }
  title::OutputLayoutRequest& r = layout->request;
  // The points given replace any the request starts with, instead of adding to them.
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
      // A number beyond kMaxPoints misses this branch and is refused below, so the array can't be
      // overrun.
      r.points[r.point_count++] = static_cast<float>(number);
    } else {
      return "--layout: '" + item + "' in " + text + " is no angle, focus=, rear= or fold";
    }
  }
  // The items were each well formed; this asks the engine whether they make a valid request
  // together.
  if (const char* fault = title::output_layout_request_fault(r)) {
    return std::string("--layout ") + text + ": " + fault;
  }
  return {};
}

// Turns a sweep into a row of single control sets, appended to `controls`, which PostDue then
// treats like those of --control.
std::string ParseSweep(const std::string& text, std::vector<ScheduledControl>* controls) {
  const size_t eq = text.find('='), colon = text.find(':'), at = text.find('@');
  // The second colon is looked for after the "@", since the first one separates FROM and TO.
  const size_t second_colon = at == std::string::npos ? at : text.find(':', at);
  double from = 0.0, to = 0.0, t0 = 0.0, t1 = 0.0;
  // The tests run from left to right: the separators are known to be present and in order before
  // any substr uses them, and T1 after T0 rules out a division by zero below.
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
  // A straight line between the two values: for 0:1@2s:4s, a step at 3 s sets 0 + 1 * (3 - 2) / (4
  // - 2) = 0.5. The last set is the last step not past T1, so it may stop just short of TO.
  for (double t = t0; t <= t1; t += step) {
    ScheduledControl control;
    control.name = text.substr(0, eq);
    control.seconds = t;
    control.value = static_cast<float>(from + (to - from) * (t - t0) / (t1 - t0));
    controls->push_back(control);
  }
  return {};
}

// Returns the first fault as a message, or an empty string. Options may come in any order, so the
// rules that involve several of them are checked after the loop.
std::string ParseOptions(int argc, char** argv, Options* options) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Gives the text after the prefix, or null when the argument is another option. The pointer
    // leads into `arg` and is good for this turn of the loop only.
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
      // Compared before the cast, so 2.5 is refused and not cut down to 2.
      if (!ParseNumber(v, &number) || (number != 2.0 && number != 6.0)) return "--channels is 2 or 6";
      options->channels = static_cast<uint32_t>(number);
    } else if (const char* v = value_of("--test-tone=")) {
      if (!ParseNumber(v, &number) || number <= 0.0 || number >= 24000.0) return "bad --test-tone";
      options->tone_hz = number;
    } else if (const char* v = value_of("--tone-at=")) {
      // Zero is refused because tone_at 0 stands for an option not given.
      if (!ParseTime(v, &options->tone_at) || options->tone_at <= 0.0) return "bad --tone-at";
    } else if (const char* v = value_of("--device-frames=")) {
      if (!ParseNumber(v, &number) || number < 64.0 || number > 8192.0) {
        return "--device-frames is 64 to 8192";
      }
      options->device_frames = static_cast<uint32_t>(number);
    } else if (const char* v = value_of("--busy=")) {
      if (!ParseNumber(v, &number) || number < 0.0 || number >= 1.0) return "--busy is 0 to 0.99";
      options->busy = number;
    } else if (const char* v = value_of("--shots-every=")) {
      if (!ParseNumber(v, &number) || number < 1.0 || number > 600.0) {
        return "--shots-every is 1 to 600 frames";
      }
      options->shot_frames = static_cast<uint32_t>(number);
    } else if (arg == "--untimed-starts") {
      options->timed_starts = false;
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
      // The last "@" separates the time, so a cue's name may itself contain one.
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
        // Without a further comma this steps past the size and ends the loop.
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
      // The name ends at the first "=" and the value at the last "@"; the order test below keeps
      // the length of the value from going negative.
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
    // "take.wav" gives "take.csv". Without a dot, substr takes npos as the whole name and the
    // ending is added to it.
    const size_t dot = options->out.rfind('.');
    options->trace_out = options->out.substr(0, dot) + ".csv";
  }
  // An option counts as used when it differs from its default, so --device-frames with the default
  // value passes offline too.
  if (!options->live &&
      (options->tone_at > 0.0 || options->busy > 0.0 ||
       options->device_frames != Options::kLiveDeviceFrames || !options->engine_capture.empty() ||
       options->shot_frames != 0 || !options->timed_starts)) {
    return "--tone-at, --device-frames, --busy, --engine-capture, --shots-every and "
           "--untimed-starts need --live";
  }
  // Shots work by changing the tone's gate, the same variable --tone-at switches on, so the two
  // can't be combined.
  if (options->shot_frames != 0 && (options->tone_hz <= 0.0 || options->tone_at > 0.0)) {
    return "--shots-every needs --test-tone and no --tone-at";
  }
  if ((!options->cues.empty() || !options->controls.empty()) && options->image.empty()) {
    return "--cue, --control and --sweep need --image";
  }
  if (!options->plays.empty() && options->dataset.empty()) {
    return "--play needs --dataset";
  }
  return {};
}

// Renders on the calling thread without a device and returns interleaved samples. A failed set-up
// gives an empty result with the message in *error, and still passes through the whole teardown.
std::vector<float> RenderOffline(const Options& options, std::string* error) {
  std::string fault;
  // Rounded up to whole passes, so the result may be slightly longer than asked.
  const uint32_t passes = static_cast<uint32_t>(
      std::ceil(options.seconds * title::kAudioSampleRate / zev::audio::kPassFrames));
  std::vector<float> frames(size_t{passes} * zev::audio::kPassFrames * options.channels);
  if (zev::audio::xaudio_initialize_offline(options.channels) != zev::audio::kVoiceOk) return {};
  // --play's class stands over the probe's row for this render only: a caller that renders in
  // its own process (the tests) assembles and builds with the probe again afterwards.
  if (!options.plays.empty()) register_sample_entry_op();
  title::AudioEngine* engine = StartEngine(options, true);
  // From here on `output` also says whether to go on: each failure sets it to null, which skips
  // the render loop but not the teardown, and empties the result at the end.
  title::AudioOutput* output = engine ? engine->engine_output() : nullptr;
  if (engine && options.timing) engine->engine_graph_manager()->set_timing_enabled(true);
  // On the heap, so that ownership can be passed on at the end if the streaming worker is still
  // alive.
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
    // The trace points are looked up in the loaded graph, hence after StartImage and only when it
    // succeeded.
    fault = trace.Resolve(playing.graph, options.trace);
    if (!fault.empty()) output = nullptr;
  }
  for (uint32_t p = 0; output && p < passes; ++p) {
    // Worked out from the pass number instead of summed up, so rounding errors don't pile up over
    // a long render.
    const double seconds =
        static_cast<double>(p) * zev::audio::kPassFrames / title::kAudioSampleRate;
    // All that is due is started or posted before the step, so this pass can already take it in.
    StartDuePlays(options, plays.get(), seconds);
    for (size_t i = 0; i < options.layouts.size(); ++i) {
      if (layouts_done[i] || options.layouts[i].seconds > seconds) continue;
      layouts_done[i] = true;
      engine->engine_output_layout_post(options.layouts[i].request);
    }
    if (playing.instance) PostDue(options, playing, seconds, &cues_done, &controls_done);
    // A pass whose tick counter the divider divides runs the control frame.
    const uint32_t tick = engine->tick_counter();
    // With a divider of 2, ticks 0, 2 and 4 are control frames 0, 1 and 2 of the trace. The
    // counter is read before the step that goes with it.
    const bool control_frame = tick % kTickDivider == 0;
    if (control_frame) trace.BeginFrame(tick / kTickDivider, seconds);
    if (options.update_trace) title::GraphManager::update_trace.store(1);
    output->audio_output_step();
    // Streamed entries: every read handed over in this pass arrives by the next.
    if (!options.dataset.empty()) engine->streamer().wait_idle(kReadWaitMs);
    // Sampled after the step, so the trace row holds what this pass computed.
    if (control_frame && playing.instance && !options.trace.empty()) {
      trace.Sample(playing.instance);
    }
    // The voice stack then renders the same pass into its own slice: pass p begins at p times the
    // pass length times the channel count.
    zev::audio::xaudio_offline_render(
        frames.data() + size_t{p} * zev::audio::kPassFrames * options.channels,
        zev::audio::kPassFrames);
  }
  if (playing.instance) {
    // The image goes down in the order EndPlays uses for the plays: stop, one pass, update, and
    // then the release below.
    playing.graph->graph_stop_instance(playing.instance);
    if (output) output->audio_output_step();
    engine->audio_engine_update();
  }
  if (engine && options.timing) {
    // Taken after the image's last pass, while the engine that holds the table still exists.
    title::graph_timing_dump(engine->engine_graph_manager()->timing_table(),
                             title::kGraphTimingDumpColumns);
  }
  // Tested on the graph and not the instance, as StartImage may return a graph for which no
  // instance could be made.
  if (playing.graph) engine->engine_graph_manager()->graph_manager_release_graph(playing.graph);
  if (engine) EndPlays(engine, output, plays.get());
  plays->table.set_stream_service(nullptr);  // the streamer goes with the engine
  // True means that the engine's threads have ended. Only then may the table they read from be
  // freed and the sample_entry class be taken out again.
  if (title::audio_engine_destroy()) {
    plays.reset();
    if (!options.plays.empty()) unregister_sample_entry_op();
  } else {
    // The streaming worker did not end: what it reads stays (the engine logged it), and so do
    // the classes its graphs were built with.
    title::audio_keep_for_unjoined_threads(std::shared_ptr<void>(std::move(plays)));
  }
  zev::audio::xaudio_shutdown();
  if (!output) frames.clear();
  // The trace is written for a completed render only, and a file that can't be written fails the
  // render as a whole.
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

// On the steady clock, so a change of the system time can't bend the intervals between posts.
uint64_t SteadyNanoseconds() {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

// The engine's frames handed over by the output loop's frame requests, interleaved into a WAV.
zev::audio::WavWriter g_engine_capture;

// The engine hands over one channel after another; the file wants them frame by frame. Sample 1 of
// channel 2 moves from set[2 * frames + 1] to interleaved[8]. Sets of another shape are dropped,
// since the buffer fits exactly six channels of one audio frame.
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
  // Zero means not posted yet; RenderLive reads it the same way.
  uint64_t posted_at = 0;
  uint64_t frame_index = 0;
  float shots = 0.0f;
  // `next` advances by whole frames from the start, so a late wake-up shortens the following sleep
  // and does not shift all later frames.
  for (auto next = start; next < end; ++frame_index) {
    // Shots from the second half second on, once the engine has settled.
    if (options.shot_frames != 0 && frame_index >= 30 && frame_index % options.shot_frames == 0) {
      // Counts up so that the gate gets a new value with each shot, which is what AddTone looks
      // for.
      shots += 1.0f;
      const uint64_t now = SteadyNanoseconds();
      // The time was taken before the post, and is kept only if the post was accepted, so that
      // posts and onsets can be paired one to one.
      if (engine->engine_set_control(nullptr, &g_tone.gate, shots)) g_shot_posts.push_back(now);
    }
    // What the output loop counted is logged here, off its real-time path, as the game does.
    if (title::AudioOutput* output = engine->engine_output()) output->audio_output_report();
    if (options.tone_at > 0.0 && posted_at == 0 &&
        Clock::now() - start >= std::chrono::duration<double>(options.tone_at)) {
      posted_at = SteadyNanoseconds();
      // A refused post resets the mark, and the next loop frame tries again.
      if (!engine->engine_set_control(nullptr, &g_tone.gate, 1.0f)) posted_at = 0;
    }
    // One loop frame's worth of the engine's frames, rendered for the capture as they are asked.
    if (g_engine_capture.is_open()) {
      title::audio_capture_begin(&CaptureEngineFrame, static_cast<float>(frame.count()));
    }
    // With --busy=0.5 the thread spins for about 8.3 of the frame's 16.7 ms and sleeps for the
    // rest.
    const auto spin_until = next + std::chrono::duration_cast<Clock::duration>(frame * options.busy);
    while (Clock::now() < spin_until) {
    }
    next += std::chrono::duration_cast<Clock::duration>(frame);
    // Bounded by the end, so the last sleep does not overrun the time asked for.
    std::this_thread::sleep_until(std::min(next, end));
  }
  return posted_at;
}

// The samples of a 16-bit WAV file as floats, interleaved, and its channel count; empty when the
// file cannot be read as one.
std::vector<float> ReadWavFrames(const std::string& path, uint32_t* channels) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Copied bytewise, as a chunk may begin at an unaligned address. The caller makes sure that four
  // bytes are there.
  const auto u32 = [&bytes](size_t at) {
    uint32_t v = 0;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
  };
  std::vector<float> frames;
  *channels = 0;
  if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0) return frames;
  // Walks the chunks after the 12-byte RIFF header; each starts with a four-letter id and a size,
  // eight bytes together.
  for (size_t at = 12; at + 8 <= bytes.size();) {
    const std::string id = bytes.substr(at, 4);
    const size_t size = u32(at + 4);
    if (id == "fmt " && at + 10 <= bytes.size()) {
      *channels = static_cast<uint8_t>(bytes[at + 10]) | static_cast<uint8_t>(bytes[at + 11]) << 8;
    } else if (id == "data") {
      // Limited to the file's real length, in case the size field claims more than is there.
      const size_t end = std::min(bytes.size(), at + 8 + size);
      for (size_t i = at + 8; i + 2 <= end; i += 2) {
        int16_t sample = 0;
        std::memcpy(&sample, bytes.data() + i, 2);
        // Scales to -1 up to just under 1; -32768 becomes -1.
        frames.push_back(static_cast<float>(sample) / 32768.0f);
      }
      return frames;
    }
    // Chunks are padded to an even length: a size of 5 moves on by 8 + 5 + 1 = 14 bytes.
    at += 8 + size + (size & 1);
  }
  return frames;
}

// The spacing of the shots' onsets in what the device played (the capture at options.out):
// every interval, as its least, its most and a histogram by the millisecond.
void PrintShotSpacing(const Options& options) {
  uint32_t channels = 0;
  std::vector<float> frames = ReadWavFrames(options.out, &channels);
  // Five milliseconds of quiet separate two shots. A burst lasts ten, and the short dips where its
  // sine crosses zero don't split it.
  const std::vector<uint64_t> onsets =
      FindOnsets(frames, channels, 0.02f, title::kAudioSampleRate / 200);
  // Fewer than three onsets give fewer than two intervals, which leaves no spread to report.
  if (onsets.size() < 3) {
    std::printf("audio_render: %zu shot onsets found in %s\n", onsets.size(), options.out.c_str());
    return;
  }
  std::map<long, uint32_t> histogram;
  double least = 1e9, most = 0.0, sum = 0.0;
  for (size_t i = 1; i < onsets.size(); ++i) {
    const double ms = 1000.0 * double(onsets[i] - onsets[i - 1]) / title::kAudioSampleRate;
    least = std::min(least, ms);
    most = std::max(most, ms);
    sum += ms;
    // Rounded to the nearest millisecond, so 33.4 ms counts under 33.
    ++histogram[std::lround(ms)];
  }
  const double mean = sum / double(onsets.size() - 1);
  std::printf("audio_render: %zu shot intervals: mean %.2f ms, least %.2f (%+.2f), most %.2f "
              "(%+.2f); ms:count",
              onsets.size() - 1, mean, least, least - mean, most, most - mean);
  for (const auto& [ms, count] : histogram) std::printf(" %ld:%u", ms, count);
  std::printf("\n");
  // Each interval against the interval between the two posts, on the device's own time (its
  // frames may last longer than the wall clock's, a disk driver on a busy machine): what the
  // output path adds to the unsteadiness of the posts themselves.
  const std::vector<uint64_t>& posts = g_shot_posts;
  // Pairing goes by position, so a single lost or extra onset would shift all pairs after it.
  if (posts.size() != onsets.size()) {
    std::printf("audio_render: %zu shots posted and %zu onsets heard: no pairing\n", posts.size(),
                onsets.size());
    return;
  }
  // Device time over wall time between the first and last shot. If 10.0 s of posts are heard over
  // 10.1 s the rate is 1.01, and shots posted 100 ms apart are expected 101 ms apart.
  const double rate = double(onsets.back() - onsets.front()) / title::kAudioSampleRate /
                      (double(posts.back() - posts.front()) / 1.0e9);
  std::map<long, uint32_t> errors;
  double worst_early = 0.0, worst_late = 0.0;
  for (size_t i = 1; i < onsets.size(); ++i) {
    const double heard = 1000.0 * double(onsets[i] - onsets[i - 1]) / title::kAudioSampleRate;
    const double posted = rate * double(posts[i] - posts[i - 1]) / 1.0e6;
    // Positive when the shot came later after the one before it than it was posted.
    const double error = heard - posted;
    // Both extremes start from zero, so the least is never above it and the most never below.
    worst_early = std::min(worst_early, error);
    worst_late = std::max(worst_late, error);
    ++errors[std::lround(error)];
  }
  std::printf("audio_render: intervals heard less posted (device time, %.4f of the wall "
              "clock's): least %+.2f ms, most %+.2f ms; ms:count",
              rate, worst_early, worst_late);
  for (const auto& [ms, count] : errors) std::printf(" %ld:%u", ms, count);
  std::printf("\n");
}

}  // namespace

// Plays on the device for options.seconds while the capture flag records to options.out, then
// prints the measurements. False when the voice stack or the engine could not be started; a silent
// tone or missing shots are only reported.
bool RenderLive(const Options& options) {
  cvars::audio_capture_wav = options.out;
  cvars::audio_device_frames = options.device_frames;
  if (zev::audio::xaudio_initialize(zev::audio::kStackChannels) != zev::audio::kVoiceOk) {
    return false;
  }
  title::AudioEngine* engine = StartEngine(options, false);
  if (engine && !options.timed_starts && engine->engine_output()) {
    // With no delay in force, starts are not held back to their time within the pass.
    engine->engine_output()->set_start_delay(0.0);
  }
  if (engine && options.timing) engine->engine_graph_manager()->set_timing_enabled(true);
  // Not fatal: the capture stays closed, and RunTitleLoop then asks for no frames.
  if (!options.engine_capture.empty() &&
      !g_engine_capture.Open(options.engine_capture, 6, title::kAudioSampleRate)) {
    std::fprintf(stderr, "audio_render: cannot write %s\n", options.engine_capture.c_str());
  }
  const uint64_t posted_at = engine ? RunTitleLoop(options, engine) : 0;
  title::audio_capture_end();
  // Read now, because the output goes away with the engine.
  const uint32_t underruns = engine && engine->engine_output()
                                 ? engine->engine_output()->underrun_count()
                                 : 0;
  if (engine && engine->engine_output() && options.shot_frames != 0) {
    std::printf("audio_render: start delay %.2f ms, the frames' clock set afresh %u times and "
                "held at the delay for %u frames\n",
                engine->engine_output()->start_delay() * 1000.0,
                engine->engine_output()->pass_clock_resets(),
                engine->engine_output()->pass_clock_held());
  }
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
  // Taken after the engine has been destroyed, so its last passes are counted, but before the
  // shutdown.
  const zev::audio::StackStatistics stats = zev::audio::xaudio_statistics();
  zev::audio::xaudio_shutdown();
  std::printf("audio_render: %llu passes, %llu device frames, %u underruns, %u device losses\n",
              static_cast<unsigned long long>(stats.passes),
              static_cast<unsigned long long>(stats.device_frames), underruns,
              stats.device_losses);
  if (options.tone_at > 0.0) {
    // A first sound earlier than the post can't be the tone. Ruling it out also keeps the unsigned
    // difference below from wrapping.
    if (posted_at == 0 || stats.first_sound_ns < posted_at) {
      std::printf("audio_render: the tone never reached the device\n");
    } else {
      std::printf("audio_render: tone posted at %.3f s reached the device %.2f ms later "
                  "(%u-frame device buffer)\n",
                  options.tone_at, (stats.first_sound_ns - posted_at) / 1.0e6,
                  options.device_frames);
    }
  }
  if (options.shot_frames != 0) PrintShotSpacing(options);
  return engine != nullptr;
}

// Returns the frame index of each sound that follows at least `gap` quiet frames. A frame is loud
// when one of its channels exceeds the threshold. With a gap of 3 and loud frames 0, 1, 4 and 8
// the onsets are 0 and 8: only two quiet frames lie before 4.
std::vector<uint64_t> FindOnsets(const std::vector<float>& frames, uint32_t channels,
                                 float threshold, uint32_t gap) {
  std::vector<uint64_t> onsets;
  uint64_t quiet = gap;  // the file starts after silence
  // A channel count of 0, as left by an unreadable file, gives no onsets, and an incomplete last
  // frame is ignored.
  for (uint64_t f = 0; channels != 0 && (f + 1) * channels <= frames.size(); ++f) {
    bool loud = false;
    for (uint32_t c = 0; c < channels; ++c) loud = loud || std::fabs(frames[f * channels + c]) > threshold;
    if (!loud) {
      ++quiet;
      continue;
    }
    if (quiet >= gap) onsets.push_back(f);
    quiet = 0;
  }
  return onsets;
}

// In stereo the centre is lowered by another 1/sqrt(2), which makes the result exactly a quarter
// of the amplitude; otherwise it is about 0.354 of it.
double ExpectedToneRms(uint32_t channels) {
  const double centre = kToneAmplitude * 0.5 / std::sqrt(2.0);  // sine RMS at half gain
  return channels == 2 ? centre / std::sqrt(2.0) : centre;
}

}  // namespace prismora::audio_render
