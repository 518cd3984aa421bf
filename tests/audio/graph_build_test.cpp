/*
 * Builds small graph images op by op, loads them and checks what comes out: where inline records
 * start, which list an op lands in, and what a refused image leaves behind. Where a test makes an
 * instance, it marks it finished and destroys it before it releases the graph. The kernel tests
 * need no graph: they place an op state and real kernels in a byte array, run them through
 * kernel_params_apply and compare the samples with direct kernel calls. The last test registers
 * its own op class to reach the state size limit.
 */
#include "audio/graph/graph.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "audio/base/audio_memory.h"
#include "audio/engine/graph_manager.h"
#include "audio/graph/mc_state.h"
#include "audio/graph/op_state.h"
#include "audio/graph/port_ops.h"
#include "audio/registry/op_class_registry.h"
#include "tests/audio/audio_hooks.h"
#include "tests/audio/support/engine_fixture.h"
#include "tests/audio/support/image_builder.h"
#include "tests/audio/support/op_registry_guard.h"

namespace title {

namespace {

using prismora::test::AudioPrintCapture;
using prismora::test::ImageBuilder;

// A class a test takes out or puts in goes with the fixture.
class GraphBuild : public prismora::test::EngineFixture {
  prismora::test::OpRegistryGuard registry_;
};

TEST_F(GraphBuild, InlineRecordsStartOnSixteenByteBoundariesInProgramOrder) {
  // Inline sizes 4, 16, 0, 4.
  Graph* graph = Load(ImageBuilder("g")
                          .named(0, "c", {ImageBuilder::f(0.5f)})
                          .named(4, "v", {0, 0, 0})
                          .named(2, "q", {3})
                          .named(3, "n")
                          .bytes());
  ASSERT_NE(graph, nullptr);
  // Each start is the previous end rounded up to 16: the first record ends at 4, so the second
  // starts at 16 and ends at 32. The empty third record takes no room, so the fourth shares its
  // offset 32. That one ends at 36, which rounds up to the 48 bytes of the whole area.
  const uint32_t offsets[] = {0, 16, 32, 32};
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(graph->op(i)->inline_offset(), offsets[i]) << i;
  GraphInstance* instance = graph->graph_create_instance();
  ASSERT_NE(instance, nullptr);
  EXPECT_EQ(instance->inline_size, 48u);
  EXPECT_EQ(instance_flags_get(instance), kInstanceCreated);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(instance->inline_area) % 16, 0u);
  EXPECT_EQ(instance->kernel_memory, nullptr) << "no list-C op: no kernel memory";
  // Nothing started this instance, so no render will finish it; the test sets the state by hand
  // and destroys the instance itself before it lets the graph go.
  instance_flags_set(instance, kInstanceFinished);
  graph->graph_destroy_instance(instance);
  manager_->graph_manager_release_graph(graph);
}

TEST_F(GraphBuild, OpsAreFiledIntoListsByTheirFlags) {
  Graph* graph = Load(ImageBuilder("g")
                          .named(18, "relay", {6})    // 0: list A only (bits 31 and 28)
                          .named(1, "out", {kNoIndex, 0, 0})  // 1: list B
                          .named(12, "bus")           // 2: list D
                          .named(13, "mix", {2})      // 3: list C
                          .named(6, "vret")           // 4: tick list (return + value port)
                          .named(7, "vsend", {0})     // 5: send + value port: not listed
                          .named(3, "count")          // 6
                          .named(9, "esend")          // 7: tick list (send + event port)
                          .bytes());
  ASSERT_NE(graph, nullptr);
  // Copies a list into a vector, so one comparison covers length, order and content. Comparing
  // whole lists also proves that ops 5 and 6 are in none of the five.
  auto ids = [](const U32Array& list) {
    return std::vector<uint32_t>(list.data, list.data + list.count);
  };
  EXPECT_EQ(ids(graph->list_a()), (std::vector<uint32_t>{0}));
  EXPECT_EQ(ids(graph->list_b()), (std::vector<uint32_t>{1}));
  EXPECT_EQ(ids(graph->list_c()), (std::vector<uint32_t>{3}));
  EXPECT_EQ(ids(graph->list_d()), (std::vector<uint32_t>{2}));
  EXPECT_EQ(ids(graph->tick_list()), (std::vector<uint32_t>{4, 7}));
  manager_->graph_manager_release_graph(graph);
}

TEST_F(GraphBuild, RefusedImagesBuildNothingAndLeakNothing) {
  // Taken before the images are built and loaded, so the check at the end catches a block left
  // over from one of the refusals.
  const int32_t blocks = g_audio_live_blocks.load();
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    uint32_t divider;
  };
  const Case cases[] = {
      {"3, 190, 3", ImageBuilder("g").named(3, "a").op(190, {}).named(3, "b").bytes(), 2},
      {"a class not yet built", ImageBuilder("g").op(109, std::vector<uint32_t>(13)).bytes(), 2},
      {"mix output without a source", ImageBuilder("g").named(13, "m", {kNoIndex}).bytes(), 2},
      {"divider 0", ImageBuilder("g").named(3, "a").bytes(), 0},
  };
  op_class_remove(109);  // every class is built: take one out
  for (const Case& c : cases) {
    // A fresh capture per case, so the one error counted belongs to this load alone.
    AudioPrintCapture capture;
    EXPECT_EQ(Load(c.bytes, c.divider), nullptr) << c.what;
    EXPECT_EQ(capture.errors().size(), 1u) << c.what;
    EXPECT_TRUE(engine_->engine_image_list()->empty()) << c.what;
  }
  EXPECT_EQ(g_audio_live_blocks.load(), blocks);
}

