// The hub pages' frame on the front end: the menu update, the colour table's update and the page
// drawn into the overlay batches, for the main menu and the pause menu. Counters: the vertices a
// frame puts in the batches (against the ring's capacity) and the allocations a frame makes
// (expected 0).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "bench/support/allocation_counter.h"
#include "foundation/global_construction.h"
#include "frontend/frontend_globals.h"
#include "frontend/frontend_render.h"
#include "frontend/game_flow_pages.h"
#include "frontend/menu/frontend_colours.h"
#include "frontend/menu/menu_state.h"
#include "frontend/pages/hub_pages.h"
#include "strings/string_slots.h"
#include "flow/session_input.h"
#include "render/batch/quad_batch.h"
#include "render/batch/vertex_ring.h"
#include "foundation/frame_clock.h"
#include "render/text/stroke_text.h"

namespace {

uint32_t Vertices(const title::QuadBatch& b) {
  uint32_t n = b.used;
  for (uint32_t c = 0; c + 1 < b.chunk_count; ++c) n += b.chunks[c].vertex_count;
  return n;
}

void HubPageFrame(benchmark::State& state, void (*open)()) {
  static bool built = false;
  if (!built) {
    built = true;
    title::text_init();
    // The built-in English texts, so the labels and titles are drawn as in the game.
    title::strings_reset_for_test(0);
    title::strings_reload();
    for (const auto& init : title::frontend_colour_initializers()) init.construct();
    for (const auto& init : title::frontend_global_initializers()) init.construct();
  }
  if (!title::vertex_ring_create()) std::abort();
  title::frame_time = 1.0f / 60.0f;
  title::session_set_menu_fade(1.0f);
  open();
  title::SessionInput input{-1, 0, 0, 0, 0, 0, 0, 0};
  uint32_t vertices = 0;
  int64_t frame_allocations = 0;
  for (auto _ : state) {
    for (title::QuadBatch* b : title::global_quad_batches) {
      title::quad_batch_reset(*b);
      title::quad_batch_begin(*b);
    }
    const int64_t before = bench_support::allocation_count();
    title::menu_update(&input);
    title::frontend_update();
    title::frontend_render();
    frame_allocations = bench_support::allocation_count() - before;
    vertices = 0;
    for (title::QuadBatch* b : title::global_quad_batches) vertices += Vertices(*b);
  }
  for (title::QuadBatch* b : title::global_quad_batches) title::quad_batch_reset(*b);
  title::vertex_ring_destroy();
  state.counters["vertices"] = vertices;
  state.counters["allocations_per_frame"] = double(frame_allocations);
}

void BM_MainMenuFrame(benchmark::State& state) { HubPageFrame(state, [] { title::menu_open_main(0); }); }
BENCHMARK(BM_MainMenuFrame);

void BM_PauseMenuFrame(benchmark::State& state) {
  HubPageFrame(state, [] { title::menu_open_pause_menu(0); });
}
BENCHMARK(BM_PauseMenuFrame);

void BM_LeaderboardListFrame(benchmark::State& state) {
  HubPageFrame(state, [] { title::menu_open_leaderboard_list(0); });
}
BENCHMARK(BM_LeaderboardListFrame);

}  // namespace
