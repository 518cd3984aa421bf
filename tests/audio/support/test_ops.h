// Test-only op classes, registered by the tests and by the tools' --test-ops, never by the
// title: `test_tone` (opcode 97), a sine through a ramp state whose target follows an op's
// value, and `test_mix` (opcode 100), a multi-channel state over two inputs.
#pragma once

#include <cstdint>

namespace prismora::test {

inline constexpr uint32_t kTestToneOpcode = 97;
inline constexpr uint32_t kTestMixOpcode = 100;
// `test_sample`: an entry of a loaded sample data set (test_sample_op.cpp); its player state
// takes a source kind of its own.
inline constexpr uint32_t kTestSampleStateKind = 15;

void audio_register_test_sample_op();
void audio_unregister_test_sample_op();

// Registers the test classes and their source kinds (idempotent).
void audio_register_test_ops();
// Removes them again.
void audio_unregister_test_ops();

}  // namespace prismora::test
