/*
 * Builds each kind of registered global in place and queues its teardown on the exit list. A
 * builder first calls a named_var constructor, which links the object into the registry ring and
 * sets its common fields, then fills in what is specific to the kind. The exit routines take the
 * same object back as an untyped pointer and unlink it. The objects must therefore stay at their
 * address until the exit list has run.
 */
#include "foundation/global_families.h"

#include "foundation/sync_wrappers.h"
#include "foundation/title_constants.h"

namespace title {

void global_flag_tunable(TunableFlag& var, const char* name, bool value) {
  named_var_construct(var, name, kNamedVarFlag);
  // This has to follow named_var_construct, which sets klass to kNamedVar.
  var.klass = NamedVarClass::kTunableVar;
  var.value = value ? 1 : 0;
  var.default_value = var.value;
  globals_atexit(named_var_exit, &var);
}

void global_int_tunable(TunableInt& var, const char* name, int32_t value, int32_t min,
                        int32_t max) {
  // The modifier is a local because the constructor applies it during the call, copying its bounds
  // into the variable.
  const TunableIntRangeModifier range(min, max);
  tunable_var_construct_int(var, name, &value, range);
  globals_atexit(named_var_exit, &var);
}

void global_inline_int_tunable(TunableInt& var, const char* name, int32_t value) {
  named_var_construct(var, name, kNamedVarInt);
  var.klass = NamedVarClass::kTunableVar;
  var.value = value;
  var.default_value = value;
  // Zero bounds do not pin the value to 0: named_var_construct cleared the flags, and without
  // kNamedVarHasRange there is no range.
  var.min = 0;
  var.max = 0;
  var.extra = 0;
  globals_atexit(named_var_exit, &var);
}

void global_float_tunable(TunableFloat& var, const char* name, float value, float min,
                          float max) {
  const TunableRangeModifier range(min, max);
  tunable_var_construct_float(var, name, &value, range);
  globals_atexit(named_var_exit, &var);
}

void global_inline_float_tunable(TunableFloat& var, const char* name, float value) {
  named_var_construct(var, name, kNamedVarFloat);
  var.klass = NamedVarClass::kTunableVar;
  var.value = value;
  var.default_value = value;
  var.min = kOrigin;
  var.max = kOrigin;
  var.extra = kOrigin;
  globals_atexit(named_var_exit, &var);
}

void global_vec3_tunable(TunableVec3& var, const char* name, float x, float y, float z) {
  named_var_construct(var, name, kNamedVarVec3);
  var.klass = NamedVarClass::kTunableVar;
  const float components[3] = {x, y, z};
  for (int i = 0; i < 3; ++i) {
    var.value[i] = components[i];
    var.default_value[i] = components[i];
  }
  globals_atexit(named_var_exit, &var);
}

void global_vec4_tunable(TunableVec4& var, const char* name, float x, float y, float z,
                         float w) {
  const TunableVec4Modifier modifier(kVec4ModifierExtra);
  tunable_var_construct_vec4(var, name, x, y, z, w, modifier);
  globals_atexit(named_var_exit, &var);
}

void global_command_entry(CommandEntry& var, const char* name, CommandRoutine routine,
                          int32_t argument) {
  named_var_construct(var, name, kNamedVarRoutine);
  var.klass = NamedVarClass::kTunableVar;
  // The routine is only recorded here, not called.
  var.routine = routine;
  var.argument = argument;
  globals_atexit(named_var_exit, &var);
}

void global_var_ref_int(NamedVarRefInt& var, const char* name, void* storage, int32_t value) {
  named_var_ref_construct(var, name, storage);
  // Replaces the kNamedVarRef that named_var_ref_construct has just set.
  var.klass = NamedVarClass::kNamedVarRefInt;
  var.value = value;
  var.default_value = value;
  globals_atexit(named_var_exit, &var);
}

void global_registry_head() {
  // The sentinel type makes named_var_construct return before linking, so variables registered
  // earlier keep their places in the ring. Only the head's own fields are reset.
  named_var_construct(named_var_registry, nullptr, kNamedVarSentinel);
  named_var_registry.klass = NamedVarClass::kNamedVar;
  globals_atexit(registry_head_exit, &named_var_registry);
}

// The pointer was registered as the address of a derived variable and comes back as void*, so this
// cast needs NamedVar to sit at the very start of each variable type.
void named_var_exit(void* var) { named_var_destroy(*static_cast<NamedVar*>(var)); }

// Unlinking the head leaves the remaining variables linked to each other: head, A, B becomes a
// ring of A and B. Their own exit routines can still unlink them afterwards, but named_var_find no
// longer reaches them.
void registry_head_exit(void* head) { named_var_destroy(*static_cast<NamedVar*>(head)); }

void empty_exit_routine(void*) {}

void event_close_exit(void* word) { event_close_checked(static_cast<HandleWord*>(word)); }

namespace {

constexpr GlobalInitializer kRegistryHeadInitializers[] = {
    {432, global_registry_head},
};

}  // namespace

InitializerBlock registry_head_initializers() { return kRegistryHeadInitializers; }

}  // namespace title
