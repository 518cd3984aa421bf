#include "tools/datac/datac_script_checks.h"

#include <fmt/format.h>

#include "wave_script/script_text.h"

namespace datac {

void CheckScriptText(const std::string& text, const std::string& file, int first_line,
                     std::vector<std::string>& errors) {
  for (const title::ScriptFault& f : title::script_check_text(text.c_str())) {
    errors.push_back(fmt::format("{}:{}: wave script: {}", file, first_line + f.line - 1, f.message));
  }
}

}  // namespace datac
