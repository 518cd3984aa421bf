#include "runtime/ui/signin_dialog.h"

#include <imgui_stdlib.h>

#include <algorithm>

#include <fmt/format.h>

#include "runtime/kernel/xinput.h"
#include "runtime/ui/settings_pages.h"

namespace zev::ui {

namespace {

constexpr const char* kPadNames[] = {"Pad 1", "Pad 2", "Pad 3", "Pad 4"};

std::string PadText(int32_t pad) { return pad < 0 ? "-" : kPadNames[pad]; }

}  // namespace

bool SigninApplyPad(SigninPadState& state, online::OnlineService& service, uint32_t pad,
                    uint16_t buttons, std::string* status) {
  if (pad >= 4) return false;
  const uint16_t pressed = PadPressed(state.held, pad, buttons);
  const std::vector<online::ProfileView> profiles = service.Profiles();
  const int count = static_cast<int>(profiles.size());
  if (count == 0) return (pressed & (kernel::kXInputB | kernel::kXInputBack)) != 0;
  state.selected = std::clamp(state.selected, 0, count - 1);
  if (pressed & kernel::kXInputDpadUp) state.selected = (state.selected + count - 1) % count;
  if (pressed & kernel::kXInputDpadDown) state.selected = (state.selected + 1) % count;
  const online::ProfileView& chosen = profiles[state.selected];
  if (pressed & kernel::kXInputA) {
    service.SignIn(pad, chosen.xuid);
    if (status != nullptr) *status = fmt::format("{} signed in on {}", chosen.name, kPadNames[pad]);
  }
  if (pressed & kernel::kXInputX) {
    service.SignOut(pad);
    if (status != nullptr) *status = fmt::format("{} signed out", kPadNames[pad]);
  }
  return (pressed & (kernel::kXInputB | kernel::kXInputBack)) != 0;
}

SigninDialog::SigninDialog(ImGuiDrawer* drawer, online::OnlineService* service,
                           std::function<void()> on_close, PadReader read_pad)
    : SystemScreenDialog(drawer, std::move(on_close), std::move(read_pad)), service_(service) {
  ReadHeld(pads_.held);
  Attach();
}

SigninDialog::~SigninDialog() { Detach(); }

void SigninDialog::OnDraw(ImGuiIO& io) {
  bool open = true;
  if (!BeginScreen(io, "Sign in", 0.5f, &open)) return;
  if (has_pads()) {
    for (uint32_t pad = 0; pad < 4; ++pad) {
      if (SigninApplyPad(pads_, *service_, pad, ReadPad(pad), &status_)) open = false;
    }
  }
  const std::vector<online::ProfileView> profiles = service_->Profiles();
  int& selected = pads_.selected;
  if (selected >= static_cast<int>(profiles.size())) selected = 0;

  ImGui::TextUnformatted("Profiles");
  if (ImGui::BeginTable("profiles", 3, ImGuiTableFlags_RowBg | ImGuiTableFlags_BordersInnerH)) {
    ImGui::TableSetupColumn("Name");
    ImGui::TableSetupColumn("Pad");
    ImGui::TableSetupColumn("Sign-in");
    ImGui::TableHeadersRow();
    for (size_t i = 0; i < profiles.size(); ++i) {
      const online::ProfileView& p = profiles[i];
      ImGui::TableNextRow();
      ImGui::TableNextColumn();
      ImGui::PushID(static_cast<int>(i));
      if (ImGui::Selectable(p.name.c_str(), selected == static_cast<int>(i),
                            ImGuiSelectableFlags_SpanAllColumns)) {
        selected = static_cast<int>(i);
        rename_ = p.name;
      }
      ImGui::PopID();
      ImGui::TableNextColumn();
      ImGui::TextUnformatted(PadText(p.pad).c_str());
      ImGui::TableNextColumn();
      ImGui::TextUnformatted(p.online ? "online" : "local");
    }
    ImGui::EndTable();
  }
  ImGui::Separator();
  if (!profiles.empty()) {
    const online::ProfileView& chosen = profiles[selected];
    ImGui::SetNextItemWidth(120.0f);
    ImGui::Combo("##pad", &pad_, kPadNames, 4);
    ImGui::SameLine();
    if (ImGui::Button("Sign in")) {
      service_->SignIn(static_cast<uint32_t>(pad_), chosen.xuid);
      status_ = fmt::format("{} signed in on {}", chosen.name, kPadNames[pad_]);
    }
    ImGui::SameLine();
    if (ImGui::Button("Sign out") && chosen.pad >= 0) {
      service_->SignOut(static_cast<uint32_t>(chosen.pad));
      status_ = fmt::format("{} signed out", chosen.name);
    }
    ImGui::SetNextItemWidth(200.0f);
    ImGui::InputTextWithHint("##rename", "New name", &rename_);
    ImGui::SameLine();
    if (ImGui::Button("Rename")) {
      status_ = service_->RenameProfile(chosen.xuid, rename_) ? "Renamed"
                                                              : "That name cannot be used";
    }
  }
  ImGui::SetNextItemWidth(200.0f);
  ImGui::InputTextWithHint("##new", "New profile's name", &new_name_);
  ImGui::SameLine();
  if (ImGui::Button("Create")) {
    status_ = service_->CreateProfile(new_name_, true) != 0 ? "Profile created"
                                                            : "The profile could not be stored";
    new_name_.clear();
  }
  ImGui::Separator();
  ImGui::TextUnformatted(status_.c_str());
  if (ImGui::Button("Done")) open = false;
  EndScreen(open);
}

void AddProfilesSettingsPage(online::OnlineService* service) {
  AddSettingsPage(SettingsPage{
      "Profiles",
      [service] {
        std::vector<SettingsPageRow> rows;
        for (const online::ProfileView& p : service->Profiles()) {
          rows.push_back({p.name, p.online ? "online" : "local",
                          p.pad < 0 ? "-" : std::to_string(p.pad), "pad 0..3 or -", true});
        }
        return rows;
      },
      [service](std::string name, std::string value) {
        for (const online::ProfileView& p : service->Profiles()) {
          if (p.name != name) continue;
          if (value == "-") {
            if (p.pad >= 0) service->SignOut(static_cast<uint32_t>(p.pad));
          } else if (value.size() == 1 && value[0] >= '0' && value[0] <= '3') {
            service->SignIn(static_cast<uint32_t>(value[0] - '0'), p.xuid);
          }
        }
      },
      [] { return std::vector<std::string>{}; },
  });
}

}  // namespace zev::ui
