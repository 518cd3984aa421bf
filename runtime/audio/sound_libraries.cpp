#include "runtime/audio/sound_libraries.h"

#include <dlfcn.h>

#include <cstdarg>
#include <cstdio>
#include <mutex>

#include "runtime/logging/logging.h"

namespace zev::audio {
namespace {

uint16_t LogCategory() {
  static const uint16_t category = RegisterLogCategory("audio");
  return category;
}

// ALSA writes its own complaints to standard error (a machine without a sound card gets a dozen
// lines on every try). The library SDL loads is the process's one copy, so a handler set here
// sends them to the log at trace level instead.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wformat-nonliteral"
#elif defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#endif
void LogAlsaComplaint(const char* file, int line, const char* /*function*/, int /*err*/,
                      const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  ZEV_LOG_TRACE(LogCategory(), "ALSA: {} ({}:{})", text, file ? file : "?", line);
}
#if defined(__clang__)
#pragma clang diagnostic pop
#elif defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

}  // namespace

void QuietSoundLibraries() {
  static std::once_flag once;
  std::call_once(once, [] {
    // Kept loaded for the process, so the handler outlives every load SDL makes.
    void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
    if (alsa == nullptr) return;  // no ALSA: nothing to quiet
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"))) {
      set(&LogAlsaComplaint);
    }
  });
}

}  // namespace zev::audio
