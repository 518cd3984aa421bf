// The sign-in screen: every local profile with the pad it is signed in on, and the means to make,
// rename, sign in and sign out profiles. Opened by the title (XShowSigninUI) or from the settings
// overlay's Profiles page; keyboard and mouse drive it through the overlay layer.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "runtime/online/online_service.h"
#include "runtime/ui/imgui_drawer.h"

namespace zev::ui {

class SigninDialog final : public ImGuiDialog {
 public:
  // on_close runs on the presenting thread when the player closes the screen; the owner then
  // destroys the dialog on the UI thread.
  SigninDialog(ImGuiDrawer* drawer, online::OnlineService* service, std::function<void()> on_close);
  ~SigninDialog() override;

 protected:
  void OnDraw(ImGuiIO& io) override;

 private:
  online::OnlineService* service_;
  std::function<void()> on_close_;
  bool close_requested_ = false;
  int selected_ = 0;
  int pad_ = 0;
  std::string new_name_;
  std::string rename_;
  std::string status_;
};

// The settings overlay's Profiles page: one row per profile, its value the pad it is signed in
// on ("-" for none); setting a pad number signs it in there, "-" signs it out.
void AddProfilesSettingsPage(online::OnlineService* service);

}  // namespace zev::ui
