// Ports between instances: value and event links, bus binds, mix outputs, the event relay, and
// what is left when a linked instance goes.
#include "audio/graph/port_ops.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <vector>

#include "audio/engine/graph_manager.h"
#include "audio/graph/graph.h"
#include "audio/graph/interface_ops.h"
#include "audio/graph/mc_state.h"
#include "audio/graph/op_state.h"
#include "tests/audio/audio_hooks.h"
#include "tests/audio/support/engine_fixture.h"
#include "tests/audio/support/image_builder.h"
#include "tests/audio/support/op_registry_guard.h"

namespace title {
namespace {

using prismora::test::AudioPrintCapture;
using prismora::test::ImageBuilder;

// Puts one op state at offset 64 of a state area and evaluates bindings of several kinds that name
// this offset. Kinds 0, 2, 3 and 4 reach the state; the others must give zero or null and process
// nothing.
TEST(ValueBinding, EvaluatorsByKind) {
  alignas(16) uint8_t area[256] = {};
  std::vector<float> samples(1024);
  TickContext tick;
  tick.state_area_base = area;
  tick.sample_buffer_base = samples.data();
  MultiChannelOpState* s = op_state_init(area + 64, 0, 0, 1, 1, 0);
  struct Case {
    uint32_t kind;
    bool bound;
  };
  for (const Case& c : {Case{0xFFFFFFFFu, false}, Case{0, true}, Case{1, false}, Case{2, true},
                        Case{3, true}, Case{4, true}, Case{7, false}}) {
    // Both fields are put back for each kind; otherwise the state would still carry the stamp and
    // buffer of the kind before, and the process count might not rise.
    s->base.buffers_assigned = 0;
    s->base.tick_stamp = kTickStampNever;
    const ValueBinding binding{c.kind, 64};
    const uint32_t processes = op_process_count.load();
    audio_value_kind_eval_a(&binding, &tick);
    EXPECT_EQ(op_process_count.load(), processes + (c.bound ? 1 : 0)) << c.kind;
    // This call has to precede eval_b: it places the output at position 512 and returns the next
    // free one, 512 + 256 = 768. eval_b then finds the block at samples + 512.
    EXPECT_EQ(audio_value_kind_eval_c(&binding, &tick, 512), c.bound ? 768u : 0u) << c.kind;
    EXPECT_EQ(audio_value_kind_eval_b(&binding, &tick), c.bound ? samples.data() + 512 : nullptr)
        << c.kind;
    EXPECT_EQ(audio_value_kind_eval_d(&binding, &tick, 9), c.bound ? 9u : 0u) << c.kind;
  }
  // A bound kind whose state has no buffer position must also give null, not an address worked out
  // from the marker.
  s->base.output_position = kNoBufferPosition;
  const ValueBinding bound{4, 64};
  EXPECT_EQ(audio_value_kind_eval_b(&bound, &tick), nullptr);
  mc_state_destroy(s);
}

class Ports : public prismora::test::EngineFixture {
 protected:
  // Instances go before the graphs they were created from. The render and the update between the
  // two let the posted stops take effect, and the last update does the same for the released
  // graphs.
  void TearDown() override {
    for (GraphInstance* instance : instances_) manager_->graph_manager_stop_instance(instance);
    Render();
    engine_->audio_engine_update();
    for (Graph* graph : graphs_) manager_->graph_manager_release_graph(graph);
    engine_->audio_engine_update();
    EngineFixture::TearDown();
  }
  GraphInstance* Play(const std::vector<uint8_t>& image, uint32_t divider = 1) {
    Graph* graph = Load(image, divider);
    EXPECT_NE(graph, nullptr);
    graphs_.push_back(graph);
    GraphInstance* instance = graph->graph_create_instance();
    EXPECT_NE(instance, nullptr);
    EXPECT_EQ(graph->graph_start_instance(instance), 1u);
    instances_.push_back(instance);
    return instance;
  }
  void Stop(GraphInstance* instance) {
    manager_->graph_manager_stop_instance(instance);
    // Taken off the list so that TearDown does not stop the same instance twice.
    std::erase(instances_, instance);
    Render();
    engine_->audio_engine_update();
  }
  static AudioOp* Op(GraphInstance* instance, uint32_t i) { return instance->graph->op(i); }
  // Valid just for ops that keep a PortLinkRecord as their inline record, here the value and event
  // sends and returns; the cast checks nothing.
  static PortLinkRecord* Link(GraphInstance* instance, uint32_t i) {
    return reinterpret_cast<PortLinkRecord*>(Op(instance, i)->inline_record(instance));
  }