TEST_F(GraphBuild, AnEmptyProgramLoadsButMakesNoInstance) {
  Graph* graph = Load(ImageBuilder("empty").bytes());
  ASSERT_NE(graph, nullptr);
  EXPECT_EQ(graph->op_count(), 0u);
  EXPECT_EQ(graph->state_area_size(), 0u);
  EXPECT_EQ(graph->op_table_size(), 0u);
  // With no op there is nothing to run: creation gives null, and the graph is released with no
  // instance to destroy first.
  EXPECT_EQ(graph->graph_create_instance(), nullptr);
  manager_->graph_manager_release_graph(graph);
}

TEST_F(GraphBuild, AThousandInstancesLeaveCountsAndAllocatorWhereTheyWere) {
  Graph* graph = Load(ImageBuilder("g")
                          .named(1, "out", {kNoIndex, 0, 0})
                          .named(12, "bus")
                          .named(13, "mix", {1})
                          .named(6, "ret")
                          .bytes());
  ASSERT_NE(graph, nullptr);
  // Both baselines come after the load, so the graph's own blocks are already in them. One block
  // or op state lost per round would show as a difference of 1000.
  const int32_t blocks = g_audio_live_blocks.load();
  const uint32_t states = g_live_op_states.load();
  for (int i = 0; i < 1000; ++i) {
    GraphInstance* instance = graph->graph_create_instance();
    ASSERT_NE(instance, nullptr);
    instance_flags_set(instance, kInstanceFinished);
    graph->graph_destroy_instance(instance);
  }
  EXPECT_EQ(graph->live_instances(), 0u);
  EXPECT_EQ(g_live_op_states.load(), states);
  EXPECT_EQ(g_audio_live_blocks.load(), blocks);
  manager_->graph_manager_release_graph(graph);
}

// A hand-built state listing real kernels, one channel and one output block, in a small state
// area; the kernel memory is sized by the state's own claim.
struct KernelStateArea {
  struct Listed {
    int32_t type;
    uint32_t ring_blocks;
  };
  // Kernel i sits at byte 64 + 112 x i, so the third is at 288. The 512 bytes have room for four,
  // and a fifth would start right at the end. The stride is a multiple of 16 to keep the kernels
  // on the area's alignment, and must not be smaller than the largest kernel listed.
  static constexpr uint32_t kFirstKernel = 64;
  static constexpr uint32_t kKernelStride = 112;

  alignas(16) uint8_t bytes[512] = {};
  std::vector<float> samples = std::vector<float>(256);
  std::vector<float> memory;
  TickContext tick;
  // Points into this object's own bytes, as the tick's bases point to its buffers. A copy would
  // still refer to the first object and destroy the same state again, so areas are passed by
  // reference or pointer.
  OpStateBase* state = reinterpret_cast<OpStateBase*>(bytes);

  explicit KernelStateArea(std::initializer_list<Listed> listed) {
    tick.state_area_base = bytes;
    tick.sample_buffer_base = samples.data();
    op_state_base_construct(state, kStateKindRamp, 0, 1);
    // The slot table runs from byte 40 and has to end before the first kernel at byte 64. The
    // longest list used here has three entries.
    state->kernel_slots_offset = 40;
    // The count is set before the slots are filled, because op_state_set_kernel_slot refuses an
    // index equal to the count: with the count still 0, slot 0 would be refused.
    state->kernel_slot_count = static_cast<uint16_t>(listed.size());
    uint32_t offset = kFirstKernel;
    uint32_t i = 0;
    for (const Listed& k : listed) {
      // Codes without a kernel stay listed over zeroed bytes, as an unknown code would.
      if (kernels::dsp_kernel_size(k.type) != 0) {
        kernels::dsp_kernel_create(k.type, bytes + offset, 0, 1, k.ring_blocks);
      }
      EXPECT_EQ(op_state_set_kernel_slot(state, i++, k.type, offset), 1u);
      offset += kKernelStride;
    }
  }
  ~KernelStateArea() { op_state_destroy(state); }

