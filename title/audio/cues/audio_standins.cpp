// Stand-ins for the audio routines until they are built; each does nothing. When the audio
// engine lands its real routine, delete its stand-in here in the same commit.
#include "audio/cues/audio_services.h"
#include "foundation/standin_report.h"

namespace title {

void audio_init() { standin_note("audio"); }
void audio_update() {}

}  // namespace title