  prismora::test::ScopedTestOps test_ops_;
  std::vector<Graph*> graphs_;
  std::vector<GraphInstance*> instances_;
};

// The numbers in an op's list can name other ops by their place in the image: the {0} of the send
// makes op 0, the value, its input. Op 1 is therefore the end to link.
std::vector<uint8_t> Sender(float value) {
  return ImageBuilder("send")
      .named(0, "v", {ImageBuilder::f(value)})
      .named(7, "s", {0})
      .bytes();
}

TEST_F(Ports, AValueLinkIsReadFromTheNextTickAndUnlinkedReadsTheDefault) {
  GraphInstance* a = Play(Sender(0.5f));
  GraphInstance* a2 = Play(Sender(0.25f));
  GraphInstance* b = Play(ImageBuilder("ret").named(6, "r").bytes());
  Render();
  AudioOp* ret = Op(b, 0);
  EXPECT_EQ(ret->value(b, 0), kOpDefaultValue);
  struct Step {
    const char* what;
    uint32_t sub_code;
    GraphInstance* from;
    float expected;
  };
  // The steps build on each other: the second links a new send while the first is still linked,
  // and the third cuts the link the second made. Each post is just accepted with 1; the value
  // changes with the render after it.
  const Step steps[] = {{"linked", kGraphConnect, a, 0.5f},
                        {"relinked", kGraphConnect, a2, 0.25f},
                        {"disconnected from the return's end", kGraphDisconnect, b, 0.0f}};
  for (const Step& s : steps) {
    if (s.sub_code == kGraphConnect) {
      EXPECT_EQ(manager_->graph_manager_post_link(kGraphConnect, s.from, Op(s.from, 1), b, ret), 1u);
    } else {
      EXPECT_EQ(manager_->graph_manager_post_unlink(kGraphDisconnect, b, ret), 1u);
    }
    Render();
    EXPECT_EQ(ret->value(b, 0), s.expected) << s.what;
  }
  // The receiving end has one peer, so a relink must clear the old send's record, and an unlink
  // posted from the return must clear the send's record too. A peer left behind would point at an
  // end that no longer knows it.
  EXPECT_EQ(Link(a, 1)->peer_op, nullptr) << "the old send let go at the relink";
  EXPECT_EQ(Link(a2, 1)->peer_op, nullptr);
}

TEST_F(Ports, LinksOfTheWrongKindOrGraphAreRefused) {
  GraphInstance* a = Play(Sender(0.5f));
  GraphInstance* b = Play(ImageBuilder("ret").named(6, "r").named(12, "bus").bytes());
  // Starts after both instances are playing, so the four errors counted below come from the four
  // refused calls.
  AudioPrintCapture capture;
  // Op 0 of the sender is a plain value, not a send.
  EXPECT_EQ(manager_->graph_manager_post_link(kGraphConnect, a, Op(a, 0), b, Op(b, 0)), 0u);
  // The source op belongs to the graph of b but is given with instance a.
  EXPECT_EQ(manager_->graph_manager_post_link(kGraphConnect, a, Op(b, 0), b, Op(b, 0)), 0u);
  // Binding to a bus needs a mix output, and op 1 here is a value send.
  EXPECT_EQ(manager_->graph_manager_post_link(kGraphBindA, a, Op(a, 1), b, Op(b, 1)), 0u);
  // The sub-code is none of the unlink codes.
  EXPECT_EQ(manager_->graph_manager_post_unlink(kGraphUnbindA + 2, a, nullptr), 0u);
  EXPECT_EQ(capture.errors().size(), 4u);
}

TEST_F(Ports, EventsCollapseWithinATickAndAnUnlinkedSendDropsThem) {
  GraphInstance* a = Play(ImageBuilder("send").named(9, "es").named(2, "go", {0}).bytes());
  GraphInstance* b = Play(ImageBuilder("ret").named(8, "er", {0}).bytes());
  auto* cue = static_cast<CueOp*>(Op(a, 1));
  engine_post_trigger(cue, a);
  Render();
  // The event must not wait for a later link, or the connection made below would deliver an event
  // from before it existed.
  EXPECT_EQ(Link(a, 0)->pending.load(), 0) << "unlinked: dropped at the send's tick";
  EXPECT_EQ(Link(b, 0)->pending.load(), 0);

  // The slot form, written from the send's end.
  EXPECT_EQ(manager_->graph_manager_post_link(kGraphConnectByArea, a, Op(a, 0), b, Op(b, 0)), 1u);
  // Both triggers fall before one render. The pending count of the return is then 1, not 2, as a
  // tick passes on that something happened, not how often.
  engine_post_trigger(cue, a);
  engine_post_trigger(cue, a);
  Render();
  EXPECT_EQ(Link(b, 0)->pending.load(), 1) << "two events, one delivery";
  EXPECT_EQ(manager_->graph_manager_post_unlink(kGraphDisconnectByArea, a, Op(a, 0)), 1u);
  Render();
  EXPECT_EQ(Link(b, 0)->peer_op, nullptr);
  EXPECT_EQ(Link(a, 0)->peer_op, nullptr);
}

// The image holds two chains: cue 2 drives relay 1, which targets counter 0, and cue 5 drives
// relay 4, which targets op 3, a plain value that cannot take events.
TEST_F(Ports, TheRelaySendsOneEventPerTriggerOrOneWarning) {
  GraphInstance* a = Play(ImageBuilder("relay")
                              .named(3, "count")
                              .named(18, "pass", {0})
                              .named(2, "go", {1})
                              .named(0, "knob", {0})
                              .named(18, "astray", {3})
                              .named(2, "lost", {4})
                              .bytes());
  auto* counter = static_cast<EventCounterOp*>(Op(a, 0));
  engine_post_trigger(static_cast<CueOp*>(Op(a, 2)), a);
  engine_post_trigger(static_cast<CueOp*>(Op(a, 2)), a);
  Render();
  EXPECT_EQ(engine_read_state_word(counter, a, true), 1u) << "two triggers in one frame: one";
  // Had the second trigger been queued rather than merged, one of these three renders would
  // deliver it and the count would not be 0.
  Render(3);
  EXPECT_EQ(engine_read_state_word(counter, a, true), 0u) << "nothing more afterwards";
  AudioPrintCapture capture;
  engine_post_trigger(static_cast<CueOp*>(Op(a, 5)), a);
  // Two renders for one trigger: a warning repeated on each tick would be counted twice.
  Render(2);
  EXPECT_EQ(capture.debug().size(), 1u) << "a target without events: one warning";
}

// A block a mix output adds into in place of an output set.
struct Sink {
  // Six blocks of 256, one more than the widest bus used here has channels, so a copy that runs
  // too far lands where a test can see it.
  std::vector<float> blocks = std::vector<float>(6 * 256);
  float Peak(uint32_t channel = 0) const {
    float peak = 0.0f;
    for (uint32_t i = 0; i < 256; ++i) peak = std::max(peak, std::fabs(blocks[channel * 256 + i]));
    return peak;
  }
  // Mix outputs add to what is there, so a test that measures a single tick must clear the sink
  // before it.
  void Clear() { std::fill(blocks.begin(), blocks.end(), 0.0f); }
};

TEST_F(Ports, AToneBoundIntoAnotherInstancesBusLeavesItsMixOutputAtItsLevel) {
  GraphInstance* a = Play(ImageBuilder("tone")
                              .named(97, "t", {ImageBuilder::f(1000.0f), kNoIndex, 0})
                              .named(13, "m", {0})
                              .bytes());
  GraphInstance* b = Play(ImageBuilder("bus").named(12, "b").named(13, "out", {0}).bytes());
  Sink sink;
  audio_port_bind(Op(b, 1), b, sink.blocks.data());
  EXPECT_EQ(manager_->graph_manager_post_link(kGraphBindA, a, Op(a, 1), b, Op(b, 0)), 1u);
  // Clearing before each render leaves the peak of the last tick alone; without it six ticks would
  // pile up far above 1. The earlier ticks give the posted bind time to take effect and the tone
  // time to pass through the bus.
  for (int i = 0; i < 6; ++i) {
    sink.Clear();
    Render();
  }
  EXPECT_NEAR(sink.Peak(), 1.0f, 0.01f) << "the tone at unit gain";

  EXPECT_EQ(manager_->graph_manager_post_unlink(kGraphUnbindA, a, Op(a, 1)), 1u);
  Render();  // the bus still holds the last bound tick
  // What the bus still held has been mixed out by the render above, so from here a sound in the
  // sink could come just from a bind that survived.
  sink.Clear();
  Render();
  EXPECT_EQ(sink.Peak(), 0.0f) << "unbound: nothing reaches the bus";
}

TEST_F(Ports, FiveChannelBusMovesFiveBlocksAndTwoMixOutputsSum) {
  GraphInstance* b = Play(ImageBuilder("bus")
                              .named(16, "b")
                              .named(17, "out", {0})
                              .named(17, "again", {0})
                              .bytes());
  Sink sink;
  audio_port_bind(Op(b, 1), b, sink.blocks.data());
  audio_port_bind(Op(b, 2), b, sink.blocks.data());
  float* bus = bus_port_buffer(Op(b, 0), b);
  ASSERT_NE(bus, nullptr);
  // Sample 9 of channel c holds c + 1. Two mix outputs read the same bus, so the sink must get 2,
  // 4, 6, 8 and 10; a sixth block moved along would show as 12.
  for (uint32_t c = 0; c < 6; ++c) bus[c * 256 + 9] = static_cast<float>(c + 1);  // 6th: not its
  Render();
  for (uint32_t c = 0; c < 5; ++c) EXPECT_EQ(sink.blocks[c * 256 + 9], 2.0f * (c + 1)) << c;
  EXPECT_EQ(sink.blocks[5 * 256 + 9], 0.0f) << "five blocks, no more";
  // The bus may be cleared just after the second output has read it, since otherwise the sums
  // above would be half as large. It must be clear by the end of the tick, or old sound would be
  // added again.
  for (uint32_t c = 0; c < 5; ++c) EXPECT_EQ(bus[c * 256 + 9], 0.0f) << "left clear";
}

// A silent bus may be skipped by its mix output if the result is bit for bit that of adding its
// zeros. Under IEEE rules -0.0 + 0.0 is +0.0 but -0.0 + -0.0 stays -0.0, so a bus containing a
// -0.0 cannot be flagged as silent.
TEST_F(Ports, ABusNothingWasMixedIntoIsSilentAndItsMixOutputAddsAsItsZerosWould) {
  GraphInstance* b = Play(ImageBuilder("bus").named(12, "b").named(13, "out", {0}).bytes());
  Sink sink;
  audio_port_bind(Op(b, 1), b, sink.blocks.data());
  float* bus = bus_port_buffer(Op(b, 0), b);
  ASSERT_NE(bus, nullptr);
  const OpStateBase* state = op_state_at(&b->tick, Op(b, 0)->state_offset());
  struct Case {
    const char* what;
    float sample;  // sample 9 of the bus; the others +0.0
    bool silent;
    float heard;  // sample 9 of the sink, which held -0.0
  } cases[] = {{"+0.0 throughout", 0.0f, true, 0.0f},
               {"a -0.0 is not silence", -0.0f, false, -0.0f},
               {"sound", 0.5f, false, 0.5f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::fill_n(bus, 256, 0.0f);
    bus[9] = c.sample;
    // Filled with -0.0 so that an output which does nothing at all is seen: it would leave the
    // sign bit set, where a real addition of +0.0 clears it.
    std::fill(sink.blocks.begin(), sink.blocks.end(), -0.0f);
    Render();
    EXPECT_EQ(state->output_silent != 0, c.silent);
    // Compared as bits because == takes -0.0 and +0.0 for equal.
    EXPECT_EQ(std::bit_cast<uint32_t>(sink.blocks[9]), std::bit_cast<uint32_t>(c.heard));
    EXPECT_EQ(std::bit_cast<uint32_t>(sink.blocks[10]), 0u) << "-0.0 and +0.0 make +0.0";
    for (uint32_t i = 0; i < 256; ++i) ASSERT_EQ(std::bit_cast<uint32_t>(bus[i]), 0u) << "left clear";
  }
}

TEST_F(Ports, AGoneInstanceLeavesNoLinkBehind) {
  GraphInstance* a = Play(Sender(0.5f));
  GraphInstance* tone = Play(ImageBuilder("tone")
                                 .named(97, "t", {ImageBuilder::f(1000.0f), kNoIndex, 0})
                                 .named(13, "m", {0})
                                 .bytes());
  GraphInstance* b = Play(ImageBuilder("ret").named(6, "r").named(12, "bus").bytes());
  manager_->graph_manager_post_link(kGraphConnect, a, Op(a, 1), b, Op(b, 0));
  manager_->graph_manager_post_link(kGraphBindA, tone, Op(tone, 1), b, Op(b, 1));
  Render();
  // This state lies in the area of the tone's instance, which plays on, so the pointer can still
  // be read after b has stopped.
  auto* mix_state = reinterpret_cast<PortState*>(tone->state_area + Op(tone, 1)->state_offset());
  // Shows that the bind was in place; without this the null expected after the stop would prove
  // nothing.
  EXPECT_NE(mix_state->bound_port.load(), nullptr);
  // Stopping the receiving instance must reach into the records of the instances that remain. A
  // pointer left there would be followed at their next tick, which the two renders at the end
  // carry out.
  Stop(b);
  EXPECT_EQ(Link(a, 1)->peer_op, nullptr);
  EXPECT_EQ(Link(a, 1)->peer_instance, nullptr);
  EXPECT_EQ(mix_state->bound_port.load(), nullptr) << "the bus is gone";
  Render(2);  // the tone's mix output ticks on, adding nowhere
}

}  // namespace
}  // namespace title
