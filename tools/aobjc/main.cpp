// aobjc SRC... -o OUT.aobj   |   aobjc --disassemble IN.aobj
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tools/aobjc/aobjc.h"

namespace {

// Binary mode keeps an image's bytes as they are. False means the file could not be opened, and
// *out is then untouched; an empty file succeeds with an empty string.
bool ReadFile(const std::string& path, std::string* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

// Returns 2 so that main can hand it straight back: 2 stands for a bad command line, 1 for a file
// or program that failed.
int Usage() {
  std::fprintf(stderr,
               "usage: aobjc SRC... -o OUT.aobj\n"
               "       aobjc --disassemble IN.aobj\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> inputs;
  std::string output;
  bool disassemble = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--disassemble") {
      disassemble = true;
    } else if (arg == "-o" && i + 1 < argc) {
      // The increment consumes the path, so it is not also taken as an input. A trailing -o
      // without a path misses this branch and ends in the usage text.
      output = argv[++i];
    } else if (!arg.empty() && arg[0] == '-') {
      return Usage();
    } else {
      inputs.push_back(arg);
    }
  }
  // Disassembly takes exactly one input and no -o, as it prints to stdout; assembly takes one or
  // more inputs and needs -o.
  if (inputs.empty() || (disassemble ? inputs.size() != 1 || !output.empty() : output.empty())) {
    return Usage();
  }
  if (disassemble) {
    std::string bytes;
    if (!ReadFile(inputs[0], &bytes)) {
      std::fprintf(stderr, "%s: cannot be read\n", inputs[0].c_str());
      return 1;
    }
    const prismora::aobjc::Listing listing =
        prismora::aobjc::Disassemble(std::vector<uint8_t>(bytes.begin(), bytes.end()), inputs[0]);
    if (!listing.error.empty()) {
      std::fprintf(stderr, "%s\n", listing.error.c_str());
      return 1;
    }
    std::fputs(listing.text.c_str(), stdout);
    return 0;
  }
  std::vector<prismora::aobjc::Source> sources;
  for (const std::string& path : inputs) {
    prismora::aobjc::Source source{path, {}};
    if (!ReadFile(path, &source.text)) {
      std::fprintf(stderr, "%s: cannot be read\n", path.c_str());
      return 1;
    }
    sources.push_back(std::move(source));
  }
  const prismora::aobjc::Result result = prismora::aobjc::Assemble(sources);
  for (const std::string& error : result.errors) std::fprintf(stderr, "%s\n", error.c_str());
  // Stopping before the output is opened leaves an earlier OUT.aobj as it was when the sources
  // have errors.
  if (!result.errors.empty()) return 1;
  std::ofstream out(output, std::ios::binary);
  out.write(reinterpret_cast<const char*>(result.image.data()),
            static_cast<std::streamsize>(result.image.size()));
  if (!out) {
    std::fprintf(stderr, "%s: cannot be written\n", output.c_str());
    return 1;
  }
  return 0;
}
