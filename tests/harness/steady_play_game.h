// A scripted four-player game played by the real program in a child of the calling process: the
// world harness's front end, mode 0 set up as the join page does (harness_four_players), claimed
// from a pad timeline (every pad flies a loop and fires all the time, so objects, particles, the
// HUD and the sound all run), and the null graphics device (every draw list is still built and
// handed to the device). The program ends the process it runs in, hence the child; a present
// listener there takes the figures of each counted frame and hands them back through a pipe.
//
// The caller links the allocation counter (bench/support/allocation_counter.h) and exports its
// symbols (-rdynamic), so allocations can be told apart by the function that made them.
#pragma once

#include <sys/resource.h>

#include <cstdint>
#include <string>

namespace harness {

enum class SteadyPlayLoad {
  kSteady,  // the game as it plays
  kHeavy,   // 300 enemies kept alive, players invulnerable, the particle pool kept near full
};

struct SteadyPlayOptions {
  SteadyPlayLoad load = SteadyPlayLoad::kSteady;
  // Paced: 60 frames a second on the real clock, as a player runs it (the audio clock then
  // drives the music as in play). Unpaced: every frame as fast as it runs, on the virtual clock.
  bool paced = true;
  std::string log_level = "info";
  // The counted frames: presented frames [first_counted, first_counted + counted_frames).
  uint64_t first_counted = 300;
  uint64_t counted_frames = 600;
  // Each counted allocation's thread and stack are recorded (the figures by thread need
  // them); off, only the count is taken, as cheaply as the allocator can.
  bool record_allocations = true;
  // Print the stack of every counted allocation to standard error (PRISMORA_ALLOCATION_TRACE=1
  // in the environment does the same).
  bool trace = false;
  // Within the counted frames: a wave of every spawn code (formations taken in turn), every
  // player's bomb (each side given one, each pad pulling its trigger), then a death of each
  // player and the respawns that follow. Off, the game plays as the pads alone make it.
  bool incidents = false;
};

constexpr uint64_t kSteadyPlayMaxCounted = 1200;
constexpr int32_t kSteadyPlayMaxThreads = 24;

struct SteadyPlayFigures {
  uint64_t frames_seen = 0;
  uint64_t allocations = 0;  // every thread
  uint64_t frames_that_allocated = 0;
  uint64_t most_in_one_frame = 0;
  // Allocations by thread (by its name when it still runs at the end).
  struct Thread {
    char name[20];
    uint64_t allocations;
  } threads[kSteadyPlayMaxThreads] = {};
  int32_t thread_count = 0;
  double title_cpu_ms[kSteadyPlayMaxCounted] = {};  // the presenting thread's, per frame
  double process_cpu_ms = 0;                        // over the counted frames
  int32_t enemies[kSteadyPlayMaxCounted] = {};      // alive at each counted present
  int32_t particles[kSteadyPlayMaxCounted] = {};
  // What the incidents brought about within the counted frames (0 without them).
  int32_t waves = 0;        // spawn codes dropped as a wave
  int32_t bombs_fired = 0;  // bombs the sides spent
  int32_t deaths = 0;       // players killed
  int32_t respawns = 0;     // ships back in a slot emptied by a death
};

// Plays the game; false with `error` set when it did not run its counted frames. `usage` is the
// child's resource use (its peak resident memory, say).
bool PlaySteadyGame(const SteadyPlayOptions& options, SteadyPlayFigures* figures,
                    rusage* usage, std::string* error);

}  // namespace harness
