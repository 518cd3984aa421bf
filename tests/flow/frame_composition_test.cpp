// The frame: its pass order on the recording device, the layer switches, the composite's
// registers and the clear colour; on the GL device what the layers hold afterwards.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "tests/render/frame_test_support.h"
#include "frontend/frontend_render.h"
#include "flow/frame_composition.h"
#include "flow/session.h"
#include "render/device/physical_resources.h"
#include "render/frame/post_passes.h"
#include "world/particles.h"

namespace prismora::test::render {
namespace {

using zev::gpu::gl::HarnessBackend;

// The textures resolved into, in order, from the recording's call lines.
std::vector<uint32_t> ResolvedTextures(const zev::gpu::record::Recording& rec) {
  std::vector<uint32_t> ids;
  for (const std::string& line : rec.lines) {
    const std::string prefix = "D3DDevice_Resolve 0xEC000000 tex#";
    // rfind with position 0 can only match at the start of the line, so resolves with another
    // argument are left out. stoul stops at the first character that is not a digit, so text after
    // the id does no harm.
    if (line.rfind(prefix, 0) == 0) ids.push_back(std::stoul(line.substr(prefix.size())));
  }
  return ids;
}

// What one chain resolves into, in order: each step's downsample, the two blurs of main.
void AppendChainResolves(const title::PostChain& chain, std::vector<uint32_t>& out) {
  // The order within a level matters, as the result is compared element by element: the optional
  // extra, the optional first, then main three times. A level therefore adds three to five ids.
  for (const title::PostLevel& l : chain.levels) {
    if (l.has_extra) out.push_back(l.extra.texture->id);
    if (l.has_first) out.push_back(l.first.texture->id);
    for (int i = 0; i < 3; ++i) out.push_back(l.main.texture->id);
  }
}

class FrameRecorded : public ::testing::Test {
 protected:
  // Called by each test instead of a SetUp, since the tests need different sizes and hd settings.
  void UpAt(uint32_t w, uint32_t h, bool hd) { renderer_.Up(HarnessBackend::kRecord, w, h, hd); }
  void TearDown() override {
    // The line buffers are released while the device is still up, and the counts go to zero with
    // them, so that a later frame has no particle lines to draw from a buffer that is gone.
    for (D3DVertexBuffer*& vb : title::particle_line_buffers) ReleasePhysical(vb);
    for (int32_t& c : title::particle_counts) c = 0;
    // The register test leaves this factor at the value of its last case, so it is put back here
    // for the tests that follow.
    title::composite_bloom_factor = title::kLevelHigh;
    renderer_.Down();
  }
  zev::gpu::record::Recording& rec() { return renderer_.recording(); }
  FrameRenderer renderer_;
};

TEST_F(FrameRecorded, PassesRunInOrderWithAFixedResolveCount) {
  UpAt(1280, 720, true);
  AddGlowSprite(0, 0, 20, 1);
  AddLineQuad(title::object_glow_core_batch, -100, 100, 0, 10, 1, 1, 1);
  // The recorded draws carry the id of the vertex buffer they read, which is how the sprite and
  // the line are found again below. Both quads lie in the first chunk of their batch.
  const uint32_t sprite_buffer = title::glow_sprite_batch.chunks[0].buffer->id;
  const uint32_t line_buffer = title::object_glow_core_batch.chunks[0].buffer->id;

  std::vector<uint32_t> want;
  want.push_back(title::background_warp_texture->id);  // the grid-warped previous light map
  want.push_back(title::background_texture->id);       // this frame's sprites
  AppendChainResolves(title::background_bloom_chain, want);
  want.push_back(title::background_texture->id);  // the combine
  want.push_back(title::background_texture->id);  // the mix
  want.push_back(title::scene_texture->id);
  want.push_back(title::overlay_texture->id);
  AppendChainResolves(title::scene_bloom_chain, want);
  want.push_back(title::scene_bloom_chain.levels[0].main.texture->id);  // the gather
  AppendChainResolves(title::overlay_bloom_chain, want);
  want.push_back(title::overlay_bloom_chain.levels[0].main.texture->id);
  // Eight entries are pushed singly, so the three chains account for the other 50. The fixed
  // number catches a change in the chains' levels, which would otherwise alter the expected list
  // and the frame alike.
  ASSERT_EQ(want.size(), 58u);

  // The batches are filled once for both frames, so the second frame must find and draw the same
  // quads: rendering does not empty them. The recording has to be cleared each time, or the second
  // frame's list would begin with the first frame's resolves.
  for (int frame = 0; frame < 2; ++frame) {
    SCOPED_TRACE(testing::Message() << "frame " << frame);
    rec().lines.clear();
    rec().draws.clear();
    title::frame_render();
    EXPECT_EQ(ResolvedTextures(rec()), want);

    // The object fill's sprite lights the background layer before the scene is drawn; the
    // object line is drawn by the overlay pass; the composite ends the frame on the back buffer.
    const auto& draws = rec().draws;
    // Gives the first draw that reads the buffer, or end() when there is none, hence the
    // assertions before each iterator is used.
    auto by_source = [&](uint32_t id) {
      return std::find_if(draws.begin(), draws.end(),
                          [&](const auto& d) { return d.source_buffer_id == id; });
    };
    auto first_scene = std::find_if(draws.begin(), draws.end(), [&](const auto& d) {
      return d.render_target_id == title::scene_surface->id;
    });
    const auto sprite = by_source(sprite_buffer);
    ASSERT_NE(sprite, draws.end());
    EXPECT_EQ(sprite->render_target_id, title::background_surface->id);
    EXPECT_EQ(sprite->pixel_shader, "sprite_ps");
    // Iterators into the draw list compare by position, so this says the sprite was drawn earlier.
    // The line draw checked below targets the scene surface, so first_scene is a real draw
    // whenever the test passes.
    EXPECT_LT(sprite, first_scene);
    const auto line = by_source(line_buffer);
    ASSERT_NE(line, draws.end());
    // The overlay pass draws on the scene's surface too; what sets the layers apart is the texture
    // the surface is resolved into afterwards.
    EXPECT_EQ(line->render_target_id, title::scene_surface->id);
    EXPECT_EQ(line->pixel_shader, "line_core_ps");
    ASSERT_FALSE(draws.empty());
    EXPECT_EQ(draws.back().pixel_shader, "composite_ps");
    EXPECT_EQ(draws.back().render_target_id, renderer_.device()->state->back_buffer->id);
  }
}

TEST_F(FrameRecorded, EachLayerSwitchRemovesExactlyItsOwnDraws) {
  UpAt(64, 36, false);
  using title::TunableFlag;
  // Content for every layer the test can fill; each source is named by what it stands for.
  std::map<uint32_t, std::string> names;
  // Empties and refills the batches before each frame, so that the shown and the hidden frame
  // start from the same quads. The names are looked up anew after the refill, so a batch may come
  // back with a different buffer.
  auto fill = [&] {
    for (title::QuadBatch* b : title::global_quad_batches) title::quad_batch_reset(*b);
    names.clear();
    struct Named {
      title::QuadBatch* batch;
      const char* name;
    } batches[] = {
        {&title::scene_glow_core_batch, "scene_glow_core"},
        {&title::scene_glow_halo_batch, "scene_glow_halo"},
        {&title::debris_glow_core_batch, "debris_glow_core"},
        {&title::debris_glow_halo_batch, "debris_glow_halo"},
        {&title::pickup_glow_core_batch, "pickup_glow_core"},
        {&title::pickup_glow_halo_batch, "pickup_glow_halo"},
        {&title::object_glow_core_batch, "object_glow_core"},
        {&title::object_glow_halo_batch, "object_glow_halo"},
        {&title::panel_fill_batch, "panel_fill"},
        {&title::frontend_glow_core_batch, "frontend_glow_core"},
        {&title::frontend_glow_halo_batch, "frontend_glow_halo"},
    };
    for (const Named& n : batches) {
      AddLineQuad(*n.batch, 0, 10, 0, 1, 1, 1, 1);
      names[n.batch->chunks[0].buffer->id] = n.name;
    }
    names[title::particle_line_buffers[0]->id] = "particle_lines";
  };
  // One particle worker with one line quad in slot 0.
  title::particle_line_buffers[0] = title::vertex_buffer_create_physical(4 * 32);
  ASSERT_NE(title::particle_line_buffers[0], nullptr);
  title::particle_frame_index = 0;
  title::particle_counts[0] = 1;

  // The named draws of one frame, counted by name.
  auto frame = [&] {
    fill();
    rec().draws.clear();
    title::frame_render();
    std::map<std::string, int> counts;
    for (const auto& d : rec().draws) {
      // Draws from buffers without a name, such as those of the full-screen passes, are not
      // counted.
      auto it = names.find(d.source_buffer_id);
      if (it != names.end()) ++counts[it->second];
    }
    return counts;
  };

  struct Case {
    TunableFlag* flag;
    const char* label;
    // An empty map is a real expectation too: turning that switch off must not take away a single
    // named draw.
    std::map<std::string, int> owns;  // draws present only while the layer is shown
  } cases[] = {
      {&title::show_debris_glow, "show_debris_glow",
       {{"scene_glow_core", 1}, {"scene_glow_halo", 1}, {"debris_glow_core", 1},
        {"debris_glow_halo", 1}}},
      {&title::show_pickup_glow, "show_pickup_glow",
       {{"pickup_glow_core", 1}, {"pickup_glow_halo", 1}}},
      {&title::show_object_glow, "show_object_glow",
       {{"object_glow_core", 1}, {"object_glow_halo", 1}}},
      // The panel fills: once in the scene, twice over the overlays.
      {&title::show_front_end, "show_front_end",
       {{"panel_fill", 3}, {"frontend_glow_core", 1}, {"frontend_glow_halo", 1}}},
      {&title::show_particle_lines, "show_particle_lines", {{"particle_lines", 1}}},
      // Layers whose content comes from other subsystems: none of the content above is theirs.
      {&title::show_background_points, "show_background_points", {}},
      {&title::show_grid, "show_grid", {}},
      {&title::show_walls, "show_walls", {}},
      {&title::show_floating_texts, "show_floating_texts", {}},
      {&title::glow_line_queue_enabled, "glow_line_queue_enabled", {}},
      {&title::show_object_rings, "show_object_rings", {}},
      {&title::show_safe_frame, "show_safe_frame", {}},
      {&title::show_safe_grid, "show_safe_grid", {}},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Both frames set the flag explicitly, so the comparison does not depend on its default.
    c.flag->value = 1;
    const std::map<std::string, int> shown = frame();
    c.flag->value = 0;
    const std::map<std::string, int> hidden = frame();
    std::map<std::string, int> removed;
    for (const auto& [name, count] : shown) {
      auto it = hidden.find(name);
      const int left = it == hidden.end() ? 0 : it->second;
      // Names whose count stays the same are left out, so comparing whole maps also catches a
      // switch that removes another layer's draws. For the front end, panel_fill goes from 3 to 0
      // and is entered as 3.
      if (count != left) removed[name] = count - left;
    }
    EXPECT_EQ(removed, c.owns);
    // The case has left its flag at 0; resetting here keeps one case's hidden layer from carrying
    // over into the next.
    title::renderer_globals_reset();
  }
}

TEST_F(FrameRecorded, CompositeRegistersFollowTheTunables) {
  UpAt(64, 36, false);
  // NaN has a case of its own because it compares false with everything, so a clamp written as a
  // plain "less than" test would let it through.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* label;
    // The weights multiply up, as the second case shows. Brightness 2, scene bloom 0.25 and factor
    // 0.5 give 0.25 in c0.y, and brightness 2 with overlay 0.5 gives 1 in c1.x. A factor of 0
    // clears c0.y and c1.y but leaves c0.x and c1.x alone.
    float brightness, scene_bloom, overlay, overlay_bloom, gamma, shadow_scale, shadow_floor,
        shadow_mix, bloom_factor;
    // c2 holds the reciprocal of gamma four times: gamma 2 gives 0.5 and gamma 4 gives 0.25. The
    // 1000 of the last three cases is the reciprocal of a minimum of 0.001. c3 carries the
    // shadow's scale, floor and mix unchanged.
    float want[16];  // c0..c3
  } cases[] = {
      {"defaults", 1, 0.5f, 1, 0.5f, 2, 0, 0.75f, 0.5f, 1,
       {1, 0.5f, 0, 0, 1, 0.5f, 0, 0, 0.5f, 0.5f, 0.5f, 0.5f, 0, 0.75f, 0.5f, 0}},
      {"every weight scaled", 2, 0.25f, 0.5f, 2, 1, 1, 0, 1, 0.5f,
       {2, 0.25f, 0, 0, 1, 1, 0, 0, 1, 1, 1, 1, 1, 0, 1, 0}},
      {"no bloom from the front end", 1, 0.5f, 1, 0.5f, 4, 0, 0, 0, 0,
       {1, 0, 0, 0, 1, 0, 0, 0, 0.25f, 0.25f, 0.25f, 0.25f, 0, 0, 0, 0}},
      {"zero gamma is raised to the minimum", 1, 0, 1, 0, 0, 0, 0, 0, 1,
       {1, 0, 0, 0, 1, 0, 0, 0, 1000, 1000, 1000, 1000, 0, 0, 0, 0}},
      {"NaN gamma likewise", 1, 0, 1, 0, nan, 0, 0, 0, 1,
       {1, 0, 0, 0, 1, 0, 0, 0, 1000, 1000, 1000, 1000, 0, 0, 0, 0}},
      {"negative gamma likewise", 1, 0, 1, 0, -1, 0, 0, 0, 1,
       {1, 0, 0, 0, 1, 0, 0, 0, 1000, 1000, 1000, 1000, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    title::composite_brightness.value = c.brightness;
    title::scene_bloom_weight.value = c.scene_bloom;
    title::overlay_weight.value = c.overlay;
    title::overlay_bloom_weight.value = c.overlay_bloom;
    title::display_gamma.value = c.gamma;
    title::overlay_shadow_scale.value = c.shadow_scale;
    title::overlay_shadow_floor.value = c.shadow_floor;
    title::overlay_shadow_mix.value = c.shadow_mix;
    title::composite_bloom_factor = c.bloom_factor;
    rec().draws.clear();
    title::frame_render();
    ASSERT_FALSE(rec().draws.empty());
    // The composite is the frame's last draw, so it is taken from the back, and its shader name is
    // asserted before the constants are read as the composite's.
    const auto& composite = rec().draws.back();
    ASSERT_EQ(composite.pixel_shader, "composite_ps");
    for (int i = 0; i < 16; ++i) {
      EXPECT_NEAR(composite.pixel_constants[i], c.want[i], 1e-3f) << "c" << i / 4 << "." << i % 4;
    }
    EXPECT_EQ(composite.texture_ids[0], title::scene_texture->id);
    EXPECT_EQ(composite.texture_ids[1], title::scene_bloom_chain.levels[0].main.texture->id);
    EXPECT_EQ(composite.texture_ids[2], title::overlay_texture->id);
    EXPECT_EQ(composite.texture_ids[3], title::overlay_bloom_chain.levels[0].main.texture->id);
  }
}

TEST(ClearColour, PacksRgbaAsArgbBytes) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* label;
    float r, g, b, a;
    // A channel is multiplied by 255 and truncated, with alpha in the top byte: 0.2 gives 51 or
    // 0x33, and 0.8 gives 204 or 0xCC. Truncation shows in 0.5, which is 127.5 and becomes 0x7F,
    // and in 0.999, which is 254.7 and becomes 0xFE.
    uint32_t want;
  } cases[] = {
      {"opaque red", 1, 0, 0, 1, 0xFFFF0000u},
      {"blue stays blue", 0, 0, 1, 0, 0x000000FFu},
      {"each channel in its byte", 0.2f, 0.4f, 0.6f, 0.8f, 0xCC336699u},
      {"above one saturates, below zero and NaN give 0", 2, -1, nan, 0.5f, 0x7FFF0000u},
      {"just under a step truncates", 0.999f, 0, 0, 0, 0x00FE0000u},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(title::clear_colour_packed(c.r, c.g, c.b, c.a), c.want) << c.label;
  }
}

// ---- On the GL device --------------------------------------------------------------------------

class FrameGl : public ::testing::Test {
 protected:
  void SetUp() override {
    // The tests below use this size as plain numbers when they check image sizes and pick pixels,
    // so the two must change together.
    renderer_.Up(HarnessBackend::kGl, 128, 72, true);
    // The tests draw their own quads: the page an earlier test of the process left open (its
    // front-end calls installed) is not theirs to draw, nor is its game (the grid is drawn
    // brighter in one).
    title::show_front_end.value = 0;
    title::session = title::Session{};
  }
  void TearDown() override {
    // The tests change clear_colour and test_pattern_mode without putting them back themselves.
    // The reset comes before Down, while the device still exists.
    title::renderer_globals_reset();
    renderer_.Down();
  }
  D3DDevice* d() const { return renderer_.device(); }
  // Tests add their quads first and then call this, so a quad lives for one frame only and has to
  // be added again for the next.
  void Frame() {
    title::frame_render();
    // A new frame starts with empty batches.
    for (title::QuadBatch* b : title::global_quad_batches) title::quad_batch_reset(*b);
  }
  FrameRenderer renderer_;
};

float MaxAbsDifference(const std::vector<float>& a, const std::vector<float>& b) {
  // Images of different size count as infinitely far apart, so they fail an upper bound instead of
  // being compared over their common part alone.
  float worst = a.size() == b.size() ? 0.0f : std::numeric_limits<float>::infinity();
  for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
    worst = std::max(worst, std::fabs(a[i] - b[i]));
  }
  return worst;
}

