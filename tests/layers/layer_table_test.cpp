// The title's layer table, kept by the build: a file includes only headers of its own layer and
// the layers below; a library links only those; the unit tests of the lower layers link nothing
// above theirs. The edges the code still breaks are listed in known_upward_edges.txt; an edge on
// the list that is gone fails as well, so the list only shrinks.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace layers_test {
namespace {

namespace fs = std::filesystem;

// From the bottom. A folder's layer is that of its longest listed prefix.
struct FolderLayer {
  const char* folder;
  int layer;
};
constexpr FolderLayer kFolders[] = {
    {"foundation", 0},        // with the data module
    {"game/wave_script", 0},  // the wave-script language links nothing of the game
    {"frontend/strings", 1},
    {"audio", 2},             // base, graph, op classes, registry, engine and cues
    {"render", 3},
    {"world", 4},
    {"game/objects", 5},      // objects and actors: one library
    {"game/actors", 5},
    {"online", 6},            // services and tasks, under the flow that calls them
    {"game/flow", 7},
    {"audio/controls", 7},    // in the flow's library: read the session for the cue manager
    {"frontend", 8},          // the menus and every page
    {"globals", 9},           // the construction sequence only
};

struct LibraryLayer {
  const char* library;
  int layer;
};
constexpr LibraryLayer kLibraries[] = {
    {"title_foundation", 0},     {"title_datamodule", 0},      {"title_wave_script", 0},
    {"title_strings", 1},        {"audio_kernels", 2},         {"title_audio_graph", 2},
    {"title_audio_sources", 2},  {"title_audio_channels", 2},  {"title_audio_nodes", 2},
    {"title_audio_kernel_ops", 2}, {"title_audio_cues", 2},
    {"title_render", 3},         {"title_world", 4},           {"title_objects", 5},
    {"title_online", 6},          {"title_flow", 7},
    {"title_frontend", 8},       {"title_globals", 9},         {"prismora_title", 10},
};

// The one pair allowed to call both ways: the game flow opens the front end's pages through this
// header, and the front end starts and reads the game.
constexpr const char* kTopPairHeader = "frontend/game_flow_pages.h";
constexpr int kFlowLayer = 7;
constexpr int kFrontEndLayer = 8;

// The tests whose links are bounded, with the layer of what they test.
struct BoundedTest {
  const char* test;
  int layer;
};
constexpr BoundedTest kBoundedTests[] = {
    {"test_strings", 1}, {"test_render", 3}, {"test_world", 4},
    {"test_game", 5},    {"test_actors", 5}, {"test_online", 6}};

int FolderLayerOf(const std::string& path) {
  int best = -1;
  size_t best_length = 0;
  for (const FolderLayer& f : kFolders) {
    const std::string folder = f.folder;
    if (path.compare(0, folder.size(), folder) == 0 && path.size() > folder.size() &&
        path[folder.size()] == '/' && folder.size() > best_length) {
      best = f.layer;
      best_length = folder.size();
    }
  }
  return best;
}

int LibraryLayerOf(const std::string& library) {
  for (const LibraryLayer& l : kLibraries) {
    if (library == l.library) return l.layer;
  }
  return -1;
}

// "kind a b" lines of the known list, kind = include, link or reach.
std::set<std::string> KnownEdges(const std::string& kind) {
  std::ifstream in(std::string(PRISMORA_SOURCE_DIR) + "/tests/layers/known_upward_edges.txt");
  EXPECT_TRUE(in) << "tests/layers/known_upward_edges.txt cannot be read";
  std::set<std::string> edges;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    std::string k, a, b;
    words >> k >> a >> b;
    if (k == kind) edges.insert(a + " " + b);
  }
  return edges;
}

// Every edge found that the table refuses must be on the known list, and every listed edge must
// still be found.
void ExpectOnlyKnown(const std::string& kind, const std::set<std::string>& found) {
  const std::set<std::string> known = KnownEdges(kind);
  for (const std::string& edge : found) {
    EXPECT_TRUE(known.count(edge)) << kind << " " << edge << ": goes up the layer table";
  }
  for (const std::string& edge : known) {
    EXPECT_TRUE(found.count(edge)) << kind << " " << edge
                                   << ": no longer found; take it off known_upward_edges.txt";
  }
}

