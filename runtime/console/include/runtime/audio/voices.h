// The console's audio stack as the title's audio engine sees it: the voice engine (voices that
// send their channels through a map at a level into a destination, submixes, the output), its
// spin lock, and the effect-object protocol through which the stack calls the engine back once
// per processing pass of 256 frames at 48000 Hz. One stack exists at a time.
//
// Behind it the runtime renders each pass into a 6-channel sum (front left, front right, centre,
// low-frequency, rear left, rear right; channel-planar) and downmixes it to the device: an SDL
// device (flag audio_output=sdl, the default), a real-time null clock (audio_output=null, and the
// fallback whenever the device fails or is lost), or an offline stack the caller steps.
#pragma once

#include <cstdint>

namespace zev::audio {

inline constexpr uint32_t kStackSampleRate = 48000;
inline constexpr uint32_t kPassFrames = 256;
inline constexpr uint32_t kStackChannels = 6;
inline constexpr uint32_t kMaxVoiceChannels = 8;
// xaudio_lock codes.
inline constexpr uint32_t kLockTake = 0x10001;
inline constexpr uint32_t kLockRelease = 0x10003;
// Results.
inline constexpr int32_t kVoiceOk = 0;
inline constexpr int32_t kVoiceFail = static_cast<int32_t>(0x80004005u);
inline constexpr uint32_t kOutOfMemory = 0x8007000Eu;

struct Voice;

// What a voice's pass buffer holds: channel_count planar blocks of kPassFrames floats.
struct VoiceFormat {
  uint8_t channel_count = 0;
  uint32_t frames = 0;
  float* buffer = nullptr;
};

// An effect object of the engine, run by the stack on its own thread once per pass of the voice
// that carries it, under the stack lock: it reads and writes the voice's pass buffer (found with
// xaudio_voice_get_format), which the stack clears before a source voice's pass. The stack holds
// one reference while the voice lives.
class VoiceEffect {
 public:
  virtual ~VoiceEffect() = default;
  virtual uint32_t effect_add_ref() = 0;
  virtual uint32_t effect_release() = 0;
  virtual void effect_process(Voice* voice) = 0;
  // Parameters by index; kVoiceOk or kVoiceFail. Called under the stack lock.
  virtual int32_t effect_set_parameter(uint32_t index, const void* value) = 0;
  virtual int32_t effect_get_parameter(uint32_t index, void* value) = 0;
};

// Where a voice's channels go: entry i sends input channel input_of[i] to output channel
// output_of[i] of the destination, times level. A channel named twice is summed twice. A null
// destination is the stack's output.
struct VoiceSend {
  Voice* destination = nullptr;
  uint8_t count = 0;
  uint8_t input_of[kMaxVoiceChannels] = {};
  uint8_t output_of[kMaxVoiceChannels] = {};
  float level = 1.0f;
};

// State of a voice: bit kVoiceWantsPacket set while it can take a packet.
inline constexpr uint8_t kVoiceWantsPacket = 0x20;
struct VoiceState {
  uint8_t status = 0;
  uint32_t packets_queued = 0;
};
// The largest packet a voice takes (512 16-bit stereo frames).
inline constexpr uint32_t kMaxPacketBytes = 2048;
struct VoicePacket {
  const void* data = nullptr;
  uint32_t bytes = 0;
};

// Opens the stack the audio_output flag names (falling back to the null clock, with one
// warning, when the device cannot be opened). kVoiceOk, or kVoiceFail when a stack is open.
int32_t xaudio_initialize(uint32_t output_channels);
// Opens the offline stack instead: nothing plays until xaudio_offline_render is called.
int32_t xaudio_initialize_offline(uint32_t device_channels);
// Stops the stack's threads and device and destroys every voice (their effects released).
void xaudio_shutdown();
// A thread that did not end (its owner missed the join) may still reach the open stack's voices:
// the next shutdown stops the device and the stack's threads as ever, but leaves the voices and
// their effects to the process's end (logged once) instead of destroying them.
void xaudio_leave_voices();
bool xaudio_is_open();

Voice* xaudio_get_output_object();
// A source voice: its effect fills its pass buffer each pass. Null when no stack is open, the
// channel count is not 1..8, or the audio_voice_fails_at fault is injected into it.
Voice* xaudio_create_voice(uint32_t channels, uint32_t sample_rate, const VoiceSend& send,
                           VoiceEffect* effect);
// A submix: its inputs are summed into it, then its effect runs, then it is sent on.
Voice* xaudio_create_submix(uint32_t channels, uint32_t sample_rate, const VoiceSend& send,
                            VoiceEffect* effect);
// Removes the voice (and every send into it) between passes; its effect is released.
void xaudio_voice_destroy(Voice* voice);
int32_t xaudio_voice_start(Voice* voice, uint32_t flags);
// Asks the voice to report its state afresh; kVoiceOk.
int32_t xaudio_voice_poll(Voice* voice, uint32_t flags);
int32_t xaudio_voice_get_state(Voice* voice, VoiceState* state);
// Queues one packet of 16-bit stereo frames for a voice without an effect (copied into the
// voice's fixed ring of four: kVoiceFail when it is full or the packet exceeds kMaxPacketBytes).
// Neither this nor xaudio_voice_get_state takes the stack lock; one thread submits at a time.
int32_t xaudio_voice_submit_packet(Voice* voice, const VoicePacket& packet);
// The environment values of a voice's reverb: twelve 32-bit words in the order of the I3DL2
// parameter set (levels in millibels, times in seconds, diffusion and density in percent).
struct ReverbEnvironment {
  int32_t room;
  int32_t room_hf;
  float room_rolloff_factor;
  float decay_time;
  float decay_hf_ratio;
  int32_t reflections;
  float reflections_delay;
  int32_t reverb;
  float reverb_delay;
  float diffusion;
  float density;
  float hf_reference;
};
static_assert(sizeof(ReverbEnvironment) == 48);
// The value of an environment call: where the block is and its size in bytes.
struct VoiceParamBlock {
  const void* address = nullptr;
  uint32_t bytes = 0;
};
inline constexpr uint32_t kEnvironmentParamA = 1;
inline constexpr uint32_t kEnvironmentParamB = 1;
inline constexpr uint32_t kEnvironmentParamC = 3;

// (0, 3, 1): the effect's parameter 3 (a float); (0, 4, 2): its parameter 4 (a word); (1, 1, 3):
// the voice's reverb, value a VoiceParamBlock of one ReverbEnvironment. The first environment
// call gives the voice a reverb, which from then on replaces its pass with the wet signal;
// values out of range are clamped, a block of the wrong size or with a value that is not a
// number is refused (kVoiceFail, logged once). Under the stack lock.
int32_t xaudio_voice_set_param(Voice* voice, uint32_t a, uint32_t b, uint32_t c,
                               const void* value);
int32_t xaudio_voice_get_format(Voice* voice, VoiceFormat* format);
// Takes or releases the stack's spin lock (the lock a pass holds), a take and its release on
// one thread (nested pairs allowed). A take holds the stack open: a shutdown meanwhile waits for
// the release, and the release always unlocks what its take locked. A take while no stack is
// open locks nothing, and its release does nothing. A thread that ends holding the lock lets go.
void xaudio_lock(uint32_t code);

// Offline stack: renders frames (a multiple of kPassFrames) into interleaved device-layout
// floats. False when the offline stack is not open.
bool xaudio_offline_render(float* interleaved, uint32_t frames);
// Lockstep capture, a test hook: true when the virtual clock runs and audio_capture_wav names a
// file. The title then opens the offline stack and renders, on its own thread once per frame, the
// passes xaudio_lockstep_passes_due names, so the captured WAV depends on the frames alone (so
// many samples per frame, no device timing).
bool xaudio_lockstep_requested();
// Whole passes the virtual clock has run past since the stack opened, less those rendered; 0
// without an offline stack. With exit_after_frames the clock counts only up to that frame's
// present, and the capture file is closed (whole on disk) once its passes are rendered: the
// host stops the title the frame after, whose passes must not show in the file.
uint32_t xaudio_lockstep_passes_due();
// Device layout channels (2 or 6) of the open stack; 0 when none.
uint32_t xaudio_device_channels();
// The passes the open stack's back end renders at each of its wakes: the device's period (its
// frames a callback, audio_device_frames, in whole passes), which the null clock keeps too; 1
// for an offline stack (its caller asks pass by pass); 0 when none is open. A producer that
// refills what one wake took wakes once per period.
uint32_t xaudio_passes_per_wake();
// Whether the open stack plays in real time (its device, or the null clock standing in for it);
// false for an offline stack or none.
bool xaudio_realtime();

// Statistics of the open stack.
struct StackStatistics {
  uint64_t passes = 0;          // passes rendered, whatever the back end
  uint64_t device_frames = 0;   // frames handed to the device
  uint32_t device_losses = 0;
  uint32_t reopens = 0;
  uint32_t failed_tries = 0;    // tries to open the device again that failed
  bool on_null_clock = false;
  // Steady-clock nanoseconds at which the device was first handed a sample other than
  // silence; 0 until then.
  uint64_t first_sound_ns = 0;
  uint32_t voices = 0;  // voices and submixes alive, the output apart
};
StackStatistics xaudio_statistics();
// The longest any pass waited for the stack lock since the last call, in nanoseconds.
uint64_t xaudio_take_longest_lock_wait_ns();
// Tests and tools: behave as if the device had been removed.
void xaudio_inject_device_loss();

// DebugBreak: stops in an attached debugger and returns; does nothing when none is attached.
void DebugBreakIfDebugged();

}  // namespace zev::audio
