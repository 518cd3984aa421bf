// The hub pages and the actions of the main and pause menus: which page each item opens for a
// signed-in pad, a signed-out pad and no pad, when the system's sign-in or achievements screen is
// asked for, and who becomes the current user.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "frontend/game_flow_pages.h"
#include "runtime/core/kernel_state.h"
#include "runtime/online/signin_screen.h"
#include "frontend/pages/hub_pages.h"
#include "frontend/pages/ingame_page.h"
#include "frontend/pages/main_backdrop.h"
#include "frontend/pages/menu_actions.h"
#include "flow/session.h"
#include "online/settings_record.h"
#include "tests/frontend/profile_world.h"

namespace hub_pages_test {

using namespace title;
using prismora::test::ProfileWorld;

// Hub pages are opened directly or reached by presses sent through ProfileWorld, and the tests
// then read menu_state, the current page and the session's user. The fixture swaps the sign-in
// opener, the achievements opener and the title close handler for lambdas that count in the global
// screens, so a request shows up as a number. ChooseOnMainMenu is the common way in: it resets the
// main menu, walks to an item and presses A with a chosen pad. Each test builds its own
// ProfileWorld, in which pad 0 is signed in and pad 1 is not.
struct SystemScreens {
  int signin = 0;
  int achievements = 0;
  int closes = 0;
};
SystemScreens screens;

class HubPages : public ::testing::Test {
 protected:
  void SetUp() override {
    screens = SystemScreens{};
    // The comma expression counts the request and then returns true, so the caller is told that
    // the screen opened.
    zev::online::SetSigninScreenOpener([] { return ++screens.signin, true; });
    zev::online::SetAchievementsScreenOpener([](uint32_t) { return ++screens.achievements, true; });
    zev::core::SetTitleCloseHandler([] { ++screens.closes; });
  }
  void TearDown() override {
    zev::online::SetSigninScreenOpener(nullptr);
    zev::online::SetAchievementsScreenOpener(nullptr);
    zev::core::SetTitleCloseHandler(nullptr);
  }
  // Opens the main menu and chooses item `index` with pad `pad` (-1: the press came from no pad).
  static void ChooseOnMainMenu(ProfileWorld& world, int32_t index, int32_t pad) {
    // The argument 1 puts the cursor on the first item, so that index steps down land on item
    // index; index 4, for example, is item id 5.
    menu_open_main(1);
    // The steps come from no pad, so only the final A ties the choice to a pad.
    for (int32_t i = 0; i < index; ++i) world.Frame(kInputDown, -1);
    // A failed ASSERT returns from this helper only; the calling test carries on.
    ASSERT_EQ(menu_get_cursor(), index);
    world.Frame(kInputA, pad);
  }
};

// The ids of the open page's items.
std::vector<int32_t> Items() {
  std::vector<int32_t> ids;
  for (int32_t i = 0; i < menu_item_count(); ++i) ids.push_back(menu_item_id_at(i));
  return ids;
}

TEST_F(HubPages, PagesOpenWithTheirItemsTitlesAndHandlers) {
  ProfileWorld world;
  struct Case {
    const char* what;
    void (*open)();
    int32_t page, title;
    std::vector<int32_t> items;
    MenuHandler back;
    MenuDrawCallback draw;
  };
  // Three of these pages share page id 0 and are told apart by their titles 120, 115 and 114.
  // Openers that take an argument are wrapped in lambdas without captures, which convert to the
  // plain function pointer in Case.
  const Case cases[] = {
      {"start page", menu_open_start_page, 0, 120, {}, main_menu_return, nullptr},
      {"main menu", [] { menu_open_main(0); }, 1, 0, {1, 2, 4, 16, 5, 7}, nullptr, main_menu_draw},
      {"pause menu", [] { menu_open_pause_menu(0); }, 2, 68, {8, 5, 4, 16, 9}, pause_resume,
       ingame_backdrop_draw},
      {"leaderboard list outside a game", [] { menu_open_leaderboard_list(0); }, 8, 4,
       {30, 33, 28, 32, 31, 29}, main_menu_return, main_backdrop_draw},
      {"exit confirmation", menu_open_quit_confirm, 0, 115, {23, 22}, main_menu_return, nullptr},
      {"end-game confirmation", [] { end_game_select(nullptr, {-1, 0}); }, 0, 114, {23, 22},
       pause_menu_return, ingame_backdrop_draw},
  };
  // Nothing is reset between rows, so each opener must overwrite what the page before it left. The
  // main menu, for instance, has to clear the start page's main_menu_return to reach its null back
  // handler.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.open();
    EXPECT_EQ(menu_current_page(), c.page);
    EXPECT_EQ(menu_state.title_string_id, c.title);
    EXPECT_EQ(Items(), c.items);
    EXPECT_EQ(menu_back_handler(), c.back);
    EXPECT_EQ(menu_state.draw_callback, c.draw);
    EXPECT_NE(menu_state.header_callback, nullptr);
  }
  // The pause menu's item 8 resumes as B does; the start page's A leads where B does.
  menu_open_pause_menu(0);
  EXPECT_EQ(menu_state.items[0].select_handler, pause_resume);
  menu_open_start_page();
  EXPECT_EQ(menu_state.alt_back_handler, main_menu_return);
}

