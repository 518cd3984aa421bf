/*
 * Turns printf-style reports into bounded text and routes them to a hook, the debug output or the
 * log. The debug and error prints share one formatter and one router; the fatal print uses the
 * formatter but goes straight to the log, and the assertion passes its message on unformatted.
 * Hooks are atomic words loaded once per call, so one cleared on another thread cannot become null
 * between the test and the call.
 */
#include "audio/base/audio_diag.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "runtime/audio/voices.h"
#include "runtime/kernel/debug_output.h"
#include "runtime/kernel/log.h"

namespace title {

std::atomic<AudioPrintHook> g_audio_debug_print_hook{nullptr};
std::atomic<AudioPrintHook> g_audio_error_print_hook{nullptr};

namespace {

// Formats into buffer with the suffix behind it; a text that does not fit is cut and marked, so
// file-derived text can never run past the buffer.
void FormatMessage(char (&buffer)[kAudioPrintBufferBytes], const char* format, va_list args) {
  const size_t suffix = std::strlen(kAudioPrintSuffix);
  // With a 1024-byte buffer and a one-byte suffix, room is 1023, so up to 1022 characters fit
  // uncut.
  const size_t room = sizeof buffer - suffix;
  const int written = std::vsnprintf(buffer, room, format ? format : "(null)", args);
  size_t end = written < 0 ? 0 : static_cast<size_t>(written);
  // vsnprintf returns the length it wanted, not what it wrote. For 2000 characters, end becomes
  // 1022, the mark fills 1019-1021, the suffix lands at 1022 and the terminator at 1023. A
  // formatting error leaves just the suffix.
  if (end >= room) {
    const size_t mark = std::strlen(kAudioTruncationMark);
    end = room - 1;
    std::memcpy(buffer + end - mark, kAudioTruncationMark, mark);
  }
  std::memcpy(buffer + end, kAudioPrintSuffix, suffix + 1);
}

// The text goes to the hook when one is set, else to the debug output.
void PrintThrough(const std::atomic<AudioPrintHook>& hook, const char* format, va_list args) {
  char buffer[kAudioPrintBufferBytes];
  FormatMessage(buffer, format, args);
  if (AudioPrintHook h = hook.load(std::memory_order_relaxed)) {
    // The text lives on this stack frame, so a hook that keeps it must copy it.
    h(buffer);
  } else {
    zev::kernel::OutputDebugString(buffer);
  }
}

}  // namespace

void audio_assert_at(bool condition, const char* message, const char* file, int line) {
  if (condition) return;
  if (AudioPrintHook hook = g_audio_error_print_hook.load(std::memory_order_relaxed)) {
    // The hook gets neither the file and line nor the newline suffix; those two details reach only
    // the log.
    hook(message);
    return;
  }
  TITLE_LOG_ERROR(audio_log_category(), "audio assertion failed at %s:%d: %s", file, line,
                  message ? message : "(no message)");
}

void audio_debug_printf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  PrintThrough(g_audio_debug_print_hook, format, args);
  va_end(args);
}

void audio_error_printf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  PrintThrough(g_audio_error_print_hook, format, args);
  va_end(args);
}

void audio_fatal_printf_at(const char* file, int line, const char* format, ...) {
  char buffer[kAudioPrintBufferBytes];
  va_list args;
  va_start(args, format);
  FormatMessage(buffer, format, args);
  va_end(args);
  // Drops the suffix to keep the log entry on one line; a newline inside the message also ends the
  // text there.
  buffer[std::strcspn(buffer, "\n")] = 0;
  TITLE_LOG_ERROR(audio_log_category(), "audio fatal at %s:%d: %s", file, line, buffer);
  zev::audio::DebugBreakIfDebugged();
}

uint32_t audio_align_padding(uint32_t alignment, uint32_t value) {
  if (alignment == 0) alignment = 1;
  // A remainder rather than a bit mask, so the alignment need not be a power of two: alignment 12
  // and value 30 give 6.
  const uint32_t rest = value % alignment;
  return rest == 0 ? 0 : alignment - rest;
}

std::atomic<AudioTraceHook> g_audio_trace_hook{nullptr};

void trace_routine(const char* format, const char* name, double value, const char* label) {
  if (AudioTraceHook hook = g_audio_trace_hook.load(std::memory_order_relaxed)) {
    hook(format, name, value, label);
  }
}

uint16_t audio_log_category() {
  // Looked up once, by the first caller; later calls reuse the number.
  static const uint16_t category = zev::kernel::LogCategory("audio");
  return category;
}

}  // namespace title
