// Run-time tools over the named-variable registry, for playing with the values we choose and for
// tests. The title itself never looks a variable up by name; these tools do:
// - the set_var flag ("name=value" entries) sets variables once the globals are built;
// - the run_command flag (names) runs command entries once the title has started (first frame),
//   or at a later presented frame given as "name@frame", so a scripted run can act mid-game;
// - the settings overlay's "Tunables" page lists every variable and sets one by name.
//
// The registry has no lock and belongs to the title thread. Everything marked "title thread"
// must run there; the page's side (TunablesSnapshot, TunablesRequestSet) may run on any thread
// and reaches the registry only through TunablesServe, which the title thread runs each frame.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/named_var.h"

namespace title {

// One variable as the tools show it.
struct NamedVarRow {
  std::string name;
  std::string type;   // "flag", "int", "float", "vec3", "vec4", "command", "reference"
  std::string value;  // in the form named_var_set_text accepts; a command shows its argument
  std::string range;  // "min..max" when a range modifier gave one, else empty
};

// Title thread. Every registered variable, in registry (construction) order.
std::vector<NamedVarRow> named_var_list();
NamedVarRow named_var_describe(const NamedVar& var);

// Title thread. Sets the variable from text: a flag takes 1/0/true/false/yes/no; an int or a
// reference a decimal 32-bit integer; a float a finite decimal number; three and four floats
// take components separated by commas. A ranged value must lie inside its range. On success the
// value is written, the variable marked changed and named_var_values_changed set. On failure
// nothing changes and `error` says what and why.
bool named_var_set_text(std::string_view name, std::string_view text, std::string* error);
// Title thread. Runs the command entry's routine with its argument.
bool named_var_run_command(std::string_view name, std::string* error);

// Title thread. Applies every set_var entry ("name=value") in order; each of the first 100 bad
// entries logs one error naming the entry and the reason, one more line counts the rest, and the
// rest still apply. The flag is a comma-separated
// list, so a list item without '=' continues the value before it ("colour=1,0,0,1" sets four
// components). Returns false when any failed.
bool ApplySetVarFlag();
// Title thread. Runs, in order, every run_command entry due at this presented frame: "name" at
// frame 1, "name@N" at frame N. An unknown name, a variable that is not a command or a frame that
// is not a whole number from 1 logs one error (a bad frame at frame 1). Returns false when any
// failed.
bool RunCommandFlag(uint64_t frame_number = 1);

// Title thread, once, right after the globals are built (the title calls it through the hook
// PrismoraApp sets): applies set_var now, adds the "Tunables"
// page to the settings overlay, and from then on, at each presented frame (presents happen on
// the title thread), serves that page and runs the run_command entries due.
void StartNamedVarTools();

// Title thread, once per frame: applies the page's pending requests (errors logged) and refreshes
// the snapshot when the page asked for it since the last refresh (otherwise does nothing).
void TunablesServe();
// Any thread: the rows as of the last refresh (empty before the first); asks for a refresh at
// the next TunablesServe.
std::vector<NamedVarRow> TunablesSnapshot();
// Any thread: asks for name = value; applied by the next TunablesServe.
void TunablesRequestSet(std::string name, std::string value);
// Any thread: the errors of requests applied so far, oldest first, and clears them.
std::vector<std::string> TunablesTakeErrors();

}  // namespace title
