// The product (the shell, the runtime, the title, the generated tables, the content and the
// tools) builds from its own code: no source includes a header of tests/ and no build file
// compiles or includes a file of it. Test-only code registers itself from the tests.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

namespace product_sources_test {
namespace {

namespace fs = std::filesystem;

const fs::path kSource = PRISMORA_SOURCE_DIR;

// Whether a line of a source or build file takes something from tests/: an include of a test
// header, or a test source or CMake file named through the checkout's root. Comments may name
// the tests that check a file.
bool ReachesIntoTests(const std::string& line) {
  static const std::regex include_line(R"re(^\s*#\s*include\s+["<]tests/)re");
  static const std::regex build_line(R"re(^[^#]*(SOURCE_DIR|LIST_DIR)\}?/(\.\./)*tests/)re");
  return std::regex_search(line, include_line) || std::regex_search(line, build_line);
}

TEST(ProductSources, AReachIntoTestsIsToldFromAMention) {
  struct Case {
    const char* line;
    bool reaches;
  };
  const Case cases[] = {
      {"#include \"tests/audio/support/test_ops.h\"", true},
      {"  #  include <tests/support/e2e.h>", true},
      {"add_library(x STATIC ${PROJECT_SOURCE_DIR}/tests/audio/support/test_ops.cpp)", true},
      {"include(${CMAKE_CURRENT_LIST_DIR}/../../tests/x.cmake)", true},
      {"// tests/audio_banks checks it against the built banks", false},
      {"# links only the layers below it (tests/layers keeps the table)", false},
      {"#include \"tools/aobjc/aobjc.h\"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(ReachesIntoTests(c.line), c.reaches) << c.line;
}

TEST(ProductSources, NoProductOrToolFileTakesTestCode) {
  for (const char* top : {"app", "runtime", "title", "generated", "content", "tools"}) {
    for (const auto& entry : fs::recursive_directory_iterator(kSource / top)) {
      const fs::path& path = entry.path();
      const std::string ext = path.extension().string();
      if (!entry.is_regular_file() ||
          !(ext == ".h" || ext == ".cpp" || ext == ".cmake" || path.filename() == "CMakeLists.txt")) {
        continue;
      }
      std::ifstream in(path);
      std::string line;
      for (int number = 1; std::getline(in, line); ++number) {
        EXPECT_FALSE(ReachesIntoTests(line))
            << fs::relative(path, kSource).generic_string() << ":" << number << ": " << line;
      }
    }
  }
}

}  // namespace
}  // namespace product_sources_test
