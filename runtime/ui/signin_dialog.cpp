/*
 * Runs the sign-in screen: a frame's typed keys are read first, then the pads, then the resulting
 * presses are applied to the online service and the list is drawn from its fresh state. While a
 * profile is being renamed the keys go to a NameField instead, and pad presses and closes are
 * dropped. The choice is an index into the service's profile list, which can change between
 * frames, so it is checked or clamped before use. The same service also backs a settings page that
 * works by pad number.
 */
#include "runtime/ui/signin_dialog.h"

#include <algorithm>
#include <cmath>

#include <SDL2/SDL.h>
#include <fmt/format.h>

#include "runtime/kernel/xinput.h"
#include "runtime/online/profile_file.h"
#include "runtime/ui/settings_pages.h"

namespace zev::ui {

namespace {

// Layout, in units of the 640 x 360 screen.
// The box reaches below the pages' hint line (layout rows 307 to 319), which it would cut.
constexpr float kLeft = 110.0f, kRight = 530.0f, kTop = 46.0f, kBottom = 326.0f;
constexpr float kTitleY = 58.0f, kTitleSize = 16.0f;
constexpr float kHintY = 82.0f, kHintSize = 7.0f;
constexpr float kRowsY = 100.0f, kRowHeight = 21.0f, kNameSize = 10.0f, kInfoSize = 7.5f;
// Eight rows of 21 units from 100 end at 268, just above the status line at 274.
constexpr int kVisibleRows = 8;
constexpr float kPadColumnX = 330.0f;
constexpr float kStatusY = 274.0f, kLegendY = 294.0f, kKeyLegendY = 308.0f, kLegendSize = 8.0f;
// The name being typed: its selection, its caret and the count of letters against the limit.
constexpr float kCaretWidth = 1.0f, kCountRight = kPadColumnX - 12.0f;
// Radians per drawn frame: a full pulse takes about 79 frames.
constexpr float kPulseStep = 0.08f;

// A key going down (not its auto-repeat).
bool Pressed(const TypedEvent& key, SDL_Scancode scancode) {
  return key.kind == TypedEvent::Kind::kKeyDown && !key.repeat && key.scancode == scancode;
}

}  // namespace

std::string SigninPadName(const SystemScreenLook& look, uint32_t pad) {
  return fmt::format("{} {}", look.Text("Controller"), pad + 1);
}

// The buttons of one call act in a fixed order: Y, the moves, A, then X. Y and A together
// therefore make a profile and sign it in, and when A and X come together the sign-out has the
// last word in the result.
std::string SigninApplyPresses(int& selected, online::OnlineService& service,
                               const SystemScreenLook& look, uint32_t pad, uint16_t pressed) {
  if (pad >= 4 || pressed == 0) return {};
  std::string done;
  if (pressed & kernel::kXInputY) {
    const std::vector<online::ProfileView> before = service.Profiles();
    const std::string name = fmt::format("{} {}", look.Text("Player"), before.size() + 1);
    if (service.CreateProfile(name, true) != 0) {
      // Takes the new profile to be the last of the list: with two profiles it is named with
      // number 3 and chosen at index 2. A zero from CreateProfile leaves the choice and the result
      // alone.
      selected = static_cast<int>(before.size());
      done = fmt::format("{}: {}", look.Text("New profile"), name);
    }
  }
  // Read again so that a profile just made can be moved from or signed in within this call.
  const std::vector<online::ProfileView> profiles = service.Profiles();
  const int count = static_cast<int>(profiles.size());
  if (count == 0) return done;
  // The list may have shrunk since the last call. Clamping first keeps the wrap below in range: up
  // from 0 with three profiles gives (0 + 3 - 1) % 3 = 2.
  selected = std::clamp(selected, 0, count - 1);
  if (pressed & kernel::kXInputDpadUp) selected = (selected + count - 1) % count;
  if (pressed & kernel::kXInputDpadDown) selected = (selected + 1) % count;
  if (pressed & kernel::kXInputA) {
    const online::ProfileView& chosen = profiles[selected];
    if (service.SignIn(pad, chosen.xuid)) {
      done = fmt::format("{}: {}", SigninPadName(look, pad), chosen.name);
    }
  }
  if (pressed & kernel::kXInputX) {
    service.SignOut(pad);
    done = fmt::format("{}: {}", SigninPadName(look, pad), look.Text("Not signed in"));
  }
  return done;
}

// An empty name starts unselected, which lets Backspace and Delete reuse this to clear the text,
// the caret and the selection together.
void NameField::Start(std::string name) {
  text = std::move(name);
  caret = text.size();
  all_selected = !text.empty();
}

// At or above the limit, so an old name longer than the limit counts as full too.
bool NameField::full() const { return text.size() >= online::kProfileNameMaxChars; }

// The selection goes before the limit is tested; otherwise a selected name at full length could
// not be replaced by typing.
void NameField::Type(char c) {
  if (all_selected) {
    text.clear();
    caret = 0;
    all_selected = false;
  }
  if (full()) return;
  text.insert(caret++, 1, c);
}

void NameField::Backspace() {
  if (all_selected) {
    Start({});
  } else if (caret > 0) {
    text.erase(--caret, 1);
  }
}

void NameField::Delete() {
  if (all_selected) {
    Start({});
  } else if (caret < text.size()) {
    text.erase(caret, 1);
  }
}

// With the whole name selected the caret sits at its end, so dropping the selection jumps to 0
// instead of stepping one letter back.
void NameField::Left() {
  if (all_selected) {
    caret = 0;
  } else if (caret > 0) {
    --caret;
  }
  all_selected = false;
}

void NameField::Right() {
  if (all_selected) {
    caret = text.size();
  } else if (caret < text.size()) {
    ++caret;
  }
  all_selected = false;
}

void NameField::Home() {
  caret = 0;
  all_selected = false;
}

void NameField::End() {
  caret = text.size();
  all_selected = false;
}

SigninDialog::SigninDialog(ImGuiDrawer* drawer, online::OnlineService* service,
                           std::shared_ptr<const SystemScreenLook> look,
                           std::function<void()> on_close, ScreenPads pads)
    : SystemScreenDialog(drawer, std::move(look), std::move(on_close), std::move(pads)),
      service_(service) {
  // Last, once service_ is set, since OnDraw uses it.
  Attach();
}

SigninDialog::~SigninDialog() { Detach(); }

// Goes key by key because F2, Return and Escape change who owns the keys after them within the
// same frame. A close stops the loop, leaving the later keys unread.
SystemScreenDialog::Input SigninDialog::ReadKeys() {
  Input input;
  const std::vector<TypedEvent>& keys = typed();
  if (renaming_ && (selected_ < 0 || selected_ >= static_cast<int>(service_->Profiles().size()))) {
    // The row went: its name ends unkept, and this frame's keys are the screen's.
    renaming_ = false;
    // Index 0 counts this frame's key presses as typed afterwards, so just the older presses are
    // taken, and dropped.
    TakePressesTypedBefore(0);
  }
  for (size_t i = 0; i < keys.size() && !input.close; ++i) {
    if (!renaming_) {
      if (Pressed(keys[i], SDL_SCANCODE_F2)) {
        StartRename(i, input);
      } else {
        ReadKey(keys[i], input);
      }
      continue;
    }
    EditName(keys[i]);
    // The letters and the Return typed into the name may still wait their turn as pad 0's
    // presses (R is Y, Return is A): they were the name's.
    if (!renaming_) TakePressesTypedBefore(i + 1);
  }
  return input;
}

void SigninDialog::StartRename(size_t at, Input& input) {
  // These are the keyboard's presses, hence pad 0. They apply one by one, in order, so that the
  // rename lands on the row they lead to.
  for (const uint16_t pressed : TakePressesTypedBefore(at)) {
    if (Closes(pressed)) {
      // Closed before the F2: it and the presses still waiting are the title's (those taken
      // here after the close were typed before the F2 and go with the screen).
      input.close = true;
      return;
    }
    ApplyPresses(0, pressed);
  }
  // Read after the presses, since a Y among them may have added a profile and moved the choice to
  // it.
  const std::vector<online::ProfileView> profiles = service_->Profiles();
  if (selected_ < 0 || selected_ >= static_cast<int>(profiles.size())) return;
  renaming_ = true;
  name_.Start(profiles[selected_].name);
  // The keys type the name: none of them is a press or a close of the screen meanwhile.
  DiscardCloses();
}

// Letters arrive as text events and editing keys as key-downs. Auto-repeat works for the editing
// keys, but Return and Escape need a fresh press.
void SigninDialog::EditName(const TypedEvent& key) {
  if (key.kind == TypedEvent::Kind::kText) {
    // Printable ASCII, space to tilde; other characters are ignored.
    if (key.character >= 0x20 && key.character < 0x7F) name_.Type(static_cast<char>(key.character));
    return;
  }
  if (key.kind != TypedEvent::Kind::kKeyDown) return;
  switch (key.scancode) {
    case SDL_SCANCODE_BACKSPACE: name_.Backspace(); break;
    case SDL_SCANCODE_DELETE: name_.Delete(); break;
    case SDL_SCANCODE_LEFT: name_.Left(); break;
    case SDL_SCANCODE_RIGHT: name_.Right(); break;
    case SDL_SCANCODE_HOME: name_.Home(); break;
    case SDL_SCANCODE_END: name_.End(); break;
    default: break;
  }
  // ReadKey never saw this key go down, so the release that follows does not close the screen.
  if (Pressed(key, SDL_SCANCODE_ESCAPE)) renaming_ = false;
  if (Pressed(key, SDL_SCANCODE_RETURN) || Pressed(key, SDL_SCANCODE_KP_ENTER)) {
    renaming_ = false;
    const std::vector<online::ProfileView> profiles = service_->Profiles();
    // Checked again because the profile may have gone since the frame began. A refused rename ends
    // the typing too, with the status unchanged.
    if (selected_ < static_cast<int>(profiles.size()) &&
        service_->RenameProfile(profiles[selected_].xuid, name_.text)) {
      status_ = fmt::format("{}: {}", look().Text("Renamed"), name_.text);
    }
  }
}

void SigninDialog::ApplyPresses(uint32_t pad, uint16_t pressed) {
  std::string done = SigninApplyPresses(selected_, *service_, look(), pad, pressed);
  // An empty result keeps the previous message on screen.
  if (!done.empty()) status_ = std::move(done);
}

void SigninDialog::DrawNameField(const SystemScreenPainter& p, float y) const {
  using Align = SystemScreenPainter::Align;
  const SystemScreenLook& l = look();
  const float x = kLeft + 16.0f;
  const float width = p.Measure(name_.text, kNameSize);
  // Drawn before the text so that the name lies over its selection bar.
  if (name_.all_selected) p.Bar(x - 1.0f, y - 1.0f, x + width + 1.0f, y + kNameSize + 1.0f, l.panel, 1.0f);
  p.Text(name_.text, x, y, kNameSize, l.highlight);
  // The caret stands after the measured width of the letters before it.
  const float caret_x = x + p.Measure(name_.text.substr(0, name_.caret), kNameSize);
  if (!name_.all_selected) {
    p.Bar(caret_x, y - 1.0f, caret_x + kCaretWidth, y + kNameSize + 1.0f, l.highlight, 1.0f);
  }
  // The limit shows as the letters it leaves: at the limit the count takes the highlight.
  p.Text(fmt::format("{}/{}", name_.text.size(), online::kProfileNameMaxChars), kCountRight,
         y + 2.0f, kInfoSize, name_.full() ? l.highlight : l.dim, Align::kRight);
}

// Input is settled before anything is drawn, so the frame already shows the outcome of its own
// presses.
void SigninDialog::OnDraw(ImGuiIO& io) {
  if (close_requested()) return;
  Input input = ReadKeys();
  // Escape closes on its release among the keys, and the pads' sample still shows a press typed
  // before it. A B or Back taken ahead of an F2 closed it with only later presses waiting: the
  // title's.
  if (!input.close || input.close_key >= 0) ReadPads(io, input);
  if (renaming_) {
    // The keys type the name: none of them is a press or a close of the screen meanwhile.
    DiscardCloses();
    // The pads were still read above, which keeps their held state current: a button held while
    // the name ends is not taken for a new press afterwards.
    input = Input{};
  }
  // Pads share one choice and act in order, so a move by pad 0 counts for an A on pad 1 in the
  // same frame.
  for (uint32_t pad = 0; pad < 4; ++pad) ApplyPresses(pad, input.pressed[pad]);
  pulse_ += kPulseStep;

  using Align = SystemScreenPainter::Align;
  const SystemScreenLook& l = look();
  SystemScreenPainter p = BeginScreen(io, "##signin");
  p.Panel(kLeft, kTop, kRight, kBottom, l.panel);
  p.Text(l.Text("Sign in"), 320.0f, kTitleY, kTitleSize, l.highlight, Align::kCentre);
  p.Text(l.Text("Choose a profile for each controller."), 320.0f, kHintY, kHintSize, l.dim,
         Align::kCentre, kRight - kLeft - 20.0f);

  const std::vector<online::ProfileView> profiles = service_->Profiles();
  const int count = static_cast<int>(profiles.size());
  // Scrolls just far enough to keep the choice in view. With 12 profiles and choice 10, first is
  // 10 - 8 + 1 = 3 and rows 3 to 10 show; choice 2 gives -5, clamped to 0. The inner max keeps the
  // clamp's bounds in order when fewer than eight profiles exist.
  const int first = std::clamp(selected_ - kVisibleRows + 1, 0, std::max(0, count - kVisibleRows));
  for (int i = first; i < std::min(count, first + kVisibleRows); ++i) {
    const online::ProfileView& profile = profiles[i];
    const float y = kRowsY + static_cast<float>(i - first) * kRowHeight;
    const bool chosen = i == selected_;
    if (chosen) {
      // The opacity swings between 0.5 and 1.
      p.Bar(kLeft + 8.0f, y - 3.0f, kRight - 8.0f, y + kRowHeight - 5.0f, l.selected,
            0.75f + 0.25f * std::cos(pulse_));
    }
    if (chosen && renaming_) {
      DrawNameField(p, y);
    } else {
      p.Text(profile.name, kLeft + 16.0f, y, kNameSize, chosen ? l.highlight : l.text,
             Align::kLeft, kPadColumnX - kLeft - 24.0f);
    }
    const bool signed_in = profile.pad >= 0;
    p.Text(signed_in ? SigninPadName(l, static_cast<uint32_t>(profile.pad)) : l.Text("Not signed in"),
           kPadColumnX, y + 2.0f, kInfoSize, signed_in ? l.text : l.dim);
    p.Text(l.Text(profile.online ? "Online" : "Local"), kRight - 16.0f, y + 2.0f, kInfoSize, l.dim,
           Align::kRight);
  }
  if (!status_.empty()) {
    p.Text(status_, 320.0f, kStatusY, kInfoSize, l.highlight, Align::kCentre,
           kRight - kLeft - 20.0f);
  }
  if (renaming_) {
    p.Legend({{0, l.Text("Keep"), "Return"}, {0, l.Text("Leave"), "Esc"}},
             kRight - 12.0f, kLegendY, kLegendSize);
  } else {
    p.Legend({{l.glyphs.a, l.Text("Sign in")},
              {l.glyphs.x, l.Text("Sign out")},
              {l.glyphs.y, l.Text("New profile")},
              {l.glyphs.b, l.Text("Back")}},
             kRight - 12.0f, kLegendY, kLegendSize);
    p.Legend({{0, l.Text("Rename"), "F2"}}, kRight - 12.0f, kKeyLegendY, kLegendSize);
  }
  // Comes last because it may run the on_close callback.
  EndScreen(input);
}

// The page stays for the rest of the run and its callables keep the bare pointer, so the service
// must live as long as the overlay can draw.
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
        // Pads count from 0 here but from 1 on the screen: "2" signs in on what the screen calls
        // controller 3. Text other than "-" or a single digit 0 to 3 does nothing, and the page
        // reports no refusals.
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
