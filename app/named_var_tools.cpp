/*
 * Lists, changes and runs the registered variables and commands by name, for two flags and a
 * settings page. Text is checked against the variable's type and range before anything is stored,
 * and a refusal comes back as a message. The set_var entries are applied once at the start;
 * run_command entries are compared with the number of each presented frame. The page does not
 * touch the variables itself: it leaves requests in a mutex-guarded exchange, and the present
 * listener applies them and puts back fresh rows and errors.
 */
#include "app/named_var_tools.h"

#include <charconv>
#include <mutex>
#include <optional>
#include <utility>

#include <fmt/format.h>

#include "runtime/base/frame_events.h"
#include "runtime/base/quoted_text.h"
#include "runtime/base/text_values.h"
#include "runtime/cvar/config_file.h"
#include "runtime/cvar/runtime_flags.h"
#include "runtime/logging/logging.h"
#include "runtime/ui/settings_pages.h"

namespace title {

namespace {

uint16_t ToolsLog() {
  static const uint16_t id = zev::RegisterLogCategory("title");
  return id;
}

using zev::text::TrimBlanks;

// Values typed into the overlay or a flag may carry blanks around them; the shared grammar
// (runtime/base/text_values.h) reads what is inside.
template <typename T>
std::optional<T> ParseValue(std::string_view text) {
  return zev::text::ParseNumber<T>(TrimBlanks(text));
}

// Exactly n comma-separated finite floats.
bool ParseFloats(std::string_view text, float* out, int n) {
  for (int i = 0; i < n; ++i) {
    const size_t comma = text.find(',');
    const bool last = i == n - 1;
    // A comma must be missing on the last item and present on the others. For n = 3, "1,2" fails
    // at the second item and "1,2,3,4" at the third. Items before the failure are already in out
    // by then, so callers must not use out after false.
    if (last != (comma == std::string_view::npos)) return false;
    const std::optional<float> value = ParseValue<float>(text.substr(0, comma));
    if (!value) return false;
    out[i] = *value;
    if (!last) text.remove_prefix(comma + 1);
  }
  return true;
}

// Joins the numbers in the comma-separated layout that ParseFloats takes.
std::string Floats(const float* v, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) {
    if (i > 0) out += ',';
    out += fmt::format("{}", v[i]);
  }
  return out;
}

// Sets both the variable's own bit and the shared marker. It is reached only after a value was
// stored, even one equal to the old value; a refused text leaves both alone.
void MarkChanged(NamedVar& var) {
  var.flags |= kNamedVarChanged;
  named_var_values_changed = 1;
}

}  // namespace

// The type tag alone decides which derived class the variable is cast to, so a tag must match the
// object that carries it. Fields that do not apply stay empty: range without kNamedVarHasRange,
// and value for a reference that is not a kNamedVarRefInt. The settings page relies on that empty
// value to make such a row read-only.
NamedVarRow named_var_describe(const NamedVar& var) {
  NamedVarRow row;
  row.name = var.name != nullptr ? var.name : "";
  const bool ranged = (var.flags & kNamedVarHasRange) != 0;
  switch (var.type) {
    case kNamedVarFlag:
      row.type = "flag";
      row.value = static_cast<const TunableFlag&>(var).value != 0 ? "1" : "0";
      break;
    case kNamedVarInt: {
      const auto& v = static_cast<const TunableInt&>(var);
      row.type = "int";
      row.value = fmt::format("{}", v.value);
      if (ranged) row.range = fmt::format("{}..{}", v.min, v.max);
      break;
    }
    case kNamedVarFloat: {
      const auto& v = static_cast<const TunableFloat&>(var);
      row.type = "float";
      row.value = fmt::format("{}", v.value);
      if (ranged) row.range = fmt::format("{}..{}", v.min, v.max);
      break;
    }
    case kNamedVarReference:
      row.type = "reference";
      if (var.klass == NamedVarClass::kNamedVarRefInt) {
        row.value = fmt::format("{}", static_cast<const NamedVarRefInt&>(var).value);
      }
      break;
    case kNamedVarRoutine:
      row.type = "command";
      row.value = fmt::format("{}", static_cast<const CommandEntry&>(var).argument);
      break;
    case kNamedVarVec3:
      row.type = "vec3";
      row.value = Floats(static_cast<const TunableVec3&>(var).value, 3);
      break;
    case kNamedVarVec4:
      row.type = "vec4";
      row.value = Floats(static_cast<const TunableVec4&>(var).value, 4);
      break;
    default:
      row.type = fmt::format("type {}", var.type);
      break;
  }
  return row;
}

