// The title's layer table, kept by the build: a file includes only headers of its own layer and
// the layers below; a library links only those; the unit tests of the lower layers link nothing
// above theirs. There are no exceptions: the flow reaches the front end above it through a record
// of routines the front end fills.
#include <gtest/gtest.h>

#include <algorithm>
#include <compare>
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

// From the bottom. A folder's layer is that of its longest listed prefix. Inside the audio
// layer the libraries form a stack of their own, kept by a second number, `step`: the base, the
// DSP kernels, the graph core, the op-class libraries, the op-class registry, the engine with
// the cue manager. Between two places of one layer, an include or a link goes only down the
// steps.
struct FolderLayer {
  const char* folder;
  int layer;
  int step = 0;
};
constexpr FolderLayer kFolders[] = {
    {"foundation", 0},        // with the data module
    {"wave_script", 0},       // the wave-script language links nothing of the game
    {"strings", 1},
    {"audio/base", 2, 0},           // diagnostics, memory, containers, formats, ring
    {"audio/kernels", 2, 1},  // the DSP kernels
    {"audio/graph", 2, 2},          // the graph core
    {"audio/sources", 2, 3},        // the op-class libraries
    {"audio/channels", 2, 3},
    {"audio/nodes", 2, 3},
    {"audio/kernel_ops", 2, 3},
    {"audio/registry", 2, 4},       // names every op class
    {"audio/engine", 2, 5},         // the engine and the cue manager: one library
    {"audio/cues", 2, 5},
    {"render", 3},
    {"world", 4},
    {"objects", 5},           // objects and actors: one library
    {"online", 6},            // services and tasks, under the flow that calls them
    {"flow", 7},              // with the per-frame audio controls
    {"frontend", 8},          // the menus and every page
    {"globals", 9},           // the construction sequence only
};

struct LibraryLayer {
  const char* library;
  int layer;
  int step = 0;
};
constexpr LibraryLayer kLibraries[] = {
    {"title_foundation", 0},     {"title_datamodule", 0},      {"title_wave_script", 0},
    {"title_strings", 1},
    {"title_audio_base", 2, 0},  {"title_audio_kernels", 2, 1}, {"title_audio_graph", 2, 2},
    {"title_audio_sources", 2, 3}, {"title_audio_channels", 2, 3}, {"title_audio_nodes", 2, 3},
    {"title_audio_kernel_ops", 2, 3}, {"title_audio_registry", 2, 4}, {"title_audio_engine", 2, 5},
    {"title_render", 3},         {"title_world", 4},           {"title_objects", 5},
    {"title_online", 6},          {"title_flow", 7},
    {"title_frontend", 8},       {"title_globals", 9},         {"prismora_title", 10},
};

// The tests whose links are bounded, with the layer of what they test.
struct BoundedTest {
  const char* test;
  int layer;
};
constexpr BoundedTest kBoundedTests[] = {
    {"test_strings", 1}, {"test_render", 3}, {"test_world", 4},
    {"test_game", 5},    {"test_actors", 5}, {"test_online", 6}};

// A place in the table: its layer and its step inside the layer; layer -1 when unlisted.
struct Place {
  int layer = -1;
  int step = 0;
  auto operator<=>(const Place&) const = default;
};

Place FolderPlaceOf(const std::string& path) {
  Place best;
  size_t best_length = 0;
  for (const FolderLayer& f : kFolders) {
    const std::string folder = f.folder;
    if (path.compare(0, folder.size(), folder) == 0 && path.size() > folder.size() &&
        path[folder.size()] == '/' && folder.size() > best_length) {
      best = {f.layer, f.step};
      best_length = folder.size();
    }
  }
  return best;
}

int FolderLayerOf(const std::string& path) { return FolderPlaceOf(path).layer; }

Place LibraryPlaceOf(const std::string& library) {
  for (const LibraryLayer& l : kLibraries) {
    if (library == l.library) return {l.layer, l.step};
  }
  return {};
}

int LibraryLayerOf(const std::string& library) { return LibraryPlaceOf(library).layer; }

// Every edge found that the table refuses fails, named with its kind (include, link or reach).
void ExpectNoneUp(const std::string& kind, const std::set<std::string>& found) {
  for (const std::string& edge : found) {
    ADD_FAILURE() << kind << " " << edge << ": goes up the layer table";
  }
}

bool Refused(Place from, Place to) { return to > from; }

// The table's own reading: where a file sits decides what it may include.
TEST(LayerTable, AnIncludeIsRefusedExactlyWhenItGoesUp) {
  struct Case {
    const char* file;
    const char* header;
    bool refused;
  };
  const Case cases[] = {
      {"flow/session.cpp", "frontend/game_flow_pages.h", true},  // flow -> front end
      {"flow/session.cpp", "frontend/menu/menu_state.h", true},
      {"frontend/pages/join_page.cpp", "flow/join_records.h", false},
      {"render/view/camera.cpp", "objects/game_state.h", true},
      {"objects/pickup.cpp", "strings/string_slots.h", false},  // strings are low
      {"audio/graph/graph.cpp", "audio/engine/audio_engine.h", true},  // up the audio steps
      {"audio/engine/audio_engine.cpp", "audio/graph/graph.h", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Refused(FolderPlaceOf(c.file), FolderPlaceOf(c.header)), c.refused)
        << c.file << " including " << c.header;
  }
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
    const Place from = FolderPlaceOf(rel);
    if (from.layer < 0) continue;
    std::ifstream in(entry.path());
    std::string line;
    while (std::getline(in, line)) {
      std::smatch m;
      if (!std::regex_search(line, m, include_line)) continue;
      const std::string header = m[1];
      const Place to = FolderPlaceOf(header);
      if (to.layer >= 0 && Refused(from, to)) up.insert(rel + " " + header);
    }
  }
  ExpectNoneUp("include", up);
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
    const Place from = LibraryPlaceOf(library);
    if (from.layer < 0 || library == "prismora_title") continue;
    for (const std::string& to_library : linked) {
      const Place to = LibraryPlaceOf(to_library);
      if (Refused(from, to)) {
        up.insert(library + " " + to_library);
      }
    }
  }
  ExpectNoneUp("link", up);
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
  ExpectNoneUp("reach", up);
}

}  // namespace
}  // namespace layers_test
