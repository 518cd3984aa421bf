// datac: compiles the data module's TOML sources into one image, or checks an image.
//   datac [--plain] --out FILE SOURCE...   format 2 (shipped) unless --plain (format 1)
//   datac --check FILE                     links FILE with the program's loader and lists it
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "runtime/base/atomic_file.h"
#include "tools/datac/datac_check.h"
#include "tools/datac/datac_source.h"

namespace {

int Usage() {
  std::fprintf(stderr, "usage: datac [--plain] --out FILE SOURCE...\n       datac --check FILE\n");
  return 2;
}

int Check(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "%s: cannot read the file\n", path.c_str());
    return 1;
  }
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const datac::CheckResult r = datac::CheckImage(bytes, path);
  for (const std::string& line : r.lines) std::printf("%s\n", line.c_str());
  return r.ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 2 && args[0] == "--check") return Check(args[1]);
  datac::CompileOptions options;
  std::string out;
  std::vector<std::filesystem::path> sources;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--plain") {
      options.format = 1;
    } else if (args[i] == "--out" && i + 1 < args.size()) {
      out = args[++i];
    } else if (!args[i].empty() && args[i][0] == '-') {
      return Usage();
    } else {
      sources.emplace_back(args[i]);
    }
  }
  if (out.empty() || sources.empty()) return Usage();
  const datac::CompileResult r = datac::CompileFiles(sources, options);
  if (!r.ok) {
    for (const std::string& e : r.errors) std::fprintf(stderr, "%s\n", e.c_str());
    std::error_code ec;
    std::filesystem::remove(out, ec);  // a failed build leaves no stale module behind
    return 1;
  }
  const std::string_view bytes(reinterpret_cast<const char*>(r.image.data()), r.image.size());
  if (!zev::WriteFileAtomically(out, bytes)) {
    std::fprintf(stderr, "%s: cannot write the file\n", out.c_str());
    return 1;
  }
  return 0;
}
