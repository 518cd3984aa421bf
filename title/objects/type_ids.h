// The object type ids, one list for the object model and the actors: every object carries one
// (GameObject::type_id), the kill scoring, the drops and the drawing tell classes apart by it.
// Id 8 is unused.
#pragma once

#include <cstdint>

namespace title {

// Fields and signatures take an ObjectType, never a bare number; the names stay unqualified.
enum class ObjectType : int32_t {
  kTypeNone = 0,  // no type: what a rule or record holds when it names none
  kTypePlayer = 1,
  kTypeChaser = 2,
  kTypeAttractor = 3,
  kTypeWobbleChaser = 4,
  kTypeBullet = 5,
  kTypeDodger = 6,
  kTypeShapeGhost = 7,
  kTypeSplitter = 9,
  kTypeSplitterPiece = 10,
  kTypeCharger = 11,
  kTypeDarter = 12,
  kTypeTailLeader = 13,
  kTypeTailSegment = 14,
  kTypeBlast = 15,
  kTypePowerUp = 16,
  kTypeDividingPair = 17,
  kTypeSpinHomer = 18,
  kTypeSpinner = 19,
  kTypeChildSpawner = 20,
  kTypeSpawnedChild = 21,
  kTypeWanderer = 22,
  kTypeSpiralOrbiter = 23,
  kTypeGatePost = 24,
  kTypeKillMarker = 25,
  kTypeInflater = 26,
  kTypeShooter = 27,
  kTypeCaptureZone = 28,
  kTypeChainSegment = 29,
  kTypeChainRoot = 30,
  kTypeProximityShell = 31,
  kTypeKnockbackBlob = 32,
  kTypeTumbler = 33,
  kTypePickup = 34,
  kTypeFuseTarget = 35,
  kTypeWallBouncer = 36,
  kTypeArcGuard = 37,
};
using enum ObjectType;

// A type's number: the index of the tables kept per type (the kill counts, the labels) and what
// the logs print.
constexpr int32_t object_type_number(ObjectType type) { return static_cast<int32_t>(type); }
// The type a number names (a test's table, a fake class); it may be none of the list.
constexpr ObjectType object_type_from_number(int32_t number) {
  return static_cast<ObjectType>(number);
}

}  // namespace title
