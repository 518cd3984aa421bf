#include "frontend/menu/frontend_colours.h"

#include <array>
#include <cmath>
#include <utility>

#include "runtime/kernel/log.h"
#include "foundation/global_families.h"
#include "frontend/game_flow_pages.h"  // frontend_update
#include "frontend/menu/menu_state.h"
#include "online/friends_board.h"

namespace title {

TunableVec4 frontend_colour_tunables[kFrontendColourCount];
TunableFlag header_enabled;
TunableFlag side_bars_enabled;
TunableFloat label_scale;
TunableFloat side_bar_brightness;

namespace {

// Tunables of the stretch that nothing reads; they stay registered so a saved configuration
// naming them still applies.
TunableFloat frontend_spare_float_a;
TunableFloat frontend_spare_float_b;
TunableFloat frontend_spare_float_c;
TunableFloat frontend_spare_float_d;
float frontend_spare_ratio;

struct ColourDefault {
  const char* name;
  float r, g, b, w;
};

// Defaults: cool blue panels under warm text; the players' four colours at 12..15; 17..21 the
// in-game overlay and the help samples' tints.
constexpr ColourDefault kColourDefaults[kFrontendColourCount] = {
    {"frontend_colour_0", 0.15f, 0.35f, 0.90f, 1.0f},   // panels
    {"frontend_colour_1", 1.00f, 0.55f, 0.10f, 1.0f},   // selected row, warnings
    {"frontend_colour_2", 0.95f, 0.95f, 1.00f, 1.0f},   // text
    {"frontend_colour_3", 0.40f, 0.80f, 1.00f, 0.8f},   // credits, scroll thumb
    {"frontend_colour_4", 1.00f, 0.85f, 0.30f, 1.0f},   // highlights, headings, glyphs
    {"frontend_colour_5", 0.45f, 0.45f, 0.55f, 1.0f},   // dimmed, placeholders
    {"frontend_colour_6", 0.30f, 0.90f, 0.40f, 1.0f},   // own friends' row
    {"frontend_colour_7", 1.00f, 0.55f, 0.10f, 1.0f},
    {"frontend_colour_8", 0.25f, 0.25f, 0.30f, 1.0f},   // disabled panels
    // Disabled text: plainly greyer than the text, yet a locked mode's name still reads.
    {"frontend_colour_9", 0.45f, 0.45f, 0.52f, 1.0f},   // disabled text
    {"frontend_colour_10", 0.50f, 0.50f, 0.50f, 1.0f},  // bars, blocks
    {"frontend_colour_11", 0.50f, 0.50f, 0.50f, 1.0f},  // unusable headings
    // The players' colours are their ships' colours (the look records PlayerShip1..4 of
    // content/data/shapes/player.toml), which are their shots' hues, so the join page, the HUD
    // rows, the ships and the shots agree.
    {"frontend_colour_12", 1.00f, 0.60f, 0.20f, 1.0f},  // player 1
    {"frontend_colour_13", 0.30f, 0.65f, 1.00f, 1.0f},  // player 2
    {"frontend_colour_14", 1.00f, 1.00f, 0.30f, 1.0f},  // player 3
    {"frontend_colour_15", 0.30f, 1.00f, 0.60f, 1.0f},  // player 4
    {"frontend_colour_16", 0.70f, 0.40f, 1.00f, 1.0f},
    {"frontend_colour_17", 0.30f, 1.00f, 0.60f, 0.9f},  // in-game overlay
    {"frontend_colour_18", 0.15f, 0.35f, 1.00f, 0.7f},
    {"frontend_colour_19", 0.95f, 0.95f, 1.00f, 1.0f},  // help sample tints
    {"frontend_colour_20", 1.00f, 0.55f, 0.10f, 0.6f},
    {"frontend_colour_21", 1.00f, 0.55f, 0.10f, 0.6f},
    {"frontend_colour_22", 0.95f, 0.95f, 1.00f, 1.0f},
    {"frontend_colour_23", 1.00f, 0.55f, 0.10f, 1.0f},
    {"frontend_colour_24", 1.00f, 0.75f, 0.10f, 1.0f},
    {"frontend_colour_25", 1.00f, 0.85f, 0.30f, 1.0f},
};

// Construction indexes.
constexpr int32_t kFirstSpareIndex = 376;
constexpr int32_t kFirstColourIndex = 379;
constexpr int32_t kSpareFloatDIndex = 405;
constexpr int32_t kSideBarsIndex = 406;
constexpr int32_t kHeaderIndex = 407;
constexpr int32_t kLabelScaleIndex = 408;
constexpr int32_t kSideBarBrightnessIndex = 409;
constexpr int32_t kColourBlockIndex = 410;
constexpr int32_t kSpareRatioIndex = 411;

bool warned[kFrontendColourCount] = {};

template <int K>
void colour_construct() {
  const ColourDefault& c = kColourDefaults[K];
  global_vec4_tunable(frontend_colour_tunables[K], c.name, c.r, c.g, c.b, c.w);
}

void spare_a_construct() { global_float_tunable(frontend_spare_float_a, "frontend_spare_a", 0.0f, -1.0f, 1.0f); }
void spare_b_construct() { global_float_tunable(frontend_spare_float_b, "frontend_spare_b", 0.5f, 0.0f, 1.0f); }
void spare_c_construct() { global_float_tunable(frontend_spare_float_c, "frontend_spare_c", 0.5f, 0.0f, 1.0f); }
void spare_d_construct() { global_float_tunable(frontend_spare_float_d, "frontend_spare_d", 0.5f, 0.0f, 2.0f); }
void header_construct() { global_flag_tunable(header_enabled, "header_enabled", true); }
void side_bars_construct() { global_flag_tunable(side_bars_enabled, "side_bars_enabled", true); }
void label_scale_construct() { global_float_tunable(label_scale, "label_scale", 12.0f, 0.0f, 64.0f); }
void side_bar_construct() {
  global_float_tunable(side_bar_brightness, "side_bar_brightness", 1.0f, 0.0f, 2.0f);
}
void block_construct() { frontend_state_init(&frontend_colour_block); }
// The frame time's reciprocal at 60 Hz; nothing reads it.
void ratio_construct() { frontend_spare_ratio = UI_K1 / (1.0f / 60.0f); }

template <size_t... K>
constexpr auto ColourInitializers(std::index_sequence<K...>) {
  return std::array<GlobalInitializer, sizeof...(K)>{
      GlobalInitializer{kFirstColourIndex + int32_t(K), colour_construct<int(K)>}...};
}

const auto kColourInits = ColourInitializers(std::make_index_sequence<kFrontendColourCount>());

const std::array<GlobalInitializer, 36> kInitializers = [] {
  std::array<GlobalInitializer, 36> all{};
  size_t n = 0;
  all[n++] = {kFirstSpareIndex, spare_a_construct};
  all[n++] = {kFirstSpareIndex + 1, spare_b_construct};
  all[n++] = {kFirstSpareIndex + 2, spare_c_construct};
  for (const GlobalInitializer& init : kColourInits) all[n++] = init;
  all[n++] = {kSpareFloatDIndex, spare_d_construct};
  all[n++] = {kSideBarsIndex, side_bars_construct};
  all[n++] = {kHeaderIndex, header_construct};
  all[n++] = {kLabelScaleIndex, label_scale_construct};
  all[n++] = {kSideBarBrightnessIndex, side_bar_construct};
  all[n++] = {kColourBlockIndex, block_construct};
  all[n++] = {kSpareRatioIndex, ratio_construct};
  return all;
}();

}  // namespace

void frontend_update() {
  for (int32_t k = 0; k < kFrontendColourCount; ++k) {
    const float* v = frontend_colour_tunables[k].value;
    Vec4 entry{v[0] * v[3], v[1] * v[3], v[2] * v[3], UI_K1};
    if (!std::isfinite(entry.x) || !std::isfinite(entry.y) || !std::isfinite(entry.z)) {
      if (!warned[k]) {
        warned[k] = true;
        TITLE_LOG_WARN(menu_log_category(), "frontend_colour_%d is not finite; drawn black", k);
      }
      entry = Vec4{UI_K0, UI_K0, UI_K0, UI_K1};
    }
    frontend_colour_block.entries[k] = entry;
  }
  // A friends' board refresh asked for while a read ran is retried every frame.
  friends_board_refresh_pending(&friends_board);
}

Vec4 frontend_colour_default(int32_t k) {
  if (k < 0 || k >= kFrontendColourCount) return {0.0f, 0.0f, 0.0f, 0.0f};
  const ColourDefault& c = kColourDefaults[k];
  return {c.r, c.g, c.b, c.w};
}

InitializerBlock frontend_colour_initializers() { return kInitializers; }

}  // namespace title
