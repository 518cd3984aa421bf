// The shell's presentation set-up in process, under SDL's offscreen driver with the "gl" graphics
// system: window title rules, full screen and its live flag, the overlay key binds, the
// input-active callback, the DPI arithmetic of the resize events, what the console overlay
// puts on screen, and frames kept for reading back or sent straight to the window.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <epoxy/gl.h>

#include "app/shell_log.h"
#include "app/zev_app.h"
#include "runtime/cvar/cvar.h"
#include "runtime/gpu/gl/gl_graphics_system.h"
#include "runtime/logging/logging.h"
#include "runtime/ui/build_stamp.h"
#include "runtime/ui/console_dialog.h"
#include "runtime/ui/key_binds.h"
#include "runtime/ui/screenshot.h"
#include "runtime/online/notify.h"
#include "tests/online/online_fixture.h"
#include "tests/support/e2e.h"
#include "tests/ui/ui_test_support.h"

namespace {

using prismora::test::MakeContext;
using prismora::test::PressKey;

// The application with its set-up steps reachable and its window hooks recorded.
class TestApp : public zev::ZevApp {
 public:
  explicit TestApp(zev::ui::WindowedAppContext& context)
      : ZevApp(context, "prismora", PPCImageInfo{}, "") {
    SetTitleName("Prismora");  // as the game's application does: its files keep the slug
  }
  using ZevApp::SetupEnvironment;
  using ZevApp::SetupPresentation;
  zev::gpu::GraphicsSystem* graphics() const { return graphics_system_.get(); }

  std::optional<std::pair<uint32_t, uint32_t>> logical;
  std::optional<std::pair<uint32_t, uint32_t>> physical;
  std::optional<float> scale;
  int overlays_ready = 0;

 protected:
  void OnResizedLogical(uint32_t w, uint32_t h) override { logical = {w, h}; }
  void OnResizedPhysical(uint32_t w, uint32_t h) override { physical = {w, h}; }
  void OnDisplayScaleChanged(float s) override { scale = s; }
  void OnOverlaysReady(zev::ui::ImGuiDrawer*) override { ++overlays_ready; }
};

// Sets flags for one test and puts the previous values back afterwards.
class FlagScope {
 public:
  void Set(const std::string& name, const std::string& value) {
    if (!saved_.contains(name)) saved_[name] = zev::cvar::GetFlag(name).value_or("");
    ASSERT_TRUE(zev::cvar::SetFlag(name, value)) << name << "=" << value;
  }
  ~FlagScope() {
    for (auto& [name, value] : saved_) zev::cvar::SetFlag(name, value);
  }

 private:
  std::map<std::string, std::string> saved_;
};

class PresentationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    context_ = MakeContext();
    ASSERT_NE(context_, nullptr);
    flags_.Set("log_file", (temp_ / "run.log").string());
    flags_.Set("gpu_plugin", "gl");
    flags_.Set("window_title", "");
    flags_.Set("window_title_build_stamp", "false");
    flags_.Set("fullscreen", "false");
    flags_.Set("show_debug_overlay", "false");
    flags_.Set("exit_after_frames", "0");
    app_ = std::make_unique<TestApp>(*context_);
  }

  void TearDown() override {
    if (app_) app_->OnDestroy();
    app_.reset();
    context_.reset();
  }

  // Environment (logging with the console's capture sink) and presentation, as OnInitialize runs
  // them.
  bool Start() { return app_->SetupEnvironment() && app_->SetupPresentation(); }

  // Presents frames on this thread, as the title's loop does on its own.
  void PresentFrames(int n) {
    zev::ui::Presenter* presenter = app_->window()->presenter();
    ASSERT_NE(presenter, nullptr);
    for (int i = 0; i < n; ++i) ASSERT_TRUE(presenter->Present());
  }

  void Press(SDL_Keycode key) {
    PressKey(*app_->window(), key);
    context_->PumpEvents();
  }

  prismora::test::TempDir temp_;
  FlagScope flags_;
  std::unique_ptr<zev::ui::SDLWindowedAppContext> context_;
  std::unique_ptr<TestApp> app_;
};

