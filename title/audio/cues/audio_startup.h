// Sound start-up: the engine with the title's file callbacks, the resource table, the master
// bank, the other banks and their links, the master's sends bound to the output, the reverb.
// (`audio_init` and `audio_shutdown` are declared in audio_services.h.)
#pragma once

namespace title {

struct AudioResourceTable;

// The steps after the engine exists: search path, master bank, banks, output binding, reverb.
// Also what tests run on an engine of their own.
void audio_banks_startup(AudioResourceTable* resources);
// The whole start-up sequence; false when there is no engine (the title then runs silent).
bool audio_engine_setup();

}  // namespace title
