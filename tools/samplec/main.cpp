// samplec: sample sets as text -> sample data set files (samplec.h has the language).
//
//   samplec SET.txt... -o DIR
//
// Writes DIR/NAME.smp for every set. A fault ends with status 1 and "FILE:LINE: what"; a usage
// fault with status 2.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/samplec/samplec.h"

int main(int argc, char** argv) {
  std::vector<std::string> inputs;
  std::string out_dir;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "-o" && i + 1 < argc) {
      out_dir = argv[++i];
    } else if (!arg.empty() && arg[0] == '-') {
      std::fprintf(stderr, "samplec: unknown option %s\n", arg.c_str());
      return 2;
    } else {
      inputs.push_back(arg);
    }
  }
  if (inputs.empty() || out_dir.empty()) {
    std::fprintf(stderr, "usage: samplec SET.txt... -o DIR\n");
    return 2;
  }
  std::string error;
  std::vector<std::string> written;
  if (!prismora::samplec::CompileSets(inputs, out_dir, &error, &written)) {
    std::fprintf(stderr, "samplec: %s\n", error.c_str());
    return 1;
  }
  for (const std::string& file : written) std::printf("samplec: wrote %s\n", file.c_str());
  return 0;
}