TEST_F(PresentationTest, WindowIs1280By720AndTitledByTheFlags) {
  struct Case {
    const char* title_flag;
    const char* stamp_flag;
    std::string expected;
  };
  const Case cases[] = {
      {"", "false", "Prismora"},
      {"Neon Arena", "false", "Neon Arena"},
      {"", "true", "Prismora " + zev::ui::GetBuildStamp()},
      {"Neon Arena", "yes", "Neon Arena " + zev::ui::GetBuildStamp()},
      {"", "True", "Prismora"},  // only "1", "yes" and "true" turn the stamp on
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.title_flag) + " / " + c.stamp_flag);
    flags_.Set("window_title", c.title_flag);
    flags_.Set("window_title_build_stamp", c.stamp_flag);
    app_ = std::make_unique<TestApp>(*context_);
    ASSERT_TRUE(Start());
    EXPECT_EQ(app_->window()->title(), c.expected);
    EXPECT_STREQ(SDL_GetWindowTitle(app_->window()->sdl_window()), c.expected.c_str());
    EXPECT_EQ(app_->window()->GetActualPhysicalWidth(), 1280u);
    EXPECT_EQ(app_->window()->GetActualPhysicalHeight(), 720u);
    app_->OnDestroy();
  }
  // The stamp names the runtime, its version, a revision and the build type.
  EXPECT_EQ(zev::ui::GetBuildStamp().rfind("[zev runtime ", 0), 0u);
  EXPECT_EQ(zev::ui::GetBuildStamp().back(), ']');
}

TEST_F(PresentationTest, FullscreenFlagStartsFullscreenAndLiveChangesFollowIt) {
  flags_.Set("fullscreen", "true");
  ASSERT_TRUE(Start());
  EXPECT_TRUE(app_->window()->IsFullscreen());
  const std::pair<const char*, bool> changes[] = {
      {"0", false}, {"1", true}, {"no", false}, {"yes", true}, {"false", false}, {"true", true},
  };
  for (const auto& [value, fullscreen] : changes) {
    flags_.Set("fullscreen", value);
    EXPECT_EQ(app_->window()->IsFullscreen(), fullscreen) << value;
  }
}

TEST_F(PresentationTest, GpuPluginChoosesWhetherOverlaysExist) {
  // Empty: no graphics, yet the window opens; no drawers, so the keys open nothing.
  flags_.Set("gpu_plugin", "");
  ASSERT_TRUE(Start());
  ASSERT_NE(app_->window(), nullptr);
  EXPECT_EQ(app_->window()->state(), zev::ui::WindowState::kOpen);
  EXPECT_EQ(app_->imgui_drawer(), nullptr);
  EXPECT_EQ(app_->window()->presenter(), nullptr);
  Press(SDLK_F3);
  EXPECT_EQ(app_->debug_overlay(), nullptr);
}

TEST_F(PresentationTest, UnknownGpuPluginFailsWithItsMessage) {
  flags_.Set("gpu_plugin", "nosuch");
  ASSERT_TRUE(app_->SetupEnvironment());
  EXPECT_FALSE(app_->SetupPresentation());
  EXPECT_EQ(app_->window(), nullptr);
  zev::FlushLogging();
  const std::string log = prismora::test::ReadFile(temp_ / "run.log");
  EXPECT_NE(log.find("Failed to load GPU plugin 'nosuch'. See log for details."), std::string::npos);
}

TEST_F(PresentationTest, F3TwiceRemovesTheDebugOverlayAgain) {
  ASSERT_TRUE(Start());
  EXPECT_EQ(app_->overlays_ready, 1);
  EXPECT_EQ(app_->debug_overlay(), nullptr);
  Press(SDLK_F3);
  ASSERT_NE(app_->debug_overlay(), nullptr);
  PresentFrames(3);
  EXPECT_GT(app_->debug_overlay()->last_stats().frame_time_ms, 0.0);
  Press(SDLK_F3);
  EXPECT_EQ(app_->debug_overlay(), nullptr);
}

TEST_F(PresentationTest, ShowDebugOverlayOpensItAtStartAndF3ClosesIt) {
  flags_.Set("show_debug_overlay", "true");
  ASSERT_TRUE(Start());
  ASSERT_NE(app_->debug_overlay(), nullptr);
  Press(SDLK_F3);
  EXPECT_EQ(app_->debug_overlay(), nullptr);
}

TEST_F(PresentationTest, F4AndF7ToggleSettingsAndNoAchievementsBeforeTheRuntime) {
  ASSERT_TRUE(Start());
  Press(SDLK_F4);
  ASSERT_NE(app_->settings(), nullptr);
  Press(SDLK_F7);
  EXPECT_EQ(app_->achievements_overlay(), nullptr);  // no runtime yet: the factory gives none
  Press(SDLK_F4);
  EXPECT_EQ(app_->settings(), nullptr);
}

TEST_F(PresentationTest, TitleInputIsInactiveWhileAnOverlayClaimsIt) {
  ASSERT_TRUE(Start());
  EXPECT_TRUE(app_->IsTitleInputActive());
  // The debug overlay never takes focus: the title keeps its input.
  Press(SDLK_F3);
  PresentFrames(2);
  EXPECT_TRUE(app_->IsTitleInputActive());
  // The console takes focus and with it the keyboard and pads.
  Press(SDLK_BACKQUOTE);
  PresentFrames(2);
  EXPECT_FALSE(app_->IsTitleInputActive());
  Press(SDLK_BACKQUOTE);
  PresentFrames(2);
  EXPECT_TRUE(app_->IsTitleInputActive());
}

