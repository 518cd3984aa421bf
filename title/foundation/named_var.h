// Named variables: every adjustable value of the game (speeds, timers, counts, colours, switches)
// is a global object with a name, a type code and value fields that game code reads directly.
// While it exists, each variable of a non-zero type is a member of one title-wide registry: a
// circular doubly linked ring whose sentinel is `named_var_registry`.
//
// The objects are plain structs with trivial construction and destruction, so a global of any of
// these types is zero-filled static storage until the explicit construction sequence of the
// globals (title/globals) builds it; nothing depends on C++ static-initialisation order. The
// registry has no lock: construction and destruction run on the title thread only.
#pragma once

#include <cstdint>
#include <string_view>

namespace title {

// Type codes (5 is not used).
enum NamedVarType : int32_t {
  kNamedVarSentinel = 0,
  kNamedVarFlag = 1,
  kNamedVarInt = 2,
  kNamedVarFloat = 3,
  kNamedVarReference = 4,
  kNamedVarRoutine = 6,
  kNamedVarVec3 = 7,
  kNamedVarVec4 = 8,
};

// The class an object of the family currently has; construction and destruction switch it in the
// order the constructors do (a variable is a plain NamedVar while its base part is being built
// and again once destroyed).
enum class NamedVarClass : uint8_t {
  kNone = 0,  // never constructed
  kNamedVar,
  kNamedVarRef,
  kNamedVarRefInt,
  kTunableVar,
};

// Bits of NamedVar::flags.
inline constexpr uint32_t kNamedVarHasRange = 1u << 0;  // a range modifier gave it min and max
inline constexpr uint32_t kNamedVarChanged = 1u << 2;   // changed after construction

// The registry entry: the leading part of every variable, and the registry's sentinel.
struct NamedVar {
  NamedVarClass klass;
  NamedVar* next;  // next member of the registry ring
  NamedVar* prev;  // previous member of the registry ring
  int32_t type;
  const char* name;  // null for the sentinel
  const char* text;  // kNamedVarDefaultText unless a TunableTextModifier replaced it
  uint32_t flags;
  uint32_t aux;
};

// A variable whose value lives in a separate global.
struct NamedVarRef : NamedVar {
  void* storage;
};

// A reference variable that also carries an integer value (type 4; value and default equal at
// construction). Game code reads `value`.
struct NamedVarRefInt : NamedVarRef {
  int32_t value;
  int32_t default_value;
};

// The class shared by the value kinds below; the type code says which one an object is.
struct TunableVar : NamedVar {};

struct TunableFlag : TunableVar {  // type 1
  uint8_t value;  // 0 or 1
  uint8_t default_value;
};

struct TunableInt : TunableVar {  // type 2
  int32_t value;
  int32_t default_value;
  int32_t min;
  int32_t max;
  int32_t extra;
};

struct TunableFloat : TunableVar {  // type 3
  float value;
  float default_value;
  float min;
  float max;
  float extra;
};

// A routine reachable only through its entry (the run_command tool runs it); title code never
// calls it this way. Routines that take no argument ignore it.
using CommandRoutine = void (*)(int32_t argument);

struct CommandEntry : TunableVar {  // type 6
  CommandRoutine routine;
  int32_t argument;
};

struct TunableVec3 : TunableVar {  // type 7
  float value[3];
  float default_value[3];
};

struct TunableVec4 : TunableVar {  // type 8: x y z w, or r g b a for a colour
  float value[4];
  float default_value[4];
  float extra;
};

// The second text every variable starts with.
inline constexpr const char* kNamedVarDefaultText = "";

// The ring's sentinel (type 0, no name). Zero-filled until the first construction sets it up.
extern NamedVar named_var_registry;
// Set to 1 by every link into and unlink from the ring; nothing clears it.
extern uint8_t named_var_registry_changed;

// Title thread. The first registered variable of that name, or null.
NamedVar* named_var_find(std::string_view name);
// Set to 1 (with kNamedVarChanged on the variable) by code that changes a value at run time.
extern uint8_t named_var_values_changed;

// Modifiers adjust a variable while it is being constructed; the constructors take six and apply
// them in argument order.
class TunableModifier {
 public:
  virtual ~TunableModifier() = default;
  // The base kind does nothing.
  virtual void apply(NamedVar& var) const;
};

// Gives a float variable its range and marks it ranged; the later of two range modifiers wins.
class TunableRangeModifier : public TunableModifier {
 public:
  TunableRangeModifier(float min_value, float max_value) : min_(min_value), max_(max_value) {}
  void apply(NamedVar& var) const override;

