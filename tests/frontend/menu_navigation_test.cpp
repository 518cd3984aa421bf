// The menu framework: opening pages and adding items, and the default navigation as one table of
// pad sequences with the cursor and the cues each produces.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/menu/menu_state.h"
#include "foundation/frame_clock.h"

namespace {

using namespace title;

std::vector<int32_t> cues;
std::vector<std::string> calls;
uint32_t disabled_mask = 0;  // bit i: item i's predicate answers false

void RecordCue(CueId cue) { cues.push_back(cue_number(cue)); }
// The mask is read at each call, so a case can set it before or after the items are added. With
// 0b010, item 1 gives (2 >> 1) & 1 = 1 and is disabled.
bool Enabled(MenuItemRef item) { return ((disabled_mask >> item.index) & 1) == 0; }
void Choose(SessionInput*, MenuItemRef item) { calls.push_back("select " + std::to_string(item.id)); }
// One handler serves both ways of reaching an adjustable item, and the logged word tells them
// apart: a sideways press logs its direction, while a select press has neither bit and logs
// "adjust".
void Adjust(SessionInput* c, MenuItemRef item) {
  calls.push_back(std::string((c->pressed & kInputLeft) ? "left " : (c->pressed & kInputRight) ? "right " : "adjust ") +
                  std::to_string(item.id));
}
// Logs the index where Choose logs the id, because this handler also runs without an item; the
// index is then -1.
void Back(SessionInput*, MenuItemRef item) { calls.push_back("back " + std::to_string(item.index)); }
void AltBack(SessionInput*, MenuItemRef) { calls.push_back("alt back"); }

// The same bits go into three neighbouring fields, so the button counts as pressed whichever of
// them the menu reads. Everything else is 0.
SessionInput Pressed(uint32_t bits) { return SessionInput{0, bits, bits, bits, 0, 0, 0, 0}; }

class MenuNavigation : public ::testing::Test {
 protected:
  // The table tests call this again for every case, so it has to clear all the state a previous
  // case may have left, including the disabled mask.
  void SetUp() override {
    menu_state = MenuState{};
    cues.clear();
    calls.clear();
    disabled_mask = 0;
    menu_set_cue_observer(RecordCue);
  }
  void TearDown() override { menu_set_cue_observer(nullptr); }
};

struct Item {
  char kind;  // 's' select handler, 'a' adjustable, 'b' the page's back handler, '-' none
};

// Items get ids from 1 while cursors count from 0, so cursor 1 pairs with "select 2". The mask in
// disabled counts from 0 as well.
struct NavigationCase {
  const char* what;
  const char* items;  // one character per item, as Item::kind
  uint32_t disabled;
  int32_t start_cursor;
  std::vector<uint32_t> presses;  // one menu_update each
  int32_t cursor;                 // after the last
  std::vector<int32_t> cues;
  std::vector<std::string> calls;
};

TEST_F(MenuNavigation, PadSequencesGiveTheirCursorAndCues) {
  // Cue 22 goes with a cursor move, 24 with a choice and 23 with going back. Pages of three items
  // wrap and skip disabled items, while pages of two do neither: they stop at both ends and may
  // land on a disabled item. With all three items disabled, up still plays 22 although the cursor
  // stays.
  const NavigationCase cases[] = {
      {"middle disabled: down skips it", "sss", 0b010, 0, {kInputDown}, 2, {22}, {}},
      {"middle disabled: up wraps past it", "sss", 0b010, 0, {kInputUp}, 2, {22}, {}},
      {"all disabled: up plays the cue and stays", "sss", 0b111, 1, {kInputUp}, 1, {22}, {}},
      {"two items: up on the first is silent", "ss", 0, 0, {kInputUp}, 0, {}, {}},
      {"two items: down on the second is silent", "ss", 0, 1, {kInputDown}, 1, {}, {}},
      {"two items: onto a disabled second is allowed", "ss", 0b10, 0, {kInputDown}, 1, {22}, {}},
      {"one item: up and down stay silent", "s", 0, 0, {kInputUp, kInputDown}, 0, {}, {}},
      {"cursor past the items goes to 0", "sss", 0, 7, {0}, 0, {}, {}},
      {"cursor past the items, item 0 disabled: last enabled backwards", "sss", 0b001, 7, {0}, 2, {}, {}},
      {"A and B together: only select runs", "sss", 0, 1, {kInputA | kInputBack}, 1, {24}, {"select 2"}},
      {"up and select together: the new item is chosen", "sss", 0, 1, {kInputUp | kInputA}, 0, {22, 24},
       {"select 1"}},
      {"select on the back handler's item plays 23", "sb", 0, 1, {kInputStart}, 1, {23}, {"back 1"}},
      {"select on an adjustable item plays no cue", "sa", 0, 1, {kInputA}, 1, {}, {"adjust 2"}},
      {"select on an item without a handler does nothing", "s-", 0, 1, {kInputA}, 1, {}, {}},
      {"select on a disabled item does nothing", "ss", 0b11, 1, {kInputA}, 1, {}, {}},
      {"back runs the back handler with no item", "ss", 0, 1, {kInputBack}, 1, {23}, {"back -1"}},
      {"sideways on an adjustable item, no cue", "as", 0, 0, {kInputLeft, kInputRight}, 0, {},
       {"left 1", "right 1"}},
      {"sideways on a plain item does nothing", "ss", 0, 0, {kInputRight}, 0, {}, {}},
      {"down wraps from the last item", "sss", 0, 2, {kInputDown}, 0, {22}, {}},
      {"a negative cursor: back still goes back", "sss", 0, -1, {kInputBack}, -1, {23}, {"back -1"}},
      {"a negative cursor: select and sideways do nothing", "sas", 0, -1, {kInputA, kInputRight}, -1,
       {}, {}},
  };
  for (const NavigationCase& c : cases) {
    SetUp();
    disabled_mask = c.disabled;
    menu_open({.page = 3, .back = Back, .reset_cursor = 1, .title = 65});
    int32_t id = 1;
    for (const char* k = c.items; *k; ++k, ++id) {
      // For 'b' the item's handler is the very function given to menu_open as the page's back
      // handler. Selecting such an item plays the back cue 23 instead of 24.
      const MenuHandler handler = *k == 's' ? Choose : *k == 'a' ? Adjust : *k == 'b' ? Back : nullptr;
      menu_add_item(id, handler, nullptr, *k == 'a', Enabled, 0, nullptr);
    }
    // Written directly, after the page is opened, because some cases start from -1 or 7, and
    // menu_set_cursor refuses at least the negative one.
    menu_state.remembered_cursors[3] = c.start_cursor;
    for (uint32_t bits : c.presses) {
      SessionInput input = Pressed(bits);
      menu_update(&input);
    }
    EXPECT_EQ(menu_get_cursor(), c.cursor) << c.what;
    EXPECT_EQ(cues, c.cues) << c.what;
    EXPECT_EQ(calls, c.calls) << c.what;
  }
}

// On a page without items, A and Start both count as a choice with cue 24; they run the
// alternative back handler if there is one and the normal one otherwise. B goes to the normal
// handler even when an alternative is set.
TEST_F(MenuNavigation, APageWithoutItemsRunsItsBackHandlers) {
  struct Case {
    const char* what;
    bool alt;
    uint32_t pressed;
    std::vector<int32_t> cues;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {"A runs the alternative back handler", true, kInputA, {24}, {"alt back"}},
      {"Start without one runs the back handler", false, kInputStart, {24}, {"back -1"}},
      {"B runs the back handler", true, kInputBack, {23}, {"back -1"}},
      {"up does nothing", true, kInputUp, {}, {}},
  };
  for (const Case& c : cases) {
    SetUp();
    menu_open({.back = Back});
    if (c.alt) menu_set_alt_back_handler(AltBack);
    SessionInput input = Pressed(c.pressed);
    menu_update(&input);
    EXPECT_EQ(cues, c.cues) << c.what;
    EXPECT_EQ(calls, c.calls) << c.what;
  }
}

TEST_F(MenuNavigation, CursorsAreKeptPerPageAndItemsCapAt24) {
  menu_open({.page = 3, .reset_cursor = 1, .title = 65});
  for (int i = 1; i <= 6; ++i) menu_add_item(i, Choose, nullptr, 0, nullptr, 0, nullptr);
  ASSERT_TRUE(menu_set_cursor(4));
  menu_open({});
  menu_state.remembered_cursors[0] = 5;
  menu_open({});
  EXPECT_EQ(menu_get_cursor(), 0) << "page 0 always opens on its first item";
  // The cursor is already 4 here although the reopened page has no items yet, so opening does not
  // limit it to the item count.
  menu_open({.page = 3, .title = 65});
  EXPECT_EQ(menu_get_cursor(), 4) << "page 3 reopens where it was left";
  menu_open({.page = 3, .reset_cursor = 0x100, .title = 65});
  EXPECT_EQ(menu_get_cursor(), 4) << "only the low byte of reset_cursor counts";

  // Items 25 to 30 are dropped. Finding id 24 at index 23 also shows that reopening emptied the
  // page: the six items added earlier would have shifted the ids.
  for (int i = 1; i <= 30; ++i) menu_add_item(i, Choose, nullptr, 0, nullptr, 0, nullptr);
  EXPECT_EQ(menu_item_count(), 24);
  EXPECT_EQ(menu_item_id_at(23), 24);
  // An index outside the list gives id 0, so 0 cannot serve as the id of a real item.
  EXPECT_EQ(menu_item_id_at(24), 0);
  EXPECT_EQ(menu_item_id_at(-1), 0);
  EXPECT_FALSE(menu_item_enabled(24));
  EXPECT_FALSE(menu_set_cursor(-1));
  menu_state.remembered_cursors[3] = -1;
  EXPECT_EQ(menu_selected_item_id(), 0);
}

TEST_F(MenuNavigation, FadeRisesToFullAndThePulseStaysWithinOnePeriod) {
  menu_open({});
  session_set_menu_fade(UI_K0);
  const float saved = frame_time;
  frame_time = 1.0f / 60.0f;
  float previous = -1.0f;
  // 200000 frames of 1/60 second are about 3333 seconds, or 55 minutes, long enough for a pulse
  // that is not wrapped to leave its period. The limit 3.1416 lies just above pi to leave room for
  // rounding.
  for (int i = 0; i < 200000; ++i) {
    SessionInput input = Pressed(0);
    menu_update(&input);
    ASSERT_LE(std::abs(menu_state.pulse), 3.1416f) << i;
    ASSERT_GE(session_menu_fade(), previous);
    previous = session_menu_fade();
  }
  // Compared exactly: the fade has to stop on UI_K1, not merely come close to it or run past it.
  EXPECT_EQ(session_menu_fade(), UI_K1);
  frame_time = saved;
}

}  // namespace
