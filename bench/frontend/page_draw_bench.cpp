// One front-end frame of the heaviest pages: the menu update, the colour update and the menu draw
// of the main menu over its backdrop, of the mode page with six tiles (three of them showing a
// full friends' list), and of the in-game scoreboard in one-side and versus form. Counters: the
// vertices the frame queues (against the ring's 256 chunks of 4096) and the allocations per
// frame (expected 0).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "bench/support/allocation_counter.h"
#include "foundation/frame_input.h"
#include "foundation/pad_reader.h"
#include "frontend/frontend_render.h"
#include "frontend/menu/frontend_colours.h"
#include "frontend/menu/menu_state.h"
#include "frontend/pages/help_pages.h"
#include "frontend/pages/hub_pages.h"
#include "frontend/pages/ingame_page.h"
#include "frontend/pages/join_page.h"
#include "frontend/pages/mode_page.h"
#include "strings/string_slots.h"
#include "objects/game_state.h"
#include "objects/game_words.h"
#include "flow/session.h"
#include "flow/session_input.h"
#include "objects/sides.h"
#include "online/friends_board.h"
#include "online/settings_record.h"
#include "render/batch/quad_batch.h"
#include "render/batch/screen_rect_queue.h"
#include "render/batch/vertex_ring.h"
#include "foundation/frame_clock.h"
#include "render/text/stroke_text.h"

namespace {

using namespace title;

uint32_t BatchVertices(const QuadBatch& b) {
  uint32_t n = b.used;
  for (uint32_t c = 0; c + 1 < b.chunk_count; ++c) n += b.chunks[c].vertex_count;
  return n;
}

void Prepare() {
  static const bool once = [] {
    text_init();
    for (const GlobalInitializer& init : frontend_colour_initializers()) init.construct();
    return vertex_ring_create();
  }();
  if (!once) std::abort();
  frame_time = 1.0f / 60.0f;
  session_set_menu_fade(UI_K1);
}

// One frame as the main loop runs it for the open page; the queued vertices are returned.
uint32_t Frame(bool update_menu) {
  for (QuadBatch* b : global_quad_batches) {
    quad_batch_reset(*b);
    quad_batch_begin(*b);
  }
  screen_rect_queue_clear();
  if (update_menu) {
    SessionInput input{-1, 0, 0, 0, 0, 0, 0, 0};
    menu_update(&input);
  }
  frontend_update();
  menu_draw();
  uint32_t n = 0;
  for (const QuadBatch* b : global_quad_batches) n += BatchVertices(*b);
  return n;
}

void Run(benchmark::State& state, bool update_menu) {
  uint32_t vertices = 0;
  int64_t allocated = 0;
  for (auto _ : state) {
    const int64_t before = bench_support::allocation_count();
    vertices = Frame(update_menu);
    allocated += bench_support::allocation_count() - before;
  }
  for (QuadBatch* b : global_quad_batches) quad_batch_reset(*b);
  state.counters["vertices"] = vertices;
  state.counters["ring_share"] = double(vertices) / (256.0 * 4096.0);
  state.counters["allocations_per_frame"] =
      benchmark::Counter(double(allocated), benchmark::Counter::kAvgIterations);
}

void BM_MainMenuFrame(benchmark::State& state) {
  Prepare();
  menu_open_main(1);
  Run(state, true);
}
BENCHMARK(BM_MainMenuFrame);

void BM_ModePageFrame(benchmark::State& state) {
  Prepare();
  settings_reset(0);
  settings_for_user(0)->unlocked_slots = 0x1F;  // one mode locked, one locked and reachable
  for (int32_t& p : settings_for_user(0)->slot_progress) p = 1;
  menu_open_mode_page(0);
  friends_board.state = kFriendsBoardComplete;
  for (int32_t b : {0, 1, 2}) {
    FriendsBoardTable& t = friends_board.tables[b];
    t.row_count = 20;
    t.own_row = 3;
    for (int32_t i = 0; i < 20; ++i) {
      std::snprintf(t.rows[i].name, sizeof t.rows[i].name, "FRIEND %d", i);
      t.rows[i].score = 1000000 - i * 1000;
      t.rows[i].rank = i + 1;
    }
  }
  Run(state, true);
  friends_board = FriendsBoard{};
}
BENCHMARK(BM_ModePageFrame);

// The join page with four pads joined as two pairs: 18 cells with their player lists, four
// player panels, four pad reads and two team normalisations a frame.
void BM_JoinPageFrame(benchmark::State& state) {
  Prepare();
  static PadRecord pads[4];
  for (PadRecord& r : pads) r = PadRecord{0, 1, {}};
  frame_input_set(frame_input_read({4, pads}));
  settings_reset(0);
  settings_for_user(0)->unlocked_slots = 0x3F;
  session_set_current_user(0);
  join_page_reset(0);
  for (JoinSlot& s : join_slots) s.joined = 1;
  join_page_state.team_layout = 2;
  join_page_state.pairs_on = 1;
  menu_open_join_page(1);
  Run(state, true);
  frame_input_set({});
  session_set_current_user(-1);
}
BENCHMARK(BM_JoinPageFrame);

void BM_ScoreboardFrame(benchmark::State& state) {
  Prepare();
  const int32_t sides = int32_t(state.range(0));
  game_state.side_count = sides;
  game_state.game_mode = sides > 1 ? title::kGameModePairShared : title::kGameModeTimed;
  game_state.end_condition = 2;
  game_state.time_limit = 180.0f;
  game_state.game_clock = 42.0f;
  for (int32_t i = 0; i < sides; ++i) {
    game_state.sides[i] = SideRecord{};
    game_state.sides[i].member_count = 1;
    game_state.sides[i].member_slots[0] = i;
    game_state.sides[i].score = uint64_t(123456 * (i + 1));
    game_state.sides[i].lives = 3;
    game_state.sides[i].bombs = 2;
    game_state.slots[i].player_number = i;
  }
  menu_open_ingame_page();
  Run(state, false);
  game_state.side_count = 0;
}
BENCHMARK(BM_ScoreboardFrame)->Arg(1)->Arg(4);

// A help page of each kind (0, the fullest, has three samples and two paragraphs beside the
// controls diagram) with captions and paragraphs of about a hundred characters, so each wraps.
void BM_HelpPageFrame(benchmark::State& state) {
  Prepare();
  for (int32_t id = 69; id <= 99; ++id) {
    std::snprintf(string_slots.slots[id].text, kStringSlotSize, "%s",
                  "A caption as long as the longer ones: it wraps onto two or three lines of the "
                  "column beside the sample");
  }
  menu_open_help_page(int32_t(state.range(0)), nullptr, 0, nullptr);
  Run(state, true);
}
BENCHMARK(BM_HelpPageFrame)->DenseRange(0, 5);

}  // namespace
