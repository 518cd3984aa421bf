// The bound link: wires a mixing object placed from outside, skips (and logs) a connect without
// one, and deletes the object exactly once.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "tests/audio/audio_hooks.h"
#include "tests/audio/support/channel_fixture.h"
#include "tests/audio/support/scripted_source_op.h"

namespace prismora::test {
namespace {

using title::channels::BoundLinkOp;
using title::channels::BoundMixingObject;

// A recording object takes the place of a real mixing object, turning each bind call into a
// Binding, so a test can compare the link's wiring with an expected list, order included. The
// fixture builds the ops from text and the tests look them up by name. An object has to be placed
// before connect for anything to be bound.
struct Binding {
  char side;  // 'i' input slot, 'o' entry slot
  uint32_t index, kind, ref;
  bool operator==(const Binding&) const = default;
};

class RecordingObject final : public BoundMixingObject {
 public:
  RecordingObject(std::vector<Binding>* log, int* deleted) : log_(log), deleted_(deleted) {}
  // The counter lives in the test, so it can still be read once the object is gone.
  ~RecordingObject() override { ++*deleted_; }
  uint32_t bind_input(uint32_t slot, uint32_t kind, uint32_t ref) override {
    log_->push_back({'i', slot, kind, ref});
    return 1;
  }
  uint32_t bind_output(uint32_t entry, uint32_t kind, uint32_t ref) override {
    log_->push_back({'o', entry, kind, ref});
    return 1;
  }

 private:
  std::vector<Binding>* log_;
  int* deleted_;
};

class ChannelBoundLink : public ChannelFixture {
 protected:
  BoundLinkOp* Link() const { return static_cast<BoundLinkOp*>(Op("link")); }
};

TEST_F(ChannelBoundLink, ConnectWithoutAnObjectIsLoggedAndBindsNothing) {
  AudioPrintCapture capture;
  Build("control v default 1\nboundlink link inputs v entry v\n");
  EXPECT_EQ(Link()->object(instance_), nullptr);
  ASSERT_EQ(capture.debug().size(), 1u);
  EXPECT_NE(capture.debug()[0].find("no mixing object"), std::string::npos);
  // Connecting left only a debug line; check is what raises the missing object to an error.
  Link()->check(instance_);
  EXPECT_EQ(capture.errors().size(), 1u);
}

TEST_F(ChannelBoundLink, APlacedObjectIsWiredWithoutTheTargetTestAndDeletedOnce) {
  ScriptedSourceRegistration scripted;
  Build("test_mix k a k b k gain 0\n"
        "test_tone tone freq 440 level - glide 0\n"
        "boundlink link inputs -,k entry tone entry - entry k\n");
  std::vector<Binding> log;
  int deleted = 0;
  // The link owns the object from here on and deletes it on release.
  Link()->place(instance_, new RecordingObject(&log, &deleted));
  Link()->connect(instance_);
  // A "-" binds nothing but keeps its position: k is input 1, and the entries are 0 and 2. The op
  // k is expected with the scripted kernel's constants as an input, but with its own kind and
  // state offset as an entry.
  const std::vector<Binding> expected = {
      {'i', 1, ScriptedSource::kKernelType, ScriptedSource::kKernelRef},
      {'o', 0, Op("tone")->binding_kind(), Op("tone")->state_offset()},
      {'o', 2, Op("k")->binding_kind(), Op("k")->state_offset()},
  };
  EXPECT_EQ(log, expected);
  Link()->instance_release(instance_);
  // The second release finds no object, so the count stays at 1.
  Link()->instance_release(instance_);
  EXPECT_EQ(deleted, 1);
  EXPECT_EQ(Link()->object(instance_), nullptr);
}

}  // namespace
}  // namespace prismora::test
