// The graphics step of the orderly shutdown: registered steps run newest first while the device
// still exists, then the device goes; the hard exit runs nothing; only the device's thread ends it.
#include "runtime/gpu/graphics_shutdown.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "runtime/gpu/device.h"
#include "runtime/gpu/device_backend.h"
#include "runtime/gpu/record/record_device.h"
#include "tests/support/recording_device.h"

namespace prismora::test::gpu {
namespace {

class GraphicsShutdownTest : public ::testing::Test {
 protected:
  void SetUp() override {
    zev::gpu::ResetGraphicsShutdownSkip();
    recording_ = std::make_shared<zev::gpu::record::Recording>();
    device_ = MakeRecordingDevice(recording_);
    ASSERT_NE(device_, nullptr);
  }
  void TearDown() override {
    for (uint64_t id : steps_) zev::gpu::RemoveGraphicsShutdownStep(id);
    zev::gpu::ResetGraphicsShutdownSkip();
    if (device_ != nullptr) zev::gpu::DestroyDevice(device_);
  }

  // A step that notes its name and whether the device was still there when it ran.
  void AddStep(std::string name) {
    steps_.push_back(zev::gpu::AddGraphicsShutdownStep([this, name] {
      ran_.push_back(name);
      device_alive_at_step_.push_back(zev::gpu::CurrentDevice() == device_);
    }));
  }

  // ShutdownGraphics took the device; the test must not destroy it again.
  void Forget() { device_ = nullptr; }

  std::shared_ptr<zev::gpu::record::Recording> recording_;
  D3DDevice* device_ = nullptr;
  std::vector<uint64_t> steps_;
  std::vector<std::string> ran_;
  std::vector<bool> device_alive_at_step_;
};

TEST_F(GraphicsShutdownTest, StepsRunNewestFirstBeforeTheDeviceGoes) {
  AddStep("first");
  AddStep("second");
  AddStep("removed");
  zev::gpu::RemoveGraphicsShutdownStep(steps_.back());
  AddStep("third");
  zev::gpu::ShutdownGraphics(device_);
  Forget();
  EXPECT_EQ(ran_, (std::vector<std::string>{"third", "second", "first"}));
  EXPECT_EQ(device_alive_at_step_, (std::vector<bool>{true, true, true}));
  ASSERT_FALSE(recording_->lines.empty());
  EXPECT_EQ(recording_->lines.back(), "DestroyDevice");
  EXPECT_EQ(zev::gpu::CurrentDevice(), nullptr);
}

TEST_F(GraphicsShutdownTest, TheHardExitRunsNoStepAndKeepsTheDevice) {
  AddStep("release");
  zev::gpu::SkipGraphicsShutdown();
  EXPECT_TRUE(zev::gpu::GraphicsShutdownSkipped());
  zev::gpu::ShutdownGraphics(device_);
  EXPECT_FALSE(zev::gpu::ShutdownGraphicsOfThisThread());
  EXPECT_TRUE(ran_.empty());
  EXPECT_EQ(zev::gpu::CurrentDevice(), device_) << "the device stays until the process ends";
  for (const std::string& line : recording_->lines) EXPECT_NE(line, "DestroyDevice");
}

TEST_F(GraphicsShutdownTest, OnlyTheThreadThatMadeTheDeviceEndsIt) {
  AddStep("release");
  bool other_thread_ended_it = true;
  std::thread other([&] { other_thread_ended_it = zev::gpu::ShutdownGraphicsOfThisThread(); });
  other.join();
  EXPECT_FALSE(other_thread_ended_it);
  EXPECT_TRUE(ran_.empty());

  EXPECT_TRUE(zev::gpu::ShutdownGraphicsOfThisThread());
  Forget();
  EXPECT_EQ(ran_, (std::vector<std::string>{"release"}));
  EXPECT_FALSE(zev::gpu::ShutdownGraphicsOfThisThread()) << "no device is left to end";
}

}  // namespace
}  // namespace prismora::test::gpu
