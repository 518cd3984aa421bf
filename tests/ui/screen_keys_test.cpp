// The system screens on the keys of one frame, wired to the input system as the shell wires them:
// key taps queued on a window's event queue reach the overlay layer and the input system, then
// one overlay frame is built (not drawn) and the title reads pad 0 as it reads it each frame.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "runtime/input/input_system.h"
#include "runtime/input/screen_pads.h"
#include "runtime/kernel/xinput.h"
#include "runtime/online/online_service.h"
#include "runtime/ui/achievement_dialogs.h"
#include "runtime/ui/gamer_card_dialog.h"
#include "runtime/ui/imgui_drawer.h"
#include "runtime/ui/signin_dialog.h"
#include "tests/support/e2e.h"
#include "tests/ui/ui_test_support.h"

namespace screen_keys_test {

namespace k = zev::kernel;
using Keys = std::vector<SDL_Scancode>;

class ScreenKeys : public ::testing::Test {
 protected:
  void SetUp() override { Start(); }
  void TearDown() override { Stop(); }

  // A fresh window, input system, overlay layer and profiles (one case's).
  void Start() {
    closed_ = false;
    root_ = std::make_unique<prismora::test::TempDir>();
    context_ = prismora::test::MakeContext();
    ASSERT_NE(context_, nullptr);
    window_ = zev::ui::Window::Create(*context_, "keys", 64, 64);
    ASSERT_TRUE(window_ && window_->Open());
    input_ = zev::input::CreateDefaultInputSystem(false);
    ASSERT_TRUE(input_);
    input_->AttachWindow(window_.get());
    // The shell's answer: the title's input rests while a system screen is up.
    input_->SetActiveCallback([this] { return screen_ == nullptr; });
    drawer_ = std::make_unique<zev::ui::ImGuiDrawer>(window_.get(), 64);
    zev::online::OnlineServiceOptions options;
    options.user_data_root = root_->path();
    options.system_user_name = "Ada";
    service_ = std::make_unique<zev::online::OnlineService>(options);
    service_->CreateProfile("Bob", true);
    service_->SignOut(0);  // the first profile starts signed in on pad 0
  }
  void Stop() {
    screen_.reset();
    service_.reset();
    drawer_.reset();
    input_.reset();
    window_.reset();
    context_.reset();
    root_.reset();
  }

  // Puts the screen up, as the shell does with the screens it opens.
  template <typename Screen, typename... Args>
  Screen* Open(Args&&... args) {
    auto screen = std::make_unique<Screen>(drawer_.get(), std::forward<Args>(args)...,
                                           [this] { closed_ = true; },
                                           zev::input::ScreenPadsOf(input_.get()));
    Screen* shown = screen.get();
    screen_ = std::move(screen);
    input_->SetSystemScreenShown(true);
    return shown;
  }
  // The keys typed inside one frame, then that frame; a screen that closed in it goes, as the
  // shell lets it go.
  void Frame(const Keys& keys = {}) {
    for (const SDL_Scancode key : keys) prismora::test::TypeKey(key);
    context_->PumpEvents();
    drawer_->Draw(1280, 720);
    if (closed_ && screen_) {
      screen_.reset();
      input_->SetSystemScreenShown(false);
    }
  }
  // What the title newly reads on pad 0 over its next frames, one reading a frame: A, or the left
  // stick pushed down (the Down key's, to the title).
  std::vector<std::string> TitlePresses() {
    std::vector<std::string> presses;
    bool down = false, a = false;
    for (int frame = 0; frame < 12; ++frame) {
      k::XINPUT_STATE state{};
      input_->GetState(0, &state);
      const bool now_down = state.Gamepad.sThumbLY < 0;
      const bool now_a = (state.Gamepad.wButtons & k::kXInputA) != 0;
      if (now_down && !down) presses.push_back("down");
      if (now_a && !a) presses.push_back("A");
      down = now_down;
      a = now_a;
    }
    return presses;
  }
  // The profiles by name: whether each is signed in on a pad.
  std::map<std::string, bool> Profiles() const {
    std::map<std::string, bool> profiles;
    for (const auto& p : service_->Profiles()) profiles[p.name] = p.pad >= 0;
    return profiles;
  }

