// Stopping the engine at any moment: the shipped banks (their pans, mixers and scripts read the
// engine, its tick count and the speaker layout from the output thread) play while the engine is
// destroyed at a random point of a pass, a thousand times. Every destruction joins its threads
// within the join limit (a render pass that waited on a lock the destruction held would hold it
// until the limit). Run under the thread sanitizer too (scripts/sanitize.sh tsan -R EngineShutdown).
#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>

#include <chrono>
#include <random>
#include <thread>

#include "audio/engine/audio_engine.h"
#include "audio/engine/audio_output.h"
#include "audio/engine/engine_bind_output.h"
#include "audio/engine/graph_manager.h"
#include "audio/graph/graph.h"
#include "audio/graph/interface_ops.h"
#include "runtime/kernel/threads.h"
#include "tests/audio_banks/bank_content.h"

namespace prismora::test {
namespace {

using Clock = std::chrono::steady_clock;

void CaptureNothing(const float*, uint32_t, uint32_t) {}

// The capture is program-wide: its end runs whatever the test does, so a later loop is paced.
struct CaptureScope {
  ~CaptureScope() { title::audio_capture_end(); }
};

// Where the machine grants the output thread a real-time class, its back-to-back passes run ahead
// of every ordinary thread: on one core this thread then ran only in the share the kernel keeps
// for ordinary work, a third of a second a cycle. One real-time step above the output thread,
// it stops the engine the moment its sleep ends, inside whatever pass runs then. Where no
// real-time class is granted, neither thread has one and nothing changes.
class AboveTheOutputThread {
 public:
  AboveTheOutputThread() {
    pthread_getschedparam(pthread_self(), &policy_, &param_);
    sched_param above{};
    above.sched_priority = zev::kernel::kUrgentThreadPriority + 1;
    raised_ = pthread_setschedparam(pthread_self(), SCHED_RR, &above) == 0;
  }
  ~AboveTheOutputThread() {
    if (raised_) pthread_setschedparam(pthread_self(), policy_, &param_);
  }
  AboveTheOutputThread(const AboveTheOutputThread&) = delete;
  AboveTheOutputThread& operator=(const AboveTheOutputThread&) = delete;

 private:
  int policy_ = SCHED_OTHER;
  sched_param param_{};
  bool raised_ = false;
};

// Loads the bank on the engine, binds its mix outputs and starts it; true when it plays.
bool Play(title::AudioEngine* engine, const BankImage& bank, const char* cue) {
  title::GraphManager* manager = engine->engine_graph_manager();
  title::Graph* graph = manager->graph_manager_load_image(
      bank.image.data(), static_cast<uint32_t>(bank.image.size()), bank.stem.c_str(), nullptr, 2);
  if (!graph) return false;
  title::GraphInstance* instance = graph->graph_create_instance();
  if (!instance) return false;
  for (uint32_t i = 0; i < graph->op_count(); ++i) {
    switch (graph->op(i)->opcode()) {
      case 13: case 15: case 17: case 185:
        title::engine_bind_output(engine, instance, graph->op(i));
        break;
      default:
        break;
    }
  }
  graph->graph_start_instance(instance);
  if (cue) {
    if (auto* op = static_cast<title::CueOp*>(graph->graph_find_kind_4(cue))) {
      title::engine_post_trigger(op, instance);
    }
  }
  return true;
}

TEST(EngineShutdown, StopsAtAnyMomentOfAPassAThousandTimes) {
  const BankContent& content = BankContent::Get();
  ASSERT_TRUE(content.error().empty()) << content.error();
  const BankImage* master = nullptr;
  const BankImage* beds = nullptr;
  const BankImage* players = nullptr;
  for (const BankImage& bank : content.banks()) {
    if (bank.stem == "master") master = &bank;
    if (bank.stem == "bank_b") beds = &bank;
    if (bank.stem == "bank_1") players = &bank;
  }
  ASSERT_TRUE(master && beds && players);
  title::audio_memory_reset_hooks_for_test();
  // Frames requested without end: the output thread renders pass after pass, back to back, so a
  // stop lands inside a pass as often as not.
  CaptureScope scope;
  AboveTheOutputThread above;
  title::audio_capture_begin(&CaptureNothing, 1.0e9f);
  std::mt19937 random(41);
  std::uniform_int_distribution<int> delay_us(0, 3000);
  auto slowest = Clock::duration::zero();
  for (int cycle = 0; cycle < 1000; ++cycle) {
    title::AudioEngine* engine = title::audio_engine_create(title::AudioEngineParams{});
    ASSERT_NE(engine, nullptr);
    engine->engine_start();
    ASSERT_TRUE(Play(engine, *master, nullptr));
    ASSERT_TRUE(Play(engine, *beds, "music_mode_0"));
    ASSERT_TRUE(Play(engine, *players, "player_shot"));
    std::this_thread::sleep_for(std::chrono::microseconds(delay_us(random)));
    const auto before = Clock::now();
    const bool joined = title::audio_engine_destroy();
    slowest = std::max(slowest, Clock::now() - before);
    // A pass that waited on a lock the destruction held would hold the join past its limit.
    ASSERT_TRUE(joined) << "cycle " << cycle;
    ASSERT_EQ(title::audio_engine_get(), nullptr);
  }
  std::printf("slowest stop: %.2f ms\n", std::chrono::duration<double, std::milli>(slowest).count());
}

}  // namespace
}  // namespace prismora::test
