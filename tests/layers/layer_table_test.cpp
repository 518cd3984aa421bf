// The layer tables, kept by the build. This file is their one source: docs/architecture.md draws
// them and is checked against them here, and the CMake link declarations of the title and the
// runtime are checked through the link graph the build writes. A file includes only headers of its
// own layer and the layers below; a library links only those; the unit tests of the lower title
// layers link nothing above theirs. There are no exceptions: where a layer must reach one above,
// the upper one fills a record of routines the lower one calls.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <compare>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <span>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace layers_test {
namespace {

namespace fs = std::filesystem;

// From the bottom. A folder's layer is that of its longest listed prefix. Inside the audio
// layer the libraries form a stack of their own, kept by a second number, `step`: the base, the
// DSP kernels, the graph core, the op-class libraries, the op-class registry, the engine with
// the cue manager. Inside the objects' layer the folders form a stack the same way: the object
// model (lists, ids, tunables, maths, the entity, kills and awards), then the kinds built on it
// (the enemies, the player with its shots and blasts, the power-ups), then the roster (one
// globals block for the player and many enemies, the world's copy of the objects). Between two
// places of one layer, an include or a link goes only down the steps.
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
    {"objects", 5, 0},            // the object model, a library of its own
    {"objects/enemies", 5, 1},
    {"objects/player", 5, 1},
    {"objects/power_ups", 5, 1},
    {"objects/roster", 5, 2},     // actors' globals; one library with the kinds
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
    {"title_render", 3},         {"title_world", 4},
    {"title_objects", 5, 0},     {"title_object_kinds", 5, 1},  // the model; the kinds, the roster
    {"title_online", 6},          {"title_flow", 7},
    {"title_frontend", 8},       {"title_globals", 9},         {"prismora_title", 10},
};

// The runtime, from the bottom: one library per folder. Online sits below the window (its overlays
// show profiles and awards) and the console services (whose threads reach the online queue); the
// pads, the graphics device and the voices share a layer and never reach each other; core, which
// holds the kernel state, is the top. The console-service headers under runtime/console/include
// are declarations every runtime folder may include, so they have no row.
constexpr FolderLayer kRuntimeFolders[] = {
    {"base", 0}, {"logging", 1}, {"cvar", 2}, {"online", 3}, {"ui", 4},
    {"kernel", 5}, {"input", 6}, {"gpu", 6}, {"audio", 6}, {"core", 7},
};

constexpr LibraryLayer kRuntimeLibraries[] = {
    {"zev_base", 0}, {"zev_logging", 1}, {"zev_cvar", 2}, {"zev_online", 3}, {"zev_ui", 4},
    {"zev_kernel", 5}, {"zev_input", 6}, {"zev_gpu", 6}, {"zev_audio", 6}, {"zev_core", 7},
};

// The tests whose links are bounded, with the layer of what they test.
struct BoundedTest {
  const char* test;
  int layer;
};
constexpr BoundedTest kBoundedTests[] = {
    {"test_strings", 1}, {"test_render", 3}, {"test_world", 4},
    {"test_game", 5},    {"test_actors", 5}, {"test_online", 6}};

// A place in a table: its layer and its step inside the layer; layer -1 when unlisted.
struct Place {
  int layer = -1;
  int step = 0;
  auto operator<=>(const Place&) const = default;
};

// One tree of the source and its tables. Its headers are included as `<include_prefix><folder>/...`.
struct Tree {
  const char* top;  // the tree's folder under the source root
  const char* include_prefix;
  std::span<const FolderLayer> folders;
  std::span<const LibraryLayer> libraries;
};
const Tree kTitle{"title", "", kFolders, kLibraries};
const Tree kRuntime{"runtime", "runtime/", kRuntimeFolders, kRuntimeLibraries};
const Tree* const kTrees[] = {&kTitle, &kRuntime};

// A folder's place is that of its longest listed prefix.
Place FolderPlaceOf(const Tree& tree, const std::string& path) {
  Place best;
  size_t best_length = 0;
  for (const FolderLayer& f : tree.folders) {
    const std::string folder = f.folder;
    if (path.compare(0, folder.size(), folder) == 0 && path.size() > folder.size() &&
        path[folder.size()] == '/' && folder.size() > best_length) {
      best = {f.layer, f.step};
      best_length = folder.size();
    }
  }
  return best;
}

