// The front end's costs: loading a language's section of the shipped string file and looking
// every built-in key up (the start-up's whole translation cost, without the disk), one menu
// update of a six-item page, and the vertices of the standard band against the ring.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "frontend/menu/menu_state.h"
#include "frontend/menu/ui_panels.h"
#include "strings/string_keys.h"
#include "strings/strings_file.h"
#include "render/batch/quad_batch.h"
#include "render/batch/vertex_ring.h"
#include "foundation/frame_clock.h"
#include "tools/fontc/font_source.h"
#include "tools/xtlo/xtlo_source.h"
#include "tools/xtlo/xtlo_writer.h"

namespace {

namespace fontc = prismora::fontc;

// Builds the string file once, in memory, from the font and string sources. The font comes first
// because CompileStrings needs the compiled font. Each step runs only if the ones before it left
// no error, and the first error aborts the process, so no benchmark times a partial file.
const std::vector<uint8_t>& ShippedStringFile() {
  static const std::vector<uint8_t> file = [] {
    const std::string root = PRISMORA_SOURCE_DIR;
    const std::string font = root + "/content/font/";
    fontc::FontInput font_input;
    fontc::Font compiled;
    auto error = fontc::ReadFontInput(font + "codes.txt",
                                      {font + "1_letters.glyphs", font + "2_figures.glyphs",
                                       font + "3_accents.glyphs", font + "4_symbols.glyphs"},
                                      font_input);
    if (!error) error = fontc::CompileFont(font_input, compiled);
    xtlo::StringInput input;
    xtlo::StringSources sources;
    if (!error) error = xtlo::ReadStringInput(root + "/content/strings", root + "/content/strings/fixed.toml", input);
    if (!error) error = xtlo::CompileStrings(input, compiled, sources);
    if (error) std::abort();
    return xtlo::BuildStringFile(sources);
  }();
  return file;
}

void BM_StringSectionLoadAndLookups(benchmark::State& state) {
  const std::vector<uint8_t>& file = ShippedStringFile();
  title::XtloMemorySource source(file.data(), file.size());
  for (auto _ : state) {
    // A new table each pass, so every load starts from an empty one.
    title::XtloStringTable table;
    if (!title::strings_table_load(table, source, "german")) std::abort();
    uint32_t found = 0;
    for (const title::StringKeyPair& pair : title::kBuiltinStringKeys) {
      // An id of 0 ends the key list.
      if (pair.id == 0) break;
      const uint32_t id = title::strings_table_find_by_name(table, pair.key);
      // Goes from name to id to text, as two separate lookups, and counts the keys whose text has
      // a nonzero first unit. Handing the count to DoNotOptimize keeps the compiler from dropping
      // the lookups.
      found += title::xtlo_text_unit(title::strings_table_find_by_id(table, id), 0) != 0;
    }
    benchmark::DoNotOptimize(found);
  }
  state.counters["file_bytes"] = double(file.size());
}
BENCHMARK(BM_StringSectionLoadAndLookups);

void Nothing(title::SessionInput*, title::MenuItemRef) {}

void BM_MenuUpdateSixItems(benchmark::State& state) {
  title::frame_time = 1.0f / 60.0f;
  // The page is opened and filled once, outside the loop, so only menu_update is timed, with the
  // same zeroed input on every pass.
  title::menu_open({.page = title::kMainMenuPage, .back = Nothing, .reset_cursor = 1});
  for (int32_t id : {1, 2, 4, 16, 5, 7}) title::menu_add_item(id, Nothing, nullptr, 0, nullptr, 0, nullptr);
  title::SessionInput input{0, 0, 0, 0, 0, 0, 0, 0};
  for (auto _ : state) {
    title::menu_update(&input);
    benchmark::DoNotOptimize(title::menu_state.pulse);
  }
}
BENCHMARK(BM_MenuUpdateSixItems);

// Vertices a batch holds: its closed chunks' counts and the open chunk's.
uint32_t BatchVertices(const title::QuadBatch& b) {
  // With three chunks, chunks 0 and 1 give their stored counts and the open third gives used.
  // Writing c + 1 < chunk_count also covers an empty batch: chunk_count - 1 would wrap around at
  // zero, as the type is unsigned.
  uint32_t n = b.used;
  for (uint32_t c = 0; c + 1 < b.chunk_count; ++c) n += b.chunks[c].vertex_count;
  return n;
}

void BM_StandardBand(benchmark::State& state) {
  if (!title::vertex_ring_create()) std::abort();
  title::session_set_menu_fade(1.0f);
  uint32_t vertices = 0;
  for (auto _ : state) {
    // Every batch is emptied and reopened before the draw, so the count below is one band's
    // vertices and not a running total. This work is part of the measured time.
    for (title::QuadBatch* b : title::global_quad_batches) {
      title::quad_batch_reset(*b);
      title::quad_batch_begin(*b);
    }
    title::ui_draw_panel_std(60.0f, 300.0f);
    vertices = BatchVertices(title::text_line_core_batch) + BatchVertices(title::text_line_halo_batch) +
               BatchVertices(title::panel_fill_batch);
  }
  // The batches are emptied while the ring still exists. The library may call this function
  // several times, so each call must destroy the ring it created.
  for (title::QuadBatch* b : title::global_quad_batches) title::quad_batch_reset(*b);
  title::vertex_ring_destroy();
  state.counters["vertices"] = vertices;
}
BENCHMARK(BM_StandardBand);

}  // namespace