  // The index counts listed entries, including those without a kernel: in the list clipper, empty,
  // gain ramp the ramp is kernel 2. The caller names the type, and nothing checks it against the
  // slot.
  template <typename Kernel>
  Kernel* kernel(uint32_t i) {
    return reinterpret_cast<Kernel*>(bytes + kFirstKernel + kKernelStride * i);
  }
  // The claim returns the end position in words, counted from 0 and not from start, so it serves
  // as the size of the whole memory. Call this once, before the first run of a kernel that needs
  // the memory: a second claim gives back just its start, and the buffer would be sized by that.
  void claim_memory(uint32_t start) {
    const uint32_t words = op_state_kernel_memory(state, &tick, start);
    memory.assign(words, 0.0f);
    tick.kernel_memory_base = reinterpret_cast<uint8_t*>(memory.data());
    tick.kernel_memory_words = words;
  }
  // The stamp decides whether the kernels run: a call with the stamp of the previous one leaves
  // the samples as they are, so a new tick needs a new stamp.
  void run(uint32_t stamp) {
    tick.tick_stamp = stamp;
    EXPECT_EQ(kernel_params_apply(state, &tick, 1), 1u);
  }
};

TEST(OpStateKernels, TheMemoryClaimGivesEveryDelayRingItsOwnPlaceOnce) {
  {
    using kernels::kKernelResamplingDelay;
    KernelStateArea area({{kKernelResamplingDelay, 0}, {kKernelResamplingDelay, 0}});
    // The numbers fit an end of 2 x (start + ring words). With 128 words the first ring at 0 ends
    // at 256, where the second starts, and 2 x (256 + 128) gives 768.
    EXPECT_EQ(op_state_kernel_memory(area.state, &area.tick, 0), 768u) << "the doubling is whole";
    EXPECT_EQ(area.kernel<kernels::ResamplingDelayKernel>(0)->ring, 0u);
    EXPECT_EQ(area.kernel<kernels::ResamplingDelayKernel>(1)->ring, 256u) << "rings must not share";
    EXPECT_EQ(op_state_kernel_memory(area.state, &area.tick, 5), 5u) << "claimed once";
    EXPECT_EQ(op_state_set_kernel_slot(area.state, 2, kKernelResamplingDelay, 0), 0u)
        << "slot = count";
  }
  {
    KernelStateArea area({{kernels::kKernelBlockDelay, 0}, {6, 0}});
    // The second entry, code 6, adds nothing: the total is that of the one block delay, whose ring
    // starts at the 4 words passed in.
    EXPECT_EQ(op_state_kernel_memory(area.state, &area.tick, 4), 2u * (4 + 512));
    EXPECT_EQ(area.kernel<kernels::BlockDelayKernel>(0)->ring_offset, 4u);
  }
}

// Drive and a constant half gain: clipping then scaling differs from scaling then clipping.
void ShapeForOrder(KernelStateArea& area) {
  const KernelSlot* slots = op_state_kernel_slots(area.state);
  for (uint32_t i = 0; i < area.state->kernel_slot_count; ++i) {
    if (slots[i].type == kernels::kKernelSoftClipper) {
      area.kernel<kernels::SoftClipperKernel>(i)->drive_target = 4.0f;
    } else if (slots[i].type == kernels::kKernelGainRamp) {
      auto* ramp = area.kernel<kernels::GainRampKernel>(i);
      // Target and current gain are set together, so the ramp has nothing to glide over and the
      // gain is 0.5 from the first sample.
      ramp->target_gain = ramp->current_gain = 0.5f;
    }
  }
  for (uint32_t n = 0; n < 256; ++n) area.samples[n] = std::sin(0.05f * static_cast<float>(n));
}

// What the kernels give when called one by one in the area's list order.
std::vector<float> RunDirectly(KernelStateArea& area, uint32_t stamp) {
  // Goes past kernel_params_apply and its stamp check, so each call processes the samples again,
  // even with an old stamp. It works in place on the area's samples and kernels, and returns a
  // copy.
  kernels::KernelContext context;
  context.stamp = static_cast<int32_t>(stamp);
  const KernelSlot* slots = op_state_kernel_slots(area.state);
  for (uint32_t i = 0; i < area.state->kernel_slot_count; ++i) {
    kernels::dsp_kernel_run(slots[i].type, area.bytes, slots[i].offset, area.samples.data(),
                            context, 1);
  }
  return area.samples;
}

