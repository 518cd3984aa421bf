// The game's random generator. Its initializer only clears the index: the state words stay
// zero-filled until the title's main function seeds the generator, and nothing tears it down.
#include "foundation/random.h"

namespace title {

MtRandom game_rng;

namespace {

void game_rng_construct() { rng_clear_index(game_rng); }

constexpr GlobalInitializer kInitializers[] = {
    {212, game_rng_construct},
};

}  // namespace

InitializerBlock random_generator_initializers() { return kInitializers; }

}  // namespace title
