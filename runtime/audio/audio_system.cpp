#include "runtime/audio/audio_system.h"

#include <SDL2/SDL.h>

#include "runtime/audio/sound_libraries.h"
#include "runtime/logging/logging.h"

namespace zev::audio::sdl {
namespace {

uint16_t apu_log_category() {
  static const uint16_t id = RegisterLogCategory("apu");
  return id;
}

}  // namespace

std::unique_ptr<AudioSystem> SDLAudioSystem::Create(core::Runtime* /*runtime*/) {
  QuietSoundLibraries();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    // The sound engine says once that there is no sound when it cannot open its device.
    ZEV_LOG_DEBUG(apu_log_category(), "No audio output: {}", SDL_GetError());
    return nullptr;
  }
  const char* driver = SDL_GetCurrentAudioDriver();
  ZEV_LOG_DEBUG(apu_log_category(), "Audio driver: {}", driver ? driver : "(none)");
  return std::unique_ptr<AudioSystem>(new SDLAudioSystem(driver ? driver : ""));
}

SDLAudioSystem::~SDLAudioSystem() { SDL_QuitSubSystem(SDL_INIT_AUDIO); }

}  // namespace zev::audio::sdl
