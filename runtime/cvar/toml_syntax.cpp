#include "runtime/cvar/toml_syntax.h"

// The installed parser library is built to throw, and throwing once per bad line was most of the
// cost of reading a badly broken file. This file alone compiles the parser inline with faults
// returned as values; the parser keeps such builds apart from the library's by namespace.
#undef TOML_HEADER_ONLY
#undef TOML_SHARED_LIB
#undef TOML_EXCEPTIONS
#define TOML_HEADER_ONLY 1
#define TOML_EXCEPTIONS 0
#define TOML_ENABLE_FORMATTERS 0
// The parser asserts what it expects before it checks it: "[,a]" fails an assertion in parse_key
// that its own check a line later would have reported. Bad text is what this file is for, so
// the assertions stay off in every build, and the parser's own checks report the fault.
#undef TOML_ASSERT
#define TOML_ASSERT(expr) static_assert(true)
#include <toml++/toml.h>

namespace zev::cvar {

std::optional<TomlSyntaxFault> FindTomlSyntaxFault(std::string_view text) {
  const toml::parse_result result = toml::parse(text);
  if (result) return std::nullopt;
  const toml::parse_error& err = result.error();
  return TomlSyntaxFault{static_cast<uint32_t>(err.source().begin.line),
                         std::string(err.description())};
}

}  // namespace zev::cvar
