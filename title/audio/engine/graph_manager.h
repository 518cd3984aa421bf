// `GraphManager`: the engine's owner of sound programs and their playing instances. Title
// threads load and release graphs and request starts, stops, pauses and port links; every
// request that touches a running instance travels as a `GraphCommand` (code 4) through the
// command ring and is executed on the audio thread, which also runs the listed instances every
// tick. Stopped instances and released graphs are cleaned up by the per-frame update on the
// title's main thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "audio/base/command_ring.h"
#include "audio/engine/graph_timing.h"
#include "audio/graph/audio_image.h"
#include "audio/graph/graph_owner.h"
#include "runtime/kernel/sync.h"

namespace title {

class AudioOp;
class Graph;
struct GraphInstance;
struct AudioResourceTable;

// The payload bytes of a sub-code, 0 for unknown ones.
uint32_t graph_command_bytes(uint32_t sub_code);

class GraphManager final : public GraphOwner {
 public:
  static constexpr uint32_t kReleaseRingSlots = 128;  // holds 127
  static constexpr uint32_t kFinishedBacklogWarning = 50;

  // ring: where requests are posted; images: the engine's list of loaded images.
  GraphManager(EngineCommandRing* ring, AudioImageList* images, uint32_t pool_bytes);
  ~GraphManager();
  GraphManager(const GraphManager&) = delete;
  GraphManager& operator=(const GraphManager&) = delete;

  // Title side.
  // A graph loaded from a file through the engine's file layer, or null (reported) when the
  // file is missing, the image refused or the divider 0.
  Graph* graph_manager_load_graph(const char* file_name, const char* graph_name,
                                  AudioResourceTable* resources, uint32_t tick_divider);
  // The same from image bytes in memory.
  Graph* graph_manager_load_image(const uint8_t* bytes, uint32_t size, const char* graph_name,
                                  AudioResourceTable* resources, uint32_t tick_divider);
  Graph* graph_manager_create_graph(const char* name, uint32_t tick_divider);
  // Queues the graph for deletion once no instance of it runs or lives.
  void graph_manager_release_graph(Graph* graph);

  // 1 when posted. Start only from exactly 0x01; a refused post restores the flags.
  uint32_t graph_manager_start_instance(GraphInstance* instance) override;
  // 1 when posted or, for a never-started instance, finished at once.
  uint32_t graph_manager_stop_instance(GraphInstance* instance) override;
  // 1 when posted. Refused (0) for an instance with its stop requested or finished: the request
  // would reach the audio thread after the collection may have destroyed the instance.
  uint32_t graph_manager_pause_instance(GraphInstance* instance, uint8_t pause);
  void graph_manager_set_hold(GraphInstance* instance, uint8_t hold);
  uint8_t graph_manager_get_hold(const GraphInstance* instance) const;
  uint8_t graph_manager_is_paused(const GraphInstance* instance) const;
  // Port requests (sub-codes 2-13): refused (0, nothing posted) when a pointer is null or an op
  // is not of its instance's graph.
  uint32_t graph_manager_post_link(uint32_t sub_code, GraphInstance* instance_a, AudioOp* op_a,
                                   GraphInstance* instance_b, AudioOp* op_b);
  uint32_t graph_manager_post_unlink(uint32_t sub_code, GraphInstance* instance, AudioOp* op);
  // The same at once, for instances the audio thread does not run yet.
  void graph_manager_link_now(uint32_t sub_code, GraphInstance* instance_a, AudioOp* op_a,
                              GraphInstance* instance_b, AudioOp* op_b);

