// Reading and triggering another op by index: a bad index is reported and never followed.
#include <gtest/gtest.h>

#include "audio/sources/graph_op_access.h"
#include "tests/audio/audio_hooks.h"
#include "tests/audio_sources/source_fixture.h"

namespace prismora::test {
namespace {

class GraphOpAccess : public SourceFixture {};

TEST_F(GraphOpAccess, IndexesPastTheOpCountAreReportedAndIgnored) {
  ImageBuilder b("g");
  ProbeOp(b, "a");
  ProbeOp(b, "b");
  Plain(b, title::kOpcodeSource1, "mono");  // an instance needs an op with inline bytes
  ASSERT_NE(Build(b), nullptr);
  auto* probe = op<Probe>(1);
  probe->values[3] = 7.5f;
  struct Case {
    uint32_t index;
    bool valid;
  };
  const Case cases[] = {{1, true}, {3, false}, {0xFFFFFFFEu, false}, {0xFFFFFFFFu, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    AudioPrintCapture capture;
    const int events = probe->events;
    EXPECT_EQ(title::graph_op_flags(graph_, c.index), c.valid ? probe->flags() : 0u);
    EXPECT_EQ(title::graph_op_value(graph_, c.index, instance_, 3), c.valid ? 7.5f : 0.0f);
    title::graph_op_send_event(graph_, c.index, instance_->inline_area);
    EXPECT_EQ(probe->events, events + (c.valid ? 1 : 0));
    EXPECT_EQ(capture.null_errors() + static_cast<int>(capture.errors().size()),
              c.valid ? 0 : 3);
  }
  // The value read hands the instance and the port on unchanged.
  EXPECT_EQ(probe->last_instance, instance_);
  EXPECT_EQ(probe->last_port, 3u);
  EXPECT_EQ(title::instance_state_address(instance_, 16), instance_->inline_area + 16);
}

}  // namespace
}  // namespace prismora::test
