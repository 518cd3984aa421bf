// The sign-in screen: every local profile with the pad it is signed in on, and the means to make,
// rename, sign in and sign out profiles. Opened by the title (XShowSigninUI) or from the settings
// overlay's Profiles page; keyboard and mouse drive it through the overlay layer.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "runtime/online/online_service.h"
#include "runtime/ui/system_screen_dialog.h"

namespace zev::ui {

// The screen's pad driving: any pad moves the choice (up, down); the pad that confirms (A) gets
// the chosen profile; X signs that pad's profile out; B or Back closes the screen. Buttons count
// on the frame they go down.
struct SigninPadState {
  int selected = 0;
  uint16_t held[4] = {};
};
// Applies the buttons pad `pad` holds now; true when the screen is to close. status, when given,
// receives what was done.
bool SigninApplyPad(SigninPadState& state, online::OnlineService& service, uint32_t pad,
                    uint16_t buttons, std::string* status);

class SigninDialog final : public SystemScreenDialog {
 public:
  // See SystemScreenDialog for on_close and read_pad.
  SigninDialog(ImGuiDrawer* drawer, online::OnlineService* service, std::function<void()> on_close,
               PadReader read_pad = {});
  ~SigninDialog() override;

 protected:
  void OnDraw(ImGuiIO& io) override;

 private:
  online::OnlineService* service_;
  SigninPadState pads_;
  int pad_ = 0;
  std::string new_name_;
  std::string rename_;
  std::string status_;
};

// The settings overlay's Profiles page: one row per profile, its value the pad it is signed in
// on ("-" for none); setting a pad number signs it in there, "-" signs it out.
void AddProfilesSettingsPage(online::OnlineService* service);

}  // namespace zev::ui
