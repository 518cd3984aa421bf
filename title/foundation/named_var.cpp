/*
 * Keeps named variables in a doubly linked ring that runs through the objects themselves, with
 * named_var_registry as its head. Constructing a variable fills in its common fields and links it
 * at the tail; destroying it takes it out again. The typed constructors build on this, store value
 * and default, and finally let modifiers adjust the result. Nothing here takes a lock, so callers
 * must not change the ring while another thread walks it.
 */
#include "foundation/named_var.h"

#include <new>

#include "foundation/title_constants.h"

namespace title {

// A null next means that no ring exists yet; named_var_construct and named_var_find both test for
// it.
NamedVar named_var_registry;
// Set to 1 whenever a variable is linked or unlinked, but not when the sentinel is constructed.
uint8_t named_var_registry_changed;
uint8_t named_var_values_changed;

void named_var_construct(NamedVar& self, const char* name, int32_t type) {
  self.type = type;
  // Only the pointer is stored, so the name must live as long as the variable.
  self.name = name;
  self.klass = NamedVarClass::kNamedVar;
  self.text = kNamedVarDefaultText;
  self.flags = 0;
  self.aux = 0;

  // Whichever object is built first sets the ring up, so the sentinel may be constructed after
  // the members that were linked through it.
  NamedVar& head = named_var_registry;
  if (head.next == nullptr) {
    head.next = &head;
    head.prev = &head;
    head.type = kNamedVarSentinel;
  }

  if (type == kNamedVarSentinel) return;

  self.next = &self;
  self.prev = &self;
  // Inserts at the tail, so a walk from head.next meets variables in construction order. The old
  // tail must be pointed at self before head.prev changes, or self would end up as its own
  // successor. self must not be in the ring already.
  self.next = &head;
  self.prev = head.prev;
  head.prev->next = &self;
  head.prev = &self;
  named_var_registry_changed = 1;
}

void named_var_destroy(NamedVar& self) {
  self.klass = NamedVarClass::kNamedVar;
  self.next->prev = self.prev;
  self.prev->next = self.next;
  // Linked to itself, the object no longer refers to its old neighbours, and destroying it again
  // touches only its own links.
  self.next = &self;
  self.prev = &self;
  named_var_registry_changed = 1;
}

void named_var_ref_construct(NamedVarRef& self, const char* name, void* storage) {
  named_var_construct(self, name, kNamedVarReference);
  self.storage = storage;
  self.klass = NamedVarClass::kNamedVarRef;
}

void named_var_ref_delete(NamedVarRef* self, uint32_t flags) {
  // Unlinking comes first, because the neighbours would otherwise keep pointers into freed
  // storage.
  named_var_destroy(*self);
  // The storage goes back the way operator new gave it; the object has nothing else to release.
  if ((flags & 1u) != 0) ::operator delete(static_cast<void*>(self));
}

namespace {

void apply_all(NamedVar& self, const TunableModifier& m1, const TunableModifier& m2,
               const TunableModifier& m3, const TunableModifier& m4, const TunableModifier& m5,
               const TunableModifier& m6) {
  // Modifiers run in argument order, so when two set the same field, the later one wins.
  m1.apply(self);
  m2.apply(self);
  m3.apply(self);
  m4.apply(self);
  m5.apply(self);
  m6.apply(self);
}

}  // namespace

void tunable_var_construct_float(TunableFloat& self, const char* name, const float* value,
                                 const TunableModifier& m1, const TunableModifier& m2,
                                 const TunableModifier& m3, const TunableModifier& m4,
                                 const TunableModifier& m5, const TunableModifier& m6) {
  named_var_construct(self, name, kNamedVarFloat);
  self.klass = NamedVarClass::kTunableVar;
  self.value = *value;
  self.default_value = *value;
  self.min = kOrigin;
  self.max = kOrigin;
  self.extra = kOrigin;
  // Modifiers come last because the assignments above would wipe out their bounds. The value is
  // not clamped: 12 with a range of 0 to 10 stays 12.
  apply_all(self, m1, m2, m3, m4, m5, m6);
}

void tunable_var_construct_int(TunableInt& self, const char* name, const int32_t* value,
                               const TunableModifier& m1, const TunableModifier& m2,
                               const TunableModifier& m3, const TunableModifier& m4,
                               const TunableModifier& m5, const TunableModifier& m6) {
  named_var_construct(self, name, kNamedVarInt);
  self.klass = NamedVarClass::kTunableVar;
  self.value = *value;
  self.min = 0;
  self.max = 0;
  self.extra = 0;
  self.default_value = *value;
  apply_all(self, m1, m2, m3, m4, m5, m6);
}

void tunable_var_construct_vec4(TunableVec4& self, const char* name, float x, float y, float z,
                                float w, const TunableModifier& m1, const TunableModifier& m2,
                                const TunableModifier& m3, const TunableModifier& m4,
                                const TunableModifier& m5, const TunableModifier& m6) {
  named_var_construct(self, name, kNamedVarVec4);
  self.klass = NamedVarClass::kTunableVar;
  const float components[4] = {x, y, z, w};
  for (int i = 0; i < 4; ++i) {
    self.value[i] = components[i];
    self.default_value[i] = components[i];
  }
  // This is the starting value, which a TunableExtraModifier among the arguments replaces.
  self.extra = 1.0f;
  apply_all(self, m1, m2, m3, m4, m5, m6);
}

void TunableModifier::apply(NamedVar&) const {}

// A range has float words only in a float variable; applied to any other kind it would write
// over value fields, so it leaves those alone.
void TunableRangeModifier::apply(NamedVar& var) const {
  if (var.type != kNamedVarFloat) return;
  auto& f = static_cast<TunableFloat&>(var);
  f.flags |= kNamedVarHasRange;
  f.min = min_;
  f.max = max_;
}

void TunableIntRangeModifier::apply(NamedVar& var) const {
  // The type field is what justifies the downcast below; a variable of another kind is left
  // unchanged.
  if (var.type != kNamedVarInt) return;
  auto& i = static_cast<TunableInt&>(var);
  i.flags |= kNamedVarHasRange;
  i.min = min_;
  i.max = max_;
}

// No type test is needed, since text belongs to NamedVar itself.
void TunableTextModifier::apply(NamedVar& var) const { var.text = text_; }

void TunableExtraModifier::apply(NamedVar& var) const {
  if (var.type != kNamedVarVec4) return;
  static_cast<TunableVec4&>(var).extra = extra_;
}

void TunableBoolModifier::apply(NamedVar&) const {}

const TunableModifier& tunable_modifier_none() {
  // A single shared instance whose apply does nothing, so it can fill modifier positions that are
  // not needed.
  static const TunableModifier none;
  return none;
}

NamedVar* named_var_find(std::string_view name) {
  NamedVar& head = named_var_registry;
  if (head.next == nullptr) return nullptr;  // nothing was ever registered
  for (NamedVar* v = head.next; v != &head; v = v->next) {
    // Entries without a name are skipped because a string_view cannot be compared with a null
    // pointer. Names must match exactly, and among duplicates the one constructed first is
    // returned.
    if (v->name != nullptr && name == v->name) return v;
  }
  return nullptr;
}

}  // namespace title
