// The 26 shader programs are released on the orderly shutdown, 25 down to 0, each part once,
// before the device goes; the hard exit releases none of them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "runtime/gpu/device.h"
#include "runtime/gpu/device_backend.h"
#include "runtime/gpu/graphics_shutdown.h"
#include "runtime/gpu/record/record_device.h"
#include "tests/support/recording_device.h"
#include "foundation/global_construction.h"
#include "globals/initializer_blocks.h"
#include "render/shaders/shader_program.h"

namespace title {
namespace {

constexpr size_t kPartsPerProgram = 3;

std::vector<D3DResource*> Parts(const ShaderProgram& p) {
  return {p.declaration, p.vertex_shader, p.pixel_shader};
}

bool Empty(const ShaderProgram& p) {
  return p.declaration == nullptr && p.vertex_shader == nullptr && p.pixel_shader == nullptr;
}

class ProgramReleaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    zev::gpu::ResetGraphicsShutdownSkip();
    recording_ = std::make_shared<zev::gpu::record::Recording>();
    device_ = prismora::test::MakeRecordingDevice(recording_);
    ASSERT_NE(device_, nullptr);
    ASSERT_TRUE(shader_programs_create_all(device_));
    // An extra reference on every part keeps it alive, so its count shows the releases.
    for (uint32_t k = 0; k < kShaderProgramCount; ++k) {
      for (D3DResource* r : Parts(shader_program(k))) {
        ASSERT_NE(r, nullptr) << "program " << k;
        D3DResource_AddRef(r);
        held_.push_back(r);
        counts_before_.push_back(r->ref_count.load());
      }
    }
  }
  void TearDown() override {
    for (uint64_t id : observers_) zev::gpu::RemoveGraphicsShutdownStep(id);
    zev::gpu::ResetGraphicsShutdownSkip();
    shader_programs_release_all();  // whatever the orderly path did not release
    if (device_ != nullptr) zev::gpu::DestroyDevice(device_);
    for (D3DResource* r : held_) D3DResource_Release(r);
  }

  // Registered before the releases, so it runs after all of them, just before the device goes
  // (which drops the device's own references): the count of every held part at that moment.
  void ObserveCountsAfterTheReleases() {
    observers_.push_back(zev::gpu::AddGraphicsShutdownStep([this] {
      counts_after_.clear();
      for (D3DResource* r : held_) counts_after_.push_back(r->ref_count.load());
    }));
  }

  // The programs empty at this moment.
  static std::vector<uint32_t> Released() {
    std::vector<uint32_t> released;
    for (uint32_t k = 0; k < kShaderProgramCount; ++k) {
      if (Empty(shader_program(k))) released.push_back(k);
    }
    return released;
  }

  std::shared_ptr<zev::gpu::record::Recording> recording_;
  D3DDevice* device_ = nullptr;
  std::vector<D3DResource*> held_;
  std::vector<uint32_t> counts_before_;
  std::vector<uint32_t> counts_after_;
  std::vector<uint64_t> observers_;
};

TEST_F(ProgramReleaseTest, TheOrderlyShutdownReleasesPrograms25DownTo0BeforeTheDeviceGoes) {
  // Each program's registration is followed by an observer; as steps run newest first, the
  // observer after program k runs just before k's release and sees which programs are gone.
  ObserveCountsAfterTheReleases();
  const InitializerBlock block = shader_program_release_initializers();
  ASSERT_EQ(block.size(), kShaderProgramCount);
  std::vector<std::vector<uint32_t>> seen(kShaderProgramCount);
  std::vector<bool> device_line_seen(kShaderProgramCount, false);
  for (uint32_t k = 0; k < kShaderProgramCount; ++k) {
    EXPECT_EQ(block[k].index, 272 + k);
    block[k].construct();
    observers_.push_back(zev::gpu::AddGraphicsShutdownStep([&, k] {
      seen[k] = Released();
      for (const std::string& line : recording_->lines) {
        if (line == "DestroyDevice") device_line_seen[k] = true;
      }
    }));
  }
  EXPECT_TRUE(Released().empty());

  zev::gpu::ShutdownGraphics(device_);
  device_ = nullptr;

  for (uint32_t k = 0; k < kShaderProgramCount; ++k) {
    std::vector<uint32_t> later;
    for (uint32_t j = k + 1; j < kShaderProgramCount; ++j) later.push_back(j);
    EXPECT_EQ(seen[k], later) << "before program " << k << " is released";
    EXPECT_FALSE(device_line_seen[k]);
  }
  EXPECT_EQ(Released().size(), kShaderProgramCount);
  ASSERT_EQ(held_.size(), kShaderProgramCount * kPartsPerProgram);
  ASSERT_EQ(counts_after_.size(), held_.size());
  for (size_t i = 0; i < held_.size(); ++i) {
    EXPECT_EQ(counts_after_[i], counts_before_[i] - 1)
        << "part " << i % kPartsPerProgram << " of program " << i / kPartsPerProgram;
  }
  EXPECT_EQ(recording_->lines.back(), "DestroyDevice");
}

TEST_F(ProgramReleaseTest, TheHardExitReleasesNothing) {
  for (const GlobalInitializer& initializer : shader_program_release_initializers()) {
    initializer.construct();
  }
  zev::gpu::SkipGraphicsShutdown();
  zev::gpu::ShutdownGraphics(device_);
  EXPECT_TRUE(Released().empty());
  for (size_t i = 0; i < held_.size(); ++i) {
    EXPECT_EQ(held_[i]->ref_count.load(), counts_before_[i]) << i;
  }
}

TEST_F(ProgramReleaseTest, AbsentPartsAreSkippedAndBuildingAgainDoesNotReleaseTwice) {
  // Program 3 lost its shaders at creation; only its declaration is released.
  ShaderProgram& partial = shader_program(3);
  D3DResource_Release(partial.vertex_shader);
  D3DResource_Release(partial.pixel_shader);
  partial.vertex_shader = nullptr;
  partial.pixel_shader = nullptr;
  ObserveCountsAfterTheReleases();
  for (int round = 0; round < 2; ++round) {
    for (const GlobalInitializer& initializer : shader_program_release_initializers()) {
      initializer.construct();
    }
  }
  zev::gpu::ShutdownGraphics(device_);
  device_ = nullptr;
  ASSERT_EQ(counts_after_.size(), held_.size());
  // Every part lost one reference: the shaders of program 3 when they were dropped above (the
  // shutdown skips them), every other part by the shutdown, once however often it was built.
  for (size_t i = 0; i < held_.size(); ++i) {
    EXPECT_EQ(counts_after_[i], counts_before_[i] - 1)
        << "part " << i % kPartsPerProgram << " of program " << i / kPartsPerProgram;
  }
}

}  // namespace
}  // namespace title
