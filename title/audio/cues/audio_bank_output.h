// What the game reads back from the audio engine: the beat level the scripted mode's stage intro
// listens to.
#pragma once

namespace title {

// Output 0 of the numbered audio bank 3, or a rest value when the engine, the bank or its handle
// is missing.
float audio_get_bank3_output0();

}  // namespace title
