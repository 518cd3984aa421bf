// Renders the audio engine: the engine on the offline stack, frame and pass stepped in turn on
// the calling thread (deterministic), or on the device in real time. A test tone is a
// pre-render hook that adds a sine to the mono mix set.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "audio/engine/audio_engine.h"
#include "tools/audio_render/graph_trace.h"

namespace prismora::audio_render {

// The tone's amplitude in the mono set. The final mix folds sets at half gain and the stereo
// downmix folds the centre at -3 dB, so a stereo device hears 0.5 x 0.5 x 1/sqrt 2 of it.
inline constexpr float kToneAmplitude = 0.5f;

// A cue triggered, or a control set, at a time of the render.
struct ScheduledCue {
  std::string name;
  double seconds = 0.0;
};
struct ScheduledControl {
  std::string name;
  float value = 0.0f;
  double seconds = 0.0;
};

// An entry of a sample data set started at a time of the render (sample_entry_op.h).
struct ScheduledPlay {
  std::string set;
  std::string entry;
  double seconds = 0.0;
};

// A speaker layout posted at a time of the render.
struct ScheduledLayout {
  title::OutputLayoutRequest request;
  double seconds = 0.0;
};

struct Options {
  std::string out;
  std::string image;          // an "AOBJ" image to play (its mix outputs bound to the sets)
  std::vector<ScheduledCue> cues;
  std::vector<ScheduledControl> controls;
  std::string dataset;        // a folder of sample data sets, the game data root of the render
  std::vector<ScheduledPlay> plays;
  double seconds = 5.0;
  uint32_t channels = 2;     // 2 or 6
  double tone_hz = 0.0;      // 0: no tone
  bool live = false;
  // Live only: the tone is posted through the engine's ring at this time (0: plays from the
  // start), and the delay until the device is handed its first sound is printed.
  double tone_at = 0.0;
  // The game's own device period (its audio_device_frames default).
  static constexpr uint32_t kLiveDeviceFrames = 1024;
  uint32_t device_frames = kLiveDeviceFrames;  // live only: the device's buffer in frames
  double busy = 0.0;             // live only: share of each 1/60 s the calling thread spins
  // Live only: a shot (a 10 ms burst of the tone) every this many title frames, posted through
  // the engine's ring as a game posts a ship's fire; the onsets' spacing in what the device
  // played is printed. 0: none.
  uint32_t shot_frames = 0;
  bool timed_starts = true;  // live only: false starts each request at the next frame rendered
  std::vector<ScheduledLayout> layouts;
  std::vector<TracePoint> trace;  // sampled once per control frame into trace_out
  std::string trace_out;          // default: out with ".csv" for its extension
  bool timing = false;            // time every graph's update and print the table at the end
  bool update_trace = false;      // every pass writes the graph update trace lines (log, trace)
  // Live only: the engine's own six-channel frames, requested at the title loop's pace (1/60 s
  // of frames per loop frame), written here as they are rendered.
  std::string engine_capture;
};

// Parses --out=F.wav [--seconds=S] [--channels=2|6] [--test-tone=HZ] [--live]
// [--image=F] [--cue=NAME@T]... [--control=NAME=V@T]...
// [--sweep=NAME=FROM:TO@T0:T1]... [--layout=A1,...,An[,focus=F][,rear=G][,fold][@T]]...
// [--trace=OP[:PORT],...] [--trace-out=F.csv] [--dataset=DIR] [--timing] [--update-trace]
// [--play=SET:ENTRY@T,ENTRY@T,...] [--tone-at=T] [--device-frames=N] [--busy=F] [--engine-capture=F.wav]
// [--shots-every=FRAMES] [--untimed-starts] (T in seconds, "2s" or "2"; an entry without "SET:"
// is of the set before it; --play needs --dataset; --tone-at, --device-frames, --busy,
// --engine-capture, --shots-every and --untimed-starts need --live); empty on success, else the
// fault.
std::string ParseOptions(int argc, char** argv, Options* options);
// "NAME=FROM:TO@T0:T1": the control set once per pass along the line from FROM at T0 to TO at
// T1; empty on success, else the fault.
std::string ParseSweep(const std::string& text, std::vector<ScheduledControl>* controls);
// "A1,...,An[,focus=F][,rear=G][,fold][@T]": speaker angles in half turns, ascending, the focus
// scale, the rear gain and a folded rear; empty on success, else the fault.
std::string ParseLayout(const std::string& text, ScheduledLayout* layout);

// Offline: interleaved device frames (a whole number of passes covering the seconds). Empty,
// with the fault in *error when given, when the engine or the image cannot be had.
std::vector<float> RenderOffline(const Options& options, std::string* error = nullptr);
// Real time on the open device for options.seconds, every pass captured into options.out.
// False when the stack cannot be opened.
bool RenderLive(const Options& options);

// The onsets of sound after silence in interleaved frames (frame indices): a frame louder than
// the threshold on any channel after at least `gap` frames below it.
std::vector<uint64_t> FindOnsets(const std::vector<float>& frames, uint32_t channels,
                                 float threshold, uint32_t gap);

// The RMS a stereo device should measure for the tone.
double ExpectedToneRms(uint32_t channels);

}  // namespace prismora::audio_render
