// Keeps a mapped file view readable when its file is cut short on disk while it is in use (an
// in-place copy over the game data, a truncation by hand). The system then takes the mapped
// pages past the new end away, and a read of them raises SIGBUS: on the audio output thread or
// at a picture's upload that ended the game. Every mapped view of game data (sample sets, banks,
// pictures' texels) is guarded here alike: its lost pages are replaced by zeros instead (silence
// for samples, black for texels), one line names the file on the standard error at once, and
// the view's release logs it again. A fault outside every guarded view goes on to the handler
// that was there before.
#pragma once

#include <cstddef>
#include <string_view>

namespace zev::kernel {

inline constexpr int kNoGuard = -1;

// Guards [begin, begin + size) until UnguardMappedView; the name is kept for the lines (cut to
// fit). A writable view (a private copy-on-write mapping) gets writable zeros. Gives the guard's
// slot, or kNoGuard when every slot is taken or the handler could not be installed (the view
// then works as a plain mapping).
int GuardMappedView(const void* begin, size_t size, std::string_view name, bool writable = false);

// Ends a guard before its view is unmapped; logs the file's name when pages of it were lost.
// kNoGuard does nothing.
void UnguardMappedView(int slot);

}  // namespace zev::kernel
