#include "title/globals/initializer_blocks.h"

namespace title {

std::span<const InitializerBlock> TitleInitializerBlocks() {
  static const InitializerBlock blocks[] = {
      random_generator_initializers(),
      renderer_initializers(),
      shader_program_release_initializers(),
      renderer_support_initializers(),
      registry_head_initializers(),
  };
  return blocks;
}

}  // namespace title