TEST_F(HubPages, MainMenuItemsByPad) {
  enum PadKind { kSignedIn, kSignedOut, kNoPad };
  struct Case {
    const char* what;
    int32_t index;  // item position on the main menu
    PadKind pad;
    bool leaves_main_menu;
    int signin_requests;
    int achievement_screens;
    int32_t current_user;
  };
  // A signed-out pad gets a sign-in request and stays on the main menu, except for leaderboards,
  // which open without a current user. Achievements bring up the system's screen over the menu, so
  // the page does not change and no user is set. No pad means no request at all, yet exit still
  // opens its confirmation.
  const Case cases[] = {
      {"play, signed in", 0, kSignedIn, true, 0, 0, 0},
      {"play, signed out", 0, kSignedOut, false, 1, 0, -1},
      {"play, no pad", 0, kNoPad, false, 0, 0, -1},
      {"multiplayer, signed in", 1, kSignedIn, true, 0, 0, 0},
      {"multiplayer, signed out", 1, kSignedOut, false, 1, 0, -1},
      {"multiplayer, no pad", 1, kNoPad, false, 0, 0, -1},
      {"leaderboards, signed in", 2, kSignedIn, true, 0, 0, 0},
      {"leaderboards, signed out", 2, kSignedOut, true, 0, 0, -1},
      {"achievements, signed in", 3, kSignedIn, false, 0, 1, -1},
      {"achievements, signed out", 3, kSignedOut, false, 1, 0, -1},
      {"achievements, no pad", 3, kNoPad, false, 0, 0, -1},
      {"options, signed in", 4, kSignedIn, true, 0, 0, 0},
      {"options, signed out", 4, kSignedOut, false, 1, 0, -1},
      {"exit, no pad", 5, kNoPad, true, 0, 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new world for each row: the rows that expect -1 would otherwise see user 0 from an earlier
    // row.
    ProfileWorld world;
    screens = SystemScreens{};
    // With a stored record, play goes to the mode page without the save check that a fresh profile
    // gets.
    settings_mark_stored(0);
    const int32_t pad = c.pad == kSignedIn ? 0 : c.pad == kSignedOut ? 1 : -1;
    // Confirms what the pad numbers above rely on: slot 0 is signed in and slot 1 is not.
    ASSERT_NE(user_slot_get(0)->signin_state, 0);
    ASSERT_EQ(user_slot_get(1)->signin_state, 0);
    ChooseOnMainMenu(world, c.index, pad);
    EXPECT_EQ(menu_current_page() != 1, c.leaves_main_menu);
    EXPECT_EQ(screens.signin, c.signin_requests);
    EXPECT_EQ(screens.achievements, c.achievement_screens);
    EXPECT_EQ(session_get_current_user(), c.current_user);
  }
}

TEST_F(HubPages, PlayGoesToTheModePageDirectlyOrThroughTheSaveCheck) {
  {
    SCOPED_TRACE("stored record: the mode page at once");
    ProfileWorld world;
    // This call is the only difference in set-up between the two blocks.
    settings_mark_stored(0);
    ChooseOnMainMenu(world, 0, 0);
    EXPECT_EQ(menu_current_page(), 3);
  }
  {
    SCOPED_TRACE("fresh profile: the save check runs over the main menu's backdrop first");
    ProfileWorld world;
    ChooseOnMainMenu(world, 0, 0);
    EXPECT_EQ(menu_current_page(), 0);
    EXPECT_EQ(popup_dialog.backdrop_draw, main_menu_draw);
    // The bound of 100 frames turns a save that never finishes into a failed check instead of a
    // hang.
    for (int i = 0; i < 100 && menu_current_page() != 3; ++i) world.Frame();
    EXPECT_EQ(menu_current_page(), 3);
    EXPECT_EQ(settings_is_stored(0), 1) << "the first save landed";
  }
}

TEST_F(HubPages, ReturnsKeepTheCursorAndConfirmationsStartOnNo) {
  ProfileWorld world;
  struct Case {
    const char* what;
    void (*open)();
    int32_t page;
  };
  const Case cases[] = {
      {"main menu", [] { menu_open_main(0); }, 1},
      {"pause menu", [] { menu_open_pause_menu(0); }, 2},
      {"leaderboard list", [] { menu_open_leaderboard_list(0); }, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Opened with 0, which keeps the cursor. The second opening below must therefore find it on 2,
    // although the confirmation page had its own cursor on 0 in between.
    c.open();
    world.Frame(kInputDown);
    world.Frame(kInputDown);
    menu_open_quit_confirm();
    EXPECT_EQ(menu_get_cursor(), 0) << "confirmation pages start on their first item";
    c.open();
    EXPECT_EQ(menu_current_page(), c.page);
    EXPECT_EQ(menu_get_cursor(), 2);
  }
  // B and item 23 of both confirmations go back.
  menu_open_quit_confirm();
  world.Frame(kInputBack);
  EXPECT_EQ(menu_current_page(), 1);
  menu_open_quit_confirm();
  // A without moving first picks item 23, the first of {23, 22}, which goes back.
  world.Frame(kInputA, 0);
  EXPECT_EQ(menu_current_page(), 1);
  end_game_select(nullptr, {-1, 0});
  world.Frame(kInputBack);
  EXPECT_EQ(menu_current_page(), 2);
  end_game_select(nullptr, {-1, 0});
  world.Frame(kInputA, 0);
  EXPECT_EQ(menu_current_page(), 2);
}

TEST_F(HubPages, EveryButtonOnTheStartPageOpensTheMainMenuWhereItWasLeft) {
  ProfileWorld world;
  for (uint32_t button : {kInputA, kInputStart, kInputBack}) {
    SCOPED_TRACE(button);
    // The reset matters from the second round on: the cursor was left on 2, and two more steps
    // would take it to 4.
    menu_open_main(1);
    world.Frame(kInputDown);
    world.Frame(kInputDown);
    menu_open_start_page();
    world.Frame(button, 0);
    EXPECT_EQ(menu_current_page(), 1);
    EXPECT_EQ(menu_get_cursor(), 2);
  }
}

TEST_F(HubPages, LeaderboardListItemsOpenTheirBoardsAndComeBack) {
  struct Case {
    int32_t item;
    int32_t board;
  };
  // Board numbers follow neither the list order nor the item ids: 31 gives board 4 and 32 gives
  // board 3. The ids on either side of the range, 27 and 34, give -1.
  const Case cases[] = {{28, 1}, {29, 2}, {30, 0}, {31, 4}, {32, 3}, {33, 5}, {27, -1}, {34, -1}};
  for (const Case& c : cases) EXPECT_EQ(leaderboard_list_board(c.item), c.board) << c.item;

  ProfileWorld world;
  menu_open_main(1);
  world.Frame(kInputDown);
  world.Frame(kInputDown);
  world.Frame(kInputA, 0);
  ASSERT_EQ(menu_current_page(), 8);
  // Each round opens a board, returns with B and steps down once, so the cursor equals index at
  // the top of the loop only if the return kept it in place.
  for (int32_t index = 0; index < 6; ++index) {
    SCOPED_TRACE(index);
    ASSERT_EQ(menu_current_page(), 8);
    ASSERT_EQ(menu_get_cursor(), index);
    world.Frame(kInputA, 0);
    EXPECT_NE(menu_current_page(), 8) << "the item's board opened";
    EXPECT_EQ(menu_back_handler(), leaderboard_list_return);
    world.Frame(kInputBack, 0);
    world.Frame(kInputDown, 0);
  }
  world.Frame(kInputBack, 0);
  EXPECT_EQ(menu_current_page(), 1);
}

TEST_F(HubPages, ExitWaitsForQueuedWritesThenCloses) {
  ProfileWorld world({}, 30);
  // The read is finished first, so the save queued next is the only work the exit has to wait for.
  world.SettleQueueB();  // the start-up's read of the profile
  settings_save_for_user(0);  // just queued: lands 30 presents later
  // This takes five steps and an A, and the confirmation two presses more: eight frames in all,
  // few enough that the write is still pending at the first check.
  ChooseOnMainMenu(world, 5, 0);
  ASSERT_EQ(menu_state.title_string_id, 115);
  // Moves from item 23, which would go back, to item 22, which confirms the exit.
  world.Frame(kInputDown, 0);
  world.Frame(kInputA, 0);
  EXPECT_EQ(screens.closes, 0) << "the write is still on its way";
  // Stops at the first close and gives up after 50 frames, which is enough for a write that takes
  // 30 presents.
  for (int i = 0; i < 50 && screens.closes == 0; ++i) world.Frame();
  EXPECT_EQ(screens.closes, 1);
  EXPECT_EQ(settings_is_stored(0), 1) << "the write landed before the close";
}

}  // namespace hub_pages_test
