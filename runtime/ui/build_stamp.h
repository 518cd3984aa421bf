// The runtime's build stamp: "[zev runtime <version> (<revision>) <build type>]". The revision is
// the source tree's commit when the build was configured ("unknown" outside a git checkout).
#pragma once

#include <string>

namespace zev::ui {

std::string GetBuildStamp();

}  // namespace zev::ui
