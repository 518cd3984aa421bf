// The title's name tables against its banks: every id in range and named once, every name
// defined by a bank that the cue manager visits for it, and every send of a bank met by the
// master's return of the same kind. The banks are the built ones, loaded as graphs over the
// built sample sets, exactly as the title finds them.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "audio/base/audio_memory.h"
#include "audio/cues/audio_bank_names.h"
#include "audio/engine/audio_engine.h"
#include "audio/graph/graph.h"
#include "audio/sources/resource_table.h"
#include "runtime/kernel/files.h"
#include "tests/audio_banks/bank_content.h"
#include "tools/aobjc/aobjc.h"

namespace prismora::test {
namespace {

using title::AudioNameEntry;
using title::kAudioBankNames;

constexpr uint32_t kFirstKind = 0x800;   // mono audio ports
constexpr uint32_t kSecondKind = 0x1000; // stereo audio ports

std::string Numbered(const char* format, int n) {
  char text[260];
  std::snprintf(text, sizeof text, format, n);
  return text;
}

// The nine banks as the title loads them: slot name, file, graph name.
struct Slot {
  std::string slot;
  std::string file;
  std::string graph;
};
std::vector<Slot> Slots() {
  std::vector<Slot> slots = {{"master", kAudioBankNames.master_file, kAudioBankNames.master_graph},
                             {"A", kAudioBankNames.a_file, kAudioBankNames.a_graph},
                             {"B", kAudioBankNames.b_file, kAudioBankNames.b_graph}};
  for (int n = 1; n <= 6; ++n) {
    slots.push_back({std::to_string(n), Numbered(kAudioBankNames.numbered_file_format, n),
                     kAudioBankNames.numbered_graph});
  }
  return slots;
}

std::vector<AudioNameEntry> Entries(const AudioNameEntry* table) {
  std::vector<AudioNameEntry> out;
  for (const AudioNameEntry* e = table; e->name != nullptr; ++e) out.push_back(*e);
  return out;
}

TEST(BankNameTables, IdsLieInTheirSpacesAndEachIsNamedOnce) {
  struct Case {
    const char* table;
    const AudioNameEntry* entries;
    int32_t count;
  } cases[] = {{"cues", title::kAudioCueNames, title::kAudioCueCount},
               {"controls", title::kAudioControlNames, title::kAudioControlCount},
               {"outputs", title::kAudioOutputNames, title::kAudioOutputCount}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table);
    std::set<int32_t> ids;
    std::set<std::string> names;
    for (const AudioNameEntry& e : Entries(c.entries)) {
      EXPECT_GE(e.id, 0) << e.name;
      EXPECT_LT(e.id, c.count) << e.name;
      // A bank open stores each entry's lookup at its id: a second name would overwrite the
      // first one's handle with null in every bank that lacks it.
      EXPECT_TRUE(ids.insert(e.id).second) << "id " << e.id << " named twice";
      EXPECT_TRUE(names.insert(e.name).second) << e.name << " names two ids";
    }
  }
  // The title sets every control and reads every output, so each id has a name.
  EXPECT_EQ(Entries(title::kAudioControlNames).size(), size_t{title::kAudioControlCount});
  EXPECT_EQ(Entries(title::kAudioOutputNames).size(), size_t{title::kAudioOutputCount});
}

TEST(BankNameTables, NumberedFormatsTakeTheBankNumberOnceAndFitTheirBuffers) {
  const char* formats[] = {kAudioBankNames.numbered_file_format,
                           kAudioBankNames.numbered_send_first_format,
                           kAudioBankNames.numbered_return_first_format,
                           kAudioBankNames.numbered_send_second_format,
                           kAudioBankNames.numbered_return_second_format};
  for (const char* format : formats) {
    SCOPED_TRACE(format);
    int conversions = 0;
    for (const char* p = format; *p; ++p) {
      if (*p != '%') continue;
      ++p;
      ASSERT_EQ(*p, 'd') << "only one %d may appear";
      ++conversions;
    }
    EXPECT_LE(conversions, 1);
    EXPECT_LT(Numbered(format, 6).size(), format == formats[0] ? 260u : 32u);
  }
  EXPECT_STREQ(kAudioBankNames.numbered_send_second_format, kAudioBankNames.b_send_second)
      << "bank B's second send is the numbered format's text, unformatted";
}

// The title posts a control only when its value changed since its last post: a script that
// stored to one of the title's controls would leave the instance holding another value.
TEST(BankScripts, NoScriptStoresToAControlTheTitleSets) {
  const BankContent& content = BankContent::Get();
  ASSERT_EQ(content.error(), "");
  std::set<std::string> title_controls;
  for (const AudioNameEntry& e : Entries(title::kAudioControlNames)) title_controls.insert(e.name);
  int stores = 0;
  for (const BankImage& bank : content.banks()) {
    const aobjc::Listing listing = aobjc::Disassemble(bank.image, bank.stem);
    ASSERT_EQ(listing.error, "") << bank.stem;
    const std::string store = "pop_to_op ";
    for (size_t at = listing.text.find(store); at != std::string::npos;
         at = listing.text.find(store, at + 1)) {
      const size_t name = at + store.size();
      const std::string target =
          listing.text.substr(name, listing.text.find_first_of(" ;\n", name) - name);
      ++stores;
      EXPECT_EQ(title_controls.count(target), 0u) << bank.stem << " stores to " << target;
    }
  }
  EXPECT_GT(stores, 0) << "the listing shows no store at all: the search is broken";
}

// Every bank loaded as a graph over the built sample sets, under the title's search path.
class BankGraphs : public ::testing::Test {
 protected:
  void SetUp() override {
    const BankContent& content = BankContent::Get();
    ASSERT_EQ(content.error(), "");
    title::audio_memory_reset_hooks_for_test();
    engine_ = title::audio_engine_create(title::AudioEngineParams{});
    ASSERT_NE(engine_, nullptr);
    zev::kernel::SetGameDataRoot(content.game_root());
    table_.resource_table_add_search_path(kAudioBankNames.search_path);
    for (const Slot& slot : Slots()) {
      const BankImage* bank = content.ForFile(slot.file);
      ASSERT_NE(bank, nullptr) << "no bank source for " << slot.file;
      // The image carries the graph name the title asks for.
      const aobjc::Listing listing = aobjc::Disassemble(bank->image, bank->stem);
      ASSERT_EQ(listing.error, "");
      EXPECT_EQ(listing.text.rfind("graph " + slot.graph + "\n", 0), 0u) << slot.file;
      title::Graph* graph = engine_->engine_graph_manager()->graph_manager_load_image(
          bank->image.data(), static_cast<uint32_t>(bank->image.size()), slot.graph.c_str(),
          &table_, 2);
      ASSERT_NE(graph, nullptr) << slot.file << " does not build";
      EXPECT_EQ(graph->flagged_source_count(), 0u) << slot.file;
      graphs_[slot.slot] = graph;
    }
  }
  void TearDown() override {
    for (auto& [slot, graph] : graphs_) {
      engine_->engine_graph_manager()->graph_manager_release_graph(graph);
    }
    graphs_.clear();
    engine_->audio_render_callback();
    engine_->engine_graph_manager()->graph_manager_update();
    title::audio_engine_destroy();
    title::audio_memory_reset_hooks_for_test();
  }
  const title::Graph& G(const std::string& slot) { return *graphs_.at(slot); }

