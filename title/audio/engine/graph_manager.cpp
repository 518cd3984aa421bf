/*
 * Turns requests from title threads into work on the audio thread and brings finished work back
 * for cleanup. A request marks the instance's flags under state_lock_ and posts a GraphCommand;
 * graph_manager_execute later checks it and hands it to the matching Do method, which moves the
 * instance between the active and tick lists. The tick list drives both the control pass and the
 * graph pass. DoStop passes an instance to the finished list, and graph_manager_update destroys it
 * before trying to delete released graphs. manager_lock_ guards the finished list and changes to
 * the release queue; where load_lock_ is needed too, it is taken first.
 */
#include "audio/engine/graph_manager.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>

#include "audio/base/audio_diag.h"
#include "audio/base/audio_memory.h"
#include "audio/graph/graph.h"
#include "audio/graph/op_state.h"
#include "audio/graph/port_ops.h"
#include "audio/graph/section_hold.h"
#include "audio/registry/op_class_registry.h"

namespace title {

namespace {

// A command is cut off after the last field its sub-code uses. The short form ends after
// `instance`, the unlink form after the first instance and op, and the link form is the whole
// struct, so the field order of GraphCommand is part of the format.
constexpr uint32_t kShortCommandBytes = offsetof(GraphCommand, instance_a);
constexpr uint32_t kUnlinkCommandBytes = offsetof(GraphCommand, instance_b);
constexpr uint32_t kLinkCommandBytes = sizeof(GraphCommand);

}  // namespace

// Pause and resume are matched by value before the range tests, which would otherwise give them a
// port command's length or none. The ranges rely on the enum order: start and stop, then links,
// then unlinks.
uint32_t graph_command_bytes(uint32_t sub_code) {
  if (sub_code <= kGraphStop || sub_code == kGraphPause || sub_code == kGraphResume) {
    return kShortCommandBytes;
  }
  if (sub_code <= kGraphConnectByArea) return kLinkCommandBytes;
  if (sub_code <= kGraphDisconnectByArea) return kUnlinkCommandBytes;
  return 0;
}

// Passes the same `false` as the constructor's audio_mem_alloc call; the two must stay matched.
void GraphManager::PoolFree::operator()(float* p) const { audio_mem_free(p, false); }

GraphManager::GraphManager(EngineCommandRing* ring, AudioImageList* images, uint32_t pool_bytes)
    : ring_(ring), images_(images), pool_bytes_(pool_bytes) {
  zev::kernel::RtlInitializeCriticalSection(&manager_lock_);
  zev::kernel::RtlInitializeCriticalSection(&state_lock_);
  zev::kernel::RtlInitializeCriticalSection(&load_lock_);
  graph_timing_table_construct(&timing_);
  // A failed allocation sets the size to 0, so graph_pool_bytes and the float count given to each
  // new graph agree with the null pool. The size is in bytes and the fill in floats: 1024 bytes
  // clear 256 samples.
  if (pool_bytes_) {
    pool_.reset(static_cast<float*>(audio_mem_alloc(pool_bytes_, 128, false)));
    if (pool_) {
      for (uint32_t i = 0; i < pool_bytes_ / 4; ++i) pool_.get()[i] = 0.0f;
    } else {
      pool_bytes_ = 0;
    }
  }
}

// Instances go before graphs because graph_destroy_instance is called on the instance's own graph.
// Unlike the drain, this does not ask graph_busy: no later update would come back for a graph that
// was kept.
GraphManager::~GraphManager() {
  // Whatever the title left: finished instances first, then every queued graph.
  graph_manager_collect_finished();
  SectionHold hold(&manager_lock_);
  while (release_read_ != release_write_) {
    Graph* graph = release_ring_[release_read_];
    release_read_ = (release_read_ + 1) % kReleaseRingSlots;
    if (graph) graph->graph_finish_release();
    delete graph;
  }
  for (Graph* graph : release_overflow_) {
    graph->graph_finish_release();
    delete graph;
  }
}

// Loading and release.

Graph* GraphManager::graph_manager_create_graph(const char* name, uint32_t tick_divider) {
  // The control pass computes the tick counter modulo the divider, so a graph with divider 0 would
  // divide by zero there.
  if (tick_divider == 0) {
    audio_error_printf("graph %s refused: tick divider 0", name ? name : "");
    return nullptr;
  }
  auto* graph = new (std::nothrow) Graph(name, tick_divider);
  // The owner is told the pool size in floats, not bytes.
  if (graph) graph->set_owner(this, pool_bytes_ / 4);
  return graph;
}

// Takes over the image on every path. Until op_program_build is called the image belongs to this
// method, which must unload it if no graph could be made; after that call it goes with the graph,
// even when the build fails.
Graph* GraphManager::BuildLoaded(AudioImage* image, const char* graph_name,
                                 AudioResourceTable* resources, uint32_t tick_divider) {
  Graph* graph = graph_manager_create_graph(graph_name, tick_divider);
  if (!graph) {
    audio_image_unload(images_, image);
    return nullptr;
  }
  if (graph->op_program_build(image, resources, images_, op_class_lookup()) != 0) {
    delete graph;  // frees the image it took
    return nullptr;
  }
  // Reached only after a successful build, so the failure paths have no timing entry to give back.
  // graph_manager_release_graph makes the matching release under the same base name.
  graph_timing_acquire(&timing_, graph->name_base());
  return graph;
}

Graph* GraphManager::graph_manager_load_graph(const char* file_name, const char* graph_name,
                                              AudioResourceTable* resources,
                                              uint32_t tick_divider) {
  SectionHold hold(&load_lock_);
  // Tested before the file is read, so a refused divider leaves no image to unload. BuildLoaded
  // would refuse it as well, but only after the load.
  if (tick_divider == 0) {
    audio_error_printf("%s refused: tick divider 0", file_name);
    return nullptr;
  }
  AudioImage* image = audio_file_load_whole(images_, file_name);
  if (!image) return nullptr;
  return BuildLoaded(image, graph_name ? graph_name : file_name, resources, tick_divider);
}

// Follows the same path as the file loader, except that graph_name names both the image and the
// graph and has no file name to fall back on.
Graph* GraphManager::graph_manager_load_image(const uint8_t* bytes, uint32_t size,
                                              const char* graph_name,
                                              AudioResourceTable* resources,
                                              uint32_t tick_divider) {
  SectionHold hold(&load_lock_);
  if (tick_divider == 0) {
    audio_error_printf("%s refused: tick divider 0", graph_name);
    return nullptr;
  }
  AudioImage* image = audio_image_load_bytes(images_, bytes, size, graph_name);
  if (!image) return nullptr;
  return BuildLoaded(image, graph_name, resources, tick_divider);
}

void GraphManager::graph_manager_release_graph(Graph* graph) {
  if (!graph) {
    AUDIO_ASSERT(false, "graph release: null graph");
    return;
  }
  // Loads hold load_lock_ throughout, so a release cannot overlap one. Any new code that needs
  // both locks must take them in this order, or two threads could each wait for the other.
  SectionHold load(&load_lock_);
  SectionHold hold(&manager_lock_);
  graph->graph_release_request();
  graph_timing_release(&timing_, graph->name_base());
  const uint32_t next = (release_write_ + 1) % kReleaseRingSlots;
  // One slot stays empty so that equal indices can only mean an empty ring: with read at 0 and
  // write at 127, next is 0 and the ring counts as full. A non-empty overflow also sends the graph
  // there, since a ring slot freed meanwhile would let it overtake older ones.
  if (next == release_read_ || !release_overflow_.empty()) {
    release_overflow_.push_back(graph);  // the ring is full: queued behind it, in order
    return;
  }
  release_ring_[release_write_] = graph;
  release_write_ = next;
}

uint32_t GraphManager::release_queue_count() const {
  // The unsigned difference stays right after the write index wraps, because 128 divides the range
  // of uint32_t. With read 126 and write 3, the result is 5: slots 126, 127, 0, 1 and 2.
  return (release_write_ - release_read_) % kReleaseRingSlots +
         static_cast<uint32_t>(release_overflow_.size());
}

std::vector<const Graph*> GraphManager::release_queue() const {
  std::vector<const Graph*> queued;
  for (uint32_t i = release_read_; i != release_write_; i = (i + 1) % kReleaseRingSlots) {
    queued.push_back(release_ring_[i]);
  }
  queued.insert(queued.end(), release_overflow_.begin(), release_overflow_.end());
  return queued;
}

// Collecting first lets a graph whose last instance goes in this call be deleted in the same call.
// The drain enters manager_lock_ again on this thread, so the lock has to be recursive.
void GraphManager::graph_manager_update() {
  graph_manager_collect_finished();
  SectionHold hold(&manager_lock_);
  graph_manager_drain_ring();
}

// Empties the whole queue into a local list, deletes the idle graphs and queues the busy ones
// again in their old order, to be tried at the next drain.
void GraphManager::graph_manager_drain_ring() {
  SectionHold hold(&manager_lock_);
  const uint32_t pending = (release_write_ - release_read_) % kReleaseRingSlots;
  if (pending) audio_debug_printf("graph manager: %u graphs queued for release", pending);
  // The ring's graphs, then those that waited behind it when it was full, in order.
  std::vector<Graph*> queued;
  while (release_read_ != release_write_) {
    queued.push_back(release_ring_[release_read_]);
    release_ring_[release_read_] = nullptr;
    release_read_ = (release_read_ + 1) % kReleaseRingSlots;
  }
  queued.insert(queued.end(), release_overflow_.begin(), release_overflow_.end());
  release_overflow_.clear();
  std::vector<Graph*> kept;
  for (Graph* graph : queued) {
    if (!graph) {
      AUDIO_ASSERT(false, "graph release ring: null entry");
      continue;
    }
    if (graph->graph_busy()) {
      kept.push_back(graph);
      continue;
    }
    graph->graph_finish_release();
    delete graph;
  }
  // The ring is empty at this point and the lock is still held, so the kept graphs fill it from
  // the front and the rest go behind it. With 130 busy graphs, 127 return to the ring and 3 to the
  // overflow.
  for (Graph* graph : kept) {
    const uint32_t next = (release_write_ + 1) % kReleaseRingSlots;
    if (next == release_read_) {
      release_overflow_.push_back(graph);
      continue;
    }
    release_ring_[release_write_] = graph;
    release_write_ = next;
  }
}

void GraphManager::graph_manager_stop_all() {
  std::vector<Graph*> graphs;
  while (GraphInstance* instance = active_head_) {
    // The graph is noted while the instance still exists, and once only: two instances of one
    // graph would otherwise release it twice and have it deleted twice.
    if (std::find(graphs.begin(), graphs.end(), instance->graph) == graphs.end()) {
      graphs.push_back(instance->graph);
    }
    DoStop(instance);  // takes it off both lists and lists it as finished
  }
  graph_manager_collect_finished();
  // A graph the title has already released is still in the queue, since the collection deletes no
  // graphs. Queuing it a second time would again end in a double delete.
  const std::vector<const Graph*> queued = release_queue();
  for (Graph* graph : graphs) {
    if (std::find(queued.begin(), queued.end(), graph) == queued.end()) {
      graph_manager_release_graph(graph);
    }
  }
  graph_manager_drain_ring();
}

// Finished instances.

void GraphManager::PushFinished(GraphInstance* instance) {
  // Appends at the tail, so instances are collected in the order they stopped. The active links
  // are overwritten here, which is why ActiveUnlink must have run first; otherwise the active list
  // would lead into this one.
  SectionHold hold(&manager_lock_);
  instance->active_previous = nullptr;
  instance->active_next = nullptr;
  if (finished_tail_) {
    finished_tail_->active_next = instance;
  } else {
    finished_head_ = instance;
  }
  finished_tail_ = instance;
  ++finished_count_;
}

uint32_t GraphManager::finished_count() const {
  // Entering the lock changes it, hence the cast in a const method.
  SectionHold hold(const_cast<zev::kernel::RTL_CRITICAL_SECTION*>(&manager_lock_));
  return finished_count_;
}

// Detaches the whole list under the lock and walks it without the lock, so the audio thread can go
// on adding finished instances while watchers and destruction run.
void GraphManager::graph_manager_collect_finished() {
  GraphInstance* list;
  {
    SectionHold hold(&manager_lock_);
    if (finished_count_ > kFinishedBacklogWarning) {
      audio_debug_printf("graph manager: %u finished instances to collect", finished_count_);
    }
    list = finished_head_;
    finished_head_ = finished_tail_ = nullptr;
    finished_count_ = 0;
  }
  while (list) {
    // Read before the instance is destroyed, since the link is stored inside it.
    GraphInstance* next = list->active_next;
    AUDIO_ASSERT(instance_flags_get(list) & kInstanceFinished, "collected instance not finished");
    // Watchers run while the instance is still valid. They must not add or remove watches from the
    // callback, because that would change the vector during this loop.
    for (const auto& [watch, context] : collect_watches_) watch(context, list);
    list->graph->graph_destroy_instance(list);
    list = next;
  }
}

void GraphManager::graph_manager_watch_collection(CollectWatch watch, void* context) {
  collect_watches_.emplace_back(watch, context);
}

// Matches by context alone, so a holder that registered several callbacks with one context loses
// them all.
void GraphManager::graph_manager_unwatch_collection(void* context) {
  std::erase_if(collect_watches_, [&](const auto& entry) { return entry.second == context; });
}

// Requests.

uint32_t GraphManager::Post(const GraphCommand& command) {
  // Without a ring every post counts as refused, and the callers put the flags back.
  if (!ring_) return 0;
  return audio_command_post(ring_, kCommandGraph, graph_command_bytes(command.sub_code),
                            &command);
}

uint32_t GraphManager::graph_manager_start_instance(GraphInstance* instance) {
  if (!instance) return 0;
  // Held across the post and the possible rollback. The audio thread changes flags under the same
  // lock, so it cannot act on the command in between and have its result overwritten by the
  // restore.
  SectionHold hold(&state_lock_);
  if (instance->flags != kInstanceCreated) return 0;
  instance->flags = kInstanceStartRequested;
  GraphCommand command{};
  command.sub_code = kGraphStart;
  command.instance = instance;
  if (Post(command)) return 1;
  instance->flags = kInstanceCreated;  // not posted: as before the request
  return 0;
}

uint32_t GraphManager::graph_manager_stop_instance(GraphInstance* instance) {
  if (!instance) return 0;
  SectionHold hold(&state_lock_);
  const uint32_t before = instance->flags;
  // Lets one stop through per instance. A second command could reach DoStop after the first had
  // led to the instance being destroyed.
  if (before & (kInstanceStopRequested | kInstanceFinished)) return 0;
  instance->flags |= kInstanceStopRequested;
  GraphCommand command{};
  command.sub_code = kGraphStop;
  command.instance = instance;
  if (Post(command)) return 1;
  instance->flags = before;
  return 0;
}

uint32_t GraphManager::graph_manager_pause_instance(GraphInstance* instance, uint8_t pause) {
  if (!instance) return 0;
  SectionHold hold(&state_lock_);
  const uint32_t before = instance->flags;
  if (before & (kInstanceStopRequested | kInstanceFinished)) return 0;
  // Set before posting because DoPause and DoResume assert that they find their request bit.
  instance->flags |= pause ? kInstancePauseRequested : kInstanceResumeRequested;
  GraphCommand command{};
  command.sub_code = pause ? kGraphPause : kGraphResume;
  command.instance = instance;
  if (Post(command)) return 1;
  instance->flags = before;
  return 0;
}

// Hold bypasses both the ring and the flags: the graph pass loads this byte once for each listed
// instance, so a change takes effect at the next pass that reaches it.
void GraphManager::graph_manager_set_hold(GraphInstance* instance, uint8_t hold) {
  if (instance) reinterpret_cast<std::atomic<uint8_t>*>(&instance->hold)->store(hold);
}

uint8_t GraphManager::graph_manager_get_hold(const GraphInstance* instance) const {
  return instance ? reinterpret_cast<const std::atomic<uint8_t>*>(&instance->hold)->load() : 0;
}

// Reports what the audio thread has carried out, not what was asked: after an accepted pause
// request this stays 0 until DoPause has run.
uint8_t GraphManager::graph_manager_is_paused(const GraphInstance* instance) const {
  return instance ? (instance_flags_get(instance) & kInstancePaused ? 1 : 0) : 0;
}

uint32_t GraphManager::graph_manager_post_link(uint32_t sub_code, GraphInstance* instance_a,
                                               AudioOp* op_a, GraphInstance* instance_b,
                                               AudioOp* op_b) {
  if (sub_code < kGraphBindA || sub_code > kGraphConnectByArea) return 0;
  if (!port_link_acceptable(sub_code, instance_a, op_a, instance_b, op_b)) return 0;
  return Post({sub_code, nullptr, instance_a, op_a, instance_b, op_b});
}

uint32_t GraphManager::graph_manager_post_unlink(uint32_t sub_code, GraphInstance* instance,
                                                 AudioOp* op) {
  if (sub_code < kGraphUnbindA || sub_code > kGraphDisconnectByArea) return 0;
  if (!port_unlink_acceptable(sub_code, instance, op)) return 0;
  // The second instance and op stay null and are not sent, as the unlink length ends before them.
  return Post({sub_code, nullptr, instance, op, nullptr, nullptr});
}

// Runs the command on the calling thread without the ring. A refused pair is dropped, and the
// caller gets no result to tell it so.
void GraphManager::graph_manager_link_now(uint32_t sub_code, GraphInstance* instance_a,
                                          AudioOp* op_a, GraphInstance* instance_b,
                                          AudioOp* op_b) {
  const GraphCommand command{sub_code, nullptr, instance_a, op_a, instance_b, op_b};
  if (sub_code >= kGraphUnbindA) {
    if (port_unlink_acceptable(sub_code, instance_a, op_a)) port_link_execute(command);
  } else if (port_link_acceptable(sub_code, instance_a, op_a, instance_b, op_b)) {
    port_link_execute(command);
  }
}

// Audio thread.

void GraphManager::graph_manager_execute(const void* payload, uint32_t bytes) {
  // Zeroed first, so the fields beyond a short payload read as null.
  GraphCommand command{};
  if (bytes < sizeof command.sub_code) {
    audio_error_printf("graph command refused: %u bytes", bytes);
    return;
  }
  std::memcpy(&command.sub_code, payload, sizeof command.sub_code);
  const uint32_t expected = graph_command_bytes(command.sub_code);
  if (expected == 0) {
    audio_error_printf("graph command refused: sub-code %u", command.sub_code);
    return;
  }
  // The exact match also bounds the copy below: the longest accepted length is the size of the
  // struct.
  if (bytes != expected) {
    audio_error_printf("graph command %u refused: %u bytes, expected %u", command.sub_code, bytes,
                       expected);
    return;
  }
  std::memcpy(&command, payload, bytes);
  switch (command.sub_code) {
    case kGraphStart: DoStart(command.instance); return;
    case kGraphStop: DoStop(command.instance); return;
    case kGraphPause: DoPause(command.instance); return;
    case kGraphResume: DoResume(command.instance); return;
    // Only port sub-codes get here; unknown ones were given length 0 and refused above.
    default: port_link_execute(command); return;
  }
}

void GraphManager::ActiveAppend(GraphInstance* instance) {
  if (instance->in_active_list) return;
  instance->active_previous = active_tail_;
  instance->active_next = nullptr;
  if (active_tail_) {
    active_tail_->active_next = instance;
  } else {
    active_head_ = instance;
  }
  active_tail_ = instance;
  instance->in_active_list = 1;
}

// Each conditional picks the place to patch: the neighbour's link or, at an end of the list, the
// head or tail. For a lone instance both neighbours are null, so head and tail both become null.
void GraphManager::ActiveUnlink(GraphInstance* instance) {
  if (!instance->in_active_list) return;
  (instance->active_previous ? instance->active_previous->active_next : active_head_) =
      instance->active_next;
  (instance->active_next ? instance->active_next->active_previous : active_tail_) =
      instance->active_previous;
  instance->active_previous = instance->active_next = nullptr;
  instance->in_active_list = 0;
}

// A separate list from the active one, so that a paused instance can leave the passes and still
// count as active.
void GraphManager::TickAppend(GraphInstance* instance) {
  if (instance->in_tick_list) return;
  instance->tick_previous = tick_tail_;
  instance->tick_next = nullptr;
  if (tick_tail_) {
    tick_tail_->tick_next = instance;
  } else {
    tick_head_ = instance;
  }
  tick_tail_ = instance;
  instance->in_tick_list = 1;
}

void GraphManager::TickUnlink(GraphInstance* instance) {
  if (!instance->in_tick_list) return;
  (instance->tick_previous ? instance->tick_previous->tick_next : tick_head_) =
      instance->tick_next;
  (instance->tick_next ? instance->tick_next->tick_previous : tick_tail_) =
      instance->tick_previous;
  instance->tick_previous = instance->tick_next = nullptr;
  instance->in_tick_list = 0;
}

void GraphManager::DoStart(GraphInstance* instance) {
  instance->graph->graph_ref_increment();
  ActiveAppend(instance);
  TickAppend(instance);
  SectionHold hold(&state_lock_);
  // Clears just the start bit, so a stop or pause requested while the start was still in the ring
  // keeps its mark.
  instance->flags = (instance->flags & ~kInstanceStartRequested) | kInstancePlaying;
}

void GraphManager::DoStop(GraphInstance* instance) {
  uint32_t flags;
  {
    // The old flags are kept because they tell which counts to undo below. A paused instance still
    // carries the playing bit, so it gives back both its pause count and its reference.
    SectionHold hold(&state_lock_);
    flags = instance->flags;
    instance->flags = (flags & ~(kInstancePlaying | kInstanceStopRequested | kInstancePaused |
                                 kInstancePauseRequested | kInstanceResumeRequested |
                                 kInstanceCreated)) |
                      kInstanceFinished;
  }
  // A never-started instance is in no list and holds no reference: it is finished as it is.
  ActiveUnlink(instance);
  TickUnlink(instance);
  // The instance has already left the active list, so the list passed here holds only the others.
  port_links_clear(instance, active_head_);
  Graph* graph = instance->graph;
  // Sources let go of their readers' streams now, not when the instance is destroyed.
  graph->graph_stop_sample_sources(instance);
  if (flags & kInstancePaused) graph->graph_paused_decrement();
  if (flags & kInstancePlaying) graph->graph_ref_decrement();
  // Last: once listed as finished, the title's thread may destroy the instance at any moment.
  // The graph stays busy meanwhile, through its live instance count.
  PushFinished(instance);
}

void GraphManager::DoPause(GraphInstance* instance) {
  {
    SectionHold hold(&state_lock_);
    // Returning before the increment keeps the graph's paused count at one per paused instance,
    // however often a pause is requested.
    if (instance->flags & kInstancePaused) return;
    AUDIO_ASSERT(instance->flags & kInstancePauseRequested, "pause executed without request");
    if (!(instance->flags & kInstancePlaying)) {
      // Nothing to pause; the request is answered all the same, or its bit would read as a
      // request in flight for the instance's whole life (and bar its start, which wants 0x01).
      instance->flags &= ~kInstancePauseRequested;
      return;
    }
    instance->flags = (instance->flags & ~kInstancePauseRequested) | kInstancePaused;
  }
  instance->graph->graph_paused_increment();
  TickUnlink(instance);
  instance->pause = 1;
}

void GraphManager::DoResume(GraphInstance* instance) {
  {
    SectionHold hold(&state_lock_);
    if (!(instance->flags & kInstancePaused)) return;  // 0x80 stays set
    AUDIO_ASSERT(instance->flags & kInstanceResumeRequested, "resume executed without request");
    instance->flags &= ~(kInstancePaused | kInstanceResumeRequested);
  }
  instance->graph->graph_paused_decrement();
  // Appends at the tail, so a resumed instance runs last: pausing and resuming A in A, B, C gives
  // B, C, A.
  TickAppend(instance);
  instance->pause = 0;
}

bool GraphManager::graph_manager_tick_instances(uint32_t tick_counter) {
  bool every_list_ran = true;
  // tick_next is read after the instance has run, so nothing called from the body may unlink it;
  // the walk would end there and skip the rest.
  for (GraphInstance* instance = tick_head_; instance; instance = instance->tick_next) {
    if (instance->pause) continue;
    Graph* graph = instance->graph;
    graph->graph_tick_objects(instance);
    // With divider 4 the lists run at counters 0, 4, 8 and so on. A set control_trace runs them
    // every tick.
    if (tick_counter % graph->tick_divider() == 0 || control_trace.load(std::memory_order_relaxed)) {
      graph->graph_tick_lists(instance);
    } else {
      // A cue is heard in the tick its request arrives in, not a tick later at the next control
      // frame: only the scripts it woke run now, everything else keeps the control rate.
      if (instance->request_woken) graph->graph_tick_requests(instance);
      every_list_ran = false;
    }
    // Cleared on both branches, so a wake-up is not served again at the next tick.
    instance->request_woken = 0;
  }
  // A paused instance (off the tick list) has not seen the change either.
  for (GraphInstance* i = active_head_; i && every_list_ran; i = i->active_next) {
    if (i->pause) every_list_ran = false;
  }
  return every_list_ran;
}

void GraphManager::graph_manager_run_graphs(uint32_t tick_counter) {
  op_process_count = 0;
  // Read once, so that switching timing during the pass cannot leave a begin without its end.
  const bool timing = timing_enabled();
  for (GraphInstance* instance = tick_head_; instance; instance = instance->tick_next) {
    Graph* graph = instance->graph;
    if (timing) graph_timing_begin(&timing_, graph->name_base(), kGraphTimingPassSection);
    const uint8_t hold = graph_manager_get_hold(instance);
    TickContext& tick = instance->tick;
    // These edges compare with the previous pass and last for one pass: hold going from 0 to 1
    // sets hold_set now, and the next pass finds both values at 1. The stored values are updated
    // even when the instance is held, or the release would go unnoticed.
    tick.hold_released = instance->previous_hold && !hold;
    tick.hold_set = !instance->previous_hold && hold;
    tick.pause_released = instance->previous_pause && !instance->pause;
    tick.pause_set = !instance->previous_pause && instance->pause;
    instance->previous_pause = instance->pause;
    instance->previous_hold = hold;
    if (!instance->pause && !hold) {
      tick.tick_stamp = tick_counter;
      tick.ticks_per_control_frame = static_cast<uint16_t>(graph->tick_divider());
      // The cast to 16 bits can give 0 for a non-zero divider, such as 65536, and the division
      // below needs at least 1.
      if (tick.ticks_per_control_frame == 0) tick.ticks_per_control_frame = 1;
      // Advances before use and wraps at the divider. From index 0 with 4 ticks per frame, the
      // next passes give positions 0.25, 0.5, 0.75 and 0. A held instance does not advance and
      // continues from where it was.
      tick.tick_index = static_cast<uint16_t>(tick.tick_index + 1);
      if (tick.tick_index >= tick.ticks_per_control_frame) tick.tick_index = 0;
      tick.frame_position_step = 1.0f / static_cast<float>(tick.ticks_per_control_frame);
      tick.frame_position = static_cast<float>(tick.tick_index) * tick.frame_position_step;
      tick.state_area_base = instance->state_area;
      // Every instance gets the same pool, so its contents last only until the next instance
      // writes there.
      tick.sample_buffer_base = pool_.get();
      tick.kernel_memory_base = instance->kernel_memory;
      tick.kernel_memory_words = instance->kernel_memory_size / 4;
      graph->graph_update_with_trace(instance);
    }
    if (timing) graph_timing_end(&timing_, graph->name_base(), kGraphTimingPassSection);
  }
  // Despite its name, this member keeps op_process_count, zeroed at the start of the pass, and not
  // tick_counter.
  last_tick_counter_ = op_process_count;
  // The trace is one-shot: once armed it stays set for all the instances of a pass and is cleared
  // at the end.
  if (update_trace.load(std::memory_order_relaxed)) update_trace.store(0, std::memory_order_relaxed);
}

}  // namespace title
