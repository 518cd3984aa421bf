/*
 * Turns typed keys and sampled pad buttons into one frame's Input, and frames a full-screen ImGui
 * window for the screens built on it. Presses are found by comparing with the last sample, while
 * closing waits for the release of B, Back or Escape. A derived screen reads its input, draws
 * between BeginScreen and EndScreen, and hands the same Input to EndScreen, which acts on a close
 * once.
 */
#include "runtime/ui/system_screen_dialog.h"

#include <SDL2/SDL.h>

#include "runtime/kernel/xinput.h"
#include "runtime/online/signin_screen.h"

namespace zev::ui {

namespace {

constexpr uint16_t kCloseButtons = kernel::kXInputB | kernel::kXInputBack;

// An unmapped key has index -1, so the range is tested before KeysDown is read.
bool KeyHeld(const ImGuiIO& io, ImGuiKey key) {
  const int index = io.KeyMap[key];
  return index >= 0 && index < static_cast<int>(IM_ARRAYSIZE(io.KeysDown)) && io.KeysDown[index];
}

}  // namespace

// Keeps the bits that are new since the last sample: held 0x1 and buttons 0x3 give 0x2. The caller
// must keep pad below 4.
uint16_t PadPressed(uint16_t (&held)[4], uint32_t pad, uint16_t buttons) {
  const uint16_t pressed = static_cast<uint16_t>(buttons & ~held[pad]);
  held[pad] = buttons;
  return pressed;
}

// A close button pressed here is remembered in closing and closes when a later sample lacks it.
// One already held when the screen opened is in held, never counts as pressed, and so does not
// close on its release. The flag is set but never cleared, so an earlier close survives.
uint16_t ScreenApplyPad(ScreenPadState& state, uint32_t pad, uint16_t buttons, bool* close) {
  if (pad >= 4) return 0;
  const uint16_t pressed = PadPressed(state.held, pad, buttons);
  state.closing[pad] = static_cast<uint16_t>(state.closing[pad] | (pressed & kCloseButtons));
  if ((state.closing[pad] & ~buttons) != 0 && close != nullptr) *close = true;
  return pressed;
}

SystemScreenDialog::SystemScreenDialog(ImGuiDrawer* drawer,
                                       std::shared_ptr<const SystemScreenLook> look,
                                       std::function<void()> on_close, ScreenPads pads,
                                       bool report)
    : ImGuiDialog(drawer),
      look_(look ? std::move(look) : std::make_shared<const SystemScreenLook>()),
      on_close_(std::move(on_close)),
      pads_(std::move(pads)),
      report_(report) {
  // Takes the buttons held now as the starting sample, so the press that opened the screen does
  // not act inside it.
  RestartPads();
  // Paired with the destructor's report, under the same report_ flag.
  if (report_) online::ReportSystemScreen(true);
}

SystemScreenDialog::~SystemScreenDialog() {
  if (report_) online::ReportSystemScreen(false);
}

SystemScreenDialog::Input SystemScreenDialog::ReadInput(const ImGuiIO& io) {
  Input input;
  for (const TypedEvent& key : typed()) ReadKey(key, input);
  ReadPads(io, input);
  return input;
}

// A release counts just when its key-down was seen here, so an Escape pressed before the screen
// began reading does not close it.
void SystemScreenDialog::ReadKey(const TypedEvent& key, Input& input) {
  if (key.kind == TypedEvent::Kind::kText || key.scancode != SDL_SCANCODE_ESCAPE) return;
  if (key.kind == TypedEvent::Kind::kKeyDown) {
    escape_down_ = true;
  } else if (escape_down_) {
    escape_down_ = false;
    input.close = true;
    input.close_key = SDL_SCANCODE_ESCAPE;
  }
}

void SystemScreenDialog::ReadPads(const ImGuiIO& io, Input& input) {
  if (pads_.read) {
    for (uint32_t pad = 0; pad < 4; ++pad) {
      input.pressed[pad] |= ScreenApplyPad(pad_state_, pad, pads_.read(pad), &input.close);
    }
  }
  // With pads, pad 0's buttons carry the keyboard's up and down keys too, in the order they were
  // typed among its other keys (InputSystem::ScreenButtons). Without, the screen reads the arrow
  // keys itself.
  const bool up = !pads_.read && KeyHeld(io, ImGuiKey_UpArrow);
  const bool down = !pads_.read && KeyHeld(io, ImGuiKey_DownArrow);
  // Fires on the frame the arrow goes down; arrows_down_ carries the last state, so holding it
  // moves once.
  if (up && !arrows_down_[0]) input.pressed[0] |= kernel::kXInputDpadUp;
  if (down && !arrows_down_[1]) input.pressed[0] |= kernel::kXInputDpadDown;
  arrows_down_[0] = up;
  arrows_down_[1] = down;
}

// Tells take which key-downs came at or after index, leaving out auto-repeats, and returns what it
// gives back. For A, F2 and R typed in that order, index 1 lists F2 and R.
std::vector<uint16_t> SystemScreenDialog::TakePressesTypedBefore(size_t index) {
  if (!pads_.take) return {};
  std::vector<int> after;
  const std::vector<TypedEvent>& keys = typed();
  for (size_t i = index; i < keys.size(); ++i) {
    if (keys[i].kind == TypedEvent::Kind::kKeyDown && !keys[i].repeat) {
      after.push_back(keys[i].scancode);
    }
  }
  return pads_.take(after);
}

bool SystemScreenDialog::Closes(uint16_t pressed) { return (pressed & kCloseButtons) != 0; }

// Resets the held sample alone; closes already under way are left to DiscardCloses.
void SystemScreenDialog::RestartPads() {
  if (!pads_.read) return;
  for (uint32_t pad = 0; pad < 4; ++pad) pad_state_.held[pad] = pads_.read(pad);
}

// A close button still down stays in held, so its release no longer closes the screen.
void SystemScreenDialog::DiscardCloses() {
  for (uint16_t& closing : pad_state_.closing) closing = 0;
  escape_down_ = false;
}

// The painter draws into this window's draw list, so it is for use before the matching EndScreen.
SystemScreenPainter SystemScreenDialog::BeginScreen(ImGuiIO& io, const char* id) {
  ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f), ImGuiCond_Always);
  ImGui::SetNextWindowSize(io.DisplaySize, ImGuiCond_Always);
  ImGui::SetNextWindowBgAlpha(0.0f);
  // Focused, so the overlay layer claims the keyboard and the title's input rests.
  ImGui::SetNextWindowFocus();
  ImGui::Begin(id, nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings |
                   ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoBringToFrontOnFocus);
  SystemScreenPainter painter(*look_, ImGui::GetWindowDrawList(), io.DisplaySize);
  painter.DimBackground();
  return painter;
}

void SystemScreenDialog::EndScreen(const Input& input) {
  // Ahead of the early return, since Begin needs its End in every frame.
  ImGui::End();
  if (!input.close || close_requested_) return;
  // Set before the callbacks, so a close runs them once.
  close_requested_ = true;
  // The presses typed after the one that closed the screen are the title's, which has the pads
  // once the screen is gone.
  if (pads_.hand_on) pads_.hand_on(input.close_key);
  if (on_close_) on_close_();
}

}  // namespace zev::ui
