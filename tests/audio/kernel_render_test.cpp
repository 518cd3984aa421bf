// audio_render --kernel: its command line refuses what it cannot run, naming the argument, and a
// run drives the kernel through the dispatch with its settings applied on time.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tools/audio_render/kernel_render.h"

namespace prismora::audio_render {
namespace {

std::string Parse(std::vector<std::string> args, KernelRunOptions* options) {
  args.insert(args.begin(), "audio_render");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  return ParseKernelOptions(static_cast<int>(argv.size()), argv.data(), options);
}

TEST(KernelRender, BadCommandLinesAreRefusedNamingTheFault) {
  struct Case {
    std::vector<std::string> args;
    const char* names;
  } cases[] = {
      {{"--kernel=13", "--out=x.wav"}, "no kernel type"},
      {{"--kernel=7,slope=1", "--out=x.wav"}, "no field \"slope\""},
      {{"--kernel=7,q=abc", "--out=x.wav"}, "bad value"},
      {{"--kernel=7,ch=9", "--out=x.wav"}, "ch is 1 to 6"},
      {{"--kernel=7", "--input=square", "--out=x.wav"}, "--input is tone"},
      {{"--kernel=7", "--input=sweep:400-100", "--out=x.wav"}, "LO < HI"},
      {{"--kernel=7", "--kernel-set=gain=2", "--out=x.wav"}, "FIELD=V@T"},
      {{"--kernel=7"}, "--out"},
  };
  for (const Case& c : cases) {
    KernelRunOptions options;
    const std::string fault = Parse(c.args, &options);
    EXPECT_NE(fault.find(c.names), std::string::npos) << c.args[0] << ": " << fault;
  }
}

TEST(KernelRender, ABlockDelayEchoesAnImpulseAndALaterSettingTakesEffect) {
  KernelRunOptions options;
  ASSERT_EQ(Parse({"--kernel=18,count=8,delay_blocks=2,send_gain=0.5,dry_gain=1",
                   "--kernel-set=wet_gain=0@0.02", "--input=impulse", "--seconds=0.05",
                   "--out=x.wav", "--trace-kernel=x.csv"},
                  &options),
            "");
  KernelRunResult result;
  ASSERT_EQ(RunKernel(options, &result), "");
  EXPECT_EQ(result.output[0], 1.0f);
  EXPECT_EQ(result.output[512], 0.5f);   // after 2 blocks
  EXPECT_EQ(result.output[1024], 0.0f);  // the wet path was closed at 20 ms (pass 4 on)
  EXPECT_NE(result.trace_csv.find("pass,seconds,send_gain"), std::string::npos);
}

}  // namespace
}  // namespace prismora::audio_render
