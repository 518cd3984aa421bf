/*
 * Formats each message in a stack buffer and sends it to the debug output, followed by the line
 * end.
 */
#include "foundation/diag.h"

#include <cstdarg>

#include "runtime/kernel/crt.h"
#include "runtime/kernel/debug_output.h"
#include "runtime/kernel/log.h"

namespace title {

uint16_t title_log_category() {
  static const uint16_t id = zev::kernel::LogCategory("title");
  return id;
}

void diag_printf(const char* format, ...) {
  char buffer[kDiagBufferBytes];
  va_list args;
  va_start(args, format);
  zev::kernel::crt::_vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  // _vsnprintf may leave a text that fills the buffer unterminated.
  buffer[kDiagBufferBytes - 1] = 0;
  zev::kernel::OutputDebugString(buffer);
  zev::kernel::OutputDebugString(kDiagLineEnd);
}

}  // namespace title