Place LibraryPlaceOf(const Tree& tree, const std::string& library) {
  for (const LibraryLayer& l : tree.libraries) {
    if (library == l.library) return {l.layer, l.step};
  }
  return {};
}

// The tree whose table lists a library, or nullptr.
const Tree* TreeOfLibrary(const std::string& library) {
  for (const Tree* tree : kTrees) {
    if (LibraryPlaceOf(*tree, library).layer >= 0) return tree;
  }
  return nullptr;
}

// Every edge found that a table refuses fails, named with its kind (include, link or reach).
void ExpectNoneUp(const std::string& kind, const std::set<std::string>& found) {
  for (const std::string& edge : found) {
    ADD_FAILURE() << kind << " " << edge << ": goes up the layer table";
  }
}

bool Refused(Place from, Place to) { return to > from; }

const std::filesystem::path kSource = PRISMORA_SOURCE_DIR;

// The console-service headers: declarations any runtime folder may include, placed in no layer.
bool IsConsoleHeader(const std::string& header) {
  std::error_code ec;
  return std::filesystem::is_regular_file(kSource / "runtime/console/include" / header, ec);
}

// The sources of a tree that a layer holds: every .h and .cpp but the console headers.
std::vector<std::filesystem::path> SourcesOf(const Tree& tree) {
  std::vector<std::filesystem::path> sources;
  const fs::path top = kSource / tree.top;
  for (auto it = fs::recursive_directory_iterator(top); it != fs::recursive_directory_iterator();
       ++it) {
    if (it->is_directory() && it->path() == top / "console") {
      it.disable_recursion_pending();
      continue;
    }
    const std::string ext = it->path().extension().string();
    if (it->is_regular_file() && (ext == ".h" || ext == ".cpp")) sources.push_back(it->path());
  }
  return sources;
}

// The first folder of a path, `audio` of `audio/graph/graph.h`.
std::string FirstFolder(const std::string& path) { return path.substr(0, path.find('/')); }

// In the runtime a folder is a library of its own, so two folders of one layer stay apart; in the
// title two folders of one place may share a library.
bool RefusedInclude(const Tree& tree, const std::string& file, const std::string& header) {
  const Place from = FolderPlaceOf(tree, file);
  const Place to = FolderPlaceOf(tree, header);
  if (from.layer < 0 || to.layer < 0) return false;
  if (Refused(from, to)) return true;
  return &tree == &kRuntime && to.layer == from.layer && FirstFolder(file) != FirstFolder(header);
}

// The tables' own reading: where a file sits decides what it may include.
TEST(LayerTable, AnIncludeIsRefusedExactlyWhenItGoesUp) {
  struct Case {
    const Tree* tree;
    const char* file;
    const char* header;  // as spelled in the tree's folders
    bool refused;
  };
  const Case cases[] = {
      {&kTitle, "flow/session.cpp", "frontend/game_flow_pages.h", true},  // flow -> front end
      {&kTitle, "flow/session.cpp", "frontend/menu/menu_state.h", true},
      {&kTitle, "frontend/pages/join_page.cpp", "flow/join_records.h", false},
      {&kTitle, "render/view/camera.cpp", "objects/game_state.h", true},
      {&kTitle, "objects/pickup.cpp", "strings/string_slots.h", false},  // strings are low
      {&kTitle, "audio/graph/graph.cpp", "audio/engine/audio_engine.h", true},  // up the steps
      {&kTitle, "audio/engine/audio_engine.cpp", "audio/graph/graph.h", false},
      {&kTitle, "objects/entity.cpp", "objects/enemies/attractor.h", true},  // the model, up a step
      {&kTitle, "objects/kill_award.cpp", "objects/player/player.h", true},
      {&kTitle, "objects/object_draw.cpp", "objects/roster/actor_globals.h", true},
      {&kTitle, "objects/enemies/shooter.cpp", "objects/player/bullet.h", false},  // kinds meet
      {&kTitle, "objects/player/player_damage.cpp", "objects/enemies/attractor.h", false},
      {&kTitle, "objects/enemies/spinner.cpp", "objects/roster/actor_globals.h", true},
      {&kTitle, "objects/roster/actor_globals.cpp", "objects/enemies/wanderer.h", false},
      {&kTitle, "objects/player/player.cpp", "objects/type_ids.h", false},
      {&kTitle, "objects/entity.cpp", "render/batch/shape_draw.h", false},
      {&kRuntime, "online/profile_store.cpp", "ui/overlay.h", true},  // online is below the window
      {&kRuntime, "ui/system_screen_dialog.cpp", "online/online_service.h", false},
      {&kRuntime, "kernel/threads.cpp", "online/online_service.h", false},
      {&kRuntime, "gpu/device.cpp", "input/input_system.h", true},  // one layer, no reach across
      {&kRuntime, "core/runtime.cpp", "audio/audio_stack.h", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RefusedInclude(*c.tree, c.file, c.header), c.refused)
        << c.tree->top << "/" << c.file << " including " << c.header;
  }
}