std::vector<NamedVarRow> named_var_list() {
  std::vector<NamedVarRow> rows;
  NamedVar& head = named_var_registry;
  // The list is circular with the registry head as its sentinel, so the walk below ends on coming
  // back to the head. A null next means nothing has been linked yet, and following it would
  // dereference null.
  if (head.next == nullptr) return rows;
  for (const NamedVar* v = head.next; v != &head; v = v->next) rows.push_back(named_var_describe(*v));
  return rows;
}

// On false the variable is unchanged and *error says why, so error must not be null; on true
// *error is not written. No lock is taken here, so callers must keep other uses of the variable
// apart from this one.
bool named_var_set_text(std::string_view name, std::string_view text, std::string* error) {
  NamedVar* var = named_var_find(name);
  if (var == nullptr) {
    *error = fmt::format("no variable named '{}'", name);
    return false;
  }
  const bool ranged = (var->flags & kNamedVarHasRange) != 0;
  auto refuse = [&](std::string_view expected) {
    *error = fmt::format("'{}' is not {} for {}", text, expected, name);
    return false;
  };
  // A number too large for the variable's type (1e308 for a float) is still a number: the
  // range is what the writer needs to hear.
  auto out_of_range = [&](auto min, auto max) {
    *error = fmt::format("{} for {} is outside its range {}..{}", TrimBlanks(text), name, min, max);
    return false;
  };
  switch (var->type) {
    case kNamedVarFlag: {
      const std::optional<bool> v = zev::text::ParseBool(TrimBlanks(text));
      if (!v) return refuse("a flag (1, 0, true, false, yes, no)");
      static_cast<TunableFlag*>(var)->value = *v ? 1 : 0;
      break;
    }
    case kNamedVarInt: {
      auto* t = static_cast<TunableInt*>(var);
      const std::optional<int32_t> parsed = ParseValue<int32_t>(text);
      if (!parsed && ranged && ParseValue<double>(text)) return out_of_range(t->min, t->max);
      if (!parsed) return refuse("a 32-bit integer");
      const int32_t v = *parsed;
      // Both ends are allowed and nothing is clamped: with a range of 0..10, 10 is stored while 11
      // is refused and the old value stays.
      if (ranged && (v < t->min || v > t->max)) {
        *error = fmt::format("{} for {} is outside its range {}..{}", v, name, t->min, t->max);
        return false;
      }
      t->value = v;
      break;
    }
    case kNamedVarFloat: {
      auto* t = static_cast<TunableFloat*>(var);
      const std::optional<float> parsed = ParseValue<float>(text);
      if (!parsed && ranged && ParseValue<double>(text)) return out_of_range(t->min, t->max);
      if (!parsed) return refuse("a finite number");
      const float v = *parsed;
      if (ranged && (v < t->min || v > t->max)) {
        *error = fmt::format("{} for {} is outside its range {}..{}", v, name, t->min, t->max);
        return false;
      }
      t->value = v;
      break;
    }
    case kNamedVarReference: {
      if (var->klass != NamedVarClass::kNamedVarRefInt) {
        *error = fmt::format("{} holds no value of its own", name);
        return false;
      }
      const std::optional<int32_t> v = ParseValue<int32_t>(text);
      if (!v) return refuse("a 32-bit integer");
      static_cast<NamedVarRefInt*>(var)->value = *v;
      break;
    }
    case kNamedVarVec3: {
      // Parsed into a local array first, so a text that fails at its third number does not leave
      // the variable half changed.
      float v[3];
      if (!ParseFloats(text, v, 3)) return refuse("three numbers separated by commas");
      for (int i = 0; i < 3; ++i) static_cast<TunableVec3*>(var)->value[i] = v[i];
      break;
    }
    case kNamedVarVec4: {
      float v[4];
      if (!ParseFloats(text, v, 4)) return refuse("four numbers separated by commas");
      for (int i = 0; i < 4; ++i) static_cast<TunableVec4*>(var)->value[i] = v[i];
      break;
    }
    case kNamedVarRoutine:
      *error = fmt::format("{} is a command: run it with run_command", name);
      return false;
    default:
      *error = fmt::format("{} has type {}, which holds no value", name, var->type);
      return false;
  }
  MarkChanged(*var);
  return true;
}

