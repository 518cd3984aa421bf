// The console's music player, as far as the title asks it.
#pragma once

#include <atomic>
#include <cstdint>

namespace zev::kernel {

// Whether the title controls background-music playback: always yes here (there is no system
// music player), so *title_has_control = 1. Gives 0 (success), 87 for a null pointer, or 1627
// with 0 written when music_player_query_fails is set. Keeps no state, so any thread may ask at
// any time.
uint32_t XMPTitleHasPlaybackControl(int32_t* title_has_control);

// The player's change word: it moves on whenever the answer above may have changed (the fault
// flag set while the program runs), so an asker sleeps on it (WaitOnAddress) instead of asking on
// a clock. A wake may come without a change; the asker asks again either way.
std::atomic<uint32_t>* XMPControlChanges();
// Moves the change word on and wakes its sleepers: any thread, no lock. Also how an asker's owner
// wakes it to look at something else (its stop).
void XMPNotifyControlChange();

// The player's packets: 512 frames of 16-bit stereo.
inline constexpr uint32_t kMusicPacketBytes = 2048;

// Where the player hands its packets: callback(context, packet of kMusicPacketBytes). A null
// callback takes the route away. The packet is the player's until the callback returns.
using MusicPacketCallback = void (*)(void* context, const void* packet);
void XMPSetMusicCallback(MusicPacketCallback callback, void* context);

// One step of the player: hands its current packet to the callback, when one is set. No user
// music plays here, so the packet is silence. The player has no thread of its own: its owner
// steps it (the title's audio engine, once per frame). Gives 1 when a callback took a packet.
uint32_t XMPStepMusic();

}  // namespace zev::kernel
