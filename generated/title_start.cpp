// The native title start routine the image's entry resolves to. Until the title's main function
// lands, it runs a minimal frame loop: one present per frame through the runtime, paced to 60 Hz
// as the title's presents will be, until the title is told to stop.
#include "generated/ppc_image.h"
#include "runtime/core/frame_events.h"
#include "runtime/core/kernel_state.h"
#include "runtime/core/ppc_context.h"
#include "runtime/core/runtime.h"
#include "runtime/cvar/runtime_flags.h"
#include "runtime/gpu/device_pacing.h"
#include "runtime/logging/logging.h"
#include "runtime/ui/presenter.h"
#include "title/globals/global_construction.h"

void title_start(PPCContext& ctx, uint8_t* /*base*/) {
  static const uint16_t title_log = zev::RegisterLogCategory("title");
  // Start-up measurements look for this line.
  ZEV_LOG_DEBUG(title_log, "Title start routine running");
  // Every global of the title exists before its main function runs.
  title::globals_construct_title();
  zev::system::KernelState* kernel = zev::system::kernel_state();
  zev::Runtime* runtime = kernel ? kernel->runtime() : nullptr;
  zev::gpu::GraphicsSystem* graphics = runtime ? runtime->graphics_system() : nullptr;
  zev::ui::Presenter* presenter = graphics ? graphics->presenter() : nullptr;
  // The rate of the default video mode.
  constexpr double kRefreshHz = 60.0;
  zev::gpu::FramePacer pacer;
  while (kernel && !kernel->IsTitleTerminating()) {
    pacer.Wait(1, kRefreshHz, cvars::frame_pacing);
    // The presenter announces what it shows; a frame it could not show (or the null path with no
    // graphics system) is still one frame of the loop.
    if (!presenter || !presenter->Present()) zev::frame::NotifyPresent();
  }
  ctx.r3.u64 = 0;
}
