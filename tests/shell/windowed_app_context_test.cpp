// The UI-thread queue and its checks: other threads reach the UI thread only through the queue.
#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "runtime/ui/windowed_app_context.h"
#include "tests/support/log_capture.h"

namespace {

// Shows which calls into the context run at once, wait or stay queued, depending on the calling
// thread. SetUp initializes the context on the test's own thread, so that thread is the UI thread
// in each test. Queued work runs either in the message loop or in an explicit
// ExecutePendingFunctionsFromUIThread call.
class Context : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(context_.Initialize()); }
  zev::ui::SDLWindowedAppContext context_;
};

TEST_F(Context, CallFromAnotherThreadRunsOnTheUIThreadAndWaits) {
  const auto ui_thread = std::this_thread::get_id();
  std::thread::id ran_on;
  std::atomic<bool> returned{false};
  std::thread worker([&] {
    EXPECT_TRUE(context_.CallInUIThread([&] { ran_on = std::this_thread::get_id(); }));
    returned = true;
    // The quit has to travel through the queue: called straight from the worker it would be
    // refused, with nothing to end the loop below.
    context_.CallInUIThreadDeferred([&] { context_.QuitFromUIThread(); });
  });
  EXPECT_EQ(context_.RunMainMessageLoop(), 0);
  worker.join();
  EXPECT_TRUE(returned);
  EXPECT_EQ(ran_on, ui_thread);
}

TEST_F(Context, CallOnTheUIThreadRunsAtOnce) {
  bool ran = false;
  EXPECT_TRUE(context_.CallInUIThread([&] { ran = true; }));
  EXPECT_TRUE(ran);
}

TEST_F(Context, DeferredCallsRunInOrderWhenThePendingWorkIsRun) {
  std::vector<int> order;
  context_.CallInUIThreadDeferred([&] { order.push_back(1); });
  context_.CallInUIThreadDeferred([&] { order.push_back(2); });
  EXPECT_TRUE(order.empty());
  context_.ExecutePendingFunctionsFromUIThread(false);
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST_F(Context, UIThreadOperationsAreRefusedFromOtherThreads) {
  bool ran = false;
  context_.CallInUIThreadDeferred([&] { ran = true; });
  prismora::test::ScopedLogCapture log;
  std::thread other([&] {
    context_.QuitFromUIThread();
    context_.ExecutePendingFunctionsFromUIThread(false);
    EXPECT_EQ(context_.RunMainMessageLoop(), 1);
  });
  other.join();
  EXPECT_FALSE(context_.HasQuitFromUIThread());
  EXPECT_FALSE(ran);
  EXPECT_EQ(log.Matching({"[error]", "off the UI thread"}).size(), 3u) << log.All();
  // The refused calls left the queue intact, so the deferred lambda is still there for the UI
  // thread to run.
  context_.ExecutePendingFunctionsFromUIThread(false);
  EXPECT_TRUE(ran);
}

}  // namespace
