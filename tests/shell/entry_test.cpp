// The entry's handling of the application object: options, initialisation, the loop, pending
// UI-thread work and teardown, in that order.
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/entry.h"
#include "runtime/ui/windowed_app.h"
#include "runtime/ui/windowed_app_context.h"

namespace {

// Writes each lifecycle call into a list owned by the test, so that the order can be compared as a
// whole after the application object is gone.
class RecordingApp : public zev::ui::WindowedApp {
 public:
  RecordingApp(zev::ui::WindowedAppContext& context, std::vector<std::string>& calls,
               bool init_result, std::vector<std::string> positional_names = {},
               std::map<std::string, std::string>* options_out = nullptr)
      : WindowedApp(context, "recording"),
        calls_(calls),
        init_result_(init_result),
        options_out_(options_out) {
    SetPositionalOptions(std::move(positional_names));
  }
  // Recorded so the tests can see that RunApplication, which takes ownership, deletes the object
  // after OnDestroy.
  ~RecordingApp() override { calls_.push_back("deleted"); }

  bool OnInitialize() override {
    calls_.push_back("initialize");
    // Work queued now runs after the loop (or in place of it), before OnDestroy.
    app_context().CallInUIThreadDeferred([this] { calls_.push_back("pending"); });
    // Queued after "pending", so it runs second. The quit is what ends the loop; without it a
    // successful run would not return. A failed initialisation queues no quit, as no loop is
    // entered.
    if (init_result_) {
      app_context().CallInUIThreadDeferred([this] {
        calls_.push_back("loop");
        app_context().QuitFromUIThread();
      });
    }
    return init_result_;
  }
  void OnDestroy() override {
    calls_.push_back("destroy");
    // The options are copied out here because the object no longer exists once RunApplication
    // returns.
    if (options_out_) *options_out_ = options();
  }

 private:
  std::vector<std::string>& calls_;
  bool init_result_;
  std::map<std::string, std::string>* options_out_;
};

class Entry : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(context_.Initialize()); }
  zev::ui::SDLWindowedAppContext context_;
  std::vector<std::string> calls_;
};

TEST_F(Entry, FailedInitialisationSkipsTheLoopButStillDestroysAndExitsOne) {
  auto app = std::make_unique<RecordingApp>(context_, calls_, false);
  // The work queued in OnInitialize still runs although the loop does not, and does so before
  // OnDestroy, while the object it captured is alive.
  EXPECT_EQ(zev::RunApplication(context_, std::move(app), {}), 1);
  EXPECT_EQ(calls_, (std::vector<std::string>{"initialize", "pending", "destroy", "deleted"}));
}

TEST_F(Entry, SuccessfulInitialisationRunsTheLoopAndReturnsItsResult) {
  auto app = std::make_unique<RecordingApp>(context_, calls_, true);
  EXPECT_EQ(zev::RunApplication(context_, std::move(app), {}), 0);
  EXPECT_EQ(calls_,
            (std::vector<std::string>{"initialize", "pending", "loop", "destroy", "deleted"}));
}

TEST_F(Entry, PositionalArgumentsFillTheDeclaredOptionsOnly) {
  struct Case {
    std::vector<std::string> names;
    std::vector<std::string> args;
    std::map<std::string, std::string> expected;
  };
  // Names and arguments pair up by position: the surplus "c" and the undeclared "stray" are
  // dropped, and a name without an argument gets no entry at all, not an empty one.
  const Case cases[] = {
      {{}, {}, {}},
      {{}, {"stray"}, {}},
      {{"first", "second"}, {"a", "b", "c"}, {{"first", "a"}, {"second", "b"}}},
      {{"first", "second"}, {"a"}, {{"first", "a"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    std::map<std::string, std::string> seen;
    // Initialisation may fail here: OnDestroy runs either way and hands over the options, so no
    // loop is needed.
    auto app = std::make_unique<RecordingApp>(context_, calls_, false, c.names, &seen);
    zev::RunApplication(context_, std::move(app), c.args);
    EXPECT_EQ(seen, c.expected);
  }
}

}  // namespace
