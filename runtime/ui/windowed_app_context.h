// The context an application runs in: it records the UI thread, queues work for it from any
// thread and runs the message loop.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

union SDL_Event;

namespace zev::ui {

class WindowedAppContext {
 public:
  WindowedAppContext();  // records the calling thread as the UI thread
  virtual ~WindowedAppContext();
  WindowedAppContext(const WindowedAppContext&) = delete;
  WindowedAppContext& operator=(const WindowedAppContext&) = delete;

  bool IsInUIThread() const { return std::this_thread::get_id() == ui_thread_; }

  // Queues fn for the UI thread and returns at once.
  void CallInUIThreadDeferred(std::function<void()> fn);
  // Runs fn on the UI thread: at once when called there, else queued and waited for. Returns
  // false when the loop ended before fn could run.
  bool CallInUIThread(std::function<void()> fn);
  // Runs the queued functions. UI thread only (a call from another thread is refused and logged).
  // With single_batch, runs only what was queued when the call began.
  void ExecutePendingFunctionsFromUIThread(bool single_batch = false);
  // Asks the message loop to end after the current event. UI thread only.
  void QuitFromUIThread();
  bool HasQuitFromUIThread() const { return quit_requested_.load(); }

  virtual bool Initialize() = 0;
  // Runs until QuitFromUIThread; returns the exit status.
  virtual int RunMainMessageLoop() = 0;

 protected:
  // Wakes the loop so it runs the pending functions (posted from any thread).
  virtual void NotifyUILoopOfPendingFunctions() = 0;
  virtual void NotifyUILoopOfQuit() = 0;

  std::atomic<bool> quit_requested_{false};
  std::atomic<bool> loop_ended_{false};

 private:
  struct Pending {
    std::function<void()> fn;
    uint64_t ticket;
  };
  const std::thread::id ui_thread_;
  std::mutex mutex_;
  std::condition_variable done_cv_;
  std::deque<Pending> pending_;
  uint64_t next_ticket_ = 1;
  uint64_t done_ticket_ = 0;
};

// The context on SDL2's event queue. Window and input code register handlers for SDL events.
class SDLWindowedAppContext : public WindowedAppContext {
 public:
  SDLWindowedAppContext();
  ~SDLWindowedAppContext() override;

  bool Initialize() override;
  int RunMainMessageLoop() override;

  // Handlers see every SDL event the loop takes, in registration order. UI thread only.
  using EventHandler = std::function<void(const SDL_Event&)>;
  uint64_t AddEventHandler(EventHandler handler);
  void RemoveEventHandler(uint64_t id);

  // Dispatches the SDL events queued now to the handlers and runs the pending functions, then
  // returns (tests, and waits that must keep the window responsive). UI thread only.
  void PumpEvents();

  // Work the loop runs once per pass while it is otherwise idle (e.g. drawing overlays).
  void SetIdleHandler(std::function<void()> handler) { idle_handler_ = std::move(handler); }

 protected:
  void NotifyUILoopOfPendingFunctions() override;
  void NotifyUILoopOfQuit() override;

 private:
  // Sleeps until a queued function or the quit wakes the loop, at most `milliseconds`; for video
  // drivers whose event wait polls (see RunMainMessageLoop).
  void SleepUntilWoken(int milliseconds);

  bool initialized_ = false;
  uint32_t wake_event_type_ = 0;
  std::mutex wake_mutex_;
  std::condition_variable wake_cv_;
  bool woken_ = false;
  std::vector<std::pair<uint64_t, EventHandler>> handlers_;
  uint64_t next_handler_id_ = 1;
  std::function<void()> idle_handler_;
};

}  // namespace zev::ui