 private:
  float min_;
  float max_;
};

// The same for an integer variable.
class TunableIntRangeModifier : public TunableModifier {
 public:
  TunableIntRangeModifier(int32_t min_value, int32_t max_value)
      : min_(min_value), max_(max_value) {}
  void apply(NamedVar& var) const override;

 private:
  int32_t min_;
  int32_t max_;
};

// Replaces the variable's second text.
class TunableTextModifier : public TunableModifier {
 public:
  explicit TunableTextModifier(const char* text) : text_(text) {}
  void apply(NamedVar& var) const override;

 private:
  const char* text_;
};

// Sets the `extra` of a four-float variable; any other type is left alone. The four-float
// initialisers of the globals know it as TunableVec4Modifier.
class TunableExtraModifier : public TunableModifier {
 public:
  explicit TunableExtraModifier(float extra) : extra_(extra) {}
  void apply(NamedVar& var) const override;

 private:
  float extra_;
};
using TunableVec4Modifier = TunableExtraModifier;

// Taken by one flag variable of the audio engine; it writes nothing the title reads.
class TunableBoolModifier : public TunableModifier {
 public:
  explicit TunableBoolModifier(const void* word) : word_(word) {}
  void apply(NamedVar& var) const override;

 private:
  const void* word_;
};

// A modifier that does nothing, for the unused modifier arguments.
const TunableModifier& tunable_modifier_none();

// Base construction: sets the common part, sets the ring up on first use and, unless `type` is 0,
// links `self` at the tail of the ring and sets named_var_registry_changed. Constructing the
// sentinel itself (type 0) leaves every link as it is, so members linked before it stay linked.
void named_var_construct(NamedVar& self, const char* name, int32_t type);

// Unlinks `self` from whatever its links point to, links it to itself and sets
// named_var_registry_changed. The same for every kind and for the sentinel.
void named_var_destroy(NamedVar& self);

// Type 4 with the given storage.
void named_var_ref_construct(NamedVarRef& self, const char* name, void* storage);

// Destroys a reference variable; with bit 0 of `flags` also frees the object, which must then
// have been allocated with new. Globals are never freed this way.
void named_var_ref_delete(NamedVarRef* self, uint32_t flags);

// Type 3: value = default = *value; min = max = extra = kOrigin; then m1..m6 in order.
void tunable_var_construct_float(TunableFloat& self, const char* name, const float* value,
                                 const TunableModifier& m1 = tunable_modifier_none(),
                                 const TunableModifier& m2 = tunable_modifier_none(),
                                 const TunableModifier& m3 = tunable_modifier_none(),
                                 const TunableModifier& m4 = tunable_modifier_none(),
                                 const TunableModifier& m5 = tunable_modifier_none(),
                                 const TunableModifier& m6 = tunable_modifier_none());

// Type 2: value = default = *value; min = max = extra = 0; then m1..m6 in order.
void tunable_var_construct_int(TunableInt& self, const char* name, const int32_t* value,
                               const TunableModifier& m1 = tunable_modifier_none(),
                               const TunableModifier& m2 = tunable_modifier_none(),
                               const TunableModifier& m3 = tunable_modifier_none(),
                               const TunableModifier& m4 = tunable_modifier_none(),
                               const TunableModifier& m5 = tunable_modifier_none(),
                               const TunableModifier& m6 = tunable_modifier_none());

// Type 8: value = default = (x, y, z, w); extra = 1; then m1..m6 in order.
void tunable_var_construct_vec4(TunableVec4& self, const char* name, float x, float y, float z,
                                float w, const TunableModifier& m1 = tunable_modifier_none(),
                                const TunableModifier& m2 = tunable_modifier_none(),
                                const TunableModifier& m3 = tunable_modifier_none(),
                                const TunableModifier& m4 = tunable_modifier_none(),
                                const TunableModifier& m5 = tunable_modifier_none(),
                                const TunableModifier& m6 = tunable_modifier_none());

}  // namespace title
