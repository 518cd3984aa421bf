// The gamer card screen: a player's name and best score with its rank per board, shown over the
// title when it asks for a player's card (XShowGamerCardUI), closed with B, Back or Escape.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "runtime/online/online_service.h"
#include "runtime/ui/system_screen_dialog.h"

namespace zev::ui {

// The board's line on the card: its name as the look gives it, and the score with its rank, or
// "-" for none.
struct GamerCardLine {
  std::string board;
  std::string rating;
  std::string rank;
};
GamerCardLine GamerCardLineOf(const online::GamerCard& card, uint32_t board,
                              const SystemScreenLook& look);

class GamerCardDialog final : public SystemScreenDialog {
 public:
  // See SystemScreenDialog for look, on_close and pads.
  GamerCardDialog(ImGuiDrawer* drawer, online::GamerCard card,
                  std::shared_ptr<const SystemScreenLook> look, std::function<void()> on_close,
                  ScreenPads pads = {});
  ~GamerCardDialog() override;

  const online::GamerCard& card() const { return card_; }

 protected:
  void OnDraw(ImGuiIO& io) override;

 private:
  online::GamerCard card_;
};

}  // namespace zev::ui
