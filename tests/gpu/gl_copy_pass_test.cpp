// The copy pass that puts the back buffer on the window (flipped, letterboxed) and the presenter's
// frame on the window: which texel lands on which pixel.
#include <epoxy/gl.h>

#include <vector>

#include "runtime/gpu/gl/gl_copy_pass.h"
#include "tests/gpu/gpu_test_support.h"

namespace prismora::test::gpu {
namespace {

class GlCopyPassTest : public ::testing::Test {
 protected:
  void SetUp() override {
    harness_ = MakeHarness(HarnessBackend::kGl, 8, 8);
    ASSERT_NE(harness_, nullptr);
    // Source texel (x, y) holds x in red and y in green; GL row 0 is the image's first row.
    std::vector<float> texels;
    for (int y = 0; y < kSourceH; ++y) {
      for (int x = 0; x < kSourceW; ++x) texels.insert(texels.end(), {float(x), float(y), 0, 1});
    }
    source_ = MakeTexture(kSourceW, kSourceH, texels.data());
    target_ = MakeTexture(kTargetW, kTargetH, nullptr);
    glGenFramebuffers(1, &fbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target_, 0);
    ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum{GL_FRAMEBUFFER_COMPLETE});
    const float marker[4] = {-1, -1, -1, -1};
    glClearBufferfv(GL_COLOR, 0, marker);
  }
  void TearDown() override {
    pass_.Release();
    glDeleteFramebuffers(1, &fbo_);
    glDeleteTextures(1, &source_);
    glDeleteTextures(1, &target_);
    harness_.reset();
  }
  static GLuint MakeTexture(int w, int h, const float* texels) {
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, w, h, 0, GL_RGBA, GL_FLOAT, texels);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    return t;
  }
  // The target's pixel (x, y) counted in GL rows (0 at the bottom): red and green.
  std::pair<float, float> At(int x, int y) {
    float rgba[4] = {};
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_FLOAT, rgba);
    return {rgba[0], rgba[1]};
  }

  static constexpr int kSourceW = 4, kSourceH = 3, kTargetW = 10, kTargetH = 8;
  std::unique_ptr<DeviceHarness> harness_;
  zev::gpu::gl::GlCopyPass pass_;
  GLuint source_ = 0, target_ = 0, fbo_ = 0;
};

TEST_F(GlCopyPassTest, SameSizeCopiesTexelForTexelFlippedIntoItsRectangleOnly) {
  ASSERT_TRUE(pass_.Draw(source_, kSourceW, kSourceH, 3, 2, kSourceW, kSourceH, /*flip=*/true));
  for (int y = 0; y < kTargetH; ++y) {
    for (int x = 0; x < kTargetW; ++x) {
      const bool inside = x >= 3 && x < 3 + kSourceW && y >= 2 && y < 2 + kSourceH;
      // The image's first row is the rectangle's top row (the highest GL row).
      const auto want = inside ? std::pair<float, float>(x - 3, 2 + kSourceH - 1 - y)
                               : std::pair<float, float>(-1, -1);
      EXPECT_EQ(At(x, y), want) << x << "," << y;
    }
  }
}

TEST_F(GlCopyPassTest, ScaledCopyKeepsCornersAndOrientation) {
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo_);
  ASSERT_TRUE(pass_.Draw(source_, kSourceW, kSourceH, 0, 0, kTargetW, kTargetH, /*flip=*/false));
  EXPECT_EQ(At(0, 0), std::make_pair(0.0f, 0.0f));
  EXPECT_EQ(At(kTargetW - 1, kTargetH - 1),
            std::make_pair(float(kSourceW - 1), float(kSourceH - 1)));
  // Bilinear in between: rising along both axes, within the source's range.
  const auto mid = At(kTargetW / 2, kTargetH / 2);
  EXPECT_GT(mid.first, 1.0f);
  EXPECT_LT(mid.first, 3.0f);
  EXPECT_GT(mid.second, 0.5f);
  EXPECT_LT(mid.second, 2.0f);
}

}  // namespace
}  // namespace prismora::test::gpu