TEST(LayerTable, EveryFolderHasALayer) {
  for (const Tree* tree : kTrees) {
    const fs::path top = kSource / tree->top;
    for (const fs::path& source : SourcesOf(*tree)) {
      const std::string rel = fs::relative(source, top).generic_string();
      EXPECT_GE(FolderPlaceOf(*tree, rel).layer, 0)
          << tree->top << "/" << rel << ": its folder is in no layer of the table";
    }
  }
}

TEST(LayerTable, IncludesGoOnlyDown) {
  const std::regex include_line(R"re(^\s*#\s*include\s+"([^"]+)")re");
  for (const Tree* tree : kTrees) {
    const fs::path top = kSource / tree->top;
    const std::string prefix = tree->include_prefix;
    std::set<std::string> up;
    for (const fs::path& source : SourcesOf(*tree)) {
      const std::string rel = fs::relative(source, top).generic_string();
      std::ifstream in(source);
      std::string line;
      while (std::getline(in, line)) {
        std::smatch m;
        if (!std::regex_search(line, m, include_line)) continue;
        const std::string spelled = m[1];
        if (spelled.compare(0, prefix.size(), prefix) != 0 || IsConsoleHeader(spelled)) continue;
        const std::string header = spelled.substr(prefix.size());
        if (RefusedInclude(*tree, rel, header)) up.insert(tree->top + ("/" + rel) + " " + spelled);
      }
    }
    ExpectNoneUp("include", up);
  }
}

// The title routines (snake_case, at the start of a line, unqualified) that a file declares
// (`;` before any `{`) or defines (`{` first). Helpers local to a file are CamelCase and methods
// are qualified or indented, so neither is taken.
struct Routines {
  std::set<std::string> declared;
  std::set<std::string> defined;
};
Routines RoutinesOf(const std::string& text) {
  static const std::regex start(R"re(^[A-Za-z][\w:<>,\*& ]*[\s\*&]([a-z][a-z0-9_]*)\()re");
  static const std::regex skip(
      R"re(^(return|using|typedef|static_assert|namespace|class|struct|enum|template|friend)\b)re");
  Routines out;
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = text.find('\n', at);
    const std::string line = text.substr(at, end == std::string::npos ? end : end - at);
    std::smatch m;
    if (std::regex_search(line, m, start) && !std::regex_search(line, skip)) {
      const size_t semi = text.find(';', at);
      const size_t brace = text.find('{', at);
      (semi < brace ? out.declared : out.defined).insert(m[1]);
    }
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return out;
}

// Whether the text calls the routine: its name and "(", not part of a longer name, a member or
// a qualified name.
bool Calls(const std::string& text, const std::string& name) {
  for (size_t at = text.find(name + "("); at != std::string::npos;
       at = text.find(name + "(", at + 1)) {
    const char before = at == 0 ? ' ' : text[at - 1];
    if (!std::isalnum(static_cast<unsigned char>(before)) && before != '_' && before != ':' &&
        before != '.' && before != '>') {
      return true;
    }
  }
  return false;
}

// A library may hold folders of several steps (the objects' kinds and their roster), so its link
// cannot show a call up the steps; the sources do. A routine that every definition places a step
// above a source of its layer that calls it is that source calling up at link time, and is
// refused like an include. Between layers the libraries' own links show it.
std::set<std::string> CallsUpToRoutines(const Tree& tree, const fs::path& top,
                                        const std::vector<fs::path>& sources) {
  struct File {
    std::string rel;
    Place place;
    std::string text;
  };
  std::vector<File> files;
  std::set<std::string> declared;
  std::map<std::string, std::vector<Place>> defined;
  for (const fs::path& source : sources) {
    const std::string rel = fs::relative(source, top).generic_string();
    const Place place = FolderPlaceOf(tree, rel);
    if (place.layer < 0) continue;
    std::ifstream in(source);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const Routines r = RoutinesOf(text);
    if (source.extension() == ".h") {
      declared.insert(r.declared.begin(), r.declared.end());
      continue;
    }
    for (const std::string& name : r.defined) defined[name].push_back(place);
    files.push_back({rel, place, std::move(text)});
  }
  std::set<std::string> up;
  for (const auto& [name, places] : defined) {
    if (!declared.count(name)) continue;
    for (const File& f : files) {
      const bool all_above = std::all_of(places.begin(), places.end(),
                                         [&](const Place& p) {
                                           return p.layer == f.place.layer && Refused(f.place, p);
                                         });
      if (all_above && Calls(f.text, name)) up.insert(f.rel + " calls " + name);
    }
  }
  return up;
}

TEST(LayerTable, NoSourceCallsARoutineDefinedOnlyAboveIt) {
  ExpectNoneUp("call", CallsUpToRoutines(kTitle, kSource / kTitle.top, SourcesOf(kTitle)));
}

// The shape that check refuses: the object model calling a routine that only a step above it
// defines. Defined beside the caller, or called from above, the routine passes.
TEST(LayerTable, ACallToARoutineDefinedOnlyAboveIsFound) {
  struct Case {
    const char* definition;
    const char* caller;
    bool refused;
  };
  const Case cases[] = {
      {"objects/roster/facts.cpp", "objects/kill_award.cpp", true},
      {"objects/facts.cpp", "objects/kill_award.cpp", false},
      {"objects/roster/facts.cpp", "flow/scoring.cpp", false},
      {"objects/power_ups/facts.cpp", "objects/pickup.cpp", true},
  };
  const fs::path top = fs::path(testing::TempDir()) / "layer_table_routines";
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.definition) + " called from " + c.caller);
    fs::remove_all(top);
    const char* header = "objects/facts.h";
    for (const char* file : {header, c.definition, c.caller}) {
      fs::create_directories((top / file).parent_path());
    }
    std::ofstream(top / header) << "int32_t fact_swallowed(const GameObject& o);\n";
    std::ofstream(top / c.definition)
        << "int32_t fact_swallowed(const GameObject& o) {\n  return 0;\n}\n";
    std::ofstream(top / c.caller) << "int32_t Score(const GameObject& o) {\n"
                                     "  return 5 + fact_swallowed(o);\n}\n";
    const auto up = CallsUpToRoutines(kTitle, top, {top / header, top / c.definition,
                                                    top / c.caller});
    EXPECT_EQ(up.size(), c.refused ? 1u : 0u);
  }
  fs::remove_all(top);
}