  std::unique_ptr<prismora::test::TempDir> root_;
  std::unique_ptr<zev::ui::SDLWindowedAppContext> context_;
  std::unique_ptr<zev::ui::Window> window_;
  std::unique_ptr<zev::input::InputSystem> input_;
  std::unique_ptr<zev::ui::ImGuiDrawer> drawer_;
  std::unique_ptr<zev::online::OnlineService> service_;
  std::unique_ptr<zev::ui::ImGuiDialog> screen_;
  bool closed_ = false;
};

TEST_F(ScreenKeys, F2AmongTheKeysOfOneFrameTakesItsPlaceInTheOrderTyped) {
  // Over Ada (chosen) and Bob. S (the stick's down: the list's Down) and R (Y: a new profile)
  // typed into a name are only letters, and its Return only keeps the name.
  struct Case {
    const char* what;
    std::vector<Keys> frames;  // the keys typed inside each frame
    std::map<std::string, bool> profiles;
    bool closed;
  } cases[] = {
      {"Up (round to Bob) then F2: the Up moves first, and Bob is renamed",
       {{SDL_SCANCODE_UP, SDL_SCANCODE_F2, SDL_SCANCODE_J, SDL_SCANCODE_O, SDL_SCANCODE_RETURN}},
       {{"Ada", false}, {"jo", false}}, false},
      {"Escape then F2: the screen closes and no name opens",
       {{SDL_SCANCODE_ESCAPE, SDL_SCANCODE_F2, SDL_SCANCODE_J, SDL_SCANCODE_RETURN}},
       {{"Ada", false}, {"Bob", false}}, true},
      {"Tab (Back) then F2: the same",
       {{SDL_SCANCODE_TAB, SDL_SCANCODE_F2, SDL_SCANCODE_J, SDL_SCANCODE_RETURN}},
       {{"Ada", false}, {"Bob", false}}, true},
      {"Return, Down and F2 after a name: kept, and Bob's opens, whose Return signs nobody in",
       {{SDL_SCANCODE_F2, SDL_SCANCODE_S},
        {SDL_SCANCODE_RETURN, SDL_SCANCODE_DOWN, SDL_SCANCODE_F2, SDL_SCANCODE_R},
        {SDL_SCANCODE_RETURN}},
       {{"s", false}, {"r", false}}, false},
      {"two renames inside one frame",
       {{SDL_SCANCODE_F2, SDL_SCANCODE_S, SDL_SCANCODE_RETURN, SDL_SCANCODE_DOWN, SDL_SCANCODE_F2,
         SDL_SCANCODE_R, SDL_SCANCODE_RETURN}},
       {{"s", false}, {"r", false}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Stop();
    ASSERT_NO_FATAL_FAILURE(Start());
    Open<zev::ui::SigninDialog>(service_.get(), nullptr);
    for (const Keys& keys : c.frames) Frame(keys);
    for (int frame = 0; frame < 6; ++frame) Frame();  // the presses still waiting play out
    EXPECT_EQ(Profiles(), c.profiles);
    EXPECT_EQ(closed_, c.closed);
  }
}

TEST_F(ScreenKeys, EachScreenHandsThePressesTypedAfterItsCloseToTheTitle) {
  // Tab (Back) closes the screen on its release; the Down and the Return typed after it in the
  // same frame are the title's, in order.
  const char* screens[] = {"sign-in", "achievements", "gamer card"};
  for (const std::string screen : screens) {
    SCOPED_TRACE(screen);
    Stop();
    ASSERT_NO_FATAL_FAILURE(Start());
    if (screen == "sign-in") Open<zev::ui::SigninDialog>(service_.get(), nullptr);
    if (screen == "achievements") {
      Open<zev::ui::AchievementsOverlayDialog>(nullptr, nullptr,
                                               zev::ui::AchievementsOverlayDialog::AwardReader{});
    }
    if (screen == "gamer card") Open<zev::ui::GamerCardDialog>(zev::online::GamerCard{}, nullptr);
    Frame({SDL_SCANCODE_TAB, SDL_SCANCODE_DOWN, SDL_SCANCODE_RETURN});
    for (int frame = 0; frame < 4 && screen_; ++frame) Frame();
    ASSERT_TRUE(closed_);
    EXPECT_EQ(TitlePresses(), (std::vector<std::string>{"down", "A"}));
    EXPECT_EQ(Profiles(), (std::map<std::string, bool>{{"Ada", false}, {"Bob", false}}))
        << "the Return signed nobody in";
  }
}

}  // namespace screen_keys_test
