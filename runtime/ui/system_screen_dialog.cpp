#include "runtime/ui/system_screen_dialog.h"

#include "runtime/online/signin_screen.h"

namespace zev::ui {

SystemScreenDialog::SystemScreenDialog(ImGuiDrawer* drawer, std::function<void()> on_close,
                                       PadReader read_pad)
    : ImGuiDialog(drawer), on_close_(std::move(on_close)), read_pad_(std::move(read_pad)) {
  online::ReportSystemScreen(true);
}

SystemScreenDialog::~SystemScreenDialog() { online::ReportSystemScreen(false); }

uint16_t PadPressed(uint16_t (&held)[4], uint32_t pad, uint16_t buttons) {
  const uint16_t pressed = static_cast<uint16_t>(buttons & ~held[pad]);
  held[pad] = buttons;
  return pressed;
}

void SystemScreenDialog::ReadHeld(uint16_t (&held)[4]) const {
  for (uint32_t pad = 0; pad < 4; ++pad) held[pad] = ReadPad(pad);
}

bool SystemScreenDialog::BeginScreen(ImGuiIO& io, const char* title, float width, bool* open) {
  ImGui::SetNextWindowPos(ImVec2(io.DisplaySize.x * 0.5f, io.DisplaySize.y * 0.5f),
                          ImGuiCond_Always, ImVec2(0.5f, 0.5f));
  ImGui::SetNextWindowSize(ImVec2(io.DisplaySize.x * width, 0.0f), ImGuiCond_Always);
  if (ImGui::Begin(title, open,
                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoCollapse |
                       ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove)) {
    return true;
  }
  ImGui::End();
  return false;
}

void SystemScreenDialog::EndScreen(bool open) {
  ImGui::End();
  if (open || close_requested_) return;
  close_requested_ = true;
  if (on_close_) on_close_();
}

}  // namespace zev::ui