// "<target> <linked>..." per line, written by tests/CMakeLists.txt at configure time: the title's
// libraries, the runtime's, and the tests the title table bounds.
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

// The tables and the build name the same libraries: a renamed or new library needs its row.
TEST(LayerTable, EveryLibraryOfTheBuildHasARowAndEveryRowALibrary) {
  const auto graph = LinkGraph();
  for (const auto& [target, linked] : graph) {
    if (target.starts_with("test_")) continue;
    EXPECT_NE(TreeOfLibrary(target), nullptr) << target << ": a library in no layer of a table";
  }
  for (const Tree* tree : kTrees) {
    for (const LibraryLayer& l : tree->libraries) {
      EXPECT_TRUE(graph.count(l.library)) << l.library << ": a row of the " << tree->top
                                          << " table that the build does not define";
    }
  }
}

TEST(LayerTable, LibrariesLinkOnlyDown) {
  const auto graph = LinkGraph();
  std::set<std::string> up;
  for (const auto& [library, linked] : graph) {
    const Tree* tree = TreeOfLibrary(library);
    if (tree == nullptr || library == "prismora_title") continue;
    const Place from = LibraryPlaceOf(*tree, library);
    for (const std::string& to_library : linked) {
      const Place to = LibraryPlaceOf(*tree, to_library);
      if (to.layer < 0) continue;  // the other tree's, or outside both
      const bool across = tree == &kRuntime && to.layer == from.layer && to_library != library;
      if (Refused(from, to) || across) up.insert(library + " " + to_library);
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
      if (LibraryPlaceOf(kTitle, library).layer > t.layer) {
        up.insert(std::string(t.test) + " " + library);
      }
    }
  }
  ExpectNoneUp("reach", up);
}

