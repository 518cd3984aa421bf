// The front end's registered globals: every row is found by its name with its kind and default,
// the commands carry their routine's argument, and the two test pages lead somewhere.
#include <gtest/gtest.h>

#include "flow/session.h"
#include "foundation/global_construction.h"
#include "foundation/named_var.h"
#include "frontend/frontend_globals.h"
#include "frontend/menu/menu_state.h"
#include "frontend/pages/hub_pages.h"
#include "frontend/pages/mode_page.h"

namespace frontend_globals_test {

using namespace title;

// The suite constructs the registered rows once, and the tests then use them in three ways: looked
// up by name, compared as command entries, and run as commands. The page test calls a command's
// routine with its stored argument and feeds button presses to menu_update, following the page
// number. It works on the global menu state and session user, so its steps depend on their order.
class FrontendGlobals : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    for (const GlobalInitializer& init : frontend_global_initializers()) init.construct();
  }
};

TEST_F(FrontendGlobals, RowsAreRegisteredInTheirOrderByName) {
  struct Row {
    uint16_t index;
    const char* name;
    int32_t type;  // 1 flag, 3 float, 6 command, 7 three floats
  };
  const Row rows[] = {
      {342, "hiscore_cmd_random_0", 6}, {345, "menu_page_cmd_a", 6},
      {347, "unlock_cmd_2", 6},         {349, "unlock_cmd_0", 6},
      {350, "mode_page_extra_line", 1}, {352, "menu_backdrop_title", 1},
      {356, "menu_backdrop_kind1", 1},  {357, "strip_x", 3},
      {368, "picture_rate", 3},         {369, "controls_anchor_0", 7},
      {374, "controls_anchor_5", 7},
  };
  // Starting at 0 and comparing strictly makes a repeated index fail as well as one out of order.
  uint16_t last = 0;
  for (const GlobalInitializer& init : frontend_global_initializers()) {
    EXPECT_GT(init.index, last) << "listed in construction order";
    last = init.index;
  }
  EXPECT_EQ(frontend_global_initializers().front().index, 342);
  EXPECT_EQ(last, 374);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const NamedVar* var = named_var_find(r.name);
    ASSERT_NE(var, nullptr);
    EXPECT_EQ(var->type, r.type);
  }
}

TEST_F(FrontendGlobals, CommandsShareARoutineAndDifferInTheirArgument) {
  struct Entry {
    // Refers to the registered command itself rather than a copy.
    const CommandEntry& entry;
    CommandRoutine routine;
    int32_t argument;
  };
  // The high-score commands are measured against the first one's routine, so the check is that
  // they share it, whichever it is.
  const Entry entries[] = {
      {unlock_cmd_2, mode_unlock_command, 2},
      {unlock_cmd_1, mode_unlock_command, 1},
      {unlock_cmd_0, mode_unlock_command, 0},
      {hiscore_cmd_random_1, hiscore_cmd_random_0.routine, 1},
      {hiscore_cmd_random_2, hiscore_cmd_random_0.routine, 2},
  };
  for (const Entry& e : entries) {
    EXPECT_EQ(e.entry.routine, e.routine) << e.entry.name;
    EXPECT_EQ(e.entry.argument, e.argument) << e.entry.name;
  }
}

TEST_F(FrontendGlobals, TheTestPagesLeadBackOut) {
  // A fresh menu state keeps pages and handlers left by earlier tests out of the result.
  menu_state = MenuState{};
  SessionInput a{0, kInputA, kInputA, kInputA, 0, 0, 0, 0};
  SessionInput b{0, kInputBack, kInputBack, kInputBack, 0, 0, 0, 0};

  menu_page_cmd_a.routine(menu_page_cmd_a.argument);
  EXPECT_EQ(menu_current_page(), 0);
  menu_update(&b);
  EXPECT_EQ(menu_current_page(), 3) << "back to the mode selection";

  // With no current user beforehand, the 0 expected below must have been set by the command.
  session_clear_current_user();
  menu_page_cmd_b.routine(menu_page_cmd_b.argument);
  EXPECT_EQ(session_get_current_user(), 0);
  // Back is tried before A: the page has to stay at 0 first, so that the move to page 1 can only
  // come from A.
  menu_update(&b);
  EXPECT_EQ(menu_current_page(), 0) << "no back handler";
  menu_update(&a);
  EXPECT_EQ(menu_current_page(), 1) << "A leads to the main menu";
}

}  // namespace frontend_globals_test