TEST_F(FrameGl, ClearColourRedReadsBackRed) {
  const float red[4] = {1, 0, 0, 1};
  std::memcpy(title::clear_colour.value, red, sizeof red);
  Frame();
  // The resolved overlay image: the clear colour, red in every pixel. (Its surface is shared
  // with every later pass of the frame, so the texture is what keeps it.)
  const std::vector<float> overlay = ReadTexture(d(), title::overlay_texture);
  // Four floats per pixel, in the order red, green, blue, alpha, which is why the loops over the
  // image step by 4.
  ASSERT_EQ(overlay.size(), 128u * 72u * 4u);
  for (size_t i = 0; i < overlay.size(); i += 4) {
    // Fatal on purpose: the loop stops at the first wrong pixel instead of reporting up to 9216 of
    // them.
    ASSERT_NEAR(overlay[i], 1.0f, 1e-3f) << "pixel " << i / 4;
    ASSERT_NEAR(overlay[i + 1], 0.0f, 1e-3f) << "pixel " << i / 4;
    ASSERT_NEAR(overlay[i + 2], 0.0f, 1e-3f) << "pixel " << i / 4;
  }
  std::vector<float> shown;
  ASSERT_TRUE(renderer_.harness().ReadBackBuffer(&shown));
  // Row 36, column 64: (36 * 128 + 64) * 4 = 18688 is the index of that pixel's red value.
  const size_t centre = (36 * 128 + 64) * 4;
  // The back buffer has passed through the composite with its bloom and gamma, so loose bounds are
  // used here where the overlay texture was held to 1e-3.
  EXPECT_GT(shown[centre], 0.5f);
  EXPECT_LT(shown[centre + 1], 0.05f);
  EXPECT_LT(shown[centre + 2], 0.05f);
}

