#include <algorithm>
#include <cmath>

#include "audio/cues/cue_ids.h"
#include "runtime/kernel/log.h"
#include "audio/cues/audio_services.h"
#include "frontend/menu/menu_state.h"
#include "foundation/frame_clock.h"

namespace title {

namespace {

// The fade rises to the full level in half a second of 60 Hz frames.
constexpr float kMenuFadeStep = 1.0f / 30.0f;
constexpr float kMenuFadeFull = UI_K1;
// The highlight pulse's rate in radians per frame-time unit.
constexpr float kMenuPulseRate = 6.0f;

void (*cue_observer)(CueId) = nullptr;

int32_t& Cursor() { return menu_state.remembered_cursors[menu_state.page_id]; }

void MoveCursor(int32_t to) {
  int32_t& c = Cursor();
  if (c != to) {
    TITLE_LOG_DEBUG(menu_log_category(), "cursor %d -> %d (item %d)", c, to, menu_item_id_at(to));
  }
  c = to;
}

// Steps from the cursor by `step` (1 or n - 1) with wrap-around, at most n steps, stopping at the
// first enabled item; n is read again after each predicate, which may change the page.
void StepToEnabled(int32_t step) {
  int32_t c = Cursor();
  for (int32_t tries = 0; tries < menu_state.item_count; ++tries) {
    const int32_t n = menu_state.item_count;
    if (n <= 0) break;
    c = (c + step) % n;
    if (menu_item_enabled(c)) break;
  }
  MoveCursor(c);
}

void Vertical(bool up) {
  const int32_t n = menu_state.item_count;
  if (n == 1) {
    MoveCursor(0);
  } else if (n == 2) {
    // Two items neither wrap nor skip a disabled item.
    const int32_t target = up ? 0 : 1;
    if (Cursor() == target) return;
    MoveCursor(target);
    menu_reset_pulse();
    menu_play_cue(kCueMenuMove);
  } else {
    StepToEnabled(up ? n - 1 : 1);
    menu_reset_pulse();
    menu_play_cue(kCueMenuMove);
  }
}

bool PredicateRefuses(const MenuItem& item, int32_t index) {
  return item.enabled_predicate != nullptr && !item.enabled_predicate({index, item.id});
}

}  // namespace

void menu_play_cue(CueId cue) {
  TITLE_LOG_DEBUG(menu_log_category(), "cue %d", cue_number(cue));
  if (cue_observer != nullptr) cue_observer(cue);
  audio_play_cue(cue);
}

void menu_set_cue_observer(void (*observer)(CueId cue)) { cue_observer = observer; }

bool menu_item_enabled(int32_t i) {
  if (i < 0 || i >= menu_state.item_count) return false;
  const MenuItem& item = menu_state.items[i];
  return !PredicateRefuses(item, i);
}

bool menu_set_cursor(int32_t i) {
  if (!menu_item_enabled(i)) return false;
  MoveCursor(i);
  return true;
}

void menu_update(SessionInput* controls) {
  menu_log_open_page();
  menu_state.clock += frame_time;
  if (menu_state.input_callback != nullptr) {
    menu_state.input_callback(controls);
  } else {
    menu_default_navigation(controls);
  }
  session_set_menu_fade(std::min(session_menu_fade() + kMenuFadeStep, kMenuFadeFull));
  menu_state.pulse = menu_phase_advance(menu_state.pulse, frame_time * kMenuPulseRate);
}

float menu_phase_advance(float phase, float step) {
  const double p = (double(phase) + double(step)) * kMenuPhaseReciprocal;
  return float((p - std::nearbyint(p)) * kMenuPhasePeriod);
}

void menu_default_navigation(SessionInput* controls) {
  MenuState& m = menu_state;
  const MenuItemRef none{-1, 0};
  if (m.item_count <= 0) {
    if ((controls->pressed & (kInputStart | kInputA)) != 0) {
      MenuHandler handler = m.alt_back_handler != nullptr ? m.alt_back_handler : m.back_handler;
      if (handler != nullptr) {
        menu_play_cue(kCueMenuSelect);
        handler(controls, none);
      }
    } else if ((controls->pressed & kInputBack) != 0 && m.back_handler != nullptr) {
      menu_play_cue(kCueMenuBack);
      m.back_handler(controls, none);
    }
    return;
  }

  // Keep the cursor on an enabled item, stepping backwards; all disabled leaves it in place.
  if (Cursor() >= m.item_count) MoveCursor(0);
  {
    // After n steps back the cursor is where it started.
    int32_t c = Cursor();
    for (int32_t tries = 0; tries < m.item_count; ++tries) {
      const int32_t n = m.item_count;
      if (n <= 0 || c < 0 || c >= n || !PredicateRefuses(m.items[c], c)) break;
      c = (c + n - 1) % n;
    }
    MoveCursor(c);
  }

  if ((controls->pressed & kInputUp) != 0) Vertical(true);
  if ((controls->pressed & kInputDown) != 0) Vertical(false);

  const uint32_t pressed = controls->pressed;
  const int32_t c = Cursor();
  // A cursor on no item (an opener may leave any value) selects and adjusts nothing; back never
  // depends on it.
  const MenuItem* item = c >= 0 && c < m.item_count ? &m.items[c] : nullptr;
  if ((pressed & (kInputStart | kInputA)) != 0) {
    if (item == nullptr || item->select_handler == nullptr || PredicateRefuses(*item, c)) return;
    if (item->adjustable == 0) {
      menu_play_cue(item->select_handler == m.back_handler ? kCueMenuBack : kCueMenuSelect);
    }
    item->select_handler(controls, {c, item->id});
  } else if ((pressed & kInputBack) != 0) {
    if (m.back_handler != nullptr) {
      menu_play_cue(kCueMenuBack);
      m.back_handler(controls, none);
    }
  } else if ((pressed & (kInputLeft | kInputRight)) != 0) {
    if (item == nullptr || item->adjustable == 0 || PredicateRefuses(*item, c)) return;
    item->select_handler(controls, {c, item->id});
  }
}

}  // namespace title
