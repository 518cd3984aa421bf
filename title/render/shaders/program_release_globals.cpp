// The 26 shader-program releases. One initializer per program, in program order, adds that
// program's release to the graphics step of the orderly shutdown (runtime/gpu/graphics_shutdown.h),
// which runs its steps newest first on the device's thread while the device and its GL context
// still exist: programs 25 down to 0. As exit routines the releases could run after the context
// is gone, and the hard exit must release nothing, so they are not exit routines.
#include <array>
#include <cstddef>
#include <utility>

#include "runtime/gpu/graphics_shutdown_steps.h"
#include "render/shaders/shader_program.h"

namespace title {

namespace {

constexpr uint16_t kFirstReleaseIndex = 272;

// The step of each program, so that building the globals again replaces it instead of adding a
// second release.
std::array<uint64_t, kShaderProgramCount> release_steps{};

// Declaration, vertex shader, pixel shader, each when present. The record is emptied as well, so
// nothing can release it twice.
void program_release(uint32_t program) {
  ShaderProgram& record = shader_program(program);
  shader_program_release(record);
  shader_program_construct(record);
}

template <uint32_t Program>
void program_release_register() {
  uint64_t& step = release_steps[Program];
  if (step != 0) zev::gpu::RemoveGraphicsShutdownStep(step);
  step = zev::gpu::AddGraphicsShutdownStep([] { program_release(Program); });
}

template <uint32_t... Programs>
constexpr std::array<GlobalInitializer, sizeof...(Programs)> make_initializers(
    std::integer_sequence<uint32_t, Programs...>) {
  return {{{static_cast<uint16_t>(kFirstReleaseIndex + Programs),
            &program_release_register<Programs>}...}};
}

constexpr auto kInitializers =
    make_initializers(std::make_integer_sequence<uint32_t, kShaderProgramCount>{});

}  // namespace

InitializerBlock shader_program_release_initializers() { return kInitializers; }

}  // namespace title