bool Refused(int from, int to, const std::string& header) {
  if (to <= from) return false;
  return !(from == kFlowLayer && to == kFrontEndLayer && header == kTopPairHeader);
}

TEST(LayerTable, EveryTitleFolderHasALayer) {
  const fs::path title = fs::path(PRISMORA_SOURCE_DIR) / "title";
  for (const auto& entry : fs::recursive_directory_iterator(title)) {
    if (!entry.is_regular_file()) continue;
    const std::string ext = entry.path().extension().string();
    if (ext != ".h" && ext != ".cpp") continue;
    const std::string rel = fs::relative(entry.path(), title).generic_string();
    EXPECT_GE(FolderLayerOf(rel), 0) << rel << ": its folder is in no layer of the table";
  }
}

TEST(LayerTable, IncludesGoOnlyDown) {
  const fs::path title = fs::path(PRISMORA_SOURCE_DIR) / "title";
  const std::regex include_line(R"re(^\s*#\s*include\s+"([^"]+)")re");
  std::set<std::string> up;
  for (const auto& entry : fs::recursive_directory_iterator(title)) {
    if (!entry.is_regular_file()) continue;
    const std::string rel = fs::relative(entry.path(), title).generic_string();
    const int from = FolderLayerOf(rel);
    if (from < 0) continue;
    std::ifstream in(entry.path());
    std::string line;
    while (std::getline(in, line)) {
      std::smatch m;
      if (!std::regex_search(line, m, include_line)) continue;
      const std::string header = m[1];
      const int to = FolderLayerOf(header);
      if (to >= 0 && Refused(from, to, header)) up.insert(rel + " " + header);
    }
  }
  ExpectOnlyKnown("include", up);
}

// "<target> <linked>..." per line, written by tests/CMakeLists.txt at configure time.
std::map<std::string, std::vector<std::string>> LinkGraph() {
  std::ifstream in(TITLE_LINK_GRAPH);
  EXPECT_TRUE(in) << TITLE_LINK_GRAPH << " cannot be read";
  std::map<std::string, std::vector<std::string>> graph;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string target, linked;
    words >> target;
    auto& out = graph[target];
    while (words >> linked) out.push_back(linked);
  }
  return graph;
}

TEST(LayerTable, LibrariesLinkOnlyDown) {
  const auto graph = LinkGraph();
  std::set<std::string> up;
  for (const auto& [library, linked] : graph) {
    const int from = LibraryLayerOf(library);
    if (from < 0 || library == "prismora_title") continue;
    for (const std::string& to_library : linked) {
      const int to = LibraryLayerOf(to_library);
      if (to > from && !(from == kFlowLayer && to == kFrontEndLayer)) {
        up.insert(library + " " + to_library);
      }
    }
  }
  ExpectOnlyKnown("link", up);
}

TEST(LayerTable, LowerLayerTestsLinkNothingAbove) {
  const auto graph = LinkGraph();
  std::set<std::string> up;
  for (const BoundedTest& t : kBoundedTests) {
    ASSERT_TRUE(graph.count(t.test)) << t.test << " is missing from the link graph";
    std::set<std::string> reached;
    std::vector<std::string> todo = graph.at(t.test);
    while (!todo.empty()) {
      const std::string next = todo.back();
      todo.pop_back();
      if (!reached.insert(next).second) continue;
      if (auto it = graph.find(next); it != graph.end()) {
        todo.insert(todo.end(), it->second.begin(), it->second.end());
      }
    }
    for (const std::string& library : reached) {
      if (LibraryLayerOf(library) > t.layer) up.insert(std::string(t.test) + " " + library);
    }
  }
  ExpectOnlyKnown("reach", up);
}

}  // namespace
}  // namespace layers_test