  title::AudioEngine* engine_ = nullptr;
  title::AudioResourceTable table_;
  std::map<std::string, title::Graph*> graphs_;
};

TEST_F(BankGraphs, EveryNameResolvesInABankThatTheCueManagerVisitsForIt) {
  // Cues play on A, B and 1 to 6, never on the master.
  for (const AudioNameEntry& e : Entries(title::kAudioCueNames)) {
    int banks = 0;
    for (const auto& [slot, graph] : graphs_) {
      if (slot != "master") banks += graph->graph_find_kind_4(e.name) != nullptr;
    }
    EXPECT_GT(banks, 0) << "cue " << e.id << " " << e.name << " is defined by no bank";
    EXPECT_EQ(G("master").graph_find_kind_4(e.name), nullptr) << e.name;
  }
  for (const AudioNameEntry& e : Entries(title::kAudioControlNames)) {
    int banks = 0;
    for (const auto& [slot, graph] : graphs_) banks += graph->graph_find_kind_1(e.name) != nullptr;
    EXPECT_GT(banks, 0) << "control " << e.id << " " << e.name << " is defined by no bank";
  }
  // Output 0 is read from bank 3 only, outputs 1 to 12 from the master only.
  for (const AudioNameEntry& e : Entries(title::kAudioOutputNames)) {
    const std::string slot = e.id == 0 ? "3" : "master";
    EXPECT_NE(G(slot).graph_find_kind_2(e.name), nullptr)
        << "output " << e.id << " " << e.name << " in bank " << slot;
  }
}

TEST_F(BankGraphs, EverySendMeetsTheMastersReturnOfItsKind) {
  struct Link {
    std::string bank, send, ret;
    uint32_t kind;
    bool required;
  };
  std::vector<Link> links = {
      {"A", kAudioBankNames.a_send, kAudioBankNames.a_return, kFirstKind, true},
      {"B", kAudioBankNames.b_send_first, kAudioBankNames.b_return_first, kFirstKind, true},
      {"B", kAudioBankNames.b_send_second, kAudioBankNames.b_return_second, kSecondKind, true}};
  for (int n = 1; n <= 6; ++n) {
    links.push_back({std::to_string(n), Numbered(kAudioBankNames.numbered_send_first_format, n),
                     Numbered(kAudioBankNames.numbered_return_first_format, n), kFirstKind, true});
    links.push_back({std::to_string(n), Numbered(kAudioBankNames.numbered_send_second_format, n),
                     Numbered(kAudioBankNames.numbered_return_second_format, n), kSecondKind,
                     false});
  }
  for (const Link& l : links) {
    SCOPED_TRACE("bank " + l.bank + " " + l.send + " -> " + l.ret);
    const title::AudioOp* send = G(l.bank).graph_find_audio_send(l.kind, l.send.c_str());
    if (l.required) {
      EXPECT_NE(send, nullptr) << "the bank sends nothing of this kind";
    }
    // A send of the other kind under this name would never be linked: its sound would be lost.
    const uint32_t other = l.kind == kFirstKind ? kSecondKind : kFirstKind;
    EXPECT_EQ(G(l.bank).graph_find_audio_send(other, l.send.c_str()), nullptr);
    if (send) {
      EXPECT_NE(G("master").graph_find_audio_return(l.kind, l.ret.c_str()), nullptr)
          << "the master has no return for it";
    }
  }
  EXPECT_NE(G("master").graph_find_audio_send(kFirstKind, kAudioBankNames.master_output_send),
            nullptr);
  EXPECT_NE(G("master").graph_find_audio_send(kSecondKind, kAudioBankNames.master_indexed_send),
            nullptr);
  EXPECT_NE(G("master").graph_find_audio_send(kFirstKind, kAudioBankNames.master_reverb_send),
            nullptr);
}

}  // namespace
}  // namespace prismora::test
