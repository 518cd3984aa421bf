// The audio engine's reports: an assertion that reports and continues, a debug print, an error
// print and a fatal print, with the two engine-wide hook words that can take their text; and the
// alignment helper. Every routine may run on any thread; none keeps state between calls.
#pragma once

#include <atomic>
#include <cstdint>

namespace title {

// Receives the finished text of a print (or an assertion's message, unchanged; may be null).
using AudioPrintHook = void (*)(const char* text);

// Formatting buffer of the prints; a longer message is cut and ends with kAudioTruncationMark.
inline constexpr int kAudioPrintBufferBytes = 1024;
inline constexpr const char* kAudioTruncationMark = "...";
// Appended to every printed message.
inline constexpr const char* kAudioPrintSuffix = "\n";

// Engine-wide hook words; 0 sends the text to the debug output (the engine's constructor clears
// both). The error hook also serves the assertion.
extern std::atomic<AudioPrintHook> g_audio_debug_print_hook;
extern std::atomic<AudioPrintHook> g_audio_error_print_hook;

// Nothing when condition holds; otherwise hands the message, null included, to the error hook,
// or logs it naming the site. Always returns: the caller keeps its own guard.
#define AUDIO_ASSERT(condition, message) \
  ::title::audio_assert_at(static_cast<bool>(condition), (message), __FILE__, __LINE__)
void audio_assert_at(bool condition, const char* message, const char* file, int line);

// printf conventions; the text (cut to fit the buffer) plus the suffix goes to the debug hook,
// else to the debug output.
void audio_debug_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// As audio_debug_printf, through the error hook.
void audio_error_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Broken invariants and exhausted capacity: always logged as an error (hooks are not asked),
// then breaks into a debugger when one is attached, else goes on. Callers return their failure
// value after it.
#define AUDIO_FATAL(...) ::title::audio_fatal_printf_at(__FILE__, __LINE__, __VA_ARGS__)
void audio_fatal_printf_at(const char* file, int line, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// Bytes that value lacks to the next multiple of alignment (0 when it is one); alignment 0 is
// taken as 1.
uint32_t audio_align_padding(uint32_t alignment, uint32_t value);

// The trace hook: receives what a tracing op (a probe) hands over each time it is read, with a
// format for a reader, the op's name, the value and a label. Without a hook tracing costs one
// load. Offline tools set it; the engine never does.
using AudioTraceHook = void (*)(const char* format, const char* name, double value,
                                const char* label);
extern std::atomic<AudioTraceHook> g_audio_trace_hook;
void trace_routine(const char* format, const char* name, double value, const char* label);

// The "audio" log category of the engine's own lines.
uint16_t audio_log_category();

}  // namespace title
