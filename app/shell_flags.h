// The shell's own flags.
#pragma once

#include <string>

#include "runtime/cvar/cvar.h"

ZEV_DECLARE_string(window_title)
ZEV_DECLARE_bool(window_title_build_stamp)
ZEV_DECLARE_string(gpu_plugin)
