/*
 * Defines the audio engine's switches, event and locks, and supplies the routines that set them
 * up. Each routine handles one object: it registers a tunable, initializes a critical section,
 * creates the event or clears a block, and those that build a lock or the event also register an
 * exit routine. A table pairs every routine with its index in the title's construction sequence,
 * and audio_engine_initializers() hands that table out. Until its routine has run, an object here
 * holds only its static initial value.
 */
#include "audio/engine/audio_globals.h"

#include <cstring>

#include "audio/sources/deferred_release.h"
#include "audio/sources/xma_playback_memory.h"
#include "foundation/global_families.h"

namespace title {

TunableFlag audio_source_trace;
TunableFlag output_pacing_switch;
TunableFlag output_thread_switch;
TunableFlag audio_unread_switch_a;
TunableFlag audio_unread_switch_b;
TunableFlag audio_graph_timing;
TunableFlag audio_update_trace;
HandleWord audio_engine_event;
uint8_t online_wrapper_state[kOnlineWrapperStateBytes];
SdkLockObject sdk_wrapper_lock;
// Must not be entered before stack_lock_construct has run, because a critical section needs
// RtlInitializeCriticalSection first.
zev::kernel::RTL_CRITICAL_SECTION audio_stack_lock;
zev::kernel::RTL_CRITICAL_SECTION audio_stack_api_lock;

namespace {

void wrapper_state_construct() { std::memset(online_wrapper_state, 0, sizeof online_wrapper_state); }
void wrapper_lock_construct() {
  zev::kernel::RtlInitializeCriticalSection(&sdk_wrapper_lock.section);
  globals_atexit(empty_exit_routine, &sdk_wrapper_lock);  // the lock is never torn down
}
// The deferred compressed-voice releases' list and its lock, built at its place in the sequence
// rather than by the first release.
void xma_release_lock_construct() {
  // Evaluating this argument is what builds the list and its lock; nothing else in the routine
  // touches them.
  globals_atexit(empty_exit_routine, &xma_deferred_releases());
}
void xma_manager_lock_construct_entry() {
  xma_manager_lock_construct();
  globals_atexit(empty_exit_routine, nullptr);
}
void source_trace_construct() { global_flag_tunable(audio_source_trace, "audio_source_trace", false); }
void pacing_switch_construct() {
  global_flag_tunable(output_pacing_switch, "output_pacing_switch", false);
}
// Registered as "audio_switch_a", not under the variable's name, so a search for one does not find
// the other. This pair passes true where the other five switches pass false.
void unread_a_construct() { global_flag_tunable(audio_unread_switch_a, "audio_switch_a", true); }
void unread_b_construct() { global_flag_tunable(audio_unread_switch_b, "audio_switch_b", true); }
void graph_timing_construct() { global_flag_tunable(audio_graph_timing, "audio_graph_timing", false); }
void update_trace_construct() { global_flag_tunable(audio_update_trace, "audio_update_trace", false); }
void engine_event_construct() {
  event_create(&audio_engine_event, 1, 0);
  // The one exit registration here that does not use empty_exit_routine; it gets the address of
  // the handle word.
  globals_atexit(event_close_exit, &audio_engine_event);
}
void stack_lock_construct() {
  zev::kernel::RtlInitializeCriticalSection(&audio_stack_lock);
  globals_atexit(empty_exit_routine, &audio_stack_lock);
}
void stack_api_lock_construct() {
  zev::kernel::RtlInitializeCriticalSection(&audio_stack_api_lock);
  globals_atexit(empty_exit_routine, &audio_stack_api_lock);
}
// Built in the sequence: registering a variable from the output thread would race the title's
// registry tools.
void output_thread_switch_construct() {
  global_flag_tunable(output_thread_switch, "output_thread_switch", false);
}

// Entries are not in index order: 422 and 423 stand between 413 and 414. The number in the entry,
// not its row, gives the place in the sequence.
constexpr GlobalInitializer kInitializers[] = {
    {412, wrapper_state_construct},  {413, wrapper_lock_construct},
    {422, xma_release_lock_construct}, {423, xma_manager_lock_construct_entry},
    {414, source_trace_construct},   {415, pacing_switch_construct},
    {416, unread_a_construct},       {417, unread_b_construct},
    {419, graph_timing_construct},   {425, update_trace_construct},
    {426, engine_event_construct},   {433, stack_lock_construct},
    {434, stack_api_lock_construct}, {435, output_thread_switch_construct},
};

}  // namespace

InitializerBlock audio_engine_initializers() { return kInitializers; }

bool output_pacing_switch_value() {
  // The tunable holds a plain byte, so the atomic load goes through atomic_ref. Relaxed order
  // gives the reader the flag alone and no ordering of other memory.
  return std::atomic_ref<uint8_t>(output_pacing_switch.value).load(std::memory_order_relaxed) != 0;
}

}  // namespace title