TEST_F(FrameGl, ATestPatternLeavesTheOverlayAtTheClearColour) {
  const float clear[4] = {0, 0.2f, 0, 1};
  std::memcpy(title::clear_colour.value, clear, sizeof clear);
  // Mode -1 is the control: it proves that the line does reach the overlay, without which the
  // clean image under mode 3 would say nothing.
  for (int32_t mode : {-1, 3}) {
    SCOPED_TRACE(testing::Message() << "test_pattern_mode " << mode);
    title::test_pattern_mode.value = mode;
    AddLineQuad(title::object_glow_core_batch, -200, 200, 0, 100, 4, 4, 4);
    Frame();
    const std::vector<float> overlay = ReadTexture(d(), title::overlay_texture);
    float brightest = 0;
    // Only red is looked at. The clear colour has no red, so any red in the overlay must come from
    // the line.
    for (size_t i = 0; i < overlay.size(); i += 4) brightest = std::max(brightest, overlay[i]);
    if (mode == -1) {
      EXPECT_GT(brightest, 1.0f) << "the object line must show without a test pattern";
    } else {
      for (size_t i = 0; i < overlay.size(); i += 4) {
        ASSERT_NEAR(overlay[i], 0.0f, 1e-3f) << "pixel " << i / 4;
        ASSERT_NEAR(overlay[i + 1], 0.2f, 2e-3f) << "pixel " << i / 4;
        ASSERT_NEAR(overlay[i + 2], 0.0f, 1e-3f) << "pixel " << i / 4;
      }
    }
  }
}

