// The disc-error screen: where the title gives up after a required file cannot be read. A thread
// shows the system's disc-read message naming the file while the main thread presents black
// frames; once the message is dismissed (at once in a headless run) the system launches another
// image, which ends the process with status 1.
#pragma once

#include <cstdint>

namespace title {

// Starts the message thread and presents black frames until the process ends. Never returns.
// The file, when given, is named in the message and the log.
[[noreturn]] void fatal_disc_error(const char* file_name);
// The same without a file name (the routine other subsystems install for their file failures,
// which log the file themselves).
[[noreturn]] void fatal_disc_error();

// Body of the message thread: shows the system's disc-read message for user 0, then leaves the
// title through the system's image launch. The parameter is ignored.
uint32_t dirty_disc_message_thread(void* parameter);

}  // namespace title
