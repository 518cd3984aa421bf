// The console's debug output.
#pragma once

namespace zev::kernel {

// Appends the text to the calling thread's debug stream. Each completed line ("\n"; a "\r"
// before it is dropped) is logged at info level in the "title" category; a part line waits for
// its end (a part line longer than 4096 bytes is logged as it stands). Null is ignored.
void OutputDebugString(const char* text);

}  // namespace zev::kernel
