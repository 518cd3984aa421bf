// The window under SDL's offscreen driver: size, title, full screen, close path, listener order,
// the key binds and the test hook's key taps.
#include "runtime/ui/window.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include "runtime/base/frame_events.h"
#include "runtime/logging/log_capture_sink.h"
#include "runtime/logging/log_sinks.h"
#include "runtime/ui/key_binds.h"
#include "runtime/ui/key_taps.h"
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

// Far beyond any wait the key-tap tests mean: only a frame that is never let go reaches it.
constexpr std::chrono::seconds kStuck{30};

// Key taps at a frame whose present runs on its own thread, as the title's does; the log is
// captured to tell a frame let go on purpose from one let go by the wait's limit.
class KeyTapsTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    ASSERT_TRUE(window_->Open());
    zev::AddSink(sink_);
  }
  void TearDown() override {
    zev::RemoveSink(sink_);
    WindowTest::TearDown();
  }

  // Presents the next frame on a thread of its own; the future is ready once the present's
  // listeners (the taps') have returned. Detached, so a present that never ends fails its test
  // instead of hanging the run.
  static std::future<void> PresentOnItsOwnThread() {
    std::promise<void> ended;
    std::future<void> future = ended.get_future();
    std::thread([ended = std::move(ended)]() mutable {
      zev::frame::NotifyPresent();
      ended.set_value();
    }).detach();
    return future;
  }
  bool Logged(const std::string& text) const {
    for (const auto& line : sink_->Read().lines) {
      if (line.text.find(text) != std::string::npos) return true;
    }
    return false;
  }

  std::shared_ptr<zev::LogCaptureSink> sink_ = std::make_shared<zev::LogCaptureSink>();
};

// Like the app's close: stops the title and waits for its thread (here, the present) to end.
struct ClosingWaitsForThePresent : zev::ui::WindowListener {
  std::future<void>* present = nullptr;
  bool present_ended = false;
  void OnClosing(zev::ui::UIEvent&) override {
    present_ended = present->wait_for(kStuck) == std::future_status::ready;
  }
};

TEST_F(KeyTapsTest, AFrameWaitingForItsTapsIsLetGoWhenTheCloseIsHandledFirst) {
  // The app listens before the taps exist, and its close is queued ahead of the frame's taps, as
  // when --exit_after_frames and a tap name the same frame.
  ClosingWaitsForThePresent app;
  window_->AddListener(&app);
  auto taps = std::make_unique<zev::ui::KeyTaps>(
      window_.get(), std::vector<zev::ui::KeyTaps::Tap>{
                         {SDL_SCANCODE_DOWN, zev::frame::PresentedFrames() + 1}});
  window_->RequestClose();
  std::future<void> present = PresentOnItsOwnThread();
  app.present = &present;
  context_->PumpEvents();
  EXPECT_TRUE(app.present_ended) << "the close waited on a frame that waits for the close";
  EXPECT_FALSE(Logged("were not taken within")) << "let go by the limit, not by the close";
  window_->RemoveListener(&app);
  if (!app.present_ended) (void)taps.release();  // a thread still waits in it
}

TEST_F(KeyTapsTest, AMarkerThatCannotBeQueuedIsNotWaitedFor) {
  // Every user event is refused (the marker is one); the keys themselves pass.
  SDL_SetEventFilter([](void*, SDL_Event* e) { return e->type < SDL_USEREVENT ? 1 : 0; },
                     nullptr);
  auto taps = std::make_unique<zev::ui::KeyTaps>(
      window_.get(), std::vector<zev::ui::KeyTaps::Tap>{
                         {SDL_SCANCODE_DOWN, zev::frame::PresentedFrames() + 1}});
  std::future<void> present = PresentOnItsOwnThread();
  // Nothing serves the queue meanwhile: only a present that does not wait ends.
  const bool ended = present.wait_for(kStuck) == std::future_status::ready;
  SDL_SetEventFilter(nullptr, nullptr);
  EXPECT_TRUE(ended);
  EXPECT_TRUE(Logged("was not queued")) << "the refused marker is said";
  context_->PumpEvents();
  if (!ended) (void)taps.release();  // a thread still waits in it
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
