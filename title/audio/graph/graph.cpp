/*
 * Runs one sound graph: makes and destroys its playing instances, drives its ops through them and
 * takes the ops down at the end. An instance gets its memory in stages (inline records, state
 * area, sample buffers, kernel memory), and the ops initialise their parts in build order. Ticks
 * and audio updates then walk lists of ops, with the instance passed to each call. Creation and
 * destruction hold the graph's lock and keep the live instance count, which must be back at zero,
 * along with the references, before the final release.
 */
#include "audio/graph/graph.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "audio/base/audio_diag.h"
#include "audio/base/audio_memory.h"
#include "audio/graph/graph_owner.h"
#include "audio/graph/op_state.h"
#include "audio/graph/section_hold.h"
#include "runtime/kernel/log.h"

namespace title {

namespace {

// Rounds up to a multiple of 16: 20 becomes 32 and 32 stays 32.
constexpr uint32_t RoundUp16(uint32_t n) { return (n + 15u) & ~15u; }

void FlagsSet(GraphInstance* instance, uint32_t bits) {
  instance_flags_set(instance, bits);
}

}  // namespace

Graph::Graph(const char* name, uint32_t tick_divider) : tick_divider_(tick_divider) {
  if (name) {
    const size_t n = std::strlen(name) + 1;
    name_.reset(new char[n]);
    std::memcpy(name_.get(), name, n);
  }
  zev::kernel::RtlInitializeCriticalSection(&graph_lock_);
}

Graph::~Graph() {
  // A graph is deleted only after its final release, or when its build failed.
  ReleaseOps();
  // Null after graph_finish_release, which has already unloaded it.
  if (image_) audio_image_unload(nullptr, image_);
}

void Graph::graph_paused_decrement() {
  int32_t count = paused_count_.load();
  // A failed exchange reloads count, so the loop tests for zero again and concurrent callers
  // cannot take the count below it.
  while (count > 0 && !paused_count_.compare_exchange_weak(count, count - 1)) {
  }
}

bool Graph::graph_busy() const {
  return reference_count_.load() != 0 || live_instances_.load() != 0;
}

uint32_t Graph::graph_take_image(AudioImageList* images) {
  // 4 means the image was not on the list, or there was no list.
  uint32_t result = 4;
  if (images) {
    for (auto it = images->begin(); it != images->end(); ++it) {
      if (*it == image_) {
        images->erase(it);
        result = 0;
        break;
      }
    }
  }
  // Set on both outcomes; graph_finish_release insists on it before it unloads the image.
  image_taken_ = 1;
  return result;
}

uint32_t Graph::graph_start_instance(GraphInstance* instance) {
  return owner_ ? owner_->graph_manager_start_instance(instance) : 0;
}

uint32_t Graph::graph_stop_instance(GraphInstance* instance) {
  return owner_ ? owner_->graph_manager_stop_instance(instance) : 0;
}

GraphInstance* Graph::graph_create_instance() {
  SectionHold hold(&graph_lock_);
  if (op_count_ == 0) return nullptr;
  uint32_t inline_bytes = 0;
  for (uint32_t i = 0; i < op_count_; ++i) inline_bytes += RoundUp16(ops_[i]->inline_size());
  // A graph whose ops keep no inline records gives no instance.
  if (inline_bytes == 0) return nullptr;

  // One block holds the GraphInstance and the inline area right after it, so freeing the instance
  // frees both.
  void* block = audio_mem_alloc(sizeof(GraphInstance) + inline_bytes, 16, false);
  if (!block) {
    AUDIO_ASSERT(false, "graph instance: no memory");
    return nullptr;
  }
  auto* instance = new (block) GraphInstance;
  instance->graph = this;
  instance->inline_area = reinterpret_cast<uint8_t*>(instance + 1);
  std::memset(instance->inline_area, 0, inline_bytes);
  instance->inline_size = inline_bytes;
  instance->tick.frame_position = kFramePositionAtCreation;
  FlagsSet(instance, kInstanceCreated);

  // Every failure below undoes what was made and gives no instance.
  uint32_t initialised = 0;
  auto fail = [&](const char* what) {
    audio_error_printf("graph %s: instance refused: %s", name_base_ ? name_base_ : "", what);
    // `initialised` counts only ops whose instance_init succeeded; the op that failed has undone
    // its own part and is not released here.
    for (uint32_t i = 0; i < initialised; ++i) ops_[i]->instance_release(instance);
    audio_mem_free(instance->state_area, false);
    audio_mem_free(instance->kernel_memory, false);
    instance->~GraphInstance();
    audio_mem_free(block, false);
    return nullptr;
  };

  // At least one byte is asked for, so a graph without op state still has a base address;
  // state_size keeps the true 0.
  instance->state_area = static_cast<uint8_t*>(audio_mem_alloc(std::max(state_area_size_, 1u), 16, false));
  if (!instance->state_area) return fail("no state area");
  std::memset(instance->state_area, 0, std::max(state_area_size_, 1u));
  instance->state_size = state_area_size_;
  instance->tick.state_area_base = instance->state_area;

  for (; initialised < op_count_; ++initialised) {
    if (!ops_[initialised]->instance_init(instance)) return fail("an op state was refused");
  }
  for (uint32_t i = 0; i < op_count_; ++i) ops_[i]->connect(instance);

  // Sample buffers are handed out in list order: each state op starts at the position the one
  // before it gave back. A final 0 skips the pool check.
  uint32_t position = 0;
  for (uint32_t i = 0; i < list_c_.count; ++i) {
    AudioOp* op = ListOp(list_c_, i);
    if (op->binding_kind() != kBindingState) continue;
    position = op_state_assign_buffers(op_state_at(&instance->tick, op->state_offset()),
                                       &instance->tick, position);
  }
  if (position != 0) {
    if (position > sample_pool_floats_) return fail("sample buffers past the pool");
    sample_buffer_use_ = position;
  }

  uint32_t count = 0;
  for (uint32_t i = 0; i < list_c_.count; ++i) {
    AudioOp* op = ListOp(list_c_, i);
    if (op->binding_kind() != kBindingState) continue;
    const uint32_t next = op_state_assign_kernel_memory(
        op_state_at(&instance->tick, op->state_offset()), &instance->tick, count);
    // The running total only grows, so a smaller one means the 32-bit sum has wrapped.
    if (next < count) return fail("kernel memory size overflows");
    count = next;
  }
  if (count != 0) {
    // The count is in 4-byte words and the size is 32-bit: 0x3FFFFFFF words give 0xFFFFFFFC bytes,
    // while one more would wrap to 0.
    if (count > 0x3FFFFFFFu) return fail("kernel memory size overflows");
    instance->kernel_memory = static_cast<uint8_t*>(audio_mem_alloc(4 * count, 128, false));
    if (!instance->kernel_memory) return fail("no kernel memory");
    std::memset(instance->kernel_memory, 0, 4 * count);
    instance->kernel_memory_size = 4 * count;
    instance->tick.kernel_memory_base = instance->kernel_memory;
    instance->tick.kernel_memory_words = count;
  }
  // Counted last, so a refused instance never makes the graph busy.
  live_instances_.fetch_add(1);
  return instance;
}

void Graph::graph_destroy_instance(GraphInstance* instance) {
  if (!instance) return;
  SectionHold hold(&graph_lock_);
  AUDIO_ASSERT(instance_flags_get(instance) & kInstanceFinished,
               "graph instance destroyed before it finished");
  for (uint32_t i = 0; i < op_count_; ++i) ops_[i]->instance_release(instance);
  audio_mem_free(instance->state_area, false);
  audio_mem_free(instance->kernel_memory, false);
  // The instance sits at the start of its block, so its address is the one to free; the destructor
  // is called by hand because the instance was made with placement new.
  instance->~GraphInstance();
  audio_mem_free(instance, false);
  live_instances_.fetch_sub(1);
}

uint32_t Graph::graph_finish_release() {
  AUDIO_ASSERT(!graph_busy(), "graph released while busy");
  ReleaseOps();
  if (image_) {
    if (!image_taken_) {
      AUDIO_FATAL("audio image %s released without being taken", image_->second_text);
    }
    audio_image_unload(nullptr, image_);
    image_ = nullptr;
  }
  return 0;
}

void Graph::ReleaseOps() {
  // All ops are released before the first is destroyed, so release() can still reach the other
  // ops.
  for (uint32_t i = 0; i < op_count_; ++i) ops_[i]->release();
  for (uint32_t i = 0; i < op_count_; ++i) ops_[i]->~AudioOp();
  // Lets the destructor call this again after graph_finish_release without touching the ops twice.
  op_count_ = 0;
  ops_.reset();
  op_table_.reset();
  for (U32Array* list : {&list_a_, &list_b_, &list_c_, &list_d_, &tick_list_}) {
    u32_array_clear(list);
  }
}

// Passes.

namespace {
const char* Text(const char* text) { return text ? text : ""; }
}  // namespace

void Graph::graph_tick_objects(GraphInstance* instance) {
  for (uint32_t i = 0; i < tick_list_.count; ++i) ListOp(tick_list_, i)->control_tick(instance);
}

void Graph::graph_tick_lists(GraphInstance* instance) {
  // The ops of list_a_ finish their control frame before those of list_b_ start;
  // graph_tick_requests keeps the same order.
  for (uint32_t i = 0; i < list_a_.count; ++i) ListOp(list_a_, i)->control_frame(instance);
  for (uint32_t i = 0; i < list_b_.count; ++i) ListOp(list_b_, i)->control_frame(instance);
  if (GraphOwner::control_trace.load(std::memory_order_relaxed)) {
    TITLE_LOG_TRACE(audio_log_category(), "audio trace: control frame of %s (%s), %s", Text(name()),
                    Text(name_base_), instance->hold ? "held" : "running");
  }
}

void Graph::graph_tick_requests(GraphInstance* instance) {
  for (uint32_t i = 0; i < list_a_.count; ++i) ListOp(list_a_, i)->request_control_frame(instance);
  for (uint32_t i = 0; i < list_b_.count; ++i) ListOp(list_b_, i)->request_control_frame(instance);
}

void Graph::graph_update_list_d(GraphInstance* instance) {
  for (uint32_t i = 0; i < list_d_.count; ++i) ListOp(list_d_, i)->audio_pre_update(instance);
}

void Graph::graph_update_with_trace(GraphInstance* instance) {
  // Read once per update: the switch costs one load while off.
  const bool trace = GraphOwner::update_trace.load(std::memory_order_relaxed) != 0;
  if (trace) {
    TITLE_LOG_TRACE(audio_log_category(), "audio trace: update of %s (%s)", Text(name()),
                    Text(name_base_));
  }
  // The pre-updates of list_d_ all finish before the first op of list_c_ updates.
  graph_update_list_d(instance);
  for (uint32_t i = 0; i < list_c_.count; ++i) {
    AudioOp* op = ListOp(list_c_, i);
    if (trace) TITLE_LOG_TRACE(audio_log_category(), "audio trace:   op %s", Text(op->name()));
    op->audio_update(instance);
  }
}

void Graph::graph_notify_ops(uint32_t argument) {
  for (uint32_t i = 0; i < op_count_; ++i) ops_[i]->graph_notify(argument);
}

void Graph::graph_notify_sample_sources(uint32_t argument) {
  for (uint32_t i = 0; i < op_count_; ++i) {
    switch (ops_[i]->opcode()) {
      // Sources are told apart by opcode; 55 is not among them. graph_stop_sample_sources uses the
      // same set, so the two must change together.
      case 52: case 53: case 54: case 56: case 57: ops_[i]->source_notify(argument); break;
      default: break;
    }
  }
}

void Graph::graph_stop_sample_sources(GraphInstance* instance) {
  constexpr uint32_t kStopPort = 1;
  for (uint32_t i = 0; i < op_count_; ++i) {
    switch (ops_[i]->opcode()) {
      case 52: case 53: case 54: case 56: case 57: ops_[i]->command(instance, kStopPort); break;
      default: break;
    }
  }
}

AudioOp* Graph::graph_find(uint32_t bits, const char* name) const {
  if (!name) return nullptr;
  for (uint32_t i = 0; i < op_count_; ++i) {
    AudioOp* op = ops_[i];
    // All the asked bits must be set, so bits = 0 accepts any op with a name. With equal names the
    // first in build order wins.
    if ((op->flags() & bits) != bits || !op->name()) continue;
    if (std::strcmp(op->name(), name) == 0) return op;
  }
  return nullptr;
}

}  // namespace title
