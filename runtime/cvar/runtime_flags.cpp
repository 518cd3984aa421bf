/*
 * Defines the runtime's flags with their defaults, help texts and categories; other code reads the
 * values through the cvars namespace. Nothing here acts on a value: an empty path or a zero count
 * often stands for a fallback that the reading code supplies. Some flags matter only together with
 * another, such as the start count of the virtual clock.
 */
#include "runtime/cvar/runtime_flags.h"

ZEV_DEFINE_path(game_data_root, "",
                "Folder of the game data (title image, data module, strings, audio, pictures). "
                "Required; the shipped configuration file points at the built data.",
                "Storage");
ZEV_DEFINE_path(user_data_root, "",
                "Folder for profiles, settings records and the local online store. Empty: the "
                "user's data folder joined with the program name.",
                "Storage");
ZEV_DEFINE_path(update_data_root, "", "Folder of title updates. Empty: none.", "Storage");
// The fallbacks chain: with user_data_root empty as well, the caches go to 'cache' under the
// user's data folder joined with the program name.
ZEV_DEFINE_path(cache_root, "", "Folder for caches. Empty: the user data folder joined with 'cache'.",
                "Storage");
ZEV_DEFINE_path(metadata_root, "", "Folder of title metadata. Empty: none.", "Storage");

ZEV_DEFINE_path(log_file, "",
                "Log file to write. Empty: a new file per run in the 'logs' folder beside the "
                "executable.",
                "Logging");
// Plain text, with no list of allowed values at the definition. The change callback in
// log_flags.cpp parses it and falls back to info, so a misspelt level does not turn logging off.
ZEV_DEFINE_string(log_level, "info",
                  "Lowest level logged: trace, debug, info, warn, error, critical or off.",
                  "Logging");
ZEV_DEFINE_bool(log_verbose, false, "Verbose logging: a log level of 'info' becomes 'trace'.",
                "Logging");

ZEV_DEFINE_bool(fullscreen, false, "Run full screen. Can be changed while running.", "Display");
ZEV_DEFINE_bool(show_debug_overlay, false, "Show the debug overlay (frame time and rate) at start.",
                "Display");

// The guest's 32-bit address space has no room for a larger heap.
ZEV_DEFINE_uint32_range(zevcrt_heap_size_mb, 256, 1, 1024,
                        "Size of the guest C runtime heap in megabytes, for titles that ask for "
                        "one (this one does not).",
                        "Testing");

ZEV_DEFINE_bool(frame_pacing, true,
                "Pace presents to the video mode's refresh rate. false: never wait (tests, "
                "benchmarks).",
                "Testing");
ZEV_DEFINE_bool(video_fake_sd, false,
                "The video-mode query reports a 640 x 480 standard-definition display.", "Testing");
// The device keeps the refresh rate it read at creation, so set this before then. At 50 Hz a paced
// present is due every 20 ms, against about 16.7 ms at 60 Hz.
ZEV_DEFINE_bool(video_fake_pal, false, "The video-mode query reports a 50 Hz PAL display.",
                "Testing");
ZEV_DEFINE_bool(gpu_debug_checks, false,
                "Check float targets for NaN and infinity after each resolve and log the graphics "
                "driver's debug output.",
                "Testing");
// Guest time then depends on the number of presents and not on the machine's speed; between two
// presents it stands still.
ZEV_DEFINE_bool(virtual_clock, false,
                "The tick count and the guest time base advance by the frame time at each present "
                "instead of following the wall clock.",
                "Testing");
ZEV_DEFINE_uint32(virtual_clock_start_ms, 0, "First tick count of the virtual clock.", "Testing");
ZEV_DEFINE_path(input_replay, "",
                "Replay this pad timeline file into the four pads instead of the devices.",
                "Testing");
ZEV_DEFINE_uint32(exit_after_frames, 0,
                  "End the run after this many presents: the title stops one frame later, then "
                  "the window closes (0: never).",
                  "Testing");
ZEV_DEFINE_string_list(screenshot_frames,
                       "Comma-separated frame numbers at which the presented frame is written as "
                       "PNG.",
                       "Testing");
ZEV_DEFINE_path(screenshot_dir, "",
                "Folder for screenshots, named frame-NNNNNN.png. Empty: the log folder.",
                "Testing");
// A skipped frame keeps its state changes; only its clears, draws, resolves and present are
// dropped (FrameDrawn in device_calls.h). For screenshot frame 1000 and a history of 300, drawing
// starts at frame 700.
ZEV_DEFINE_bool(draw_only_screenshot_frames, false,
                "The title updates every frame, but the graphics device draws and presents only "
                "the screenshot frames and the frames before each that their picture depends on.",
                "Testing");
// The default is gpu::kScreenshotHistoryFrames (runtime/gpu/drawn_frames.h), where it is measured.
ZEV_DEFINE_uint32_range(screenshot_history_frames, 300, 0, 100000,
                        "With draw_only_screenshot_frames: the frames drawn before each screenshot "
                        "frame. The default leaves the picture as when every frame is drawn; fewer "
                        "leave the background's light dimmer (tests whose checks do not read it).",
                        "Testing");
ZEV_DEFINE_path(gpu_frame_digest_file, "",
                "Write one line per presented frame to this file: its number and a digest of "
                "every call that reached the graphics back end with the bytes and state it read. "
                "Two runs that draw the same pictures write the same lines, on any back end.",
                "Testing");
ZEV_DEFINE_string_list(run_command,
                       "Comma-separated named command entries to run once the title has started; "
                       "name@N runs at presented frame N instead.",
                       "Testing");
// Duplicates carry meaning: KEY@10,KEY@10 is two taps after frame 10, so entries must not be
// merged.
ZEV_DEFINE_string_list(key_taps,
                       "Comma-separated key taps KEY@N: a press and a release of the key (named as "
                       "in the [keyboard] table) queued on the window after presented frame N, "
                       "which ends once the window has taken them. Repeat an entry to tap a key "
                       "several times inside one frame.",
                       "Testing");
ZEV_DEFINE_string_list(set_var,
                       "Comma-separated name=value pairs of named variables to set once the "
                       "title has built its globals.",
                       "Testing");

namespace zev::cvar {
// The empty body is enough: a linker takes an object file from a static library only when
// something refers to a symbol in it. A call to this function is that reference, and it brings in
// the flag definitions above.
void LinkRuntimeFlags() {}
}  // namespace zev::cvar
