// The runtime's build stamp: "[zev runtime <version> (<revision>) <build type>]". The revision is
// the source tree's commit when the build was configured ("unknown" outside a git checkout).
#pragma once

#include <string>
#include <string_view>

namespace zev::ui {

std::string GetBuildStamp();

// The line --version prints: "<name> <version> (build <revision>, <build type>)".
std::string GetVersionLine(std::string_view name);

}  // namespace zev::ui
