// The renderer's start-up on the offscreen GL device, headless, in a child process: a missing
// picture and a program that does not compile each end the process with status 1 and a log
// naming the cause, with no dialog (the headless message is only logged); with the shipped
// pictures the start-up completes and makes every resource.
#include <SDL2/SDL.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "runtime/gpu/device_backend.h"
#include "runtime/gpu/gl/gl_device.h"
#include "runtime/kernel/files.h"
#include "tests/support/e2e.h"
#include "render/device/banner_textures.h"
#include "render/frame/frame_globals.h"
#include "render/batch/glow_spot.h"
#include "render/device/render_core.h"
#include "render/device/renderer_globals.h"
#include "render/shaders/shader_program.h"

namespace prismora::test::render {
namespace {

// Installs a GL back end on an offscreen SDL window for every device created while it lives.
class OffscreenGl {
 public:
  OffscreenGl() {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    window_ = SDL_CreateWindow("renderer start-up", 0, 0, 64, 36,
                               SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (window_ == nullptr) return;
    context_ = SDL_GL_CreateContext(window_);
    if (context_ == nullptr) return;
    SDL_Window* window = window_;
    SDL_GLContext context = context_;
    zev::gpu::SetDeviceBackendFactory([window, context] {
      return zev::gpu::gl::CreateGlBackend(zev::gpu::gl::GlDeviceHost{window, context, {}, {}, {}});
    });
  }
  ~OffscreenGl() {
    zev::gpu::SetDeviceBackendFactory(nullptr);
    if (context_ != nullptr) SDL_GL_DeleteContext(context_);
    if (window_ != nullptr) SDL_DestroyWindow(window_);
  }
  OffscreenGl(const OffscreenGl&) = delete;
  OffscreenGl& operator=(const OffscreenGl&) = delete;
  bool ok() const { return context_ != nullptr; }

 private:
  SDL_Window* window_ = nullptr;
  SDL_GLContext context_ = nullptr;
};

// The game data folder the build made (the pictures are in its media folder).
std::filesystem::path ShippedGameData() {
  return std::filesystem::path(PRISMORA_BIN_DIR) / "game";
}

// Runs the renderer's start-up as the title does. Only for a child process: it may end it.
void StartRenderer() {
  OffscreenGl gl;
  if (!gl.ok()) std::_Exit(3);
  title::renderer_init();
  std::_Exit(0);
}

class RendererStartup : public ::testing::Test {
 protected:
  void SetUp() override {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    old_root_ = zev::kernel::GameDataRoot();
    // The start-up as after the construction of the globals: banner 0, no banners loaded yet.
    title::renderer_support_globals_reset();
    title::banner_image_wide = nullptr;
    title::banner_image_square = nullptr;
  }
  void TearDown() override { zev::kernel::SetGameDataRoot(old_root_); }
  std::filesystem::path old_root_;
};

TEST_F(RendererStartup, MissingPictureTakesTheDiscErrorPathNamingTheFile) {
  TempDir empty;  // a game data folder without pictures
  zev::kernel::SetGameDataRoot(empty.path());
  // The first picture loaded is the square front-end picture: the headless message names it (on
  // standard error, where the death test reads), and the image launch ends the process with
  // status 1.
  EXPECT_EXIT(StartRenderer(), ::testing::ExitedWithCode(1),
              "The game data cannot be read. File: game:.media.frontend_square.png");
}

TEST_F(RendererStartup, AProgramThatDoesNotCompileEndsStartUpWithItsLog) {
  zev::kernel::SetGameDataRoot(ShippedGameData());
  static const title::ShaderProgramSource& composite =
      title::shader_program_source(title::composite_program);
  static const title::ShaderProgramSource broken{
      composite.role, composite.elements, composite.vertex_code,
      D3DShaderCode{"broken_composite_ps", "void main() { out_colour = vec4(1.0) }\n"},
      composite.stride};
  title::shader_program_source_override(title::composite_program, &broken);
  EXPECT_EXIT(StartRenderer(), ::testing::ExitedWithCode(1),
              "broken_composite_ps(.|\n)*renderer start-up failed: shader programs");
  title::shader_program_source_override(title::composite_program, nullptr);
}

TEST_F(RendererStartup, WithTheShippedPicturesEveryResourceIsMade) {
  zev::kernel::SetGameDataRoot(ShippedGameData());
  OffscreenGl gl;
  ASSERT_TRUE(gl.ok());
  title::renderer_init();
  ASSERT_NE(title::graphics_device, nullptr);
  for (D3DTexture* t : {title::frontend_image_square, title::frontend_image_wide,
                        title::frontend_image_panel, title::banner_image_wide,
                        title::banner_image_square, title::glow_spot_texture}) {
    EXPECT_NE(t, nullptr);
  }
  EXPECT_EQ(title::frontend_image_wide->width, 1280u);
  EXPECT_EQ(title::banner_image_wide->width, 1920u);
  // Every texel of a shipped picture is opaque.
  const D3DTexture* wide = title::frontend_image_wide;
  EXPECT_EQ(wide->data[3], 0xFF);
  EXPECT_EQ(wide->data[(static_cast<size_t>(wide->height) - 1) * wide->pitch + 3], 0xFF);

  title::shader_programs_release_all();
  for (D3DTexture** t : {&title::frontend_image_square, &title::frontend_image_wide,
                         &title::frontend_image_panel, &title::banner_image_wide,
                         &title::banner_image_square}) {
    D3DResource_Release(*t);
    *t = nullptr;
  }
  void* spot_memory = title::glow_spot_texture->data;  // the caller's graphics memory
  D3DResource_Release(title::glow_spot_texture);
  XPhysicalFree(spot_memory);
  title::glow_spot_texture = nullptr;
  zev::gpu::DestroyDevice(title::graphics_device);
  title::graphics_device = nullptr;
}

// The shipped program, headless, with the last start-up picture missing from a copy of its game
// data: the disc-error path names the file and the process ends with status 1, with no dialog.
TEST(RendererStartupProgram, APictureMissingFromTheGameDataEndsWithStatusOneNamingIt) {
  TempDir game;
  std::filesystem::copy(ShippedGameData(), game.path(), std::filesystem::copy_options::recursive);
  ASSERT_TRUE(std::filesystem::remove(game / "media/banner_square.png"));
  RunOptions options;
  options.args = {"--game_data_root=" + game.path().string(), "--frame_pacing=false",
                  "--virtual_clock=true", "--exit_after_frames=600"};
  options.timeout = std::chrono::seconds(60);  // a hang guard, not a speed check
  const RunResult r = RunProgram(options);
  ASSERT_FALSE(r.timed_out) << r.Describe();
  EXPECT_EQ(r.exit_status, 1) << r.Describe();
  EXPECT_TRUE(r.LogHas("disc error: 'game:\\media\\banner_square.png' cannot be read"))
      << r.Describe();
  EXPECT_TRUE(r.LogHas("The game data cannot be read. File: game:\\media\\banner_square.png"))
      << r.Describe();
}

}  // namespace
}  // namespace prismora::test::render
