/*
 * Formats the version text from three macros that the build may define; each has a fallback here,
 * so with none set the stamp reads "[zev runtime 0.0.0 (unknown) unknown]".
 */
#include "runtime/ui/build_stamp.h"

#ifndef ZEV_BUILD_VERSION
#define ZEV_BUILD_VERSION "0.0.0"
#endif
#ifndef ZEV_BUILD_REVISION
#define ZEV_BUILD_REVISION "unknown"
#endif
#ifndef ZEV_BUILD_TYPE
#define ZEV_BUILD_TYPE "unknown"
#endif

namespace zev::ui {

std::string GetBuildStamp() {
  return std::string("[zev runtime ") + ZEV_BUILD_VERSION + " (" + ZEV_BUILD_REVISION + ") " +
         ZEV_BUILD_TYPE + "]";
}

std::string GetVersionLine(std::string_view name) {
  return std::string(name) + " " + ZEV_BUILD_VERSION + " (build " + ZEV_BUILD_REVISION + ", " +
         ZEV_BUILD_TYPE + ")";
}

}  // namespace zev::ui
