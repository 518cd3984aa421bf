// What the system's screens over the title (the sign-in screen, the achievements, the gamer card)
// share: a screen over the whole display in the look the program handed in, driven by the pads'
// device buttons and the keyboard, and one call of the owner's close routine when the player
// closes it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "runtime/ui/imgui_drawer.h"
#include "runtime/ui/system_screen_look.h"

namespace zev::ui {

// The buttons of pad `pad` (0..3) that went down since its last reading, and remembers `buttons`
// as held: a button counts once, on the frame it goes down.
uint16_t PadPressed(uint16_t (&held)[4], uint32_t pad, uint16_t buttons);

// The pads as a screen reads them: presses counted on the frame they go down, and the closing
// buttons (B, Back) counted on their release, so the press that closes a screen is not left
// behind for the title, which takes the pads again once the screen is gone. Buttons down when the
// screen opened (the press that asked for it) count only once released.
struct ScreenPadState {
  uint16_t held[4] = {};
  uint16_t closing[4] = {};  // B or Back went down while the screen was up
};
// Applies the buttons pad `pad` holds now: returns the buttons that went down, and sets *close
// when a closing button pressed while the screen was up is released. Pads above 3 do nothing.
uint16_t ScreenApplyPad(ScreenPadState& state, uint32_t pad, uint16_t buttons, bool* close);

class SystemScreenDialog : public ImGuiDialog {
 public:
  // One sample of a pad's buttons for the screen, whether or not the title takes input: every
  // press since the last sample shows (InputSystem::ScreenButtons).
  using PadReader = std::function<uint16_t(uint32_t pad)>;

 protected:
  // on_close runs on the presenting thread when the player closes the screen; the owner then
  // destroys the dialog on the UI thread. read_pad may be empty: no pad driving. look may be
  // null: ImGui's letters, English. report: tell the title of the screen while it exists (the
  // shell reports the overlays it opens with its keys itself).
  SystemScreenDialog(ImGuiDrawer* drawer, std::shared_ptr<const SystemScreenLook> look,
                     std::function<void()> on_close, PadReader read_pad, bool report = true);
  // Subclasses Detach() first in their own destructors.
  ~SystemScreenDialog() override;

  const SystemScreenLook& look() const { return *look_; }
  bool has_pads() const { return static_cast<bool>(read_pad_); }

  // One frame's input: the presses of every pad (the keyboard's keys reach the screen through
  // pad 0's key map, the keys of the left stick's up and down as the d-pad's; without pads the
  // arrow keys join pad 0 as the d-pad), and whether the player
  // closed the screen (B or Back released on a pad, or Escape released). The frame's keys from
  // field_begin up to field_end (of typed()) went to a text field, not to the screen.
  struct Input {
    uint16_t pressed[4] = {};
    bool close = false;
    int close_key = -1;  // the key that closed it outside the pads (Escape's scancode); -1: none
  };
  Input ReadInput(const ImGuiIO& io, size_t field_begin = 0, size_t field_end = 0);
  // Forgets the closing presses so far (B, Back, Escape), while the keyboard types into the
  // screen: those keys then edit the text, and their release must not close it.
  void DiscardCloses();
  // Takes the pads as they are now as held, as when the screen opened: a button still down
  // counts only once released.
  void RestartPads();

  // Begins a window over the whole display that takes the keyboard, dims the title's picture and
  // gives the painter for it; ends with EndScreen.
  SystemScreenPainter BeginScreen(ImGuiIO& io, const char* id);
  // Ends the window; the first time `open` is false, runs on_close.
  void EndScreen(bool open);
  bool close_requested() const { return close_requested_; }

 private:
  std::shared_ptr<const SystemScreenLook> look_;
  std::function<void()> on_close_;
  PadReader read_pad_;
  ScreenPadState pads_;
  bool escape_down_ = false;
  bool arrows_down_[2] = {};
  bool report_;
  bool close_requested_ = false;
};

}  // namespace zev::ui
