// The fixture of the front end's drawing tests: the font and the vertex ring ready, every batch
// open and empty, and the colour and menu tunables constructed.
#pragma once

#include "frontend/menu/frontend_colours.h"
#include "render/batch/quad_batch.h"
#include "tests/render/text_layout_support.h"

namespace prismora::test::frontend {

class FrontendDrawTest : public render::TextLayoutTest {
 protected:
  static void SetUpTestSuite() {
    TextLayoutTest::SetUpTestSuite();
    for (const title::GlobalInitializer& init : title::frontend_colour_initializers()) {
      init.construct();
    }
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