TEST_F(FrameGl, BlockedInputKeepsTheBackgroundBitIdentical) {
  AddGlowSprite(0, 0, 40, 2);
  Frame();
  const std::vector<float> lit = ReadTexture(d(), title::background_texture);
  float peak = 0;
  for (float v : lit) peak = std::max(peak, v);
  // A black background would stay bit-identical whatever the code did, so the starting image has
  // to hold some light.
  ASSERT_GT(peak, 0.1f) << "the sprite must light the background";

  // Blocked (free look without a running game): the scene changes, the light map does not.
  title::free_look.value = 1;
  for (int frame = 0; frame < 3; ++frame) {
    // The sprite moves from x -100 over 0 to 100, and the line moves as well, so a background that
    // still took in new sprites would change in each of the three frames.
    AddGlowSprite(100.0f * frame - 100.0f, 50, 30, 4);
    AddLineQuad(title::object_glow_core_batch, -50, 50, 10.0f * frame, 5, 2, 2, 2);
    Frame();
    const std::vector<float> held = ReadTexture(d(), title::background_texture);
    ASSERT_EQ(held.size(), lit.size());
    // Compares bytes, not values within a tolerance: even a pass that redrew the old image with a
    // rounding error would be noticed. The sizes are asserted first because memcmp reads
    // lit.size() floats from both.
    EXPECT_EQ(std::memcmp(held.data(), lit.data(), lit.size() * sizeof(float)), 0)
        << "frame " << frame << " changed the background by " << MaxAbsDifference(held, lit);
  }

  // Unblocked again, the next frame moves on from it.
  title::free_look.value = 0;
  AddGlowSprite(150, -100, 30, 4);
  Frame();
  // The counterpart to the loop above: the same kind of sprite does change the background once
  // input is free, so the stillness came from the block.
  EXPECT_GT(MaxAbsDifference(ReadTexture(d(), title::background_texture), lit), 1e-3f);
}

}  // namespace
}  // namespace prismora::test::render
