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
  const Line lines[] = {{0, "Board 1", "48250", "2"},
                        {1, "Board 2", "-", "-"},
                        {3, "Board 4", "7710", "1"}};
  for (const Line& l : lines) {
    SCOPED_TRACE(l.name);
    const zev::ui::GamerCardLine line = zev::ui::GamerCardLineOf(card, l.board);
    EXPECT_EQ(line.board, l.name);
    EXPECT_EQ(line.rating, l.rating);
    EXPECT_EQ(line.rank, l.rank);
  }
}

TEST(GamerCard, BOrBackClosesTheCardOnItsRelease) {
  zev::ui::GamerCardPadState state;
  state.held[0] = k::kXInputA;  // the A that asked for the card is still down
  struct Step {
    const char* what;
    uint32_t pad;
    uint16_t buttons;
    bool closes;
  };
  const Step steps[] = {
      {"the A that opened it is released", 0, 0, false},
      {"A on the card does nothing", 0, k::kXInputA, false},
      {"B goes down on pad 2", 2, k::kXInputB, false},
      {"held", 2, k::kXInputB, false},
      {"released: the card closes", 2, 0, true},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    EXPECT_EQ(zev::ui::GamerCardApplyPad(state, s.pad, s.buttons), s.closes);
  }
  zev::ui::GamerCardPadState back;
  EXPECT_FALSE(zev::ui::GamerCardApplyPad(back, 3, k::kXInputBack));
  EXPECT_TRUE(zev::ui::GamerCardApplyPad(back, 3, 0));
  EXPECT_FALSE(zev::ui::GamerCardApplyPad(back, 4, k::kXInputB)) << "no pad 5";
}

}  // namespace gamer_card_test