TEST(OpStateKernels, TheDispatchRunsTheListedKernelsOncePerTickInListOrder) {
  using kernels::kKernelGainRamp;
  using kernels::kKernelSoftClipper;
  // The empty slot in the middle checks that the dispatch steps over a gap and still reaches the
  // ramp behind it; the list it is compared with has no gap.
  KernelStateArea area({{kKernelSoftClipper, 0}, {kEmptyKernelSlot, 0}, {kKernelGainRamp, 0}});
  KernelStateArea in_order({{kKernelSoftClipper, 0}, {kKernelGainRamp, 0}});
  KernelStateArea reversed({{kKernelGainRamp, 0}, {kKernelSoftClipper, 0}});
  for (KernelStateArea* a : {&area, &in_order, &reversed}) ShapeForOrder(*a);

  area.run(7);
  area.run(7);
  EXPECT_EQ(area.state->tick_stamp, 7);
  const std::vector<float> expected = RunDirectly(in_order, 7);
  EXPECT_EQ(area.samples, expected) << "once in the tick, clipper before gain";
  EXPECT_NE(area.samples, RunDirectly(reversed, 7)) << "the fixture must tell the orders apart";

  // Both areas go on from their own output of tick 7, so the samples of tick 8 agree only if the
  // kernels' kept state agrees as well.
  area.run(8);
  EXPECT_EQ(area.samples, RunDirectly(in_order, 8)) << "the next tick runs the list again";
  EXPECT_EQ(area.state->tick_stamp, 8);
}

TEST(OpStateKernels, ABlockDelayEchoesThroughTheInstancesKernelMemory) {
  KernelStateArea area({{kernels::kKernelBlockDelay, 2}});
  // Starting at word 4 leaves words 0 to 3 outside the ring, which lets the last check see a write
  // below it.
  area.claim_memory(4);
  auto* delay = area.kernel<kernels::BlockDelayKernel>(0);
  ASSERT_EQ(delay->ring_offset, 4u);
  delay->delay_blocks = 1;
  delay->send_gain = 1.0f;

  area.samples[0] = 1.0f;
  area.run(1);
  EXPECT_EQ(area.samples[0], 1.0f) << "the dry impulse";
  // With the input cleared, a sample that sounds in the second tick can come only from the ring.
  std::fill(area.samples.begin(), area.samples.end(), 0.0f);
  area.run(2);
  EXPECT_EQ(area.samples[0], 1.0f) << "one block later the ring gives it back";
  EXPECT_EQ(area.memory[0], 0.0f) << "nothing below the ring's claimed position";
}

// The three sizes fit 48 bytes plus 8 for each slot in the second argument: 2 slots give 64 and 6
// give 96.
TEST(LinkTable, SizesByItsSlotCount) {
  EXPECT_EQ(audio_link_table_size(1, 0), 48u);
  EXPECT_EQ(audio_link_table_size(5, 2), 64u);
  EXPECT_EQ(audio_link_table_size(9, 6), 96u);
}

}  // namespace
}  // namespace title

namespace title {
namespace {

// A mixer whose input count comes from its record: big enough, its state reaches 64 KB.
class WideMixOp final : public AudioOp {
 public:
  using AudioOp::AudioOp;
  // The count travels as a float, which holds whole numbers of this size exactly. It is the third
  // word the tests pass, at byte 12, and the returned pointer is 16 bytes past the record's start.
  const uint8_t* load(const uint8_t* data) override {
    load_base(data);
    inputs_ = static_cast<uint32_t>(load_be_float(data + 12));  // the test_mix row's gain word
    return data + 16;
  }
  // Relies on load having run first, since the size claimed comes from the input count read there.
  uint32_t end_of_build(uint32_t running) override {
    return mc_state_claim(running, inputs_, 1, 1, 0);
  }
  const char* type_name() const override { return "wide mix"; }
  uint32_t flags() const override { return 0; }

 private:
  uint32_t inputs_ = 0;
};

TEST_F(GraphBuild, AStateOf64KilobytesIsRefused) {
  op_class_register(100, &op_construct<WideMixOp>, sizeof(WideMixOp));
  // 56 + 16 l: 4090 inputs stay below 64 KB, 4093 reach it.
  EXPECT_EQ(mc_state_claim(0, 4090, 1, 1, 0), op_state_size(4090, 1, 1, 0));
  Graph* below = Load(ImageBuilder("g").named(100, "m", {0, 0, ImageBuilder::f(4090.0f)}).bytes());
  EXPECT_NE(below, nullptr);
  // The capture starts after the load that succeeds, so the single error below belongs to the
  // refused one.
  AudioPrintCapture capture;
  // 56 + 16 x 4093 is 65544, just over the limit of 65536, while the 4090 inputs above come to
  // 65496.
  EXPECT_EQ(Load(ImageBuilder("g").named(100, "m", {0, 0, ImageBuilder::f(4093.0f)}).bytes()), nullptr);
  ASSERT_EQ(capture.errors().size(), 1u);
  EXPECT_NE(capture.errors()[0].find("op state of 64 KB or more"), std::string::npos);
  if (below) manager_->graph_manager_release_graph(below);
}

}  // namespace
}  // namespace title
