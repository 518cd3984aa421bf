// What the system's screens over the title (the sign-in screen, the gamer card) share: a centred
// window, the pads' device buttons to drive it, the title told of it as a system screen while it
// exists, and one call of the owner's close routine when the player closes it.
#pragma once

#include <cstdint>
#include <functional>

#include "runtime/ui/imgui_drawer.h"

namespace zev::ui {

// The buttons of pad `pad` (0..3) that went down since its last reading, and remembers `buttons`
// as held: a button counts once, on the frame it goes down.
uint16_t PadPressed(uint16_t (&held)[4], uint32_t pad, uint16_t buttons);

class SystemScreenDialog : public ImGuiDialog {
 public:
  // The buttons a pad's device holds, whether or not the title takes input.
  using PadReader = std::function<uint16_t(uint32_t pad)>;

 protected:
  // on_close runs on the presenting thread when the player closes the screen; the owner then
  // destroys the dialog on the UI thread. read_pad may be empty: no pad driving.
  SystemScreenDialog(ImGuiDrawer* drawer, std::function<void()> on_close, PadReader read_pad);
  // Subclasses Detach() first in their own destructors.
  ~SystemScreenDialog() override;

  bool has_pads() const { return static_cast<bool>(read_pad_); }
  uint16_t ReadPad(uint32_t pad) const { return read_pad_ ? read_pad_(pad) : 0; }
  // The buttons every pad holds now, so the ones down when the screen opened (the press that
  // asked for it) count only once released.
  void ReadHeld(uint16_t (&held)[4]) const;

  // Begins the window centred, `width` a fraction of the display's; false (the window already
  // ended) when there is nothing to draw.
  bool BeginScreen(ImGuiIO& io, const char* title, float width, bool* open);
  // Ends the window; the first time `open` is false, runs on_close.
  void EndScreen(bool open);

 private:
  std::function<void()> on_close_;
  PadReader read_pad_;
  bool close_requested_ = false;
};

}  // namespace zev::ui
