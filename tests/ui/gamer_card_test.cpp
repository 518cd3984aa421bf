// The gamer card: what the service puts on a player's card, the lines the screen shows, that the
// card reaches the shell's screen, and its closing by B or Back without a press left behind.
#include <gtest/gtest.h>

#include "runtime/kernel/xinput.h"
#include "runtime/online/online_service.h"
#include "runtime/online/signin_screen.h"
#include "runtime/ui/gamer_card_dialog.h"
#include "tests/support/e2e.h"

namespace gamer_card_test {

namespace k = zev::kernel;
namespace online = zev::online;

TEST(GamerCard, ARowsPlayerGetsTheirNameAndBestRatingPerBoardOnTheScreen) {
  prismora::test::TempDir root;
  prismora::test::WriteFile(root.path() / "online" / "leaderboards.txt",
                            "0 A000000000000001 48250 1 Ada\n0 B000000000000002 51900 2 Bob\n"
                            "3 A000000000000001 7710 3 Ada\n");
  online::OnlineServiceOptions options;
  options.user_data_root = root.path();
  online::OnlineService service(options);
  std::vector<online::GamerCard> shown;
  online::SetGamerCardScreenOpener([&](const online::GamerCard& card) {
    shown.push_back(card);
    return true;
  });
  EXPECT_EQ(service.ShowGamerCard(0, 0xA000000000000001ull), 0u);
  EXPECT_EQ(service.ShowGamerCard(4, 0xA000000000000001ull), k::kErrorInvalidParameter);
  online::SetGamerCardScreenOpener(nullptr);
  EXPECT_EQ(service.ShowGamerCard(0, 0xA000000000000001ull), k::kErrorFunctionFailed)
      << "no screen to show it on";
  ASSERT_EQ(shown.size(), 1u);
  const online::GamerCard& card = shown[0];
  EXPECT_EQ(card.name, "Ada");
  struct Line {
    uint32_t board;
    const char *name, *rating, *rank;
  };
  // The look names the boards as the title does; a board it has no name for is numbered.
  zev::ui::SystemScreenLook look;
  look.board_names = {"Blitz", "Classic", "Gauntlet"};
  const Line lines[] = {{0, "Blitz", "48250", "2"},
                        {1, "Classic", "-", "-"},
                        {3, "Board 4", "7710", "1"}};
  for (const Line& l : lines) {
    SCOPED_TRACE(l.name);
    const zev::ui::GamerCardLine line = zev::ui::GamerCardLineOf(card, l.board, look);
    EXPECT_EQ(line.board, l.name);
    EXPECT_EQ(line.rating, l.rating);
    EXPECT_EQ(line.rank, l.rank);
  }
}

TEST(SystemScreenPads, BOrBackClosesOnItsReleaseAndPressesCountOnce) {
  zev::ui::ScreenPadState state;
  state.held[0] = k::kXInputA;  // the A that asked for the screen is still down
  struct Step {
    const char* what;
    uint32_t pad;
    uint16_t buttons;
    uint16_t pressed;
    bool closes;
  };
  const Step steps[] = {
      {"the A that opened it is released", 0, 0, 0, false},
      {"A again is a press", 0, k::kXInputA, k::kXInputA, false},
      {"held, it is no press", 0, k::kXInputA, 0, false},
      {"B goes down on pad 2", 2, k::kXInputB, k::kXInputB, false},
      {"held", 2, k::kXInputB, 0, false},
      {"released: the screen closes", 2, 0, 0, true},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    bool close = false;
    EXPECT_EQ(zev::ui::ScreenApplyPad(state, s.pad, s.buttons, &close), s.pressed);
    EXPECT_EQ(close, s.closes);
  }
  zev::ui::ScreenPadState back;
  bool close = false;
  zev::ui::ScreenApplyPad(back, 3, k::kXInputBack, &close);
  EXPECT_FALSE(close);
  zev::ui::ScreenApplyPad(back, 3, 0, &close);
  EXPECT_TRUE(close);
  close = false;
  EXPECT_EQ(zev::ui::ScreenApplyPad(back, 4, k::kXInputB, &close), 0) << "no pad 5";
  EXPECT_FALSE(close);
}

}  // namespace gamer_card_test
