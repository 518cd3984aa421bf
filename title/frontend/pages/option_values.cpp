// The option pages' values: the change handlers of the adjustable items (three option bits, two
// volumes, the two-way choice) and the labels that show each value with its arrows.
#include <cmath>
#include <cstdio>

#include "audio/cues/cue_ids.h"
#include "runtime/kernel/log.h"
#include "foundation/saturating_convert.h"
#include "frontend/menu/frontend_colours.h"
#include "frontend/menu/ui_panels.h"
#include "frontend/pages/options_pages.h"
#include "strings/fixed_texts.h"
#include "strings/string_slots.h"
#include "flow/session.h"
#include "online/settings_record.h"
#include "render/text/text_box.h"

namespace title {

namespace {

// Ten presses cover a volume's range.
constexpr float VOLUME_STEP = 0.1f;
constexpr float PERCENT_SCALE = 100.0f;
constexpr float PERCENT_ROUND = 0.5f;
constexpr int32_t kPercentFull = 100;
constexpr float MARKER_GAP = 4.0f;

bool LeftPressed(const SessionInput* c) { return (c->pressed & kInputLeft) != 0; }
bool RightPressed(const SessionInput* c) { return (c->pressed & kInputRight) != 0; }

// The record the pages change: the current user's. Without a current user there is none: the
// changes would land in user 0's record, which is not the player's and could be saved later.
UserSettingsRecord* EditedRecord() {
  const int32_t user = session_get_current_user();
  if (user < 0) {
    TITLE_LOG_DEBUG(menu_log_category(), "Option change ignored: no current user");
    return nullptr;
  }
  return settings_for_user(user);
}

// The record the labels show (user 0's without a current user, unchanged by the pages).
const UserSettingsRecord& ShownRecord() { return *settings_for_user(session_get_current_user()); }

void Changed() {
  menu_reset_pulse();
  menu_play_cue(kCueMenuSelect);
  options_changed = 1;
}

void FlagChange(const SessionInput* controls, uint32_t bit) {
  UserSettingsRecord* r = EditedRecord();
  if (r == nullptr) return;
  // Both steps run in one call: left and right together on a set bit clear it and set it again.
  if ((r->options & bit) != 0 && LeftPressed(controls)) {
    r->options &= ~bit;
    Changed();
  }
  if ((r->options & bit) == 0 && RightPressed(controls)) {
    r->options |= bit;
    Changed();
  }
}

// One step of a volume, held to UI_K0..UI_K1 (a value outside, or not a number, comes back into
// the range). Only a value that really changed counts as a change to save.
void StepVolume(float* v, float step) {
  const float n = *v + step;
  const float limited = std::isnan(n) ? float(UI_FLOOR) : clamp_unit(n);
  if (limited != *v) options_changed = 1;
  *v = limited;
}

void VolumeChange(const SessionInput* controls, float UserSettingsRecord::*field) {
  UserSettingsRecord* r = EditedRecord();
  if (r == nullptr) return;
  float* v = &(r->*field);
  if (LeftPressed(controls)) {
    if (*v > UI_K0) {
      menu_reset_pulse();
      menu_play_cue(kCueMenuSelect);
    }
    StepVolume(v, -VOLUME_STEP);
  }
  if (RightPressed(controls)) {
    if (*v < UI_K1) {
      menu_reset_pulse();
      menu_play_cue(kCueMenuSelect);
    }
    StepVolume(v, VOLUME_STEP);
  }
}

void FlagLabel(TextBox* box, uint32_t name, uint32_t bit, uint32_t clear_value,
               uint32_t set_value) {
  const bool set = (ShownRecord().options & bit) != 0;
  options_add_value_line(box, strings_get(name), strings_get(set ? set_value : clear_value), set,
                         !set);
}

void VolumeLabel(TextBox* box, uint32_t name, float volume) {
  const int32_t p = float_to_int32_saturating(volume * PERCENT_SCALE + PERCENT_ROUND);
  char text[32];
  std::snprintf(text, sizeof text, OPTIONS_PERCENT_FORMAT, p);
  options_add_value_line(box, strings_get(name), text, p > 0, p < kPercentFull);
}

}  // namespace

void option_flag_bit0_change(SessionInput* controls, MenuItemRef /*item*/) {
  FlagChange(controls, 0x1);
}
void option_flag_bit1_change(SessionInput* controls, MenuItemRef /*item*/) {
  FlagChange(controls, 0x2);
}
void option_flag_bit2_change(SessionInput* controls, MenuItemRef /*item*/) {
  FlagChange(controls, 0x4);
}

// volume_1 and volume_2 are the record's first and second volume.
void volume_1_change(SessionInput* controls, MenuItemRef /*item*/) {
  VolumeChange(controls, &UserSettingsRecord::volume_a);
}
void volume_2_change(SessionInput* controls, MenuItemRef /*item*/) {
  VolumeChange(controls, &UserSettingsRecord::volume_b);
}

void choice_change(SessionInput* controls, MenuItemRef /*item*/) {
  UserSettingsRecord* r = EditedRecord();
  if (r == nullptr) return;
  if (r->choice != 0 && LeftPressed(controls)) {
    r->choice -= 1;
    Changed();
  }
  // Right moves 0 (or -1) up by one; 1 and anything else stay.
  if (uint32_t(r->choice) + 1u < 2u && RightPressed(controls)) {
    r->choice += 1;
    Changed();
  }
}

void option_flag_bit0_label(TextBox* box) {
  FlagLabel(box, StringId::kSteer, 0x1, StringId::kLeftStick, StringId::kRightStick);
}
void option_flag_bit1_label(TextBox* box) {
  FlagLabel(box, StringId::kAimAndFire, 0x2, StringId::kLeftStick, StringId::kRightStick);
}
void option_flag_bit2_label(TextBox* box) {
  FlagLabel(box, StringId::kBomb, 0x4, StringId::kTriggers, StringId::kShoulderButtons);
}
void volume_1_label(TextBox* box) {
  VolumeLabel(box, StringId::kEffectsVolume, ShownRecord().volume_a);
}
void volume_2_label(TextBox* box) {
  VolumeLabel(box, StringId::kMusicVolume, ShownRecord().volume_b);
}

void choice_label(TextBox* box) {
  const int32_t choice = ShownRecord().choice;
  if (choice == 0) {
    options_add_value_line(box, strings_get(StringId::kScreenShake),
                           strings_get(StringId::kShakeGentle), false, true);
  } else if (choice == 1) {
    options_add_value_line(box, strings_get(StringId::kScreenShake),
                           strings_get(StringId::kShakeFull), true, false);
  }
}

void options_add_value_line(TextBox* box, const char* label_text, const char* value_text,
                            bool can_go_left, bool can_go_right) {
  const Vec4& text = *frontend_colour(kColourText);
  const Vec4& marker = *frontend_colour(kColourHighlight);
  text_box_add_printf(box, text, LABEL_FORMAT, label_text);
  // The spring pushes the value and its arrows to the row's right end.
  if (TextBoxLine* spring = text_box_new_line(box)) spring->align = kTextItemSpring;
  if (can_go_left) {
    if (TextBoxLine* left = text_box_add_printf(box, marker, "%s", OPTIONS_LEFT_MARKER)) {
      left->gap_after = MARKER_GAP;
    }
  }
  text_box_add_printf(box, text, LABEL_FORMAT, value_text);
  const char* right_marker = can_go_right ? OPTIONS_RIGHT_MARKER : OPTIONS_BLANK_MARKER;
  if (TextBoxLine* right = text_box_add_printf(box, marker, "%s", right_marker)) {
    right->gap_before = MARKER_GAP;
  }
}

}  // namespace title
