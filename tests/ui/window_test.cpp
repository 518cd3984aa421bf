// The window under SDL's offscreen driver: size, title, full screen, close path, listener order,
// and the key binds.
#include "runtime/ui/window.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "runtime/logging/log_capture_sink.h"
#include "runtime/logging/log_sinks.h"
#include "runtime/ui/key_binds.h"
#include "runtime/ui/message_box.h"
#include "tests/ui/ui_test_support.h"

namespace {

using prismora::test::MakeContext;
using prismora::test::PressKey;
using zev::ui::Window;

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    context_ = MakeContext();
    ASSERT_NE(context_, nullptr);
    Window::SetOpenGLSurfaces(false);
    window_ = Window::Create(*context_, "prismora", 1280, 720);
    ASSERT_NE(window_, nullptr);
  }
  void TearDown() override {
    window_.reset();
    context_.reset();
  }

  std::unique_ptr<zev::ui::SDLWindowedAppContext> context_;
  std::unique_ptr<Window> window_;
};

struct RecordingListener : zev::ui::WindowListener {
  int opened = 0;
  int closing = 0;
  int resized = 0;
  void OnOpened(zev::ui::UISetupEvent&) override { ++opened; }
  void OnClosing(zev::ui::UIEvent&) override { ++closing; }
  void OnResize(zev::ui::UISetupEvent&) override { ++resized; }
};

TEST_F(WindowTest, OpensAtTheAskedSizeWithItsTitle) {
  RecordingListener listener;
  window_->AddListener(&listener);
  EXPECT_EQ(window_->state(), zev::ui::WindowState::kNotOpened);
  ASSERT_TRUE(window_->Open());
  EXPECT_EQ(window_->GetActualPhysicalWidth(), 1280u);
  EXPECT_EQ(window_->GetActualPhysicalHeight(), 720u);
  EXPECT_STREQ(SDL_GetWindowTitle(window_->sdl_window()), "prismora");
  EXPECT_EQ(window_->state(), zev::ui::WindowState::kOpen);
  EXPECT_EQ(listener.opened, 1);
  EXPECT_GE(listener.resized, 1);  // the initial size reaches the listeners

  window_->SetTitle("other");
  EXPECT_STREQ(SDL_GetWindowTitle(window_->sdl_window()), "other");
  window_->RemoveListener(&listener);
}

TEST_F(WindowTest, FullscreenWishBeforeOpenAppliesAndCanBeLeft) {
  window_->SetFullscreen(true);
  EXPECT_TRUE(window_->IsFullscreen());
  ASSERT_TRUE(window_->Open());
  EXPECT_TRUE(window_->IsFullscreen());
  EXPECT_EQ(window_->state(), zev::ui::WindowState::kFullscreen);
  window_->SetFullscreen(false);
  EXPECT_FALSE(window_->IsFullscreen());
  EXPECT_EQ(window_->state(), zev::ui::WindowState::kOpen);
}

TEST_F(WindowTest, RequestCloseFromAnotherThreadTakesTheUserClosePath) {
  RecordingListener listener;
  window_->AddListener(&listener);
  ASSERT_TRUE(window_->Open());
  std::thread([&] { window_->RequestClose(); }).join();
  EXPECT_EQ(listener.closing, 0);  // nothing happens until the UI thread takes the event
  context_->PumpEvents();
  EXPECT_EQ(listener.closing, 1);
  window_->RemoveListener(&listener);
}

struct OrderedInput : zev::ui::WindowInputListener {
  OrderedInput(std::vector<int>& log, int id, bool consume)
      : log_(log), id_(id), consume_(consume) {}
  void OnKeyDown(zev::ui::KeyEvent& e) override {
    log_.push_back(id_);
    if (consume_) e.handled = true;
  }
  std::vector<int>& log_;
  int id_;
  bool consume_;
};

TEST_F(WindowTest, HigherZOrderSeesKeysFirstAndAHandledEventStops) {
  ASSERT_TRUE(window_->Open());
  std::vector<int> log;
  OrderedInput low(log, 0, false);
  OrderedInput high(log, 64, false);
  window_->AddInputListener(&low, 0);
  window_->AddInputListener(&high, 64);
  PressKey(*window_, SDLK_a);
  context_->PumpEvents();
  EXPECT_EQ(log, (std::vector<int>{64, 0}));

  log.clear();
  OrderedInput consumer(log, 100, true);
  window_->AddInputListener(&consumer, 100);
  PressKey(*window_, SDLK_a);
  context_->PumpEvents();
  EXPECT_EQ(log, (std::vector<int>{100}));
  window_->RemoveInputListener(&consumer);
  window_->RemoveInputListener(&high);
  window_->RemoveInputListener(&low);
}