// The layer tables of docs/architecture.md: rows "| <layer> | `title/<folder>/` ... |" (or
// `runtime/<folder>/`). Each layer's first folders, as {layer, folder} pairs.
std::set<std::pair<int, std::string>> DrawnLayers(std::istream& document, const Tree& tree) {
  static const std::regex kRow(R"(^\|\s*(\d+)\s*\|([^|]*)\|)");
  const std::regex folder("`" + std::string(tree.top) + "/([A-Za-z0-9_]+)/`");
  std::set<std::pair<int, std::string>> drawn;
  std::string line;
  while (std::getline(document, line)) {
    std::smatch row;
    if (!std::regex_search(line, row, kRow)) continue;
    const int layer = std::stoi(row[1].str());
    const std::string folders = row[2].str();
    for (std::sregex_iterator it(folders.begin(), folders.end(), folder), end; it != end; ++it) {
      drawn.insert({layer, (*it)[1].str()});
    }
  }
  return drawn;
}

std::set<std::pair<int, std::string>> TableLayers(const Tree& tree) {
  std::set<std::pair<int, std::string>> layers;
  for (const FolderLayer& f : tree.folders) layers.insert({f.layer, FirstFolder(f.folder)});
  return layers;
}

// The map's reader takes the layer rows and nothing else.
TEST(LayerTable, TheMapsReaderTakesLayerRows) {
  std::istringstream document(
      "| layer | folders | holds |\n"
      "| 0 | `title/foundation/` (with `datamodule/`), `title/wave_script/` | numbers |\n"
      "| `runtime/` | the runtime: `runtime/gpu/` | not a layer row |\n"
      "| 3 | `runtime/online/` | profiles |\n"
      "| 2 | `title/audio/` | the stack: `title/render/` in the third column is no folder |\n");
  const std::set<std::pair<int, std::string>> title = {
      {0, "foundation"}, {0, "wave_script"}, {2, "audio"}};
  EXPECT_EQ(DrawnLayers(document, kTitle), title);
  document.clear();
  document.seekg(0);
  const std::set<std::pair<int, std::string>> runtime = {{3, "online"}};
  EXPECT_EQ(DrawnLayers(document, kRuntime), runtime);
}

TEST(LayerTable, TheMapDrawsTheTables) {
  const fs::path map = kSource / "docs/architecture.md";
  for (const Tree* tree : kTrees) {
    std::ifstream document(map);
    ASSERT_TRUE(document) << map;
    const auto drawn = DrawnLayers(document, *tree);
    const auto table = TableLayers(*tree);
    for (const auto& [layer, folder] : table) {
      EXPECT_TRUE(drawn.count({layer, folder}))
          << map << " does not draw `" << tree->top << "/" << folder << "/` in layer " << layer;
    }
    for (const auto& [layer, folder] : drawn) {
      EXPECT_TRUE(table.count({layer, folder}))
          << map << " draws `" << tree->top << "/" << folder << "/` in layer " << layer
          << ", which the table does not";
    }
  }
}

}  // namespace
}  // namespace layers_test
