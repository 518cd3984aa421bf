#include "frontend/pages/help_pages.h"

#include "audio/cues/cue_ids.h"
#include "foundation/datamodule/data_handle_pool.h"
#include "foundation/datamodule/data_schema.h"
#include "frontend/menu/frontend_colours.h"
#include "frontend/menu/menu_layout.h"
#include "frontend/menu/ui_panels.h"
#include "frontend/pages/controls_diagram.h"
#include "frontend/pages/menu_actions.h"
#include "frontend/pages/sample_objects.h"
#include "render/text/stroke_text.h"
#include "render/text/text_box.h"
#include "strings/fixed_texts.h"
#include "strings/string_slots.h"

namespace title {

namespace {

// The frame: a title band across the top, two thin side panels and the content panel between.
constexpr float HELP_BAND_TOP = 8.0f;
constexpr float HELP_BAND_BOTTOM = 40.0f;
constexpr float HELP_PANEL_TOP = 46.0f;
constexpr float HELP_LEFT_PANEL_RIGHT = 12.0f;
constexpr float HELP_RIGHT_PANEL_LEFT = 628.0f;
constexpr float HELP_RIGHT_PANEL_RIGHT = STD_PANEL_RIGHT_X;
constexpr float HELP_MID_PANEL_LEFT = 20.0f;
constexpr float HELP_MID_PANEL_RIGHT = 620.0f;
constexpr float HELP_TITLE_X = MENU_CENTRE_X;
constexpr float HELP_TITLE_Y = 16.0f;
constexpr float HELP_TITLE_SCALE_X = 16.0f;
constexpr float HELP_TITLE_SCALE_Y = 16.0f;
constexpr float HELP_TITLE_WIDTH = 560.0f;
// The controls diagram fills the left half of the content panel.
constexpr float HELP_DIAGRAM_X = 172.0f;
constexpr float HELP_DIAGRAM_Y = 158.0f;
constexpr float HELP_DIAGRAM_WIDTH = 260.0f;
// The right half: the two headings, the samples below the first, the paragraphs below the
// second.
constexpr float HELP_HEADING_X = 336.0f;
constexpr float HELP_HEADING_Y = 54.0f;
constexpr float HELP_SAMPLES_Y = 68.0f;
constexpr float HELP_GAP = 14.0f;
// German, French and Spanish run longer: the first mode's page, the fullest, closes up for them.
constexpr float HELP_GAP_EFS = 10.0f;

// Sample turns (radians) and leans (in units of the sample depth).
constexpr float HELP_SAMPLE_ANGLE = 0.5f;
constexpr float kHelpPlayerAngle0 = -0.6f;
constexpr float kHelpPlayerAngle1 = 0.8f;
constexpr float kHelpPlayerAngle2 = -1.2f;
constexpr float kHelpSplitterAngle = 0.3f;
constexpr float kHelpSplitterTiltX = 0.6f;
constexpr float kHelpSplitterTiltY = -0.8f;
constexpr float kHelpHomerAngle = 0.7f;
constexpr float kHelpHomerTiltY = 1.2f;
constexpr float kHelpGateTiltX = 4.0f;
constexpr float kHelpGateTiltY = -3.0f;
constexpr float kHelpZoneAngle = 0.4f;
constexpr float kHelpSharedTiltY = 1.0f;
// The capture zone's outline is a unit ring; its three samples show it in three tints.
constexpr float HELP_ZONE_SCALE = 20.0f;
constexpr float HELP_ZONE_TINT = 0.35f;

// Export names of the pages' own shapes: the multiplier shards of the first two modes and the
// gate beam of the unarmed mode.
constexpr const char* kShapeA = "HelpShard";
constexpr const char* kShapeB = "HelpShardCluster";
constexpr const char* kShapeC = "HelpGateBeam";
// Names the game's classes give their shapes.
constexpr const char* kPlayerShape = "Player";
constexpr const char* kSplitterShape = "Splitter";
constexpr const char* kSpinHomerShape = "SpinHomer";
constexpr const char* kGatePostShape = "GatePost";
constexpr const char* kWandererShape = "Wanderer";
constexpr const char* kCaptureZoneShape = "CaptureZone";

constexpr Vec4 kUnit{UI_K1, UI_K1, UI_K1, UI_K1};
constexpr Vec4 kZoneRed{UI_K1, HELP_ZONE_TINT, HELP_ZONE_TINT, UI_K1};
constexpr Vec4 kZoneGreen{HELP_ZONE_TINT, UI_K1, HELP_ZONE_TINT, UI_K1};
constexpr Vec4 kZoneBlue{HELP_ZONE_TINT, HELP_ZONE_TINT, UI_K1, UI_K1};

// One sample of a page: a caption and the shape drawn beside it, by export name or (the last
// page) by its member of the shape set; colour_entry >= 0 takes the colour from the table.
struct HelpSample {
  int32_t caption;
  const char* name;
  float tilt[2];
  float angle;
  float scale;
  Vec4 colour;
  int32_t colour_entry;
  int32_t set_member;
};

struct HelpPage {
  int32_t title;
  uint8_t show[3];  // the diagram's show12, show13, show14
  HelpSample samples[3];
  int32_t sample_count;
  int32_t paragraphs[3];
  int32_t paragraph_count;
};

constexpr HelpPage kHelpPages[kHelpKindCount] = {
    {StringId::kClassic, {1, 1, 1},
     {{StringId::kHelpClassicShip, kPlayerShape, {UI_K0, UI_K0}, kHelpPlayerAngle0, UI_K1,
       kUnit, -1, -1},
      {StringId::kHelpClassicSplitters, kSplitterShape,
       {kHelpSplitterTiltX, kHelpSplitterTiltY}, kHelpSplitterAngle, UI_K1, kUnit, -1, -1},
      {StringId::kHelpClassicShards, kShapeA, {UI_K0, UI_K0}, UI_K0, UI_K1, kUnit, -1, -1}},
     3, {StringId::kHelpClassicLives, StringId::kHelpClassicExtras, 0}, 2},
    {StringId::kBlitz, {1, 1, 1},
     {{StringId::kHelpBlitzShip, kPlayerShape, {UI_K0, UI_K0}, kHelpPlayerAngle1, UI_K1, kUnit,
       -1, -1},
      {StringId::kHelpBlitzSpinners, kSpinHomerShape, {UI_K0, kHelpHomerTiltY},
       kHelpHomerAngle, UI_K1, kUnit, -1, -1},
      {StringId::kHelpBlitzShards, kShapeB, {UI_K0, UI_K0}, UI_K0, UI_K1, kUnit, -1, -1}},
     3, {StringId::kHelpBlitzClock, StringId::kHelpBlitzDying, 0}, 2},
    {StringId::kUnarmed, {1, 0, 0},
     {{StringId::kHelpUnarmedShip, kPlayerShape, {UI_K0, UI_K0}, kHelpPlayerAngle2, UI_K1,
       kUnit, -1, -1},
      {StringId::kHelpUnarmedGates, kShapeC, {UI_K0, UI_K1}, UI_K0, UI_K1, kUnit, -1, -1},
      {StringId::kHelpUnarmedGatePosts, kGatePostShape, {kHelpGateTiltX, kHelpGateTiltY},
       UI_K0, UI_K1, kUnit, -1, -1}},
     3, {StringId::kHelpUnarmedGateBlast, StringId::kHelpUnarmedOneTouch, 0}, 2},
    {StringId::kLastStand, {1, 1, 0},
     {{StringId::kHelpLastStandWanderers, kWandererShape, {UI_K0, UI_K0}, HELP_SAMPLE_ANGLE,
       UI_K1, kUnit, -1, -1}},
     1,
     {StringId::kHelpLastStandLives, StringId::kHelpLastStandWaves, StringId::kHelpLastStandNoShot},
     3},
    {StringId::kTerritory, {1, 1, 0},
     {{StringId::kHelpTerritoryRedZone, kCaptureZoneShape, {UI_K0, UI_K1}, kHelpZoneAngle,
       HELP_ZONE_SCALE, kZoneRed, -1, -1},
      {StringId::kHelpTerritoryGreenZone, kCaptureZoneShape, {UI_K0, UI_K1}, UI_K0,
       HELP_ZONE_SCALE, kZoneGreen, -1, -1},
      {StringId::kHelpTerritoryBlueZone, kCaptureZoneShape, {UI_K0, UI_K1}, UI_K0,
       HELP_ZONE_SCALE, kZoneBlue, -1, -1}},
     3, {StringId::kHelpTerritoryZones, StringId::kHelpTerritoryOneTouch, 0}, 2},
    // The shape set's members 9, 11 and 10 (bytes 72, 88 and 80 of the set).
    {StringId::kGauntlet, {1, 1, 1},
     {{StringId::kHelpGauntletEnemies, nullptr, {UI_K0, UI_K0}, HELP_SAMPLE_ANGLE, UI_K1, kUnit,
       19, 9},
      {StringId::kHelpGauntletGuardians, nullptr, {UI_K0, kHelpSharedTiltY}, HELP_SAMPLE_ANGLE,
       UI_K1, kUnit, 21, 11},
      {StringId::kHelpGauntletSwarms, nullptr, {UI_K0, UI_K0}, HELP_SAMPLE_ANGLE, UI_K1, kUnit,
       20, 10}},
     3, {StringId::kHelpGauntletStages, StringId::kHelpGauntletClock, 0}, 2},
};

bool LanguageRunsLong(uint32_t language) { return language >= 3 && language <= 5; }

// A shape of the shape set, or null when the set or the member does not resolve.
const Shape* SetMember(int32_t member) {
  const auto* set = module_shape_set_handle().resolve_as<const ShapeSet>();
  if (set == nullptr || member < 0 || uint32_t(member) >= kShapeSetMemberCount) return nullptr;
  return shape_set_members(*set)[member].resolve_as<const Shape>();
}

float DrawSample(const HelpSample& s, float y) {
  const Vec4& colour = s.colour_entry >= 0 ? *frontend_colour(s.colour_entry) : s.colour;
  if (s.name != nullptr) {
    return sample_draw_named_captioned(s.caption, s.tilt, s.name, colour, y, s.angle, s.scale);
  }
  const Vec4 up{UI_K0, UI_K1, UI_K0, UI_K0};
  return sample_draw_captioned(s.caption, s.tilt, HELP_SAMPLE_FALLBACK_TEXT, SetMember(s.set_member),
                               up, colour, y, s.angle, s.scale);
}

void DrawHeading(float y, int32_t string_id) {
  text_printf(HELP_HEADING_X, y, HELP_TEXT_SCALE, HELP_TEXT_SCALE, *frontend_colour(kColourHighlight),
              LABEL_FORMAT, strings_get(uint32_t(string_id)));
}

// A page: frame, diagram, samples under the first heading, paragraphs under the second. Only the
// first kind's gaps follow the language.
void DrawHelpPage(int32_t kind) {
  const HelpPage& page = kHelpPages[kind];
  const uint32_t language = strings_current_language();
  const bool long_text = kind == 0 && LanguageRunsLong(language);
  const bool no_heading_gap = kind == 0 && language >= 3 && language <= 6;

  help_page_draw_frame(page.title);
  ui_draw_controls_diagram(HELP_DIAGRAM_X, HELP_DIAGRAM_Y, HELP_DIAGRAM_WIDTH, page.show[0],
                           page.show[1], page.show[2]);
  DrawHeading(HELP_HEADING_Y, StringId::kHelpInTheArena);

  float y = kind == 0 ? HELP_HEADING_Y + (long_text ? HELP_GAP_EFS : HELP_GAP) : HELP_SAMPLES_Y;
  for (int32_t i = 0; i < page.sample_count; ++i) y += DrawSample(page.samples[i], y);

  const float y2 = y + (no_heading_gap ? UI_K0 : HELP_TEXT_SCALE);
  DrawHeading(y2, StringId::kHelpHowItWorks);

  const float flat[2] = {UI_K0, UI_K0};
  const Vec4 none{UI_K0, UI_K0, UI_K0, UI_K0};
  y = y2 + (long_text ? HELP_GAP_EFS : HELP_GAP);
  for (int32_t i = 0; i < page.paragraph_count; ++i) {
    y += sample_draw_captioned(page.paragraphs[i], flat, nullptr, nullptr, none, none, y, UI_K0,
                               UI_K1);
  }
}

}  // namespace

void help_draw_kind0() { DrawHelpPage(0); }
void help_draw_kind1() { DrawHelpPage(1); }
void help_draw_kind2() { DrawHelpPage(2); }
void help_draw_kind3() { DrawHelpPage(3); }
void help_draw_kind4() { DrawHelpPage(4); }
void help_draw_kind5() { DrawHelpPage(5); }

MenuDrawCallback help_page_draw_of_kind(int32_t kind) {
  constexpr MenuDrawCallback kDraws[kHelpKindCount] = {help_draw_kind0, help_draw_kind1,
                                                       help_draw_kind2, help_draw_kind3,
                                                       help_draw_kind4, help_draw_kind5};
  return kind >= 0 && kind < kHelpKindCount ? kDraws[kind] : nullptr;
}

void help_page_input(SessionInput* controls) {
  if (menu_item_count() <= 0 && (controls->pressed & (kInputA | kInputX)) != 0) {
    if (MenuHandler back = menu_back_handler()) {
      menu_play_cue(kCueMenuBack);
      back(controls, MenuItemRef{-1, 0});
    }
    return;
  }
  menu_default_navigation(controls);
}

void help_page_header(TextBox* box) {
  if (menu_item_count() > 0) {
    menu_hint_pair(box, HELP_HINT_SELECT_GLYPH, StringId::kHintStartGame);
    menu_hint_pair(box, HELP_HINT_BACK_GLYPH, StringId::kHintBack);
  } else {
    menu_hint_pair(box, HELP_HINT_LEAVE_GLYPH, StringId::kHintBack);
  }
}

void help_page_draw_frame(int32_t title_id) {
  const Vec4* panel = frontend_colour(kColourPanel);
  const float bottom = menu_state.layout_y;
  ui_draw_panel_std(HELP_BAND_TOP, HELP_BAND_BOTTOM);
  ui_draw_panel(UI_K0, HELP_PANEL_TOP, HELP_LEFT_PANEL_RIGHT, bottom, panel, PANEL_NO_LEFT);
  ui_draw_panel(HELP_RIGHT_PANEL_LEFT, HELP_PANEL_TOP, HELP_RIGHT_PANEL_RIGHT, bottom, panel,
                PANEL_NO_RIGHT);
  ui_draw_panel(HELP_MID_PANEL_LEFT, HELP_PANEL_TOP, HELP_MID_PANEL_RIGHT, bottom, panel, 0);
  // A translated title is text, never a format.
  text_printf_fit_centred(HELP_TITLE_X, HELP_TITLE_Y, HELP_TITLE_SCALE_X, HELP_TITLE_SCALE_Y,
                          HELP_TITLE_WIDTH, *frontend_colour(kColourText), LABEL_FORMAT,
                          strings_get(uint32_t(title_id)));
}

void menu_item_draw_none(MenuItemRef /*item*/, bool /*selected*/, bool /*disabled*/) {}

bool menu_predicate_true(MenuItemRef /*item*/) { return true; }

}  // namespace title
