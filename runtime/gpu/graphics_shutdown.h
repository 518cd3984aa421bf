// The graphics step of the orderly shutdown. The thread that created the device ends it as that
// thread ends: first the steps registered here run, newest first (the order of exit routines),
// so the title releases what it made while the device and its GL context still exist; then the
// device is destroyed. The hard exit releases nothing: once SkipGraphicsShutdown was called, no
// step runs and the device stays as it is until the process ends.
//
// The runtime never sees what a step releases; the title registers its steps with plain
// callbacks, so nothing here depends on the title.
#pragma once

#include <cstdint>
#include <functional>

#include "runtime/gpu/graphics_shutdown_steps.h"

struct D3DDevice;

namespace zev::gpu {

// The orderly end of `device`, on the thread that created it: runs every registered step
// (newest first), logs "DestroyDevice" to the device's call log and destroys the device. Does
// nothing for a null device or after SkipGraphicsShutdown. Steps stay registered.
void ShutdownGraphics(D3DDevice* device);
// Called by every guest thread as it ends: ShutdownGraphics of the current device when this
// thread created it; otherwise nothing. True when the device was shut down.
bool ShutdownGraphicsOfThisThread();

// The hard exit, before it stops the title: from now on ShutdownGraphics does nothing.
void SkipGraphicsShutdown();
// Tests: whether the hard exit was announced, and undoing it.
bool GraphicsShutdownSkipped();
void ResetGraphicsShutdownSkip();

}  // namespace zev::gpu
