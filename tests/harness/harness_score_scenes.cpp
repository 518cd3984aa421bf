// Score-page scenes: the page after a single-player, a co-op and a versus game, opened over
// fixture records (names, scores, points, join slots and controls), for looking at them without
// playing a game.
#include <cstdio>

#include "foundation/global_families.h"
#include "frontend/game_flow_pages.h"
#include "objects/game_state.h"
#include "objects/game_words.h"
#include "flow/high_scores.h"
#include "frontend/pages/leaderboard_pages.h"
#include "frontend/pages/score_page.h"
#include "frontend/popup_dialog.h"
#include "online/user_slots.h"
#include "render/device/render_tunables.h"
#include "strings/string_slots.h"
#include "tests/harness/harness_scenes.h"

namespace harness {

bool scene_keeps_page = false;

namespace {

const char* const kNames[4] = {"ANNA", "BORIS", "CARLA", "DMITRI"};

// Four joined pads steering slots 0..3, the sides given per pad, with names and points.
void JoinedPlayers(const int32_t (&sides)[4], const int32_t (&totals)[4]) {
  title::GameState& g = title::game_state;
  g.multiplayer = 1;
  g.controller_count = 4;
  g.slot_count = 4;
  g.side_count = 0;
  for (title::SideRecord& s : g.sides) s = title::SideRecord{};
  for (int32_t p = 0; p < 4; ++p) {
    g.controller_table[p] = {p, p};
    title::PlayerSlot& slot = g.slots[p];
    slot.controller_a = p;
    slot.controller_b = p;
    slot.player_number = p;
    slot.side = sides[p];
    title::SideRecord& side = g.sides[sides[p]];
    side.controllers[side.controller_count++] = p;
    side.member_slots[side.member_count++] = p;
    if (sides[p] + 1 > g.side_count) g.side_count = sides[p] + 1;
    title::JoinSlot& j = title::join_slots[p];
    j.joined = 1;
    j.points_total = totals[p];
    std::snprintf(title::user_slot_get(p)->name, sizeof title::user_slot_get(p)->name, "%s",
                  kNames[p]);
  }
}

void OpenScorePage() {
  scene_keeps_page = true;
  title::show_front_end.value = 1;
  title::menu_open_leaderboards();
}

// Versus: three sides, the second two players sharing one; points as a ranking leaves them.
void SceneScoreVersus(int32_t /*argument*/) {
  JoinedPlayers({0, 1, 2, 1}, {7, 12, 3, 12});
  title::GameState& g = title::game_state;
  g.sides[0].score = 48250;
  g.sides[1].score = 91700;
  g.sides[2].score = 48250;
  const int32_t places[4] = {1, 0, 1, 0};
  const int32_t points[4] = {2, 4, 2, 4};
  for (int32_t p = 0; p < 4; ++p) {
    title::join_slots[p].last_place = places[p];
    title::join_slots[p].last_points = points[p];
  }
  OpenScorePage();
}

// Co-op: one side of four, the mode's co-op table filled by a few games.
void SceneScoreCoop(int32_t /*argument*/) {
  JoinedPlayers({0, 0, 0, 0}, {0, 0, 0, 0});
  title::game_state.game_mode = title::kGameModeLives;
  title::HighScoreTable& t = title::game_state.coop_high_scores[1];
  for (title::HighScoreEntry& e : t.entries) title::high_score_entry_set(&e, 0, 1, "");
  title::high_score_insert(&t, 120400, 3, "ANNA & BORIS");
  title::high_score_insert(&t, 3250900, 9, "ANNA & BORIS & CARLA & DMITRI");
  title::high_score_insert(&t, 880, 1, "CARLA & DMITRI");
  OpenScorePage();
}

// Single player: the first mode's table filled by a few games, the last one listed first.
void FillSingle() {
  title::GameState& g = title::game_state;
  g.multiplayer = 0;
  g.side_count = 1;
  g.game_mode = title::kGameModeTimed;
  title::HighScoreTable& t = g.high_scores[0];
  for (title::HighScoreEntry& e : t.entries) title::high_score_entry_set(&e, 0, 1, "");
  title::high_score_insert(&t, 48250, 4, "ANNA");
  title::high_score_insert(&t, 1203350, 11, "ANNA");
  title::high_score_insert(&t, 96700, 6, "ANNA");
}

void SceneScoreSingle(int32_t /*argument*/) {
  FillSingle();
  OpenScorePage();
}

// The wait for the saves of that game: the waiting screen, titled and flagged, over the page it
// leads to. It stays until another scene opens a page (it has no input to step on).
void SceneScoreSaving(int32_t /*argument*/) {
  FillSingle();
  scene_keeps_page = true;
  title::show_front_end.value = 1;
  title::menu_open({.draw = title::dialog_draw});
  title::menu_set_title_flag(1);
  title::menu_set_title(title::StringId::kSavingWait);
  title::popup_dialog.backdrop_draw = title::score_page_draw;
}

title::CommandEntry scene_score_single;
title::CommandEntry scene_score_versus;
title::CommandEntry scene_score_coop;
title::CommandEntry scene_score_saving;

}  // namespace

void score_scenes_register() {
  title::global_command_entry(scene_score_single, "scene_score_single", SceneScoreSingle, 0);
  title::global_command_entry(scene_score_versus, "scene_score_versus", SceneScoreVersus, 0);
  title::global_command_entry(scene_score_coop, "scene_score_coop", SceneScoreCoop, 0);
  title::global_command_entry(scene_score_saving, "scene_score_saving", SceneScoreSaving, 0);
}

}  // namespace harness
