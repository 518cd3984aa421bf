// Runs one DSP kernel over a generated input into a WAV: the kernel is built by its constructor
// in a scratch state and run pass by pass through the kernels' own list dispatch, as a graph
// runs it.
//
//   audio_render --kernel=TYPE[,ch=N][,count=N][,FIELD=V...] [--kernel-set=FIELD=V@T]...
//                --input=tone:HZ[:DB[:DB_PER_S]]|noise[:DB]|sweep:LO-HI[:DB]|impulse
//                --out=F.wav [--input-out=F.wav] [--seconds=S] [--trace-kernel=F.csv]
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace prismora::audio_render {

struct KernelSetting {
  std::string field;
  double value = 0.0;
  double at_seconds = 0.0;
};

struct KernelRunOptions {
  int32_t type = -1;
  uint16_t channels = 1;
  uint32_t count = 0;  // ring length in blocks (types 11 and 18); 0 picks a default
  std::vector<KernelSetting> fields;  // written after construction
  std::vector<KernelSetting> later;   // written at the first pass starting at or after T
  std::string input = "noise";
  std::string out;
  std::string input_out;
  std::string trace;
  double seconds = 5.0;
};

// True when the command line asks for a kernel run (any --kernel argument).
bool IsKernelRun(int argc, char** argv);
// Parses a kernel run's command line; empty on success, else the fault naming the argument.
std::string ParseKernelOptions(int argc, char** argv, KernelRunOptions* options);

struct KernelRunResult {
  std::vector<float> input;   // interleaved, options.channels per frame
  std::vector<float> output;  // the same length
  std::string trace_csv;      // a header line and one line per pass (when asked)
};

// Runs the kernel; empty fault on success.
std::string RunKernel(const KernelRunOptions& options, KernelRunResult* result);

// The whole command: parse, run, write the files, print a summary. Exit status 0, 1 or 2.
int KernelMain(int argc, char** argv);

}  // namespace prismora::audio_render
