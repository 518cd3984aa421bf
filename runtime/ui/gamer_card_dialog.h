// The gamer card screen: a player's name and best rating per board, shown over the title when it
// asks for a player's card (XShowGamerCardUI), closed with B, Back or its Close button.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "runtime/online/online_service.h"
#include "runtime/ui/system_screen_dialog.h"

namespace zev::ui {

// The board's line on the card: its name, and the rating with its rank, or "-" for none.
struct GamerCardLine {
  std::string board;
  std::string rating;
  std::string rank;
};
GamerCardLine GamerCardLineOf(const online::GamerCard& card, uint32_t board);

// Buttons held per pad, so a button counts on the frame it goes down; the buttons down when the
// card opened (the A that asked for it) count only once released.
struct GamerCardPadState {
  uint16_t held[4] = {};
  uint16_t closing[4] = {};  // B or Back went down while the card was up; it closes on release
};
// Applies the buttons pad `pad` holds now; true when the card is to close: B or Back, pressed
// while the card was up, is released. Closing on the release leaves no press behind for the
// title, which takes the pads again once the card is gone.
bool GamerCardApplyPad(GamerCardPadState& state, uint32_t pad, uint16_t buttons);

class GamerCardDialog final : public SystemScreenDialog {
 public:
  // See SystemScreenDialog for on_close and read_pad.
  GamerCardDialog(ImGuiDrawer* drawer, online::GamerCard card, std::function<void()> on_close,
                  PadReader read_pad = {});
  ~GamerCardDialog() override;

  const online::GamerCard& card() const { return card_; }

 protected:
  void OnDraw(ImGuiIO& io) override;

 private:
  online::GamerCard card_;
  GamerCardPadState pads_;
};

}  // namespace zev::ui
