// The audio engine's globals in the title's construction sequence: its switches, its event and
// the audio stack's two locks. The output thread's own switch is built here too, in the
// sequence, rather than by the thread on its first pass.
#pragma once

#include <atomic>
#include <cstdint>

#include "foundation/global_construction.h"
#include "foundation/named_var.h"
#include "foundation/sync_wrappers.h"
#include "runtime/kernel/sync.h"

namespace title {

extern TunableFlag audio_source_trace;
// Read by the output loop: see g_output_pacing_switch (audio_output.h), which it mirrors.
extern TunableFlag output_pacing_switch;
extern TunableFlag output_thread_switch;
// Two switches nothing reads.
extern TunableFlag audio_unread_switch_a;
extern TunableFlag audio_unread_switch_b;
// The graph timing switch: while set, the graph pass times every graph, and the engine's
// shutdown prints the table (graph_timing_dump).
extern TunableFlag audio_graph_timing;
// The update trace switch: while set, every title frame has the next audio pass write its trace
// lines (the audio log category at trace level).
extern TunableFlag audio_update_trace;
extern HandleWord audio_engine_event;
// The platform's blocks built in the engine's part of the sequence: the online wrappers' state
// (44 bytes, zeroed) and an SDK wrapper's lock object (a class word, then a critical section).
inline constexpr uint32_t kOnlineWrapperStateBytes = 44;
extern uint8_t online_wrapper_state[kOnlineWrapperStateBytes];
struct SdkLockObject {
  uint32_t class_word = 0;
  zev::kernel::RTL_CRITICAL_SECTION section;
};
extern SdkLockObject sdk_wrapper_lock;
extern zev::kernel::RTL_CRITICAL_SECTION audio_stack_lock;
extern zev::kernel::RTL_CRITICAL_SECTION audio_stack_api_lock;

// Indices 412..417, 419, 422, 423, 425, 426 and 433..435 of the sequence.
InitializerBlock audio_engine_initializers();

// The pacing switch's value, read on any thread (the tunable's byte is written by the title's
// registry tools).
bool output_pacing_switch_value();

}  // namespace title
