#include "tests/harness/world_effects_scene.h"

#include <cmath>

#include "foundation/global_families.h"
#include "foundation/random.h"
#include "objects/player/bullet.h"
#include "objects/game_object.h"
#include "objects/kill_marker.h"
#include "objects/object_lists.h"
#include "objects/world_alloc.h"
#include "render/batch/shape_points.h"
#include "world/arena.h"
#include "world/debris.h"
#include "world/effects.h"
#include "world/floating_texts.h"
#include "world/world_tunables.h"

namespace harness {

namespace {

using title::Point2;
using title::Vec4;

// An object in a class list the world reads by position and radius only (the blasts).
class ListedMover : public title::GameObject {
 public:
  ListedMover(const Point2& at, const Point2& v, title::ObjectListIndex list, float r)
      : GameObject(at, title::kTypeNone) {
    velocity = v;
    radius = r;
    flags |= title::kFlagNoWallTest;
    class_node.append_to(title::object_lists[list], this);
  }
  ~ListedMover() override { class_node.unlink(); }
  title::ListNode class_node;
};

// An octagon outline for the debris: one edge per side.
struct Octagon {
  Octagon() {
    for (int i = 0; i < 8; ++i) {
      const float a0 = 0.785398f * static_cast<float>(i);
      const float a1 = 0.785398f * static_cast<float>(i + 1);
      edges[i] = {{12.0f * std::cos(a0), 12.0f * std::sin(a0), 0, 1},
                  {12.0f * std::cos(a1), 12.0f * std::sin(a1), 0, 1},
                  {0.4f + 0.07f * i, 0.9f, 1.0f - 0.08f * i, 1.0f}};
    }
    array = {edges, 8, 8};
    list = {&array, 1, 1, 1.0f};
    shape.point_list = &list;
  }
  title::ShapeSegment edges[8];
  title::SegmentArray array{};
  title::ShapePointList list{};
  title::Shape shape{};
};

constexpr float kShotSpeed = 600.0f;

bool running = false;
int32_t frame = 0;
ListedMover* blast = nullptr;
title::CommandEntry scene_world_effects;

void SceneWorldEffects(int32_t) {
  title::objects_delete_all();
  running = true;
  frame = 0;
  blast = nullptr;
}

// A kill at `at`: marker, burst, debris and a score.
void Kill(const Point2& at, int32_t score) {
  static Octagon octagon;
  title::world_alloc<title::KillMarker>(at);
  const Vec4 p{at.x, at.y, 0.0f, 1.0f};
  title::effect_emit_burst(p, 240, p, p, 12.0f);
  const title::Mat4 m{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, at.x, at.y, 0, 1}};
  title::debris_spawn(m, &octagon.shape, {at.x - 20.0f, at.y}, {0.0f, 0.0f},
                      {0.6f, 0.9f, 1.0f, 1.0f}, 30.0f);
  title::floating_text_printf_a(at, 1.0f, score % 5, "%d", score);
}

}  // namespace

void world_scene_register() {
  static bool registered = false;
  if (registered) return;
  registered = true;
  title::global_command_entry(scene_world_effects, "scene_world_effects", SceneWorldEffects, 0);
}

void world_scene_step() {
  if (!running) return;
  ++frame;
  if (frame % 6 == 0 && frame < 420) {
    // Real enemy shots: the world reads every member of the bullet list as a shot (its grid push
    // radius among them), so a stand-in of another class there would be read past its end.
    const float y = -200.0f + static_cast<float>((frame * 37) % 400);
    title::Bullet* shot = title::bullet_spawn(Point2{-470.0f, y}, Point2{0.0f, 0.0f},
                                              title::kBulletEnemy, 0, 0.0f, kShotSpeed);
    // Off the walls: the scene removes its shots before they reach one.
    if (shot != nullptr) shot->flags |= title::kFlagNoWallTest;
  }
  // Shots leave the arena on the right.
  const title::ObjectList& shots = title::object_lists[title::kListBullets];
  for (title::ListNode* n = shots.next; n->owner != nullptr; n = n->next) {
    if (n->owner->position.x > 470.0f) title::object_defer_delete(n->owner);
  }
  if (frame % 25 == 0 && frame < 600) {
    Point2 at{};
    title::arena_random_point(at);
    at = {at.x * 0.8f, at.y * 0.8f};
    Kill(at, 50 * (1 + frame % 7));
  }
  if (frame == 200) {
    title::floating_text_printf_b({0.0f, 250.0f}, 3.0f, 4, "%s", "WORLD EFFECTS");
  }
  if (frame == 300) {
    blast = title::world_alloc<ListedMover>(Point2{120.0f, -60.0f}, Point2{0.0f, 0.0f},
                                            title::kListBlasts, 60.0f);
  }
  if (frame == 360 && blast != nullptr) {
    title::object_defer_delete(blast);
    blast = nullptr;
  }
}

}  // namespace harness
