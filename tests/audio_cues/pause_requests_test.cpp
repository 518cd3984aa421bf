// The numbered banks' pause through the title's cue engine: however quickly the pause state
// changes (a pause, a resume on A, a pad lost two frames later), every pause or resume the engine
// executes was requested, and the instance ends in the state last asked for.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/cues/cue_engine.h"
#include "audio/engine/graph_manager.h"
#include "audio/graph/graph.h"
#include "tests/audio/audio_hooks.h"
#include "tests/audio/support/engine_fixture.h"
#include "tests/audio/support/image_builder.h"

namespace title {
namespace {

class PauseRequests : public prismora::test::EngineFixture {};

TEST_F(PauseRequests, ChangesFasterThanTheEngineRunsThemKeepTheInvariant) {
  const std::vector<uint8_t> image = prismora::test::ImageBuilder("g").named(3, "hits").bytes();
  Graph* graph = Load(image);
  ASSERT_NE(graph, nullptr);
  GraphInstance* instance = graph->graph_create_instance();
  ASSERT_NE(instance, nullptr);
  ASSERT_EQ(manager_->graph_manager_start_instance(instance), 1u);
  Render();
  EngineCueEngine cues(engine_, nullptr);
  prismora::test::AudioPrintCapture prints;
  struct Round {
    const char* what;
    std::vector<uint8_t> asked;  // pause states asked for between two engine passes
    int frames;                  // frames (update, then an engine pass) before the check
    uint8_t paused;              // the state then
  };
  const Round rounds[] = {
      {"pause", {1}, 1, 1},
      {"resume then pause before the engine ran either", {0, 1}, 3, 1},
      {"pause, resume, pause", {1, 0, 1}, 3, 1},
      {"resume, pause, resume", {0, 1, 0}, 3, 0},
      {"the same state again sends nothing", {0, 0}, 1, 0},
      {"pause, resume", {1, 0}, 3, 0},
  };
  for (const Round& round : rounds) {
    SCOPED_TRACE(round.what);
    for (uint8_t paused : round.asked) cues.pause_instance(instance, paused);
    for (int frame = 0; frame < round.frames; ++frame) {
      Render();
      cues.update();
    }
    Render();
    EXPECT_EQ(manager_->graph_manager_is_paused(instance), round.paused);
  }
  // An assertion reaches the error hook with its message alone.
  EXPECT_EQ(prints.errors(), std::vector<std::string>{});
  ASSERT_EQ(manager_->graph_manager_stop_instance(instance), 1u);
  Render();
  engine_->audio_engine_update();  // destroys the finished instance
  manager_->graph_manager_release_graph(graph);
  Render();
}

}  // namespace
}  // namespace title