TEST_F(WindowTest, DpiOverrideIsReportedAndTheDisplayValueReturns) {
  ASSERT_TRUE(window_->Open());
  EXPECT_EQ(window_->GetDpi(), Window::kBaseDpi);  // offscreen displays report none
  window_->OverrideDpi(144);
  EXPECT_EQ(window_->GetDpi(), 144u);
  window_->OverrideDpi(0);
  EXPECT_EQ(window_->GetDpi(), Window::kBaseDpi);
}

// Key binds: the actions run on a first press only, and a removed bind is gone.
struct BindListener : zev::ui::WindowInputListener {
  void OnKeyDown(zev::ui::KeyEvent& e) override { zev::ui::ProcessKeyEvent(e); }
};

TEST_F(WindowTest, KeyBindsRunOnFirstPressOnly) {
  ASSERT_TRUE(window_->Open());
  BindListener listener;
  window_->AddInputListener(&listener, 0);
  int f3 = 0;
  int backtick = 0;
  ASSERT_TRUE(zev::ui::RegisterBind("test_f3", "F3", "count F3", [&] { ++f3; }));
  ASSERT_TRUE(
      zev::ui::RegisterBind("test_backtick", "Backtick", "count backtick", [&] { ++backtick; }));
  PressKey(*window_, SDLK_F3);
  PressKey(*window_, SDLK_BACKQUOTE);
  PressKey(*window_, SDLK_F4);
  context_->PumpEvents();
  EXPECT_EQ(f3, 1);
  EXPECT_EQ(backtick, 1);

  // A held key repeats; the bind does not.
  SDL_Event repeat{};
  repeat.type = SDL_KEYDOWN;
  repeat.key.windowID = SDL_GetWindowID(window_->sdl_window());
  repeat.key.repeat = 1;
  repeat.key.keysym.sym = SDLK_F3;
  SDL_PushEvent(&repeat);
  context_->PumpEvents();
  EXPECT_EQ(f3, 1);

  zev::ui::UnregisterBind("test_f3");
  PressKey(*window_, SDLK_F3);
  context_->PumpEvents();
  EXPECT_EQ(f3, 1);
  zev::ui::UnregisterBind("test_backtick");
  window_->RemoveInputListener(&listener);
}

TEST(KeyBinds, KeyNamesResolveAndUnknownNamesAreRefused) {
  struct Case {
    const char* name;
    SDL_Keycode code;
  };
  const Case cases[] = {
      {"F3", SDLK_F3},         {"F4", SDLK_F4}, {"F7", SDLK_F7},    {"Backtick", SDLK_BACKQUOTE},
      {"Escape", SDLK_ESCAPE}, {"A", SDLK_a},   {"", SDLK_UNKNOWN}, {"NoSuchKey", SDLK_UNKNOWN},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(zev::ui::KeyCodeFromName(c.name), c.code) << c.name;
  }
  EXPECT_FALSE(zev::ui::RegisterBind("test_bad", "NoSuchKey", "", [] {}));
  for (const auto& bind : zev::ui::ListBinds()) EXPECT_NE(bind.name, "test_bad");
}

TEST(MessageBox, HeadlessRunsOnlyLogTheText) {
  prismora::test::UseHeadlessVideo();
  ASSERT_TRUE(zev::IsHeadless());
  auto sink = std::make_shared<zev::LogCaptureSink>();
  zev::AddSink(sink);
  // Would wait for a click on a real display; headless it returns at once.
  zev::ShowSimpleMessageBox(zev::SimpleMessageBoxType::kError, "headless message");
  zev::RemoveSink(sink);
  bool found = false;
  for (const auto& line : sink->Read().lines) {
    if (line.text.find("headless message") != std::string::npos) {
      found = true;
      EXPECT_EQ(line.level, 4);  // error
    }
  }
  EXPECT_TRUE(found);
}

}  // namespace
