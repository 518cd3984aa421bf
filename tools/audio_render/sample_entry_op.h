// audio_render's own op class for --play: one entry of a sample data set into a mono output.
#pragma once

#include <cstdint>

#include "audio/graph/opcodes.h"

namespace prismora::audio_render {

// It takes the probe's framing while registered, and a source state kind of its own.
inline constexpr uint32_t kSampleEntryOpcode = title::kOpcodeProbe;
inline constexpr uint32_t kSampleEntryStateKind = 15;
// List C (it plays in the audio pass) and a mono output.
inline constexpr uint32_t kSampleEntryFlags = 0x20000800;

// Registers the class, its row and its state kind (the row replaces the probe's meanwhile).
void register_sample_entry_op();
// Removes them again.
void unregister_sample_entry_op();

}  // namespace prismora::audio_render
