// Test-only op classes, registered by the tests, never by the title or the tools: `test_tone`
// (on the gain op's opcode, 97), a sine through a ramp state whose target follows an op's value,
// and `test_mix` (on the sample-length op's, 100), a multi-channel state over two inputs. Their
// rows stand in the opcode table in place of those opcodes' while they are registered.
#pragma once

#include <cstdint>

#include "audio/graph/opcodes.h"

namespace prismora::test {

inline constexpr uint32_t kTestToneOpcode = title::kOpcodeGain;
inline constexpr uint32_t kTestMixOpcode = title::kOpcodeSampleLength;
// The sine's source state kind.
inline constexpr uint32_t kTestSineStateKind = 5;

// Registers the test classes, their rows and their source kind (idempotent).
void audio_register_test_ops();
// Removes them again.
void audio_unregister_test_ops();

}  // namespace prismora::test