TEST_F(PresentationTest, TheCursorIsHiddenOverTheGameAndShownUnderAnOverlayThatTakesClicks) {
  ASSERT_TRUE(Start());
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
  Press(SDLK_F3);  // the debug overlay takes no clicks
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
  for (SDL_Keycode key : {SDLK_BACKQUOTE, SDLK_F4}) {
    SCOPED_TRACE(SDL_GetKeyName(key));
    Press(key);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
    Press(key);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
  }
}

// What the title takes of the notifications now: the parameters of the system-screen ones.
std::vector<uint32_t> SystemScreenNotes(zev::kernel::Handle listener) {
  std::vector<uint32_t> params;
  uint32_t id = 0, param = 0;
  while (zev::kernel::XNotifyGetNext(listener, zev::kernel::kNotifySystemUi, &id, &param)) {
    params.push_back(param);
  }
  return params;
}

TEST_F(PresentationTest, TheWindowsFocusReachesTheTitleAsASystemScreen) {
  prismora::test::ServiceFixture service;
  ASSERT_TRUE(Start());
  const zev::kernel::Handle listener = zev::kernel::XNotifyCreateListener(1);
  auto focus = [&](bool gained) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = SDL_GetWindowID(app_->window()->sdl_window());
    e.window.event = gained ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST;
    SDL_PushEvent(&e);
    context_->PumpEvents();
  };
  auto taken = [&] { return SystemScreenNotes(listener); };
  focus(false);
  focus(false);  // the same state again says nothing new
  EXPECT_EQ(taken(), std::vector<uint32_t>{1});
  focus(true);
  EXPECT_EQ(taken(), std::vector<uint32_t>{0});
}

// The shell's overlays go with the shell: one still open when it ends is taken back as a closed
// one is, so the title (and the next shell of the process) is not left behind a screen that is
// gone.
TEST_F(PresentationTest, AnOverlayOpenAtTheEndIsReportedClosed) {
  prismora::test::ServiceFixture service;
  ASSERT_TRUE(Start());
  const zev::kernel::Handle listener = zev::kernel::XNotifyCreateListener(1);
  auto taken = [&] { return SystemScreenNotes(listener); };
  Press(SDLK_BACKQUOTE);
  ASSERT_NE(app_->console(), nullptr);
  EXPECT_EQ(taken(), std::vector<uint32_t>{1});
  app_->OnDestroy();
  EXPECT_EQ(taken(), std::vector<uint32_t>{0});
  app_.reset();
}

TEST_F(PresentationTest, ResizeAndDpiEventsReachTheHooksInLogicalPixels) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(app_->physical.has_value());
  EXPECT_EQ(*app_->physical, std::make_pair(1280u, 720u));
  EXPECT_EQ(*app_->logical, std::make_pair(1280u, 720u));
  EXPECT_FLOAT_EQ(app_->scale.value_or(0.0f), 1.0f);
  app_->window()->OverrideDpi(144);
  EXPECT_EQ(*app_->physical, std::make_pair(1280u, 720u));
  EXPECT_EQ(*app_->logical, std::make_pair(854u, 480u));  // 853.3 rounds up
  EXPECT_FLOAT_EQ(app_->scale.value_or(0.0f), 1.5f);
}

TEST_F(PresentationTest, OnDestroyRemovesTheKeyBinds) {
  ASSERT_TRUE(Start());
  auto has_bind = [](const std::string& name) {
    for (const auto& bind : zev::ui::ListBinds()) {
      if (bind.name == name) return true;
    }
    return false;
  };
  for (const char* name :
       {"bind_debug_overlay", "bind_console", "bind_settings", "bind_achievements"}) {
    EXPECT_TRUE(has_bind(name)) << name;
  }
  app_->OnDestroy();
  for (const char* name :
       {"bind_debug_overlay", "bind_console", "bind_settings", "bind_achievements"}) {
    EXPECT_FALSE(has_bind(name)) << name;
  }
  app_.reset();
}

// Counts light pixels (text) in a rectangle given in fractions of the frame.
size_t LightPixels(const zev::ui::RawImage& image, float x0, float y0, float x1, float y1) {
  size_t count = 0;
  for (uint32_t y = static_cast<uint32_t>(y0 * image.height); y < y1 * image.height; ++y) {
    for (uint32_t x = static_cast<uint32_t>(x0 * image.width); x < x1 * image.width; ++x) {
      const uint8_t* p = &image.pixels[(static_cast<size_t>(y) * image.width + x) * 4];
      if (p[0] > 170 && p[1] > 170 && p[2] > 170) ++count;
    }
  }
  return count;
}

