// The platform audio output the runtime hands to the title's audio engine. This is its first form:
// it owns the host audio subsystem; voices and the output device come with the audio engine.
#pragma once

#include <memory>
#include <string>

namespace zev::core {
class Runtime;
}

namespace zev::audio {

class AudioSystem {
 public:
  AudioSystem() = default;
  virtual ~AudioSystem() = default;
  AudioSystem(const AudioSystem&) = delete;
  AudioSystem& operator=(const AudioSystem&) = delete;

  // The host driver in use ("pulseaudio", "dummy", ...).
  virtual const std::string& driver_name() const = 0;
};

namespace sdl {

class SDLAudioSystem final : public AudioSystem {
 public:
  // Starts SDL's audio subsystem. None (logged) when no audio driver can start; the title then
  // runs silent. The runtime is the dispatcher through which audio callbacks reach the title.
  static std::unique_ptr<AudioSystem> Create(core::Runtime* runtime);
  ~SDLAudioSystem() override;

  const std::string& driver_name() const override { return driver_name_; }

 private:
  explicit SDLAudioSystem(std::string driver_name) : driver_name_(std::move(driver_name)) {}
  std::string driver_name_;
};

}  // namespace sdl
}  // namespace zev::audio
