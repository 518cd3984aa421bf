/*
 * Keeps one process-wide list of distinct names, which standin_note extends, standin_subsystems
 * joins and standin_reset empties.
 */
#include "foundation/standin_report.h"

#include <algorithm>
#include <vector>

namespace title {

namespace {
std::vector<std::string>& Notes() {
  // Built on first use, so a caller running during static initialisation still finds a constructed
  // list.
  static std::vector<std::string> notes;
  return notes;
}
}  // namespace

void standin_note(const char* subsystem) {
  auto& notes = Notes();
  if (std::find(notes.begin(), notes.end(), subsystem) == notes.end()) notes.emplace_back(subsystem);
}

std::string standin_subsystems() {
  std::string joined;
  for (const std::string& name : Notes()) {
    if (!joined.empty()) joined += ", ";
    joined += name;
  }
  return joined;
}

void standin_reset() { Notes().clear(); }

}  // namespace title
