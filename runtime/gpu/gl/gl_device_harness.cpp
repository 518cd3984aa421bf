/*
 * Creates a device on one of three back ends and reads its back buffer. Create prepares what the
 * chosen back end needs, a window and context or a recording, and then makes the device over it
 * with the same parameters in each case. A failed step returns early, and the destructor releases
 * whatever was made by then.
 */
#include "runtime/gpu/gl/gl_device_harness.h"

#include "runtime/gpu/gl/gl_device.h"

namespace zev::gpu::gl {

std::unique_ptr<DeviceHarness> DeviceHarness::Create(HarnessBackend backend, uint32_t width,
                                                     uint32_t height, std::string* error,
                                                     std::shared_ptr<ShaderStorage> shader_storage) {
  std::unique_ptr<DeviceHarness> h(new DeviceHarness());
  std::unique_ptr<DeviceBackend> b;
  if (backend == HarnessBackend::kGl) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      *error = std::string("SDL video: ") + SDL_GetError();
      return nullptr;
    }
    // SDL applies these attributes when it creates the window and context, so they must be set
    // before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    h->window_ = SDL_CreateWindow("device harness", SDL_WINDOWPOS_UNDEFINED,
                                  SDL_WINDOWPOS_UNDEFINED, static_cast<int>(width),
                                  static_cast<int>(height), SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (h->window_ == nullptr) {
      *error = std::string("SDL window: ") + SDL_GetError();
      return nullptr;
    }
    h->context_ = SDL_GL_CreateContext(h->window_);
    if (h->context_ == nullptr) {
      *error = std::string("GL context: ") + SDL_GetError();
      return nullptr;
    }
    // With no make_current and no presenter, the back end makes the context current through SDL
    // and swaps the window itself.
    b = CreateGlBackend(GlDeviceHost{h->window_, h->context_, {}, {}, std::move(shader_storage)});
  } else if (backend == HarnessBackend::kRecord) {
    h->recording_ = std::make_shared<record::Recording>();
    b = record::CreateRecordingBackend(h->recording_);
  } else {
    b = CreateNullBackend();
  }
  D3DPRESENT_PARAMETERS p{};
  p.BackBufferWidth = width;
  p.BackBufferHeight = height;
  p.BackBufferFormat = D3DFMT_A2R10G10B10;
  p.BackBufferCount = 2;
  p.PresentationInterval = D3DPRESENT_INTERVAL_ONE;
  p.FrontBufferFormat = D3DFMT_A2R10G10B10;
  const int32_t status = CreateDeviceWithBackend(std::move(b), p, &h->device_);
  if (status < 0) {
    *error = "device creation failed";
    return nullptr;
  }
  return h;
}

DeviceHarness::~DeviceHarness() {
  // The device goes first, while the context its GL objects live in still exists. The pointer is
  // null here when Create failed early.
  DestroyDevice(device_);
  if (context_ != nullptr) SDL_GL_DeleteContext(context_);
  if (window_ != nullptr) SDL_DestroyWindow(window_);
}

bool DeviceHarness::ReadBackBuffer(std::vector<float>* rgba) const {
  return ReadTarget(device_, device_->state->back_buffer, rgba);
}

}  // namespace zev::gpu::gl