// The routine runs inside this call, on the caller's thread, with the argument stored in its
// entry. True means that it was called and says nothing of how it fared.
bool named_var_run_command(std::string_view name, std::string* error) {
  NamedVar* var = named_var_find(name);
  if (var == nullptr) {
    *error = fmt::format("no command named '{}'", name);
    return false;
  }
  if (var->type != kNamedVarRoutine) {
    *error = fmt::format("{} is not a command", name);
    return false;
  }
  const auto* command = static_cast<const CommandEntry*>(var);
  if (command->routine == nullptr) {
    *error = fmt::format("{} has no routine", name);
    return false;
  }
  command->routine(command->argument);
  return true;
}

// The flag's list is comma-separated, so "colour=1,0,0,1" arrives as four items; an item without
// '=' continues the value of the item before it.
std::vector<std::string> SetVarEntries() {
  std::vector<std::string> entries;
  for (const std::string& item : cvars::set_var) {
    // The items "a=1", "colour=1", "0", "0", "1" become the entries "a=1" and "colour=1,0,0,1". A
    // first item without '=' has nothing to continue, so it becomes an entry of its own, which
    // ApplySetVarFlag refuses.
    if (item.find('=') == std::string::npos && !entries.empty()) {
      entries.back() += ',' + item;
    } else {
      entries.push_back(item);
    }
  }
  return entries;
}

// Entries are applied in order, so the last accepted one for a name wins. A refused entry does not
// stop those after it; it only turns the result to false.
bool ApplySetVarFlag() {
  bool all = true;
  // Bounded as the settings file's bad lines are: a script's thousands of bad entries cost a
  // hundred lines and a count, not a line each.
  zev::cvar::BadLineLog refused;
  for (const std::string& entry : SetVarEntries()) {
    const size_t eq = entry.find('=');
    std::string error;
    if (eq == std::string::npos) {
      error = "expected name=value";
    } else if (named_var_set_text(TrimBlanks(std::string_view(entry).substr(0, eq)),
                                  std::string_view(entry).substr(eq + 1), &error)) {
      ZEV_LOG_INFO(ToolsLog(), "set_var: {}", zev::text::Quote(entry));
      continue;
    }
    if (refused.List()) {
      ZEV_LOG_ERROR(ToolsLog(), "set_var: '{}' refused: {}", zev::text::Quote(entry),
                    zev::text::Quote(error));
    }
    // Outside the listing test, so a refusal past the listed ones still counts.
    all = false;
  }
  if (refused.unlisted() > 0) {
    ZEV_LOG_ERROR(ToolsLog(), "set_var: {} more entries refused; only the first {} are listed",
                  refused.unlisted(), zev::cvar::BadLineLog::kMaxListedBadLines);
  }
  return all;
}

// Meant to be called once per presented frame. An entry "name@120" is passed over until
// frame_number is 120, and a plain "name" is due at frame 1. The result covers this call alone:
// false when a command was refused now, or when a bad frame text was reported at frame 1.
bool RunCommandFlag(uint64_t frame_number) {
  bool all = true;
  for (const std::string& entry : cvars::run_command) {
    const size_t at = entry.find('@');
    const std::string_view name = TrimBlanks(std::string_view(entry).substr(0, at));
    uint64_t due = 1;
    if (at != std::string::npos) {
      const std::string_view text = TrimBlanks(std::string_view(entry).substr(at + 1));
      const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), due);
      // The end test refuses trailing characters such as "12x", and the unsigned parse refuses a
      // minus sign.
      if (ec != std::errc() || end != text.data() + text.size() || text.empty() || due == 0) {
        // The list is read again for every frame, so a bad entry is reported at frame 1 only and
        // skipped silently afterwards.
        if (frame_number == 1) {
          ZEV_LOG_ERROR(ToolsLog(), "run_command: '{}' refused: the frame after '@' must be a "
                        "whole number from 1", zev::text::Quote(entry));
          all = false;
        }
        continue;
      }
    }
    // The match is exact: a command whose frame number is never passed in does not run later.
    if (due != frame_number) continue;
    std::string error;
    if (named_var_run_command(name, &error)) {
      ZEV_LOG_INFO(ToolsLog(), "run_command: ran {}", zev::text::Quote(entry));
    } else {
      ZEV_LOG_ERROR(ToolsLog(), "run_command: '{}' refused: {}", zev::text::Quote(entry),
                    zev::text::Quote(error));
      all = false;
    }
  }
  return all;
}

