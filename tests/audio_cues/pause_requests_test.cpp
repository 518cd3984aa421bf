// The numbered banks' pause through the title's cue engine: however quickly the pause state
// changes (a pause, a resume on A, a pad lost two frames later), every pause or resume the engine
// executes was requested, and the instance ends in the state last asked for. No request is lost
// to a full command ring, and none is left waiting for good.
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

class PauseRequests : public prismora::test::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    graph_ = Load(prismora::test::ImageBuilder("g").named(3, "hits").bytes());
    ASSERT_NE(graph_, nullptr);
    instance_ = graph_->graph_create_instance();
    ASSERT_NE(instance_, nullptr);
  }
  void TearDown() override {
    if (manager_->graph_manager_stop_instance(instance_)) Render();
    engine_->audio_engine_update();  // destroys the finished instance
    manager_->graph_manager_release_graph(graph_);
    Render();
    EngineFixture::TearDown();
  }
  // Frames of the title (the cue engine's update) and the engine's passes between them.
  void Frames(EngineCueEngine& cues, int frames) {
    for (int frame = 0; frame < frames; ++frame) {
      Render();
      cues.update();
    }
    Render();
  }

  Graph* graph_ = nullptr;
  GraphInstance* instance_ = nullptr;
};

TEST_F(PauseRequests, ChangesFasterThanTheEngineRunsThemKeepTheInvariant) {
  GraphInstance* instance = instance_;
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
    Frames(cues, round.frames);
    EXPECT_EQ(manager_->graph_manager_is_paused(instance), round.paused);
  }
  // An assertion reaches the error hook with its message alone.
  EXPECT_EQ(prints.errors(), std::vector<std::string>{});
}

// A request the full command ring refuses is posted again by a later frame, as one queued
// behind a request in flight is.
TEST_F(PauseRequests, ARequestTheFullRingRefusedIsPostedLater) {
  ASSERT_EQ(manager_->graph_manager_start_instance(instance_), 1u);
  Render();
  GraphInstance* filler = graph_->graph_create_instance();
  ASSERT_NE(filler, nullptr);
  // Resumes of an instance never paused change nothing when the engine runs them.
  uint32_t posted = 0;
  while (manager_->graph_manager_pause_instance(filler, 0) != 0) ++posted;
  ASSERT_GT(posted, 0u);
  EngineCueEngine cues(engine_, nullptr);
  cues.pause_instance(instance_, 1);
  Render();
  EXPECT_EQ(manager_->graph_manager_is_paused(instance_), 0) << "refused: the ring was full";
  Frames(cues, 1);
  EXPECT_EQ(manager_->graph_manager_is_paused(instance_), 1);
  instance_flags_set(filler, kInstanceFinished);
  graph_->graph_destroy_instance(filler);
}

// A pause the engine meets on an instance that does not play answers its request all the same:
// the bit left behind read as a request in flight for good (later pauses and resumes waited for
// ever) and refused the instance's start.
TEST_F(PauseRequests, APauseOfAnInstanceNotPlayingLeavesNoRequestBehind) {
  EngineCueEngine cues(engine_, nullptr);
  cues.pause_instance(instance_, 1);
  Frames(cues, 1);
  EXPECT_EQ(instance_flags_get(instance_), kInstanceCreated);
  ASSERT_EQ(manager_->graph_manager_start_instance(instance_), 1u);
  Frames(cues, 1);
  for (const uint8_t paused : {1, 0, 1}) {
    cues.pause_instance(instance_, paused);
    Frames(cues, 2);
    EXPECT_EQ(manager_->graph_manager_is_paused(instance_), paused);
  }
}

// An instance can end without a stop from the cue engine (the engine's own stop of every
// instance, a stop through its graph). A pause asked for it then is refused and waits; the
// collection that destroys the instance must take the waiting pause with it, or the next frame's
// pass reads freed memory.
TEST_F(PauseRequests, APauseWaitingForAnInstanceThatEndedIsForgottenWhenItIsCollected) {
  ASSERT_EQ(manager_->graph_manager_start_instance(instance_), 1u);
  Render();
  EngineCueEngine cues(engine_, nullptr);
  ASSERT_EQ(manager_->graph_manager_stop_instance(instance_), 1u);
  Render();
  ASSERT_TRUE(instance_flags_get(instance_) & kInstanceFinished);
  cues.pause_instance(instance_, 1);
  cues.pause_instance(instance_, 1);
  EXPECT_EQ(cues.waiting_pause_count(), 1u) << "an instance that ended takes no request";
  cues.update();  // collects the instance
  instance_ = nullptr;
  EXPECT_EQ(manager_->finished_count(), 0u);
  EXPECT_EQ(cues.waiting_pause_count(), 0u) << "the collected instance's pause waits on";
  Frames(cues, 1);
}

}  // namespace
}  // namespace title
