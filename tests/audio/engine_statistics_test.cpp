// The engine's statistics record: the live counts of the states a playing graph builds and
// activates, in the record's order, back where they were once the instance is gone; the event
// count reset by each read; the buffer list's entries; the stage times behind the counts.
#include <gtest/gtest.h>

#include <cstring>

#include "audio/engine/engine_statistics.h"
#include "tests/audio/support/channel_fixture.h"

namespace prismora::test {
namespace {

using title::AudioEngineStatistics;

class EngineStatistics : public ChannelFixture {
 protected:
  AudioEngineStatistics Read(bool averages = false) const {
    return engine_->engine_get_statistics(averages);
  }
};

// A tone through a ramp state into a stereo pan's mixing state, played by the engine.
constexpr const char* kTonePanned =
    "test_tone tone freq 440 level 1 glide 0\n"
    "pan2 p master 1 pan 0 entry tone\n"
    "mix2 out source p\n";

TEST_F(EngineStatistics, CountsFollowTheStatesOfAPlayingGraphAndReturnWhenItGoes) {
  const AudioEngineStatistics before = Read();
  Build(kTonePanned);
  const AudioEngineStatistics built = Read();
  EXPECT_EQ(built.ramp_states_live - before.ramp_states_live, 1u);
  EXPECT_EQ(built.mc_states_live - before.mc_states_live, 1u);
  EXPECT_EQ(built.states_live, built.ramp_states_live + built.mc_states_live);
  EXPECT_GE(built.op_states_live - before.op_states_live, 2u) << "ports have states too";
  EXPECT_EQ(built.states_active, before.states_active) << "nothing sounds before a start";

  ASSERT_EQ(manager_->graph_manager_start_instance(instance_), 1u);
  Render(4);
  const AudioEngineStatistics playing = Read();
  EXPECT_EQ(playing.ramp_states_active - before.ramp_states_active, 1u);
  EXPECT_EQ(playing.mc_states_active - before.mc_states_active, 1u);
  EXPECT_EQ(playing.states_active, playing.ramp_states_active + playing.mc_states_active);
  EXPECT_EQ(playing.op_states_active - before.op_states_active, 2u);
  EXPECT_GT(playing.op_processes, 0u);

  // Stopped, then collected with its states still flagged active: the active counts come down
  // with the live ones.
  ASSERT_EQ(manager_->graph_manager_stop_instance(instance_), 1u);
  Render();
  manager_->graph_manager_collect_finished();
  instance_ = nullptr;
  const AudioEngineStatistics gone = Read();
  EXPECT_EQ(gone.states_live, before.states_live);
  EXPECT_EQ(gone.states_active, before.states_active);
  EXPECT_EQ(gone.op_states_live, before.op_states_live);
  EXPECT_EQ(gone.op_states_active, before.op_states_active);
}

TEST_F(EngineStatistics, TwoReadsAgreeAndTheEventCountIsResetByEachRead) {
  Build(kTonePanned);
  const AudioEngineStatistics first = Read();
  const AudioEngineStatistics second = Read();
  EXPECT_EQ(std::memcmp(&first, &second, sizeof first), 0);
  EXPECT_EQ(first.events, 0u);
  EXPECT_EQ(first.engines, 0u);

  title::event_count = 3;
  EXPECT_EQ(Read().events, 3u) << "the value before the reset";
  EXPECT_EQ(Read().events, 0u);
}

TEST_F(EngineStatistics, TheLastCountIsTheBufferListsEntries) {
  EXPECT_EQ(Read().buffer_list_entries, 0u);
  const std::vector<uint8_t> image =
      prismora::aobjc::Assemble({{"g.txt", "graph g\ncontrol v default 1\n"}}).image;
  title::AudioImageList* list = engine_->engine_image_list();
  ASSERT_NE(title::audio_image_load_bytes(list, image.data(),
                                          static_cast<uint32_t>(image.size()), "g"),
            nullptr);
  EXPECT_EQ(Read().buffer_list_entries, 1u);
}  // the engine frees images no graph took

TEST_F(EngineStatistics, StageTimesFollowTheCountsInMicroseconds) {
  engine_->engine_set_render_hooks([](void*) {}, [](void*) {});
  Render(12);
  const AudioEngineStatistics newest = Read(false);
  const AudioEngineStatistics averaged = Read(true);
  for (int i = 0; i < title::kReportedStageTimers; ++i) {
    EXPECT_GE(newest.stage_times[i], 0.0f) << i;
    EXPECT_LT(averaged.stage_times[i], 1.0e6f) << i << ": a second would be no microsecond scale";
  }
  const title::EngineStageTimer& drain = engine_->timer(title::kT2Drain);
  EXPECT_FLOAT_EQ(newest.stage_times[title::kTimeDrain],
                  drain.samples[drain.sample_index] * title::kStageTimeScale);
  EXPECT_FLOAT_EQ(averaged.stage_times[title::kTimeDrain], drain.average * title::kStageTimeScale);
  EXPECT_GT(averaged.stage_times[title::kTimeDrain], 0.0f);
}

}  // namespace
}  // namespace prismora::test
