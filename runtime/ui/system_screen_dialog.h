// What the system's screens over the title (the sign-in screen, the achievements, the gamer card)
// share: a screen over the whole display in the look the program handed in, driven by the pads'
// device buttons and the keyboard, and one call of the owner's close routine when the player
// closes it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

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

// How a system screen reaches the pads, through the input system's operations for the screens;
// each may be empty (all empty: no pad driving, the arrow keys move the list).
struct ScreenPads {
  // One sample of a pad's buttons for the screen, whether or not the title takes input: every
  // press since the last sample shows (InputSystem::ScreenButtons).
  std::function<uint16_t(uint32_t pad)> read;
  // Gives up pad 0's presses the sample has not shown but those of keep_keys, the keys typed
  // after a text field's start or end, and gives the buttons of each, oldest first
  // (InputSystem::TakeScreenPresses).
  std::function<std::vector<uint16_t>(const std::vector<int>& keep_keys)> take;
  // The screen closed: the presses not shown yet go to the title, which has the pads next
  // (InputSystem::HandScreenPressesToTitle). close_key: the key that closed it outside the
  // pads (Escape), or -1.
  std::function<void(int close_key)> hand_on;
};

class SystemScreenDialog : public ImGuiDialog {
 protected:
  // on_close runs on the presenting thread when the player closes the screen; the owner then
  // destroys the dialog on the UI thread. look may be null: ImGui's letters, English. report:
  // tell the title of the screen while it exists (the shell reports the overlays it opens with
  // its keys itself).
  SystemScreenDialog(ImGuiDrawer* drawer, std::shared_ptr<const SystemScreenLook> look,
                     std::function<void()> on_close, ScreenPads pads, bool report = true);
  // Subclasses Detach() first in their own destructors.
  ~SystemScreenDialog() override;

  const SystemScreenLook& look() const { return *look_; }
  bool has_pads() const { return static_cast<bool>(pads_.read); }

  // One frame's input: the presses of every pad (the keyboard's keys reach the screen through
  // pad 0's key map, the keys of the left stick's up and down as the d-pad's; without pads the
  // arrow keys join pad 0 as the d-pad), and whether the player closed the screen (B or Back
  // released on a pad, or Escape released).
  struct Input {
    uint16_t pressed[4] = {};
    bool close = false;
    int close_key = -1;  // the key that closed it outside the pads (Escape's scancode); -1: none
  };
  // ReadKey over the frame's keys, then ReadPads.
  Input ReadInput(const ImGuiIO& io);
  // One of the frame's keys, in the order typed, that is the screen's (a text field's are not):
  // Escape released after its press closes the screen (Escape is pad 0's Start to the title, so
  // closing on its release leaves no Start behind).
  void ReadKey(const TypedEvent& key, Input& input);
  // One sample of the pads into input.
  void ReadPads(const ImGuiIO& io, Input& input);
  // Gives up pad 0's presses not shown yet but those of the frame's keys typed after
  // typed()[index] (ScreenPads::take), and gives the buttons of each, oldest first: the presses
  // typed before a text field starts, which the screen applies first, or those typed into it.
  std::vector<uint16_t> TakePressesTypedBefore(size_t index);
  // Whether the buttons hold one that closes a screen (B, Back).
  static bool Closes(uint16_t pressed);
  // Forgets the closing presses so far (B, Back, Escape), while the keyboard types into the
  // screen: those keys then edit the text, and their release must not close it.
  void DiscardCloses();
  // Takes the pads as they are now as held, as when the screen opened: a button still down
  // counts only once released.
  void RestartPads();

  // Begins a window over the whole display that takes the keyboard, dims the title's picture and
  // gives the painter for it; ends with EndScreen.
  SystemScreenPainter BeginScreen(ImGuiIO& io, const char* id);
  // Ends the window. The first time input.close is set, the presses not read yet go to the title
  // (ScreenPads::hand_on: they were typed after the close) and on_close runs.
  void EndScreen(const Input& input);
  bool close_requested() const { return close_requested_; }

 private:
  std::shared_ptr<const SystemScreenLook> look_;
  std::function<void()> on_close_;
  ScreenPads pads_;
  ScreenPadState pad_state_;
  bool escape_down_ = false;
  bool arrows_down_[2] = {};
  bool report_;
  bool close_requested_ = false;
};

}  // namespace zev::ui