  // Per frame on the title's main thread: destroys finished instances, then deletes released
  // graphs that are idle.
  void graph_manager_update();
  void graph_manager_collect_finished();
  // Told, on the title's main thread, of each instance the collection is about to destroy: a
  // holder of instance pointers (the cue engine's waiting pauses) forgets it there. A watcher
  // removes its watch before it goes; the manager must outlive it.
  using CollectWatch = void (*)(void* context, const GraphInstance* instance);
  void graph_manager_watch_collection(CollectWatch watch, void* context);
  void graph_manager_unwatch_collection(void* context);
  void graph_manager_drain_ring();
  // The engine's end, once no audio thread runs: stops every instance on the active list,
  // destroys it, and releases and deletes its graph (a graph the title still holds an unstarted
  // instance of stays queued, for the destructor).
  void graph_manager_stop_all();

  // Audio thread.
  void graph_manager_execute(const void* payload, uint32_t bytes);
  // The control pass: every unpaused listed instance's tick list; its lists A and B when the
  // tick counter is a multiple of the graph's divider. True when every listed instance ran
  // its lists and none is paused: then every op has seen the layout as it stands.
  bool graph_manager_tick_instances(uint32_t tick_counter);
  // The graph pass of one tick.
  void graph_manager_run_graphs(uint32_t tick_counter);

  zev::kernel::RTL_CRITICAL_SECTION* state_lock() override { return &state_lock_; }
  float* graph_pool() const { return pool_.get(); }
  uint32_t graph_pool_bytes() const { return pool_bytes_; }
  uint32_t last_tick_counter() const { return last_tick_counter_; }
  uint32_t finished_count() const;
  uint32_t release_queue_count() const;
  // The graphs waiting for release, oldest first (the ring, then those behind it).
  std::vector<const Graph*> release_queue() const;
  GraphInstance* tick_list_head() const { return tick_head_; }
  GraphInstance* active_list_head() const { return active_head_; }
  GraphTimingTable& timing_table() { return timing_; }
  // The timing switch: while on, the graph pass times each graph's update into the table.
  void set_timing_enabled(bool enabled) { timing_enabled_.store(enabled ? 1 : 0, std::memory_order_relaxed); }
  bool timing_enabled() const { return timing_enabled_.load(std::memory_order_relaxed) != 0; }

 private:
  uint32_t Post(const GraphCommand& command);
  Graph* BuildLoaded(AudioImage* image, const char* graph_name, AudioResourceTable* resources,
                     uint32_t tick_divider);
  void DoStart(GraphInstance* instance);
  void DoStop(GraphInstance* instance);
  void DoPause(GraphInstance* instance);
  void DoResume(GraphInstance* instance);
  void PushFinished(GraphInstance* instance);
  void Link(const GraphCommand& command);
  void ActiveAppend(GraphInstance* instance);
  void ActiveUnlink(GraphInstance* instance);
  void TickAppend(GraphInstance* instance);
  void TickUnlink(GraphInstance* instance);

  EngineCommandRing* ring_;
  AudioImageList* images_;
  GraphInstance* active_head_ = nullptr;
  GraphInstance* active_tail_ = nullptr;
  GraphInstance* tick_head_ = nullptr;
  GraphInstance* tick_tail_ = nullptr;
  // Finished instances, linked through their active links (free once stopped).
  GraphInstance* finished_head_ = nullptr;
  GraphInstance* finished_tail_ = nullptr;
  uint32_t finished_count_ = 0;
  Graph* release_ring_[kReleaseRingSlots] = {};
  uint32_t release_read_ = 0;
  uint32_t release_write_ = 0;
  std::vector<Graph*> release_overflow_;  // in order, behind the ring
  std::vector<std::pair<CollectWatch, void*>> collect_watches_;  // the title's thread only
  uint32_t last_tick_counter_ = 0;
  struct PoolFree {
    void operator()(float* p) const;
  };
  std::unique_ptr<float, PoolFree> pool_;
  uint32_t pool_bytes_;
  zev::kernel::RTL_CRITICAL_SECTION manager_lock_;
  zev::kernel::RTL_CRITICAL_SECTION state_lock_;
  std::atomic<uint8_t> timing_enabled_{0};
  GraphTimingTable timing_;
  zev::kernel::RTL_CRITICAL_SECTION load_lock_;
};

}  // namespace title
