// scripts/library_includes.sh over a small tree of its own: a library whose file includes an
// outside package's header must name the package among its own links; a program is charged with
// its own sources, not with the headers of the library beside it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/e2e.h"

namespace library_includes_test {
namespace {

namespace fs = std::filesystem;
namespace pt = prismora::test;

// One folder: a library (a.cpp, and b.h beside it) and a program (main.cpp) that links it.
struct Tree {
  pt::TempDir dir;
  Tree() {
    fs::create_directories(dir / "src");
    pt::WriteFile(dir / "src/a.cpp", "#include \"b.h\"\n#include <fmt/format.h>\n");
    pt::WriteFile(dir / "src/b.h", "#pragma once\n  #  include <toml++/toml.h>\n");
    pt::WriteFile(dir / "src/main.cpp", "#include <vector>\n#include <SDL2/SDL.h>\n");
  }
  // Runs the check with the library's and the program's links.
  pt::RunResult Check(const std::string& library_links, const std::string& program_links) {
    const std::string src = (dir / "src").string();
    pt::WriteFile(dir / "targets.txt",
                  "lib\tSTATIC_LIBRARY\t" + library_links + "\t" + src + "/a.cpp\n" +
                      "prog\tEXECUTABLE\t" + program_links + "\t" + src + "/main.cpp;" + src +
                      "/generated.cpp\n");
    pt::RunOptions options;
    options.program = fs::path(PRISMORA_SOURCE_DIR) / "scripts/library_includes.sh";
    options.args = {(dir / "targets.txt").string()};
    options.capture_log = false;
    return pt::RunProgram(options);
  }
};

TEST(LibraryIncludes, EveryIncludedPackageMustBeDeclaredByItsOwnTarget) {
  struct Case {
    const char* library_links;
    const char* program_links;
    const char* fault;  // a line the check prints, or empty when it passes
  };
  const Case cases[] = {
      {"fmt::fmt;tomlplusplus::tomlplusplus", "lib;SDL2::SDL2", ""},
      // The header beside the library is the library's, not the program's.
      {"fmt::fmt", "lib;SDL2::SDL2;tomlplusplus::tomlplusplus",
       "lib includes <toml++/toml.h>"},
      // A package linked through another target is not declared.
      {"tomlplusplus::tomlplusplus;spdlog::spdlog", "lib;SDL2::SDL2;fmt::fmt",
       "lib includes <fmt/format.h>"},
      {"fmt::fmt;tomlplusplus::tomlplusplus", "lib", "prog includes <SDL2/SDL.h>"},
      {"fmt::fmt;tomlplusplus::tomlplusplus", "lib;SDL2::SDL2main", "prog includes <SDL2/SDL.h>"},
  };
  Tree tree;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.library_links) + " | " + c.program_links);
    const pt::RunResult run = tree.Check(c.library_links, c.program_links);
    const std::string fault = c.fault;
    EXPECT_EQ(run.exit_status, fault.empty() ? 0 : 1) << run.Describe();
    if (!fault.empty()) {
      EXPECT_TRUE(run.OutHas(fault)) << run.Describe();
    }
  }
}

}  // namespace
}  // namespace library_includes_test
