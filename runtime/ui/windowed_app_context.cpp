#include "runtime/ui/windowed_app_context.h"

#include <SDL2/SDL.h>

#include <chrono>
#include <cstring>

#include "runtime/logging/logging.h"

namespace zev::ui {
namespace {

uint16_t ui_log_category() {
  static const uint16_t id = RegisterLogCategory("ui");
  return id;
}

}  // namespace

WindowedAppContext::WindowedAppContext() : ui_thread_(std::this_thread::get_id()) {}

WindowedAppContext::~WindowedAppContext() {
  // Wake any thread still waiting in CallInUIThread.
  std::lock_guard lock(mutex_);
  loop_ended_ = true;
  pending_.clear();
  done_cv_.notify_all();
}

void WindowedAppContext::CallInUIThreadDeferred(std::function<void()> fn) {
  {
    std::lock_guard lock(mutex_);
    if (loop_ended_) return;
    pending_.push_back({std::move(fn), next_ticket_++});
  }
  NotifyUILoopOfPendingFunctions();
}

bool WindowedAppContext::CallInUIThread(std::function<void()> fn) {
  if (IsInUIThread()) {
    fn();
    return true;
  }
  uint64_t ticket;
  {
    std::lock_guard lock(mutex_);
    if (loop_ended_) return false;
    ticket = next_ticket_++;
    pending_.push_back({std::move(fn), ticket});
  }
  NotifyUILoopOfPendingFunctions();
  std::unique_lock lock(mutex_);
  done_cv_.wait(lock, [&] { return done_ticket_ >= ticket || loop_ended_; });
  return done_ticket_ >= ticket;
}

void WindowedAppContext::ExecutePendingFunctionsFromUIThread(bool single_batch) {
  if (!IsInUIThread()) {
    ZEV_LOG_ERROR(ui_log_category(),
                  "ExecutePendingFunctionsFromUIThread called off the UI thread; refused");
    return;
  }
  uint64_t last_ticket;
  {
    std::lock_guard lock(mutex_);
    last_ticket = next_ticket_ - 1;
  }
  for (;;) {
    Pending item;
    {
      std::lock_guard lock(mutex_);
      if (pending_.empty() || (single_batch && pending_.front().ticket > last_ticket)) break;
      item = std::move(pending_.front());
      pending_.pop_front();
    }
    item.fn();
    {
      std::lock_guard lock(mutex_);
      done_ticket_ = item.ticket;
    }
    done_cv_.notify_all();
  }
}

void WindowedAppContext::QuitFromUIThread() {
  if (!IsInUIThread()) {
    ZEV_LOG_ERROR(ui_log_category(), "QuitFromUIThread called off the UI thread; refused");
    return;
  }
  quit_requested_ = true;
  NotifyUILoopOfQuit();
}

SDLWindowedAppContext::SDLWindowedAppContext() = default;

SDLWindowedAppContext::~SDLWindowedAppContext() {
  if (initialized_) SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

bool SDLWindowedAppContext::Initialize() {
  if (SDL_InitSubSystem(SDL_INIT_EVENTS) != 0) {
    ZEV_LOG_ERROR(ui_log_category(), "SDL event system failed to start: {}", SDL_GetError());
    return false;
  }
  initialized_ = true;
  wake_event_type_ = SDL_RegisterEvents(1);
  if (wake_event_type_ == static_cast<uint32_t>(-1)) {
    ZEV_LOG_ERROR(ui_log_category(), "SDL has no user event left for the UI queue");
    return false;
  }
  return true;
}

int SDLWindowedAppContext::RunMainMessageLoop() {
  if (!IsInUIThread()) {
    ZEV_LOG_ERROR(ui_log_category(), "RunMainMessageLoop called off the UI thread; refused");
    return 1;
  }
  // SDL's event wait sleeps only on a window system that can wake it; with no window (the null
  // graphics device) or the offscreen driver it polls every millisecond, a thousand wakes a
  // second for nothing. There the loop sleeps on its own wake instead (a queued function or the
  // quit) and looks at SDL's queue between sleeps (each look pumps SDL's devices, most of a
  // millisecond of processor time): such a run has no window to serve, and its only events (a
  // signal's quit, a pad plugged in) wait at most one sleep.
  const char* driver = SDL_GetCurrentVideoDriver();
  const bool sdl_wait_sleeps =
      driver != nullptr && (std::strcmp(driver, "x11") == 0 || std::strcmp(driver, "wayland") == 0);
  constexpr int kPolledSleepMs = 50;
  while (!quit_requested_) {
    SDL_Event event;
    // With an idle handler the loop keeps turning (about 60 times a second); without one it
    // sleeps until an event or a queued function arrives.
    int got = 0;
    if (sdl_wait_sleeps) {
      got = idle_handler_ ? SDL_WaitEventTimeout(&event, 16) : SDL_WaitEvent(&event);
    } else {
      SleepUntilWoken(idle_handler_ ? 16 : kPolledSleepMs);
      got = SDL_PollEvent(&event);
    }
    while (got) {
      if (event.type != wake_event_type_) {
        for (size_t i = 0; i < handlers_.size(); ++i) handlers_[i].second(event);
      }
      ExecutePendingFunctionsFromUIThread();
      if (quit_requested_) break;
      got = SDL_PollEvent(&event);
    }
    ExecutePendingFunctionsFromUIThread();
    if (idle_handler_ && !quit_requested_) idle_handler_();
  }
  return 0;
}

void SDLWindowedAppContext::PumpEvents() {
  if (!IsInUIThread()) {
    ZEV_LOG_ERROR(ui_log_category(), "PumpEvents called off the UI thread; refused");
    return;
  }
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    if (event.type != wake_event_type_) {
      for (size_t i = 0; i < handlers_.size(); ++i) handlers_[i].second(event);
    }
  }
  ExecutePendingFunctionsFromUIThread();
}

uint64_t SDLWindowedAppContext::AddEventHandler(EventHandler handler) {
  const uint64_t id = next_handler_id_++;
  handlers_.emplace_back(id, std::move(handler));
  return id;
}

void SDLWindowedAppContext::RemoveEventHandler(uint64_t id) {
  std::erase_if(handlers_, [id](const auto& h) { return h.first == id; });
}

void SDLWindowedAppContext::SleepUntilWoken(int milliseconds) {
  std::unique_lock lock(wake_mutex_);
  wake_cv_.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return woken_; });
  woken_ = false;
}

void SDLWindowedAppContext::NotifyUILoopOfPendingFunctions() {
  if (!initialized_) return;
  {
    std::lock_guard lock(wake_mutex_);
    woken_ = true;
  }
  wake_cv_.notify_one();
  SDL_Event event{};
  event.type = wake_event_type_;
  SDL_PushEvent(&event);
}

void SDLWindowedAppContext::NotifyUILoopOfQuit() { NotifyUILoopOfPendingFunctions(); }

}  // namespace zev::ui
