// Every path the project's documents name exists. A document names a path in backticks; a token
// counts as a path when its first folder is a folder of the tree, read from the repository's
// top, from `title/` (how title headers are spelled), from the console-service include root or
// from the document's own folder. Paths of what the program writes at run time are spelled with
// a placeholder root (`<user data>/online/leaderboards.txt`) and are not checked.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace docs_test {
namespace {

namespace fs = std::filesystem;

struct NamedPath {
  std::string document;
  int line;
  std::string path;
};

// The folders a path in a document may start from, the document's own first.
std::vector<fs::path> PathRoots(const fs::path& top, const fs::path& document) {
  return {document.parent_path(), top, top / "title", top / "runtime/console/include",
          fs::path(PRISMORA_GENERATED_INCLUDE_DIR) / "title"};
}

bool StartsAtAFolder(const std::string& token, const std::vector<fs::path>& roots) {
  const std::string first = token.substr(0, token.find('/'));
  if (first.empty() || first == "." || first == "..") return false;
  for (const fs::path& root : roots) {
    std::error_code ec;
    if (fs::is_directory(root / first, ec)) return true;
  }
  return false;
}

// The names of the build presets (CMakePresets.json), each building into build/<name>.
std::set<std::string> PresetNames() {
  std::ifstream in(fs::path(PRISMORA_SOURCE_DIR) / "CMakePresets.json");
  std::ostringstream text;
  text << in.rdbuf();
  static const std::regex kName(R"re("name"\s*:\s*"([^"]+)")re");
  std::set<std::string> names;
  const std::string json = text.str();
  for (std::sregex_iterator it(json.begin(), json.end(), kName), end; it != end; ++it) {
    names.insert((*it)[1].str());
  }
  return names;
}

// What a build writes is there only in a tree built with that preset: a path under another
// preset's folder (`build/ci/bin/bench_objects` read from a tsan tree) or that preset's log
// (`build/ci-debug.log`) is taken as named. The preset this test was built with is checked.
bool AnotherPresetsOutput(const std::string& token, const std::string& own_preset) {
  constexpr std::string_view kBuild = "build/";
  if (!token.starts_with(kBuild)) return false;
  std::string first = token.substr(kBuild.size(), token.find('/', kBuild.size()) - kBuild.size());
  if (first.ends_with(".log")) first.resize(first.size() - 4);
  static const std::set<std::string> presets = PresetNames();
  return first != own_preset && presets.contains(first);
}

// The test command compiles the benchmarks beside the tests, so this test may run before they
// exist: a benchmark's program is taken as named when its area's sources (bench/<area>/) exist.
bool ABenchmarkOfThisTree(const std::string& token, const fs::path& top) {
  static const std::regex kBenchmark(R"(build/[A-Za-z0-9_.\-]+/bin/bench_([A-Za-z0-9_]+))");
  std::smatch area;
  std::error_code ec;
  return std::regex_match(token, area, kBenchmark) &&
         fs::is_directory(top / "bench" / area[1].str(), ec);
}

std::string OwnPreset() { return fs::path(PRISMORA_BINARY_DIR).filename().string(); }

bool ExistsUnderARoot(const std::string& token, const std::vector<fs::path>& roots) {
  for (const fs::path& root : roots) {
    std::error_code ec;
    if (fs::exists(root / token, ec)) return true;
  }
  return false;
}

// The paths of one document (or of one line of text, for the checks of the reader itself).
std::vector<NamedPath> PathsNamedIn(const std::string& name, std::istream& text,
                                    const std::vector<fs::path>& roots) {
  // A token of path characters with at least one slash; placeholders (<...>), patterns (*, {})
  // and flags fall outside the character set, so they are never taken.
  static const std::regex kToken(R"(`([A-Za-z0-9_.\-]+(?:/[A-Za-z0-9_.\-]*)+)`)");
  std::vector<NamedPath> paths;
  std::string line;
  for (int number = 1; std::getline(text, line); ++number) {
    for (std::sregex_iterator it(line.begin(), line.end(), kToken), end; it != end; ++it) {
      const std::string token = (*it)[1].str();
      if (StartsAtAFolder(token, roots)) paths.push_back({name, number, token});
    }
  }
  return paths;
}

std::vector<fs::path> Documents(const fs::path& top) {
  std::vector<fs::path> documents;
  for (auto it = fs::recursive_directory_iterator(top); it != fs::recursive_directory_iterator();
       ++it) {
    const std::string name = it->path().filename().string();
    if (it->is_directory() && (name == "build" || name.starts_with("."))) {
      it.disable_recursion_pending();
      continue;
    }
    if (it->is_regular_file() && it->path().extension() == ".md") documents.push_back(it->path());
  }
  return documents;
}

TEST(DocumentPaths, EveryPathADocumentNamesExists) {
  const fs::path top = PRISMORA_SOURCE_DIR;
  const std::vector<fs::path> documents = Documents(top);
  ASSERT_FALSE(documents.empty()) << "no document found under " << top;
  std::string missing;
  for (const fs::path& document : documents) {
    std::ifstream text(document);
    ASSERT_TRUE(text) << document;
    const auto roots = PathRoots(top, document);
    for (const NamedPath& named :
         PathsNamedIn(fs::relative(document, top).string(), text, roots)) {
      if (!ExistsUnderARoot(named.path, roots) && !AnotherPresetsOutput(named.path, OwnPreset()) &&
          !ABenchmarkOfThisTree(named.path, top)) {
        missing += named.document + ":" + std::to_string(named.line) + ": `" + named.path + "`\n";
      }
    }
  }
  EXPECT_TRUE(missing.empty()) << "documents name paths that do not exist:\n" << missing;
}

// A benchmark not yet compiled is still named rightly by its area's folder, and only so.
TEST(DocumentPaths, ABenchmarkNotYetBuiltIsTakenByItsAreaFolder) {
  const fs::path top = PRISMORA_SOURCE_DIR;
  const struct {
    const char* token;
    bool taken;
  } cases[] = {{"build/ci/bin/bench_world_frame", true},
               {"build/release/bin/bench_steady_play", true},
               {"build/ci/bin/bench_no_such_area", false},
               {"build/ci/bin/test_world", false},
               {"build/ci/bin/bench_world_frame/extra", false}};
  for (const auto& c : cases) {
    EXPECT_EQ(ABenchmarkOfThisTree(c.token, top), c.taken) << c.token;
  }
}

// The pages a newcomer reads through: the README, read in a few minutes, and the decisions,
// kept to the choices a newcomer asks about and their reasons. Dated figures and notes on single
// optimisations go to the measurements page each names, so neither grows back into a log.
TEST(DocumentPaths, TheReadmeAndTheDecisionsStayShortAndNameTheMeasurementsPage) {
  struct Page {
    const char* path;
    std::size_t limit;
  };
  const Page pages[] = {{"README.md", 12000}, {"docs/decisions.md", 72000}};
  static const std::regex date(R"re(\b20[0-9]{2}-[01][0-9]-[0-3][0-9]\b)re");
  for (const Page& page : pages) {
    const fs::path path = fs::path(PRISMORA_SOURCE_DIR) / page.path;
    std::ifstream in(path);
    ASSERT_TRUE(in) << path;
    std::ostringstream read;
    read << in.rdbuf();
    const std::string text = read.str();
    EXPECT_LT(text.size(), page.limit) << path << ": move figures to docs/measurements.md";
    EXPECT_NE(text.find("`docs/measurements.md`"), std::string::npos)
        << path << " does not name docs/measurements.md";
    std::smatch dated;
    EXPECT_FALSE(std::regex_search(text, dated, date))
        << path << " holds a dated figure (" << dated.str() << "): move it to docs/measurements.md";
  }
}

// The reader takes what a reader of the documents would call a path, and nothing else.
TEST(DocumentPaths, TheReaderTakesPathsAndLeavesOtherTokens) {
  const fs::path top = PRISMORA_SOURCE_DIR;
  const auto roots = PathRoots(top, top / "README.md");
  struct Case {
    const char* text;
    const char* taken;  // nullptr: nothing taken
  };
  const Case cases[] = {
      {"see `docs/decisions.md` first", "docs/decisions.md"},
      {"the header `render/frame/frame_globals.h`", "render/frame/frame_globals.h"},
      {"a moved file `title/render/no_such_file.h`", "title/render/no_such_file.h"},
      {"a folder `runtime/gpu/`", "runtime/gpu/"},
      {"written at run time: `<user data>/online/leaderboards.txt`", nullptr},
      {"a pattern `tests/<area>/*_test.cpp`", nullptr},
      {"a flag `--log_file=logs/run.txt`", nullptr},
      {"names with slashes `kViewHalfX/Y` and `saturator1/2/5`", nullptr},
      {"a word with no slash `scripts`", nullptr},
  };
  for (const Case& c : cases) {
    std::istringstream text(c.text);
    const auto paths = PathsNamedIn("case", text, roots);
    if (c.taken == nullptr) {
      EXPECT_TRUE(paths.empty()) << c.text << " took " << paths.front().path;
    } else {
      ASSERT_EQ(paths.size(), 1u) << c.text;
      EXPECT_EQ(paths.front().path, c.taken) << c.text;
    }
  }
}

// A tree built with one preset holds no other preset's outputs: those are taken as named, this
// preset's own are checked like every path, and a folder no preset builds is no build output.
TEST(DocumentPaths, OnlyThisPresetsBuildOutputsMustExist) {
  const std::string own = OwnPreset();
  const std::set<std::string> presets = PresetNames();
  ASSERT_TRUE(presets.contains(own)) << own << " is no preset of CMakePresets.json";
  const std::string other = own == "release" ? "debug" : "release";
  struct Case {
    std::string token;
    bool taken_as_named;
  };
  const Case cases[] = {
      {"build/" + other + "/bin/no_such_program", true},
      {"build/" + other + ".log", true},
      {"build/" + own + "/bin/no_such_program", false},
      {"build/" + own + ".log", false},
      {"build/no_such_preset/bin/prismora", false},
      {"docs/no_such_page.md", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AnotherPresetsOutput(c.token, own), c.taken_as_named) << c.token;
  }
}

}  // namespace
}  // namespace docs_test
