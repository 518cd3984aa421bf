// The runtime's own flags. Each storage is live: read it where the value is needed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/cvar/cvar.h"

// Folders
ZEV_DECLARE_path(game_data_root)
ZEV_DECLARE_path(user_data_root)
ZEV_DECLARE_path(update_data_root)
ZEV_DECLARE_path(cache_root)
ZEV_DECLARE_path(metadata_root)
// Logging
ZEV_DECLARE_path(log_file)
ZEV_DECLARE_string(log_level)
ZEV_DECLARE_bool(log_verbose)
// Display
ZEV_DECLARE_bool(fullscreen)
ZEV_DECLARE_bool(show_debug_overlay)
// Guest runtime
ZEV_DECLARE_uint32(zevcrt_heap_size_mb)
// Test and tool hooks: deterministic, headless and scripted runs
ZEV_DECLARE_bool(frame_pacing)
ZEV_DECLARE_bool(virtual_clock)
ZEV_DECLARE_bool(video_fake_sd)
ZEV_DECLARE_bool(video_fake_pal)
ZEV_DECLARE_bool(music_player_query_fails)
ZEV_DECLARE_uint32(create_thread_fails_at)
ZEV_DECLARE_bool(gpu_debug_checks)
ZEV_DECLARE_uint32(virtual_clock_start_ms)
ZEV_DECLARE_path(input_replay)
ZEV_DECLARE_uint32(exit_after_frames)
ZEV_DECLARE_string_list(screenshot_frames)
ZEV_DECLARE_path(screenshot_dir)
ZEV_DECLARE_bool(draw_only_screenshot_frames)
ZEV_DECLARE_uint32(screenshot_history_frames)
ZEV_DECLARE_path(gpu_frame_digest_file)
ZEV_DECLARE_string_list(run_command)
ZEV_DECLARE_string_list(key_taps)
ZEV_DECLARE_string_list(set_var)
// Console system settings
ZEV_DECLARE_string(language)
ZEV_DECLARE_uint32(game_region)

namespace zev::cvar {
// Forces this file's flags into every program that links the runtime.
void LinkRuntimeFlags();
}  // namespace zev::cvar
