// The option list and its controls and volume pages: the items each page offers, what left and
// right do to each value (limits, cues, the changed mark), the value lines, and leaving the list
// with and without a change, in and out of a game, over the real profile layer.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "flow/session.h"
#include "frontend/menu/menu_state.h"
#include "frontend/pages/hub_pages.h"
#include "frontend/pages/ingame_page.h"
#include "frontend/pages/options_pages.h"
#include "frontend/popup_dialog.h"
#include "online/settings_record.h"
#include "render/text/text_box.h"
#include "strings/fixed_texts.h"
#include "strings/string_slots.h"
#include "tests/frontend/profile_world.h"

namespace options_pages_test {

using namespace title;
using prismora::test::ProfileWorld;

// OptionsPages calls the change handlers and label functions directly on user 0's settings record,
// while LeavingOptions presses buttons frame by frame through the real pages. The two halves meet
// in options_changed: a handler sets it when it alters a value, it survives the way back from a
// page to the list, and leaving the list saves only if it is set and there is a current user.
// These globals outlive a test, so the fixtures reset them each time.
std::vector<int32_t> cues;
void RecordCue(CueId cue) { cues.push_back(cue_number(cue)); }

// Page numbers as menu_current_page() reports them, used to tell where leaving the options ended
// up.
constexpr int32_t kMainMenu = 1;
constexpr int32_t kPauseMenu = 2;

void SetString(uint32_t id, const char* text) {
  std::snprintf(string_slots.slots[id].text, kStringSlotSize, "%s", text);
}

// Returns the item ids in menu order, so comparing the result checks the order as well as the set.
std::vector<int32_t> Items() {
  std::vector<int32_t> out;
  for (int32_t i = 0; i < menu_item_count(); ++i) out.push_back(menu_item_id_at(i));
  return out;
}

class OptionsPages : public ::testing::Test {
 protected:
  void SetUp() override {
    // All four records are reset, not just the one under test, so no value carries over from
    // another test.
    for (int32_t u = 0; u < 4; ++u) settings_reset(u);
    session = Session{};
    session.current_user = 0;
    menu_state = MenuState{};
    options_changed = 0;
    cues.clear();
    menu_set_cue_observer(RecordCue);
  }
  void TearDown() override {
    menu_set_cue_observer(nullptr);
    session = Session{};
    // Leaves no current user behind; a cleared Session alone is not relied on for that.
    session.current_user = -1;
  }
  // The same bits go into all three button words, as for buttons that went down in this very
  // frame.
  static SessionInput Press(uint32_t bits) { return SessionInput{0, bits, bits, bits, 0, 0, 0, 0}; }
  // Always user 0's record, even when session.current_user is -1. The tests without a user need
  // this to show that the record was left alone.
  static UserSettingsRecord& Record() { return *settings_for_user(0); }
  // The texts of a label box in order; the spring shows as "|".
  static std::vector<std::string> Label(void (*label)(TextBox*)) {
    TextBox box;
    text_box_init(&box);
    label(&box);
    std::vector<std::string> out;
    // Only the lines in use are read, so a label function that adds nothing gives an empty vector.
    // A null text becomes an empty string, because a std::string cannot be built from a null
    // pointer.
    for (int32_t i = 0; i < box.lines_used; ++i) {
      const TextBoxLine& l = box.lines[i];
      out.push_back(l.align == kTextItemSpring ? "|" : l.text != nullptr ? l.text : "");
    }
    return out;
  }
};

TEST_F(OptionsPages, TheListOffersTheCreditsOnlyOutsideAGame) {
  menu_open_options(1);
  EXPECT_EQ(menu_current_page(), kOptionsPage);
  EXPECT_EQ(menu_state.title_string_id, 5);
  EXPECT_EQ(Items(), (std::vector<int32_t>{15, 17, 18, 19}));
  // The list is chosen when it is opened, so it has to be opened again after the session is
  // paused. Item 19 is then gone and the backdrop is the in-game one.
  session.state = kSessionPaused;
  menu_open_options(1);
  EXPECT_EQ(Items(), (std::vector<int32_t>{15, 17, 18}));
  EXPECT_EQ(menu_state.draw_callback, &ingame_backdrop_draw);
}

TEST_F(OptionsPages, ThePagesHoldTheirAdjustableItems) {
  menu_open_controls_options();
  EXPECT_EQ(menu_current_page(), 0);
  EXPECT_EQ(menu_state.title_string_id, 0) << "the controls page draws its own title";
  EXPECT_EQ(menu_state.draw_callback, &controls_options_draw);
  EXPECT_EQ(Items(), (std::vector<int32_t>{12, 13, 14}));
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(menu_state.items[i].adjustable, 1);
  menu_open_volume_options();
  EXPECT_EQ(menu_state.title_string_id, 18);
  // The choice value, item 26, shares this page with the two volumes.
  EXPECT_EQ(Items(), (std::vector<int32_t>{11, 10, 26}));
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(menu_state.items[i].adjustable, 1);
}

// Calls each handler once with a prepared record and checks the value, the number of cues and the
// changed mark separately, because a correction of a bad value sets the mark without a cue.
TEST_F(OptionsPages, LeftAndRightChangeEachValueWithinItsLimits) {
  using Handler = void (*)(SessionInput*, MenuItemRef);
  struct Case {
    const char* what;
    Handler handler;
    uint32_t options;
    float volume;  // both volumes
    int32_t choice;
    uint32_t pressed;
    uint32_t options_after;
    // For handlers that do not touch a volume this is the starting value, which must remain.
    float volume_after;  // the volume the handler changes
    int32_t choice_after;
    size_t cues;
    bool changed;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Left clears the handler's own bit and right sets it: 0x7 without bit 0 is 0x6. Volumes move by
  // 0.1 and are held to 0..1, so 1.5 plus a step ends at 1.0 and counts as a change, although no
  // cue sounds. Choices run from 0 to 1, and values outside move back one step at a time: 2 goes
  // left to 1, -1 goes right to 0.
  const Case cases[] = {
      {"left clears a set bit", option_flag_bit0_change, 0x7, 0.5f, 0, kInputLeft, 0x6, 0.5f, 0, 1,
       true},
      {"right sets a clear bit", option_flag_bit2_change, 0x0, 0.5f, 0, kInputRight, 0x4, 0.5f, 0,
       1, true},
      {"left on a clear bit does nothing", option_flag_bit1_change, 0x0, 0.5f, 0, kInputLeft, 0x0,
       0.5f, 0, 0, false},
      {"left and right on a set bit clear and set it: two cues", option_flag_bit1_change, 0x2,
       0.5f, 0, kInputLeft | kInputRight, 0x2, 0.5f, 0, 2, true},
      {"select alone changes nothing", option_flag_bit0_change, 0x1, 0.5f, 0, kInputA, 0x1, 0.5f,
       0, 0, false},
      {"a volume steps down", volume_1_change, 0, 0.5f, 0, kInputLeft, 0, 0.4f, 0, 1, true},
      {"one step below the top reaches exactly the top", volume_2_change, 0, 0.9f, 0, kInputRight,
       0, 1.0f, 0, 1, true},
      {"at the bottom: no cue and nothing to save", volume_1_change, 0, 0.0f, 0, kInputLeft, 0,
       0.0f, 0, 0, false},
      {"at the top: no cue and nothing to save", volume_2_change, 0, 1.0f, 0, kInputRight, 0, 1.0f,
       0, 0, false},
      {"a volume above the range comes back on the next press", volume_1_change, 0, 1.5f, 0,
       kInputRight, 0, 1.0f, 0, 0, true},
      {"a volume that is not a number becomes the bottom", volume_1_change, 0, nan, 0,
       kInputRight, 0, 0.0f, 0, 0, true},
      {"choice 0 moves right to 1", choice_change, 0, 0.5f, 0, kInputRight, 0, 0.5f, 1, 1, true},
      {"choice 1 does not move right", choice_change, 0, 0.5f, 1, kInputRight, 0, 0.5f, 1, 0,
       false},
      {"choice 0 does not move left", choice_change, 0, 0.5f, 0, kInputLeft, 0, 0.5f, 0, 0, false},
      {"choice 2 moves left to 1", choice_change, 0, 0.5f, 2, kInputLeft, 0, 0.5f, 1, 1, true},
      {"choice -1 moves right to 0", choice_change, 0, 0.5f, -1, kInputRight, 0, 0.5f, 0, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UserSettingsRecord& r = Record();
    r.options = c.options;
    // Both volumes start equal, so one table column serves either handler.
    r.volume_a = r.volume_b = c.volume;
    r.choice = c.choice;
    // The mark and the cues add up across calls, so they are cleared before every case.
    options_changed = 0;
    cues.clear();
    SessionInput in = Press(c.pressed);
    c.handler(&in, MenuItemRef{0, 0});
    EXPECT_EQ(r.options, c.options_after);
    // Only volume_2_change writes volume_b; for every other handler volume_a is compared.
    const float changed_volume = c.handler == volume_2_change ? r.volume_b : r.volume_a;
    EXPECT_FLOAT_EQ(changed_volume, c.volume_after);
    EXPECT_EQ(r.choice, c.choice_after);
    EXPECT_EQ(cues.size(), c.cues);
    for (int32_t cue : cues) EXPECT_EQ(cue, 24);
    EXPECT_EQ(options_changed, c.changed ? 1 : 0);
  }
  // The top is the exact ceiling, not a float just past it.
  Record().volume_b = 0.9f;
  // EXPECT_FLOAT_EQ in the table accepts values a few rounding steps away, so this last check
  // repeats the step from 0.9 and asks for exactly 1.0.
  SessionInput right = Press(kInputRight);
  volume_2_change(&right, MenuItemRef{1, 10});
  EXPECT_EQ(Record().volume_b, 1.0f);
}

TEST_F(OptionsPages, WithoutACurrentUserNoRecordChanges) {
  session.current_user = -1;
  // Each starting value leaves room to the right: 0.5 could rise, the clear bit could be set and
  // choice 0 could become 1. A handler that fell back to user 0 would therefore show up.
  Record().volume_a = 0.5f;
  Record().options = 0;
  SessionInput right = Press(kInputRight);
  volume_1_change(&right, MenuItemRef{0, 11});
  option_flag_bit0_change(&right, MenuItemRef{0, 12});
  choice_change(&right, MenuItemRef{2, 26});
  EXPECT_EQ(Record().volume_a, 0.5f) << "user 0's record is not the player's";
  EXPECT_EQ(Record().options, 0u);
  EXPECT_EQ(Record().choice, 0);
  EXPECT_EQ(options_changed, 0);
  EXPECT_TRUE(cues.empty());
}

TEST_F(OptionsPages, ValueLinesShowTheValueAndTheWaysItCanMove) {
  SetString(12, "AIM");
  SetString(14, "SWAP");
  SetString(34, "OFF");
  SetString(35, "ON");
  SetString(37, "RIGHT");
  SetString(11, "EFFECTS");
  SetString(10, "MUSIC");
  SetString(26, "SHAKE");
  SetString(40, "GENTLE");
  SetString(39, "FULL");
  const std::string left = OPTIONS_LEFT_MARKER, right = OPTIONS_RIGHT_MARKER,
                    blank = OPTIONS_BLANK_MARKER;
  struct Case {
    const char* what;
    void (*label)(TextBox*);
    uint32_t options;
    float volume;
    int32_t choice;
    std::vector<std::string> texts;
  };
  // A line holds the name, the spring, a left marker if the value can go down, the value, and a
  // right marker or a blank one at the top. At the bottom the left marker is left out altogether,
  // without a blank. 0.996 is 99.6 percent, which is shown as 100% with the blank marker. Choice 2
  // adds no line at all, not even its name.
  const Case cases[] = {
      {"a clear bit can only go right", option_flag_bit0_label, 0, 0, 0,
       {"AIM", "|", "OFF", right}},
      {"a set bit can only go left", option_flag_bit0_label, 1, 0, 0,
       {"AIM", "|", left, "ON", blank}},
      {"the third bit has its own values", option_flag_bit2_label, 4, 0, 0,
       {"SWAP", "|", left, "RIGHT", blank}},
      {"a volume inside the range goes both ways", volume_1_label, 0, 0.8f, 0,
       {"EFFECTS", "|", left, "80%", right}},
      {"a volume rounds to the nearest percent", volume_2_label, 0, 0.996f, 0,
       {"MUSIC", "|", left, "100%", blank}},
      {"the bottom only goes right", volume_1_label, 0, 0.0f, 0, {"EFFECTS", "|", "0%", right}},
      {"choice 0", choice_label, 0, 0, 0, {"SHAKE", "|", "GENTLE", right}},
      {"choice 1", choice_label, 0, 0, 1, {"SHAKE", "|", left, "FULL", blank}},
      {"choice 2 shows no label", choice_label, 0, 0, 2, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Record().options = c.options;
    Record().volume_a = Record().volume_b = c.volume;
    Record().choice = c.choice;
    EXPECT_EQ(Label(c.label), c.texts);
  }
}

// Leaving the option list over the real profile layer.
class LeavingOptions : public OptionsPages {
 protected:
  void SetUp() override {
    OptionsPages::SetUp();
    // The start-up read must finish before the record is reset; if it finished later it could
    // overwrite the values a test has set.
    world.SettleQueueB();  // the start-up's read of the profile
    settings_reset(0);
    session.current_user = 0;
  }
  // Frames until the waiting screen has gone (at most `limit`).
  void Settle(int limit = 200) {
    // While the waiting screen is up, its dialog_input is the menu's input callback, so a
    // different callback means it has gone. The limit ends the loop if the save never finishes.
    for (int i = 0; i < limit && menu_state.input_callback == dialog_input; ++i) world.Frame();
  }
  // As a member it is constructed before SetUp runs and destroyed after TearDown, so it exists for
  // the whole test.
  ProfileWorld world;
};

TEST_F(LeavingOptions, AChangeIsSavedOnceWhenTheListIsLeft) {
  menu_open_options(1);
  // Two presses move the cursor from item 15 past 17 to 18, the volume page.
  world.Frame(kInputDown, 0);
  world.Frame(kInputDown, 0);  // no cross-axis lock here: the presses are built
  ASSERT_EQ(menu_selected_item_id(), 18);
  world.Frame(kInputA, 0);  // the volume page
  ASSERT_EQ(menu_state.title_string_id, 18);
  // The cursor starts on the first item, 11, whose handler lowers volume_a by one step of 0.1.
  world.Frame(kInputLeft, 0);
  EXPECT_FLOAT_EQ(Record().volume_a, kSettingsDefaultVolume - 0.1f);
  // The first back only returns to the list and saves nothing yet; the second, below, leaves the
  // list and starts the save.
  world.Frame(kInputBack, 0);
  ASSERT_EQ(menu_current_page(), kOptionsPage);
  EXPECT_EQ(menu_selected_item_id(), 18) << "the list keeps its cursor";
  EXPECT_EQ(options_changed, 1) << "and the change";
  world.Frame(kInputBack, 0);
  EXPECT_EQ(popup_dialog.save_pending, 1);
  // The main menu is not opened at once: the dialog calls this function when the save is done.
  EXPECT_EQ(popup_dialog.on_done, &main_menu_return);
  Settle();
  EXPECT_EQ(menu_current_page(), kMainMenu);
  EXPECT_EQ(settings_is_stored(0), 1);
}

TEST_F(LeavingOptions, WithoutAChangeTheMenuReturnsAtOnce) {
  menu_open_options(1);
  world.Frame(kInputDown, 0);
  world.Frame(kInputA, 0);  // the controls page
  ASSERT_EQ(menu_state.draw_callback, &controls_options_draw);
  world.Frame(kInputBack, 0);
  world.Frame(kInputBack, 0);
  EXPECT_EQ(menu_current_page(), kMainMenu) << "no dialog in between";
  // Profile reads and writes go through queue B, so an idle queue right after leaving shows that
  // no save was started.
  EXPECT_TRUE(online_queue_b_idle());
  EXPECT_EQ(settings_is_stored(0), 0);
}

TEST_F(LeavingOptions, AVolumeAlreadyAtItsLimitLeavesNothingToSave) {
  // Already at the top, so the right press below changes nothing and must not set the changed
  // mark.
  Record().volume_b = 1.0f;
  menu_open_options(1);
  menu_open_volume_options();
  // Moves from item 11 to item 10, the volume kept in volume_b.
  world.Frame(kInputDown, 0);
  world.Frame(kInputRight, 0);
  world.Frame(kInputBack, 0);
  world.Frame(kInputBack, 0);
  EXPECT_EQ(menu_current_page(), kMainMenu);
  EXPECT_TRUE(online_queue_b_idle()) << "no needless write";
}

TEST_F(LeavingOptions, InAGameTheDialogDrawsOverTheGameAndReturnsToThePauseMenu) {
  // Must come before the list is opened, so that the whole visit, including the way out, counts as
  // in a game.
  session.state = kSessionPaused;
  menu_open_options(1);
  menu_open_controls_options();
  // Right on the first item sets bit 0, the change that makes leaving the list save.
  world.Frame(kInputRight, 0);
  ASSERT_EQ(Record().options & 0x1, 0x1u);
  world.Frame(kInputBack, 0);
  world.Frame(kInputBack, 0);
  EXPECT_EQ(popup_dialog.on_done, &pause_menu_return);
  EXPECT_EQ(popup_dialog.backdrop_draw, &ingame_backdrop_draw);
  Settle();
  EXPECT_EQ(menu_current_page(), kPauseMenu);
  EXPECT_EQ(settings_is_stored(0), 1);
}

TEST_F(LeavingOptions, WithoutACurrentUserNothingIsSaved) {
  menu_open_options(1);
  options_changed = 1;  // as if a change had been made before the user was lost
  // The user is removed while the list is open, so the changed mark is still set but there is no
  // record to save. Leaving must then go straight to the main menu.
  session.current_user = -1;
  world.Frame(kInputBack, 0);
  EXPECT_EQ(menu_current_page(), kMainMenu);
  EXPECT_TRUE(online_queue_b_idle());
}

TEST_F(LeavingOptions, ReopeningTheListWithItsResetFlagForgetsEarlierChanges) {
  options_changed = 1;
  // With 0 the list opens and keeps the mark; only a nonzero argument, as in the next call, clears
  // it.
  menu_open_options(0);
  EXPECT_EQ(options_changed, 1);
  menu_open_options(1);
  EXPECT_EQ(options_changed, 0);
}

}  // namespace options_pages_test
