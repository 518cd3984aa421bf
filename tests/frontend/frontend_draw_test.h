// The fixture of the front end's drawing tests: the font and the vertex ring ready, every batch
// open and empty, and the colour, menu and backdrop tunables constructed.
#pragma once

#include "frontend/frontend_globals.h"
#include "frontend/menu/frontend_colours.h"
#include "render/batch/quad_batch.h"
#include "tests/render/text_layout_support.h"

namespace prismora::test::frontend {

// The front end's registered rows (backdrop switches and settings, commands), built once per
// process at their defaults: a test that changes one puts it back.
inline void EnsureFrontendGlobals() {
  static const bool built = [] {
    for (const title::GlobalInitializer& init : title::frontend_global_initializers()) init.construct();
    return true;
  }();
  (void)built;
}

class FrontendDrawTest : public render::TextLayoutTest {
 protected:
  static void SetUpTestSuite() {
    TextLayoutTest::SetUpTestSuite();
    for (const title::GlobalInitializer& init : title::frontend_colour_initializers()) {
      init.construct();
    }
    EnsureFrontendGlobals();
  }
  void SetUp() override {
    TextLayoutTest::SetUp();
    for (title::QuadBatch* b : title::global_quad_batches) {
      title::quad_batch_reset(*b);
      title::quad_batch_begin(*b);
    }
  }
};

}  // namespace prismora::test::frontend
