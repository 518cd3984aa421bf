// The speaker-ring pans as classes: focus and rear handling, the caches that skip the pair
// while inputs and layout stay, the layout changes that travel the ring, the re-binding of
// audio-port entries, and the six-column pan's level column.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "audio/channels/ring_pan.h"
#include "audio/engine/audio_engine.h"
#include "tests/audio/support/channel_fixture.h"

namespace prismora::test {
namespace {

using title::channels::g_equal_power_pairs;
using title::channels::g_gain_square_roots;
using title::channels::kColumnSlot;
using title::channels::Pan1x5State;
using title::channels::QuadSurroundPanState;
using title::channels::SixPanState;
using title::channels::SpeakerLayout;

// L, R, C, Ls, Rs at -30, 30, 0, -110 and 110 degrees, ascending by angle.
title::OutputLayoutRequest SurroundRequest() {
  // Angles are in half turns: -110 / 180 = -0.6111 and 30 / 180 = 0.1667. The other fields keep
  // the request's defaults.
  title::OutputLayoutRequest r;
  const float angles[5] = {-0.6111f, -0.1667f, 0.0f, 0.1667f, 0.6111f};
  for (int i = 0; i < 5; ++i) r.points[i] = angles[i];
  return r;
}

class ChannelSurround : public ChannelFixture {
 protected:
  SpeakerLayout Speakers() const {
    return title::channels::speaker_layout_from(engine_->layout());
  }
  // The pair of an angle over the engine's layout.
  std::vector<float> Pair(float angle) const {
    // One gain per layout slot, not per matrix column, so a test compares column c with slot
    // kColumnSlot[c].
    float g[8] = {};
    title::channels::equal_power_pair(Speakers(), angle, g);
    return std::vector<float>(g, g + 8);
  }
};

// Angle and focus come from controls so that a test can move them between frames; master stays at
// 0.5 and scales every expected gain.
const char* const kPan5 = "control angle default 0.1\ncontrol focus default 1\n"
                          "pan5 p master 0.5 angle angle second 0 focus focus entry -\n";

// Both expectations are scaled by master 0.5 alone. They hold no rear factor, so the request's
// default rear gain has to leave a source at 0.1 at full strength.
TEST_F(ChannelSurround, FiveColumnPanFollowsThePairAtFullFocusAndTheDiffuseGainsAtNone) {
  Layout(SurroundRequest());
  Build(kPan5);
  Frame();
  const std::vector<float> pair = Pair(0.1f);
  std::vector<float> m = Matrix("p", 0);
  for (uint32_t c = 0; c < 5; ++c) EXPECT_FLOAT_EQ(m[c], 0.5f * pair[kColumnSlot[c]]) << c;

  SetControl("focus", 0.0f);
  Frame();
  m = Matrix("p", 0);
  const SpeakerLayout layout = Speakers();
  for (uint32_t c = 0; c < 5; ++c) {
    EXPECT_FLOAT_EQ(m[c], 0.5f * layout.diffuse_gains[kColumnSlot[c]]) << c;
  }
}

// Folding turns the angle 0.8 (144 degrees) into 1 - 0.8 = 0.2 (36 degrees). The state has to
// remember 0.8, the input as given: if it held 0.2, an unchanged 0.8 would look like a new angle
// in the next frame.
TEST_F(ChannelSurround, AFoldedRearMirrorsTheAngleWhileTheCacheKeepsIt) {
  title::OutputLayoutRequest request = SurroundRequest();
  request.mode_byte = 0;  // rear folded
  Layout(request);
  Build(kPan5);
  SetControl("angle", 0.8f);
  Frame();
  EXPECT_FLOAT_EQ(Own<Pan1x5State>("p")->last_angle, 0.8f);
  const std::vector<float> mirrored = Pair(0.2f);
  for (int k = 0; k < 8; ++k) EXPECT_FLOAT_EQ(Own<Pan1x5State>("p")->gains[k], mirrored[k]) << k;
}

// The factor is 1 - |angle| * (1 - mode_value), here 1 - 0.5 * 0.75 = 0.625; with master 0.5 each
// pair gain is scaled by 0.3125. The negative angle shows that the distance from the front counts,
// not the side.
TEST_F(ChannelSurround, RearGainFallsOffWithTheAngleFromTheFront) {
  title::OutputLayoutRequest request = SurroundRequest();
  request.mode_value = 0.25f;
  Layout(request);
  Build(kPan5);
  SetControl("angle", -0.5f);
  Frame();
  const std::vector<float> pair = Pair(-0.5f);
  const std::vector<float> m = Matrix("p", 0);
  const float rear = 1.0f - 0.5f * (1.0f - 0.25f);
  for (uint32_t c = 0; c < 5; ++c) EXPECT_FLOAT_EQ(m[c], rear * 0.5f * pair[kColumnSlot[c]]) << c;
}

// One op of each ring pan, all inputs from controls.
const char* const kAllPans =
    "control a default 0.3\ncontrol f default 1\n"
    "pan5 five master 1 angle a second 0 focus f entry -\n"
    "dualsurround dual master 1 angle0 a angle1 -0.3 second0 0 second1 0 focus0 f focus1 1 "
    "entry -\n"
    "quadsurround quad master 1 angle0 a second0 0 focus0 f angle1 0.2 second1 0 focus1 1 "
    "angle2 -0.2 second2 0 focus2 1 angle3 0.9 second3 0 focus3 1 entry -\n"
    "pan6 six master 1 angle a second 0 focus f level 0.5 entry -\n";

TEST_F(ChannelSurround, UnchangedInputsSkipThePairAndTheRootsButEveryElementIsStillWritten) {
  Build(kAllPans);
  Frame();
  // Read after the first frame, which has to fill the caches and so does search the ring.
  const uint32_t pairs = g_equal_power_pairs.load();
  const uint32_t roots = g_gain_square_roots.load();
  for (const char* name : {"five", "dual", "quad", "six"}) {
    title::MultiChannelOpState* s = State(name);
    const uint32_t count = uint32_t{s->channels} * s->outputs;
    const std::vector<float> before = Matrix(name, 0);
    // A marker value that no gain takes: an element the cached path failed to write would still
    // hold it and differ from the saved matrix.
    for (uint32_t i = 0; i < count; ++i) title::mc_state_target(s)[i] = -7.0f;
    Frame();
    EXPECT_EQ(Matrix(name, 0), before) << name;
  }
  EXPECT_EQ(g_equal_power_pairs.load(), pairs) << "no search of the ring";
  EXPECT_EQ(g_gain_square_roots.load(), roots) << "no square root";

  SetControl("a", 0.31f);  // one row of each op moves
  Frame();
  // Control a feeds one row in each of the four ops while the other rows have fixed angles: 4
  // searches, and 4 * 2 = 8 roots.
  EXPECT_EQ(g_equal_power_pairs.load(), pairs + 4);
  EXPECT_GE(g_gain_square_roots.load(), roots + 8) << "each moved pair takes its two roots";
}

TEST_F(ChannelSurround, ALayoutChangeTravelsTheRingAndRecomputesUntilEveryOpHasSeenIt) {
  Build(kAllPans);
  graph_->graph_start_instance(instance_);
  Render(4);
  const uint32_t pairs = g_equal_power_pairs.load();
  const std::vector<float> before = Matrix("five", 0);

  title::OutputLayoutRequest request = SurroundRequest();
  ASSERT_EQ(engine_->engine_output_layout_post(request), 1u);
  EXPECT_EQ(engine_->layout().point_count, 5u);
  EXPECT_EQ(engine_->layout().points[0], title::kLayoutPoints[0]);  // not before the drain
  Render(2);  // one control frame at least
  EXPECT_EQ(engine_->layout().points[0], request.points[0]);
  EXPECT_EQ(engine_->layout().changed, 0);
  const uint32_t after_change = g_equal_power_pairs.load();
  // The ops have 1, 2, 4 and 1 rows, hence 8. Rows with fixed angles count too, because a new
  // layout makes their cached pairs stale although no input moved.
  EXPECT_GE(after_change, pairs + 8);  // every row of every op, at least once
  EXPECT_NE(Matrix("five", 0), before);
  Render(4);
  EXPECT_EQ(g_equal_power_pairs.load(), after_change);  // the byte came down

  // The same layout again changes nothing and recomputes nothing.
  ASSERT_EQ(engine_->engine_output_layout_post(request), 1u);
  Render(4);
  EXPECT_EQ(g_equal_power_pairs.load(), after_change);
  // The order matters: a render carries out the stop, then the update destroys the instance, and
  // only then is the pointer cleared, since it would refer to a destroyed object.
  graph_->graph_stop_instance(instance_);
  Render();
  engine_->audio_engine_update();  // the manager destroys the finished instance
  instance_ = nullptr;
}

TEST_F(ChannelSurround, APausedInstanceKeepsTheLayoutChangeUpUntilItHasSeenIt) {
  Build(kAllPans);
  graph_->graph_start_instance(instance_);
  Render(2);
  manager_->graph_manager_pause_instance(instance_, 1);
  // Lets the pause take effect before the layout is posted; an instance still running could see
  // the change and let the byte come down early.
  Render(2);
  ASSERT_EQ(engine_->engine_output_layout_post(SurroundRequest()), 1u);
  Render(4);
  EXPECT_EQ(engine_->layout().changed, 1);
  // Taken while still paused, so the 8 searches expected below belong to the renders after the
  // resume.
  const uint32_t pairs = g_equal_power_pairs.load();
  manager_->graph_manager_pause_instance(instance_, 0);
  Render(4);
  EXPECT_EQ(engine_->layout().changed, 0);
  EXPECT_GE(g_equal_power_pairs.load(), pairs + 8);
  graph_->graph_stop_instance(instance_);
  Render();
  engine_->audio_engine_update();
  instance_ = nullptr;
}

TEST_F(ChannelSurround, LayoutRequestsOutsideTheRulesAreRefused) {
  struct Case {
    const char* what;
    title::OutputLayoutRequest request;
  };
  // Every case starts from a valid request and breaks one field. The third puts -0.9 after
  // -0.6111, so the angles no longer ascend.
  Case cases[] = {{"no speakers", SurroundRequest()},
                  {"nine speakers", SurroundRequest()},
                  {"descending", SurroundRequest()},
                  {"focus scale 0", SurroundRequest()}};
  cases[0].request.point_count = 0;
  cases[1].request.point_count = 9;
  cases[2].request.points[1] = -0.9f;
  cases[3].request.value_a = 0.0f;
  for (const Case& c : cases) {
    EXPECT_NE(title::output_layout_request_fault(c.request), nullptr) << c.what;
    EXPECT_EQ(engine_->engine_output_layout_post(c.request), 0u) << c.what;
  }
}

TEST_F(ChannelSurround, FocusSwitchesARowBetweenDiffuseAndDirectional) {
  Build(kAllPans);
  struct Case {
    const char* what;
    float focus;
    float directional, diffuse;
  };
  // The shares are sqrt(focus) and sqrt(1 - focus) after clamping to 0..1, so their squares add up
  // to 1: at 0.25 they are 0.5 and about 0.866, and 0.25 + 0.75 = 1.
  const Case cases[] = {
      {"none", 0.0f, 0.0f, 1.0f},
      {"full", 1.0f, 1.0f, 0.0f},
      {"past the scale: clamped", 3.0f, 1.0f, 0.0f},
      {"negative: clamped to none", -2.0f, 0.0f, 1.0f},
      {"a quarter", 0.25f, 0.5f, std::sqrt(0.75f)},
  };
  for (const Case& c : cases) {
    SetControl("f", c.focus);
    Frame();
    const auto& quad = Own<QuadSurroundPanState>("quad")->rows[0];
    EXPECT_FLOAT_EQ(quad.directional, c.directional) << c.what;
    EXPECT_FLOAT_EQ(quad.diffuse, c.diffuse) << c.what;
    const auto& six = Own<SixPanState>("six")->row;
    EXPECT_FLOAT_EQ(six.directional, c.directional) << c.what;
    EXPECT_FLOAT_EQ(six.diffuse, c.diffuse) << c.what;
  }
}

// The rows share angle and focus, so they have to match while both second angles are 0. With
// second0 at 1 only diffuse gain is expected in row 0, raised by sqrt(2), which equals sqrt(1 -
// focus * cos) for focus 1 and cosine -1.
TEST_F(ChannelSurround, TwoRowPanLosesItsDirectionWhenTheSecondAngleFacesAway) {
  Build("control second default 0\n"
        "dualsurround d master 1 angle0 0.1 angle1 0.1 second0 second second1 0 focus0 1 "
        "focus1 1 entry -\n");
  Frame();
  std::vector<float> m = Matrix("d", 0);
  for (int c = 0; c < 5; ++c) EXPECT_FLOAT_EQ(m[c], m[5 + c]) << "rows agree at second 0";
  SetControl("second", 1.0f);  // cos(pi) = -1: no directional share
  Frame();
  m = Matrix("d", 0);
  const SpeakerLayout layout = Speakers();
  for (uint32_t c = 0; c < 5; ++c) {
    const float rear = 1.0f - 0.1f * (1.0f - layout.rear_gain);
    EXPECT_FLOAT_EQ(m[c], rear * std::sqrt(2.0f) * layout.diffuse_gains[kColumnSlot[c]]) << c;
  }
}

TEST_F(ChannelSurround, FourRowPanRebindsOnlyEntriesWhoseTargetIsAnAudioPort) {
  Build("matrix2x4 m p0 1 p1 0 p2 0 p3 0 p4 0 p5 0 p6 0 p7 1\n"
        "bus5 port\n"
        "quadsurround q master 1 angle0 0 second0 0 focus0 1 angle1 0 second1 0 focus1 1 "
        "angle2 0 second2 0 focus2 1 angle3 0 second3 0 focus3 1 entry m entry port entry -\n");
  title::ValueBinding* inputs = title::mc_state_inputs(State("q"));
  EXPECT_EQ(inputs[0].kind, title::kStateKindMultiChannel);
  EXPECT_EQ(inputs[1].kind, 0xFFFFFFFFu);  // connect refused its format
  // Overwrites all three bindings with a recognisable value, so that after the frame a rewritten
  // binding can be told from one left alone.
  for (int i = 0; i < 3; ++i) inputs[i] = {1, 999};
  Frame();
  EXPECT_EQ(inputs[0].offset, 999u);
  EXPECT_EQ(inputs[1].kind, Op("port")->binding_kind());
  EXPECT_EQ(inputs[1].offset, Op("port")->state_offset());
  EXPECT_EQ(inputs[2].offset, 999u);
  EXPECT_EQ(Matrix("q", 2).size(), 20u);  // an entry without a target still gets its gains
}

// At angle 0 the centre speaker has gain 1, so column 2 is master 1 * entry scale 2 = 2. Neither
// that scale nor master 0 touches column 3, so muting through master leaves the level standing.
TEST_F(ChannelSurround, SixColumnPanCarriesItsLevelInColumnThreeUnscaled) {
  Build("control master default 1\n"
        "pan6 six master master angle 0 second 0 focus 1 level 0.5 entry -*2\n");
  Frame();
  std::vector<float> m = Matrix("six", 0);
  EXPECT_FLOAT_EQ(m[3], 0.5f);
  EXPECT_FLOAT_EQ(m[2], 2.0f);  // centre speaker at angle 0
  SetControl("master", 0.0f);
  Frame();
  m = Matrix("six", 0);
  EXPECT_EQ(m, (std::vector<float>{0, 0, 0, 0.5f, 0, 0}));
}

}  // namespace
}  // namespace prismora::test
