// The application's window events: closing ends the process at once (after stopping the title
// and flushing what it queued), the rest reach the window hooks; key presses run the key binds.
#include <cstdlib>

#include "app/shell_log.h"
#include "app/zev_app.h"
#include "runtime/core/kernel_state.h"
#include "runtime/cvar/runtime_flags.h"
#include "runtime/gpu/graphics_shutdown.h"
#include "runtime/kernel/every_thread_urgent.h"
#include "runtime/online/signin_screen.h"
#include "runtime/ui/key_binds.h"

namespace zev {

void ZevApp::OnClosing(ui::UIEvent& /*e*/) {
  // From here to the exit, every wait is for one of our threads: each gets its turn at once,
  // whatever else the machine runs, and so does the system's teardown of the process.
  const kernel::ThreadUrgency urgency = kernel::SetEveryThreadUrgent();
  CORE_INFO("Window closing, shutting down...");
  CORE_DEBUG("The quit runs {}", urgency == kernel::ThreadUrgency::kRealtime ? "in real time"
                                 : urgency == kernel::ThreadUrgency::kRaised ? "raised"
                                                                             : "at ordinary priority");
  closing_ = true;
  // The title stops at its next frame boundary; the hard exit releases nothing of its graphics.
  gpu::SkipGraphicsShutdown();
  // TerminateTitle also runs the flush callbacks, so queued profile and settings writes land
  // before the process ends.
  if (runtime() && runtime()->kernel_state()) runtime()->kernel_state()->TerminateTitle();
  CORE_INFO("Title terminated; hard-exiting process.");
  FlushLogging();
  // Ends here on purpose: no destructors, no exit handlers, no OnDestroy.
  std::_Exit(0);
}

bool ZevApp::OnRawEvent(const SDL_Event& e) { return OnWindowEvent(e); }

void ZevApp::OnMonitorUpdate(ui::MonitorUpdateEvent& e) { OnMonitorUpdated(e); }

void ZevApp::OnFileDrop(ui::FileDropEvent& e) { OnFileDropped(e); }

void ZevApp::OnDpiChanged(ui::UISetupEvent& /*e*/) {
  if (!window_) return;
  const uint32_t base = ui::Window::kBaseDpi;
  const uint32_t dpi = window_->GetDpi() ? window_->GetDpi() : base;
  OnDisplayScaleChanged(static_cast<float>(dpi) / static_cast<float>(base));
}

void ZevApp::OnResize(ui::UISetupEvent& /*e*/) {
  if (!window_) return;
  uint64_t w = 0;
  uint64_t h = 0;
  const auto state = static_cast<uint32_t>(window_->state());
  if (state >= 1 && state <= 4) {
    w = window_->GetActualPhysicalWidth();
    h = window_->GetActualPhysicalHeight();
  }
  OnResizedPhysical(static_cast<uint32_t>(w), static_cast<uint32_t>(h));
  const uint64_t base = ui::Window::kBaseDpi;
  const uint64_t dpi = window_->GetDpi() ? window_->GetDpi() : base;
  // Rounded up, so a logical size never falls short of the physical area.
  OnResizedLogical(static_cast<uint32_t>((w * base + dpi - 1) / dpi),
                   static_cast<uint32_t>((h * base + dpi - 1) / dpi));
}

void ZevApp::OnGotFocus(ui::UIEvent& /*e*/) {
  ReportFocus(true);
  OnFocusChanged(true);
}

void ZevApp::OnLostFocus(ui::UIEvent& /*e*/) {
  ReportFocus(false);
  OnFocusChanged(false);
}

void ZevApp::ReportFocus(bool focused) {
  // A replay plays the same whatever window is in front; a real player away from the window
  // finds the game paused when back.
  if (!cvars::input_replay.empty()) return;
  online::ReportWindowFocus(focused);
}

void ZevApp::OnKeyDown(ui::KeyEvent& e) { ui::ProcessKeyEvent(e); }

}  // namespace zev
