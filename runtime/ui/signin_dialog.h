// The sign-in screen: every local profile with the pad it is signed in on, and the means to make
// a profile, sign one in on a pad and sign a pad out, with the pads or the keyboard. Opened by
// the title (XShowSigninUI); the settings overlay's Profiles page does the same by pad number.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "runtime/online/online_service.h"
#include "runtime/ui/system_screen_dialog.h"

namespace zev::ui {

// The screen's driving, by the buttons that went down on pad `pad`: up and down move the choice
// (any pad), A signs the chosen profile in on that pad, X signs that pad's profile out, Y makes a
// new profile named after the look's default name and its number. Returns what was done, in the
// look's words ("" for nothing).
std::string SigninApplyPresses(int& selected, online::OnlineService& service,
                               const SystemScreenLook& look, uint32_t pad, uint16_t pressed);

// The name a pad carries on the screen: pads are counted from 1 there, as players count them.
std::string SigninPadName(const SystemScreenLook& look, uint32_t pad);

// The name being typed on the sign-in screen, edited as a one-line text field: it starts with the
// old name selected, so the first letter typed replaces it; Backspace or Delete clears a
// selection, Left and Right drop it at its start or end; past the limit no letter is taken.
struct NameField {
  std::string text;
  size_t caret = 0;
  bool all_selected = false;

  void Start(std::string name);
  void Type(char c);  // a drawable character; ignored at the limit
  void Backspace();
  void Delete();
  void Left();
  void Right();
  void Home();
  void End();
  bool full() const;
};

class SigninDialog final : public SystemScreenDialog {
 public:
  // See SystemScreenDialog for look, on_close and pads. The keys typed into a name are the
  // name's, never a sign-in or a new profile: the pads' presses of them are given up
  // (ScreenPads::take) when the name ends, while the keys typed after its end are the screen's.
  SigninDialog(ImGuiDrawer* drawer, online::OnlineService* service,
               std::shared_ptr<const SystemScreenLook> look, std::function<void()> on_close,
               ScreenPads pads = {});
  ~SigninDialog() override;

  int selected() const { return selected_; }
  bool renaming() const { return renaming_; }

 protected:
  void OnDraw(ImGuiIO& io) override;

 private:
  // The frame's keys in the order typed: the screen's (Escape), F2 and the keys of the names it
  // opens. F2 renames the chosen profile from the keyboard: the presses typed before it apply
  // first, then the keys and characters typed after it edit the name (a NameField) until Return
  // keeps it or Escape leaves it as it was; the keys after that are the screen's again, a
  // second F2 included.
  Input ReadKeys();
  // F2, typed()[at]: the presses typed before it apply, then the rename of the row they leave
  // chosen starts (none when they closed the screen).
  void StartRename(size_t at, Input& input);
  // A key typed into the name; Return or Escape ends it.
  void EditName(const TypedEvent& key);
  // The presses of pad `pad`, as SigninApplyPresses applies them; the status tells what was done.
  void ApplyPresses(uint32_t pad, uint16_t pressed);
  // The name being typed on the chosen row at y.
  void DrawNameField(const SystemScreenPainter& p, float y) const;

  online::OnlineService* service_;
  int selected_ = 0;
  bool renaming_ = false;
  NameField name_;
  std::string status_;
  float pulse_ = 0.0f;
};

// The settings overlay's Profiles page: one row per profile, its value the pad it is signed in
// on ("-" for none); setting a pad number signs it in there, "-" signs it out.
void AddProfilesSettingsPage(online::OnlineService* service);

}  // namespace zev::ui
