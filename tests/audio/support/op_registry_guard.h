// The op registry is process-wide: a test that registers a class, a row or a source kind (or
// takes one out) and leaves it so changes what every later test in the binary assembles and
// builds. The guard notes what the registry holds when it is made and puts it back when it goes,
// however the test ends. Every test and suite linked with op_registry_guard.cpp (test_audio) is
// checked to leave the registry as it found it, so a test that forgets fails itself rather than
// a later one in a whole or shuffled run.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "audio/graph/audio_op.h"
#include "audio/graph/op_state_kinds.h"
#include "audio/graph/opcode_table.h"
#include "tests/audio/support/test_ops.h"

namespace prismora::test {

class OpRegistryGuard {
 public:
  OpRegistryGuard();
  ~OpRegistryGuard() { Restore(); }
  OpRegistryGuard(const OpRegistryGuard&) = delete;
  OpRegistryGuard& operator=(const OpRegistryGuard&) = delete;

  // What differs now from what the guard noted, one opcode or kind a line; empty when nothing.
  std::string Changes() const;
  // Puts back what the guard noted.
  void Restore() const;

  // Source state kinds looked at (the registry holds fewer; past its end a kind reads as none).
  static constexpr uint32_t kSourceKinds = 32;

 private:
  struct Snapshot {
    std::array<const title::OpcodeRow*, title::kOpcodeCount> rows{};
    std::array<title::OpClassInfo, title::kOpcodeCount> classes{};
    std::array<const title::SourceStateOps*, kSourceKinds> sources{};
  };
  static Snapshot Take();

  Snapshot noted_;
};

// The test ops in for a scope (a fixture's life): the registry comes back as it was without them.
class ScopedTestOps {
 public:
  ScopedTestOps() { audio_register_test_ops(); }

 private:
  OpRegistryGuard registry_;  // made before the body: notes the registry as it was
};

}  // namespace prismora::test
