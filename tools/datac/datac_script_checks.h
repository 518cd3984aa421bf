// The check of the wave scripts the data module carries (text entries): each is read the way the
// game reads it, and every fault becomes "file:line: message" on the script's own line.
#pragma once

#include <string>
#include <vector>

namespace datac {

// Appends the faults of one script; `file` names where the text came from and `first_line` is
// the file line of the script's first line (1 for a text file of its own).
void CheckScriptText(const std::string& text, const std::string& file, int first_line,
                     std::vector<std::string>& errors);

}  // namespace datac
