// Recipes: sounds described in one line, so sample sets need no recorded assets.
//
//   statements separated by ';':
//     sine HZ DUR | square HZ DUR | saw HZ DUR | noise DUR | pink DUR | sweep HZ0 HZ1 DUR
//         add a layer (from the current start time, at the current gain); square and saw are
//         band-limited (their partials stop at a quarter of the rate)
//     gain G (or mix G)   gain of the layers that follow (default 0.5)
//     at T                start time of the layers that follow (default 0)
//     env ATTACK RELEASE  linear fade in and out of everything so far
//     shape ATTACK DECAY  envelope of each layer that follows: a linear rise over ATTACK, then
//                         an exponential fall with time constant DECAY (0: none); "shape 0 0"
//                         turns it off. Lets one recipe hold many separate hits.
//     repeat N EVERY      each layer that follows is laid N times, EVERY seconds apart
//                         ("repeat 1 0" turns it off): the beats of a looping bed
//     seed N              noise seed (default 1)
//     pan P               place the layers that follow, -1 left to 1 right (equal power); a
//                         recipe with any pan renders in stereo, its unplaced layers centred
//     wrap T              the sound is T seconds long: whatever sounds past T folds back to
//                         the start, so a loop's held notes and tails cross its seam
//   DUR, T, ATTACK and RELEASE in seconds ("0.15s" or "0.15").
#pragma once

#include <string>

#include "tools/samplec/samplec.h"

namespace prismora::samplec {

// Renders a recipe at rate (in RecipeChannels(recipe)); false with *error (what and which statement).
bool RenderRecipe(const std::string& recipe, uint32_t rate, Pcm* out, std::string* error);

// The channels a recipe renders in, read from its text alone: 2 when any statement places a
// layer with pan, else 1.
uint32_t RecipeChannels(const std::string& recipe);

}  // namespace prismora::samplec
