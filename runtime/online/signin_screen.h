// What XShowSigninUI, XShowAchievementsUI and XShowGamerCardUI reach: the shell registers the screen that opens, and every overlay that
// takes the input over the title reports itself, so the title hears of it as a system screen.
#pragma once

#include <cstdint>
#include <functional>

namespace zev::online {

struct GamerCard;

// The routine XShowSigninUI runs to open the screen; it answers false when it cannot. Null: no
// screen (the call then fails).
void SetSigninScreenOpener(std::function<bool()> opener);

// The routine XShowAchievementsUI runs to open the achievements screen of user `user` (0..3);
// false when it cannot. Null: no screen (the call then fails).
void SetAchievementsScreenOpener(std::function<bool(uint32_t user)> opener);

// The routine XShowGamerCardUI runs to show a player's card; false when it cannot. Null: no
// screen (the call then fails).
void SetGamerCardScreenOpener(std::function<bool(const GamerCard& card)> opener);
// Shows the card through the registered opener; false when there is none or it could not.
bool OpenGamerCardScreen(const GamerCard& card);

// A system screen over the title was shown (true) or closed (false). Each caller reports its own
// screen's changes only, a close after each show; notification 9 is raised on the active service
// with 1 when the first screen comes up and with 0 when the last one closes.
void ReportSystemScreen(bool shown);

// The game window gained (true) or lost (false) the focus. Without it another program's window
// is in front of the game, which the title hears as a system screen until the focus returns.
// Repeated reports of the same state count once.
void ReportWindowFocus(bool focused);

}  // namespace zev::online