// Frames go straight onto the window unless they are kept for reading back; the window shows
// the same picture either way (here, a title frame of one lit rectangle).
TEST_F(PresentationTest, FramesAreKeptOnlyWhenAskedAndTheWindowShowsTheSameEitherWay) {
  ASSERT_TRUE(Start());
  zev::ui::Presenter* presenter = app_->window()->presenter();
  presenter->SetTitleFrameDrawer([](uint32_t, uint32_t) {
    glEnable(GL_SCISSOR_TEST);
    glScissor(100, 600, 300, 40);  // GL rows count from the bottom: near the top of the frame
    glClearColor(1.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
  });
  // The offscreen window is one buffer: what a present showed stays readable after it.
  auto window_pixels = [] {
    std::vector<uint8_t> px(1280u * 720u * 4u);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadPixels(0, 0, 1280, 720, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    return px;
  };
  PresentFrames(1);
  zev::ui::RawImage image;
  EXPECT_FALSE(presenter->ReadBackPresented(image));  // nothing kept
  const auto straight = window_pixels();
  EXPECT_EQ(straight[(620u * 1280u + 200u) * 4u + 2u], 255u);  // rows bottom first

  presenter->KeepPresentedFrames(true);
  EXPECT_FALSE(presenter->ReadBackPresented(image));  // kept from the next present on
  PresentFrames(1);
  ASSERT_TRUE(presenter->ReadBackPresented(image));
  EXPECT_EQ(image.pixels[(100u * 1280u + 200u) * 4u + 2u], 255u);  // rows top first
  EXPECT_TRUE(window_pixels() == straight);

  presenter->KeepPresentedFrames(false);
  PresentFrames(1);
  EXPECT_FALSE(presenter->ReadBackPresented(image));
  EXPECT_TRUE(window_pixels() == straight);
  presenter->SetTitleFrameDrawer({});
}

TEST_F(PresentationTest, BacktickShowsTheConsoleWithRecentLogLinesOnScreen) {
  ASSERT_TRUE(Start());
  zev::ui::Presenter* presenter = app_->window()->presenter();
  presenter->KeepPresentedFrames(true);
  PresentFrames(2);
  zev::ui::RawImage before;
  ASSERT_TRUE(presenter->ReadBackPresented(before));
  // Nothing drawn yet: the console's area is dark.
  EXPECT_EQ(LightPixels(before, 0.06f, 0.5f, 0.94f, 0.94f), 0u);

  for (int i = 0; i < 12; ++i) CORE_INFO("Console line number {} for the overlay test", i);
  Press(SDLK_BACKQUOTE);
  ASSERT_NE(app_->console(), nullptr);
  PresentFrames(4);
  const auto lines = app_->console()->VisibleLines();
  ASSERT_FALSE(lines.empty());
  // Newest at the bottom.
  EXPECT_NE(lines.back().find("Console line number 11 for the overlay test"), std::string::npos);

  zev::ui::RawImage after;
  ASSERT_TRUE(presenter->ReadBackPresented(after));
  EXPECT_EQ(after.width, 1280u);
  EXPECT_EQ(after.height, 720u);
  EXPECT_GT(LightPixels(after, 0.06f, 0.5f, 0.94f, 0.94f), 2000u);
  const auto shot = prismora::test::BinFolder() / "screenshots" / "console_overlay.png";
  EXPECT_TRUE(zev::ui::WritePng(shot, after));

  // The level filter hides the info lines.
  app_->console()->SetMinimumLevel(4);
  PresentFrames(1);
  for (const auto& line : app_->console()->VisibleLines()) {
    EXPECT_EQ(line.find("Console line number"), std::string::npos);
  }
}

}  // namespace

namespace {

// The title presents on its own thread while the player opens and closes overlays on the UI
// thread: no deadlock, no draw on a dialog being destroyed.
TEST_F(PresentationTest, OverlaysToggleWhileAnotherThreadPresents) {
  ASSERT_TRUE(Start());
  zev::ui::Presenter* presenter = app_->window()->presenter();
  auto* gl = dynamic_cast<zev::gpu::gl::GLGraphicsSystem*>(app_->graphics());
  ASSERT_NE(gl, nullptr);
  std::atomic<bool> stop{false};
  std::atomic<int> presented{0};
  std::thread title([&] {
    while (!stop) {
      if (presenter->Present()) ++presented;
    }
    gl->context().ReleaseCurrent();  // hand the context back, as a title thread ends
  });
  for (int i = 0; i < 40; ++i) {
    Press(i % 2 ? SDLK_F3 : SDLK_BACKQUOTE);
    if (i % 5 == 0) Press(SDLK_F4);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  while (presented < 20) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  stop = true;
  title.join();
  EXPECT_GE(presented.load(), 20);
}

}  // namespace