namespace {

// The meeting point of the settings page and the present listener. Every field is read and written
// under the mutex.
struct PageExchange {
  std::mutex mutex;
  std::vector<NamedVarRow> snapshot;
  std::vector<std::pair<std::string, std::string>> requests;
  std::vector<std::string> errors;
  bool wanted = false;  // the page asked for rows since the last refresh
};

PageExchange& Exchange() {
  static PageExchange exchange;
  return exchange;
}

}  // namespace

// Call it once: each call adds another page and another listener. The set_var values are in place
// before the listener exists, so a command due at frame 1 already sees them.
void StartNamedVarTools() {
  ApplySetVarFlag();
  zev::ui::AddSettingsPage({
      "Tunables",
      [] {
        std::vector<zev::ui::SettingsPageRow> rows;
        for (NamedVarRow& r : TunablesSnapshot()) {
          // Worked out before the moves below, which take the strings out of r.
          const bool editable = r.type != "command" && !(r.type == "reference" && r.value.empty());
          rows.push_back({std::move(r.name), std::move(r.type), std::move(r.value),
                          std::move(r.range), editable});
        }
        return rows;
      },
      [](std::string name, std::string value) {
        TunablesRequestSet(std::move(name), std::move(value));
      },
      [] { return TunablesTakeErrors(); },
  });
  zev::frame::AddPresentListener([](uint64_t frame_number) {
    RunCommandFlag(frame_number);
    // Served after the commands, so rows rebuilt in this frame show what those commands changed.
    TunablesServe();
  });
}

// Holds the lock only to take the requests and to hand back the results. Parsing, logging and
// building the rows happen between the two, so a page call does not wait for them.
void TunablesServe() {
  PageExchange& x = Exchange();
  std::vector<std::pair<std::string, std::string>> requests;
  {
    std::lock_guard lock(x.mutex);
    // Rows are rebuilt only while the page is being looked at: no per-frame work otherwise.
    if (x.requests.empty() && !x.wanted) return;
    // Cleared before the rows are built, so a page that asks in the meantime sets it again and
    // gets another refresh at the next call.
    x.wanted = false;
    requests.swap(x.requests);
  }
  std::vector<std::string> errors;
  for (const auto& [name, value] : requests) {
    std::string error;
    if (named_var_set_text(name, value, &error)) {
      ZEV_LOG_INFO(ToolsLog(), "Tunables: {} = {}", name, zev::text::Quote(value));
    } else {
      ZEV_LOG_ERROR(ToolsLog(), "Tunables: {} = '{}' refused: {}", name, zev::text::Quote(value),
                    zev::text::Quote(error));
      errors.push_back(std::move(error));
    }
  }
  // Built after the requests were applied, so the snapshot carries the values just accepted.
  std::vector<NamedVarRow> rows = named_var_list();
  std::lock_guard lock(x.mutex);
  x.snapshot = std::move(rows);
  // Appended, so errors the page has not taken yet are kept.
  for (std::string& e : errors) x.errors.push_back(std::move(e));
}

// Returns a copy of the rows from the last refresh and asks for a new one, so a page that keeps
// calling keeps them current. The first call gives an empty list unless a request was served
// before it.
std::vector<NamedVarRow> TunablesSnapshot() {
  PageExchange& x = Exchange();
  std::lock_guard lock(x.mutex);
  x.wanted = true;
  return x.snapshot;
}

// Only queues the change. The next TunablesServe applies it in order of arrival, and a refusal
// shows up later through TunablesTakeErrors.
void TunablesRequestSet(std::string name, std::string value) {
  PageExchange& x = Exchange();
  std::lock_guard lock(x.mutex);
  x.requests.emplace_back(std::move(name), std::move(value));
}

std::vector<std::string> TunablesTakeErrors() {
  PageExchange& x = Exchange();
  std::lock_guard lock(x.mutex);
  std::vector<std::string> out;
  // The swap empties the shared list, so each error is handed out once.
  out.swap(x.errors);
  return out;
}

}  // namespace title
