#include "audio/graph/graph.h"

#include <gtest/gtest.h>

#include "audio/engine/audio_memory.h"
#include "audio/engine/graph_manager.h"
#include "audio/graph/kernel_dispatch.h"
#include "audio/graph/mc_state.h"
#include "audio/graph/op_state.h"
#include "audio/graph/port_ops.h"
#include "tests/audio/audio_hooks.h"
#include "tests/audio/support/engine_fixture.h"
#include "tests/audio/support/image_builder.h"

namespace title {

extern uint32_t g_kernel_dispatch_standin_calls;

namespace {

using prismora::test::AudioPrintCapture;
using prismora::test::ImageBuilder;

class GraphBuild : public prismora::test::EngineFixture {};

TEST_F(GraphBuild, InlineRecordsStartOnSixteenByteBoundariesInProgramOrder) {
  // Inline sizes 4, 16, 0, 4.
  Graph* graph = Load(ImageBuilder("g")
                          .named(0, "c", {ImageBuilder::f(0.5f)})
                          .named(4, "v", {0, 0, 0})
                          .named(2, "q", {3})
                          .named(3, "n")
                          .bytes());
  ASSERT_NE(graph, nullptr);
  const uint32_t offsets[] = {0, 16, 32, 32};
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(graph->op(i)->inline_offset(), offsets[i]) << i;
  GraphInstance* instance = graph->graph_create_instance();
  ASSERT_NE(instance, nullptr);
  EXPECT_EQ(instance->inline_size, 48u);
  EXPECT_EQ(instance_flags_get(instance), kInstanceCreated);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(instance->inline_area) % 16, 0u);
  EXPECT_EQ(instance->kernel_memory, nullptr) << "no list-C op: no kernel memory";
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
  const int32_t blocks = g_audio_live_blocks.load();
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    uint32_t divider;
  };
  const Case cases[] = {
      {"3, 190, 3", ImageBuilder("g").named(3, "a").op(190, {}).named(3, "b").bytes(), 2},
      {"a class not yet built", ImageBuilder("g").op(23, std::vector<uint32_t>(24)).bytes(), 2},
      {"mix output without a source", ImageBuilder("g").named(13, "m", {kNoIndex}).bytes(), 2},
      {"divider 0", ImageBuilder("g").named(3, "a").bytes(), 0},
  };
  for (const Case& c : cases) {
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

// A hand-built state with two kernel slots in a small state area.
struct KernelStateArea {
  alignas(16) uint8_t bytes[256] = {};
  TickContext tick;
  OpStateBase* state = reinterpret_cast<OpStateBase*>(bytes);
  KernelStateArea(uint32_t type_a, uint32_t type_b) {
    tick.state_area_base = bytes;
    op_state_base_construct(state, kStateKindRamp, 0, 2);
    state->kernel_slots_offset = 40;
    state->kernel_slot_count = 2;
    for (uint32_t i = 0; i < 2; ++i) {
      const uint32_t offset = 64 + 32 * i;
      auto* kernel = reinterpret_cast<DspKernelHeader*>(bytes + offset);
      kernel->type = i == 0 ? type_a : type_b;
      kernel->channels = 1;
      kernel->length = 0;
      EXPECT_EQ(op_state_set_kernel_slot(state, i, kernel->type, offset), 1u);
    }
  }
  ~KernelStateArea() { op_state_destroy(state); }
};

TEST(OpStateBase, KernelMemoryBufferClaimAndDispatch) {
  {
    KernelStateArea area(11, 11);
    EXPECT_EQ(op_state_kernel_memory(area.state, &area.tick, 0), 768u) << "the doubling is whole";
    EXPECT_EQ(op_state_kernel_memory(area.state, &area.tick, 5), 5u) << "claimed once";
    EXPECT_EQ(op_state_set_kernel_slot(area.state, 2, 11, 0), 0u) << "slot = count";
  }
  {
    KernelStateArea area(18, 6);
    EXPECT_EQ(op_state_kernel_memory(area.state, &area.tick, 4), 2u * (4 + 512));
    EXPECT_EQ(reinterpret_cast<DspKernelHeader*>(area.bytes + 64)->memory_position, 4u);
  }
  {
    KernelStateArea area(3, 11);
    EXPECT_EQ(op_state_first_use(area.state, 100), 612u) << "two blocks";
    EXPECT_EQ(op_state_first_use(area.state, 900), 900u) << "the first claim stays";
    EXPECT_EQ(area.state->output_position, 100u);
    const uint32_t calls = g_kernel_dispatch_standin_calls;
    area.tick.tick_stamp = 7;
    kernel_params_apply(area.state, &area.tick, 0);
    kernel_params_apply(area.state, &area.tick, 0);
    EXPECT_EQ(g_kernel_dispatch_standin_calls, calls + 1) << "type 3 once; type 11 has no update";
  }
}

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
  const uint8_t* load(const uint8_t* data) override {
    load_base(data);
    inputs_ = static_cast<uint32_t>(load_be_float(data + 12));  // the test_mix row's gain word
    return data + 16;
  }
  uint32_t end_of_build(uint32_t running) override {
    return mc_state_claim(running, inputs_, 1, 1, 0);
  }
  const char* type_name() const override { return "wide mix"; }
  uint32_t flags() const override { return 0; }

 private:
  uint32_t inputs_ = 0;
};

TEST_F(GraphBuild, AStateOf64KilobytesIsRefused) {
  const OpClassInfo* previous = op_class_find(100);
  const OpClassInfo saved = previous ? *previous : OpClassInfo{};
  op_class_register(100, &op_construct<WideMixOp>, sizeof(WideMixOp));
  // 56 + 16 l: 4090 inputs stay below 64 KB, 4093 reach it.
  EXPECT_EQ(mc_state_claim(0, 4090, 1, 1, 0), op_state_size(4090, 1, 1, 0));
  Graph* below = Load(ImageBuilder("g").named(100, "m", {0, 0, ImageBuilder::f(4090.0f)}).bytes());
  EXPECT_NE(below, nullptr);
  AudioPrintCapture capture;
  EXPECT_EQ(Load(ImageBuilder("g").named(100, "m", {0, 0, ImageBuilder::f(4093.0f)}).bytes()), nullptr);
  ASSERT_EQ(capture.errors().size(), 1u);
  EXPECT_NE(capture.errors()[0].find("op state of 64 KB or more"), std::string::npos);
  if (below) manager_->graph_manager_release_graph(below);
  op_class_register(100, saved.construct, saved.host_size);
}

}  // namespace
}  // namespace title
