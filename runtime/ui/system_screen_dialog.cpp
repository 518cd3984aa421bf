#include "runtime/ui/system_screen_dialog.h"

#include <SDL2/SDL.h>

#include "runtime/kernel/xinput.h"
#include "runtime/online/signin_screen.h"

namespace zev::ui {

namespace {

constexpr uint16_t kCloseButtons = kernel::kXInputB | kernel::kXInputBack;

bool KeyHeld(const ImGuiIO& io, ImGuiKey key) {
  const int index = io.KeyMap[key];
  return index >= 0 && index < static_cast<int>(IM_ARRAYSIZE(io.KeysDown)) && io.KeysDown[index];
}

}  // namespace

uint16_t PadPressed(uint16_t (&held)[4], uint32_t pad, uint16_t buttons) {
  const uint16_t pressed = static_cast<uint16_t>(buttons & ~held[pad]);
  held[pad] = buttons;
  return pressed;
}

uint16_t ScreenApplyPad(ScreenPadState& state, uint32_t pad, uint16_t buttons, bool* close) {
  if (pad >= 4) return 0;
  const uint16_t pressed = PadPressed(state.held, pad, buttons);
  state.closing[pad] = static_cast<uint16_t>(state.closing[pad] | (pressed & kCloseButtons));
  if ((state.closing[pad] & ~buttons) != 0 && close != nullptr) *close = true;
  return pressed;
}

SystemScreenDialog::SystemScreenDialog(ImGuiDrawer* drawer,
                                       std::shared_ptr<const SystemScreenLook> look,
                                       std::function<void()> on_close, PadReader read_pad,
                                       bool report)
    : ImGuiDialog(drawer),
      look_(look ? std::move(look) : std::make_shared<const SystemScreenLook>()),
      on_close_(std::move(on_close)),
      read_pad_(std::move(read_pad)),
      report_(report) {
  RestartPads();
  if (report_) online::ReportSystemScreen(true);
}

SystemScreenDialog::~SystemScreenDialog() {
  if (report_) online::ReportSystemScreen(false);
}

SystemScreenDialog::Input SystemScreenDialog::ReadInput(const ImGuiIO& io, size_t field_begin,
                                                       size_t field_end) {
  Input input;
  if (read_pad_) {
    for (uint32_t pad = 0; pad < 4; ++pad) {
      input.pressed[pad] = ScreenApplyPad(pads_, pad, read_pad_(pad), &input.close);
    }
  }
  // With pads, pad 0's buttons carry the keyboard's up and down keys too, in the order they were
  // typed among its other keys (InputSystem::ScreenButtons). Without, the screen reads the arrow
  // keys itself.
  const bool up = !read_pad_ && KeyHeld(io, ImGuiKey_UpArrow);
  const bool down = !read_pad_ && KeyHeld(io, ImGuiKey_DownArrow);
  if (up && !arrows_down_[0]) input.pressed[0] |= kernel::kXInputDpadUp;
  if (down && !arrows_down_[1]) input.pressed[0] |= kernel::kXInputDpadDown;
  arrows_down_[0] = up;
  arrows_down_[1] = down;
  // Escape is pad 0's Start to the title: closing on its release leaves no Start behind. Read
  // in the order typed, so an Escape a text field took is never the screen's.
  const std::vector<TypedEvent>& keys = typed();
  for (size_t i = 0; i < keys.size(); ++i) {
    const TypedEvent& key = keys[i];
    if ((i >= field_begin && i < field_end) || key.kind == TypedEvent::Kind::kText ||
        key.scancode != SDL_SCANCODE_ESCAPE) {
      continue;
    }
    if (key.kind == TypedEvent::Kind::kKeyDown) {
      escape_down_ = true;
    } else if (escape_down_) {
      escape_down_ = false;
      input.close = true;
      input.close_key = SDL_SCANCODE_ESCAPE;
    }
  }
  return input;
}

void SystemScreenDialog::RestartPads() {
  if (!read_pad_) return;
  for (uint32_t pad = 0; pad < 4; ++pad) pads_.held[pad] = read_pad_(pad);
}

void SystemScreenDialog::DiscardCloses() {
  for (uint16_t& closing : pads_.closing) closing = 0;
  escape_down_ = false;
}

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

void SystemScreenDialog::EndScreen(bool open) {
  ImGui::End();
  if (open || close_requested_) return;
  close_requested_ = true;
  if (on_close_) on_close_();
}

}  // namespace zev::ui
