// audio_render: the audio engine rendered into a WAV file to listen to.
//
//   audio_render --out=F.wav [--seconds=S] [--channels=2|6] [--test-tone=HZ] [--live]
//                [--image=F.aobj] [--cue=NAME@T]... [--control=NAME=V@T]...
//                [--sweep=NAME=FROM:TO@T0:T1]...
//                [--layout=A1,...,An[,focus=F][,rear=G][,fold][@T]]...
//                [--trace=OP[:PORT],...] [--trace-out=F.csv]
//                [--dataset=DIR] [--play=SET:ENTRY@T,ENTRY@T,...] [--timing] [--update-trace]
//                [--tone-at=T] [--device-frames=N] [--busy=F] [--engine-capture=F.wav]
//                [--shots-every=FRAMES] [--untimed-starts] (the last six with --live)
//   audio_render --kernel=TYPE[,...] --input=... --out=F.wav   (one DSP kernel; kernel_render.h)
//
// With --image the image's graph plays: its mix outputs add into the output's sets, and the
// cues and controls are posted at their times (seconds, "2s" or "2"); --sweep moves a control
// along a line, one set per pass. --layout posts a speaker layout (angles in half turns) through
// the engine's ring at its time. --trace writes, once per control frame, the named ops' values
// at their ports (a mixing op's port indexes its gains), and every value a probe traces, as CSV
// (default: the output's name with ".csv"). With --dataset the sample data sets in DIR (from
// samplec) are where the image's sample sources find their samples, and can be played
// directly: each --play entry starts at its time through the tool's own `sample_entry` op
// (sample_entry_op.h). --timing times every graph's update and prints the table (per
// graph: milliseconds in total) at the end; --update-trace has every pass write the graph update
// trace lines to the log (audio category, trace level: run with --log_verbose).
// Offline (the default) the result is the same file on every run. --live plays on the device in
// real time (SDL_AUDIODRIVER picks the driver) and captures what was played; --tone-at posts the
// tone through the engine's ring at T and prints how long it took to reach the device,
// --device-frames sets the device's buffer and --busy makes the calling thread a 60 Hz loop
// spinning that share of each frame (underruns are printed at the end); --engine-capture has
// that loop request 1/60 s of the engine's own frames per loop frame (the output loop's frame
// requests) and writes them, six channels, as they are rendered. --shots-every posts a 10 ms
// burst of the tone every FRAMES loop frames (as a ship's fire) and prints the spacing of their
// onsets in what the device played; --untimed-starts starts each request at the next frame the
// output loop renders instead of where its post falls in time. --help (or -h) prints the
// usage and ends with status 0; a usage fault ends with status 2, a failure (a --play entry
// that cannot be played among them) with 1.
#include <cmath>
#include <cstdio>
#include <string>

#include "runtime/audio/wav_writer.h"
#include "tools/audio_render/audio_render.h"
#include "tools/audio_render/kernel_render.h"

namespace {

constexpr const char* kUsage =
    "usage: audio_render --out=F.wav [--seconds=S] "
    "[--channels=2|6] [--test-tone=HZ] [--live] [--image=F]\n"
    "       [--cue=NAME@T]... [--control=NAME=V@T]... [--sweep=NAME=A:B@T0:T1]...\n"
    "       [--layout=A1,...[@T]]...\n"
    "       [--trace=OP[:PORT],...] [--trace-out=F.csv]\n"
    "       [--dataset=DIR] [--play=SET:ENTRY@T,ENTRY@T,...] [--timing] [--update-trace]\n"
    "       [--tone-at=T] [--device-frames=N] [--busy=F] [--engine-capture=F.wav]\n"
    "       [--shots-every=FRAMES] [--untimed-starts]  (with --live)\n"
    "   or: audio_render --kernel=TYPE[,...] --input=... --out=F.wav  (one DSP kernel; "
    "--kernel=TYPE alone lists the rest)\n";

bool AsksForHelp(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  namespace ar = prismora::audio_render;
  if (AsksForHelp(argc, argv)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  // One kernel over a generated input instead of the engine (kernel_render.h).
  if (ar::IsKernelRun(argc, argv)) return ar::KernelMain(argc, argv);
  ar::Options options;
  if (const std::string fault = ar::ParseOptions(argc, argv, &options); !fault.empty()) {
    std::fprintf(stderr, "audio_render: %s\n%s", fault.c_str(), kUsage);
    return 2;
  }
  if (options.live) return ar::RenderLive(options) ? 0 : 1;
  std::string error;
  const std::vector<float> frames = ar::RenderOffline(options, &error);
  if (frames.empty()) {
    std::fprintf(stderr, "audio_render: %s\n",
                 error.empty() ? "the engine could not be started" : error.c_str());
    return 1;
  }
  zev::audio::WavWriter wav;
  const uint32_t count = static_cast<uint32_t>(frames.size() / options.channels);
  if (!wav.Open(options.out, options.channels, 48000) || !wav.Append(frames.data(), count)) {
    std::fprintf(stderr, "audio_render: cannot write %s\n", options.out.c_str());
    return 1;
  }
  wav.Close();
  double sum = 0.0;
  for (float s : frames) sum += double{s} * s;
  std::printf("audio_render: %u frames x %u channels, RMS %.5f (tone level %.5f)\n", count,
              options.channels, std::sqrt(sum / frames.size()), ar::ExpectedToneRms(options.channels));
  return 0;
}
