// The sound libraries SDL loads print their own complaints on the terminal; this sends them to
// the log instead.
#pragma once

namespace zev::audio {

// Once per process, before SDL's audio starts: ALSA's error lines go to the log at trace level.
// Does nothing where ALSA is not installed. Any thread.
void QuietSoundLibraries();

}  // namespace zev::audio
