#include "runtime/ui/imgui_drawer.h"

#include <SDL2/SDL.h>
#include <imgui_internal.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "runtime/ui/immediate_drawer.h"

namespace zev::ui {
namespace {

// The key map of this ImGui version: ImGui keys to SDL scancodes (io.KeysDown is indexed by
// scancode).
void MapKeys(ImGuiIO& io) {
  io.KeyMap[ImGuiKey_Tab] = SDL_SCANCODE_TAB;
  io.KeyMap[ImGuiKey_LeftArrow] = SDL_SCANCODE_LEFT;
  io.KeyMap[ImGuiKey_RightArrow] = SDL_SCANCODE_RIGHT;
  io.KeyMap[ImGuiKey_UpArrow] = SDL_SCANCODE_UP;
  io.KeyMap[ImGuiKey_DownArrow] = SDL_SCANCODE_DOWN;
  io.KeyMap[ImGuiKey_PageUp] = SDL_SCANCODE_PAGEUP;
  io.KeyMap[ImGuiKey_PageDown] = SDL_SCANCODE_PAGEDOWN;
  io.KeyMap[ImGuiKey_Home] = SDL_SCANCODE_HOME;
  io.KeyMap[ImGuiKey_End] = SDL_SCANCODE_END;
  io.KeyMap[ImGuiKey_Insert] = SDL_SCANCODE_INSERT;
  io.KeyMap[ImGuiKey_Delete] = SDL_SCANCODE_DELETE;
  io.KeyMap[ImGuiKey_Backspace] = SDL_SCANCODE_BACKSPACE;
  io.KeyMap[ImGuiKey_Space] = SDL_SCANCODE_SPACE;
  io.KeyMap[ImGuiKey_Enter] = SDL_SCANCODE_RETURN;
  io.KeyMap[ImGuiKey_Escape] = SDL_SCANCODE_ESCAPE;
  io.KeyMap[ImGuiKey_KeyPadEnter] = SDL_SCANCODE_KP_ENTER;
  io.KeyMap[ImGuiKey_A] = SDL_SCANCODE_A;
  io.KeyMap[ImGuiKey_C] = SDL_SCANCODE_C;
  io.KeyMap[ImGuiKey_V] = SDL_SCANCODE_V;
  io.KeyMap[ImGuiKey_X] = SDL_SCANCODE_X;
  io.KeyMap[ImGuiKey_Y] = SDL_SCANCODE_Y;
  io.KeyMap[ImGuiKey_Z] = SDL_SCANCODE_Z;
}

double NowSeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

ImGuiDrawer::ImGuiDrawer(Window* window, uint32_t z_order, FontAtlasCallback font_atlas_callback,
                         StyleCallback style_callback)
    : window_(window), z_order_(z_order) {
  ImGuiContext* previous = ImGui::GetCurrentContext();
  context_ = ImGui::CreateContext();
  ImGui::SetCurrentContext(context_);
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // dialog placement is not kept between runs
  io.LogFilename = nullptr;
  io.BackendPlatformName = "zev_sdl";
  // A focused dialog claims the keyboard (io.WantCaptureKeyboard), which keeps the title's input
  // off while the player types or navigates in an overlay.
  io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard | ImGuiConfigFlags_NoMouseCursorChange;
  MapKeys(io);
  ImGui::StyleColorsDark();
  if (font_atlas_callback) font_atlas_callback(*io.Fonts);
  // The atlas is built now so frames can start with no renderer attached.
  unsigned char* pixels = nullptr;
  int atlas_width = 0;
  int atlas_height = 0;
  io.Fonts->GetTexDataAsRGBA32(&pixels, &atlas_width, &atlas_height);
  if (style_callback) style_callback(ImGui::GetStyle(), runtime_style_);
  io.FontGlobalScale = runtime_style_.font_scale;
  ImGui::SetCurrentContext(previous);
  if (window_) window_->AddInputListener(this, z_order_);
}

ImGuiDrawer::~ImGuiDrawer() {
  if (window_) window_->RemoveInputListener(this);
  SetPresenter(nullptr);
  std::lock_guard lock(mutex_);
  for (ImGuiDialog* d : dialogs_) d->attached_ = false;
  dialogs_.clear();
  ImGuiContext* previous = ImGui::GetCurrentContext();
  ImGui::SetCurrentContext(context_);
  if (immediate_drawer_) immediate_drawer_->ShutdownImGui();
  ImGui::DestroyContext(context_);
  if (previous != context_) ImGui::SetCurrentContext(previous);
}

void ImGuiDrawer::SetPresenter(Presenter* presenter) {
  if (presenter_ == presenter) return;
  if (presenter_) presenter_->RemoveUIDrawer(this);
  presenter_ = presenter;
  if (presenter_) presenter_->AddUIDrawer(this, static_cast<int>(z_order_));
}

void ImGuiDrawer::SetImmediateDrawer(ImmediateDrawer* drawer) {
  std::lock_guard lock(mutex_);
  if (immediate_drawer_ && immediate_drawer_ != drawer) {
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(context_);
    immediate_drawer_->ShutdownImGui();
    ImGui::SetCurrentContext(previous);
  }
  immediate_drawer_ = drawer;
}

// Reads the record directly: ImGui's current context is a process-wide pointer that only the
// holder of the lock may switch.
ImGuiIO& ImGuiDrawer::GetIO() { return context_->IO; }

bool ImGuiDrawer::WantsInputCapture() const {
  std::lock_guard lock(mutex_);
  return const_cast<ImGuiDrawer*>(this)->GetIO().WantCaptureKeyboard;
}

bool ImGuiDrawer::HasDialogs() const {
  std::lock_guard lock(mutex_);
  return !dialogs_.empty();
}

void ImGuiDrawer::AddDialog(ImGuiDialog* dialog) {
  std::lock_guard lock(mutex_);
  // Frames are drawn only while a dialog is up: presses made before it are not its.
  if (dialogs_.empty()) {
    inputs_.ForgetOwed();
    typed_.clear();
  }
  dialogs_.push_back(dialog);
}

void ImGuiDrawer::RemoveDialog(ImGuiDialog* dialog) {
  std::lock_guard lock(mutex_);
  std::erase(dialogs_, dialog);
}

void ImGuiDrawer::Draw(uint32_t width, uint32_t height) {
  std::lock_guard lock(mutex_);
  if (dialogs_.empty() || width == 0 || height == 0) return;
  ImGuiContext* previous = ImGui::GetCurrentContext();
  ImGui::SetCurrentContext(context_);
  ImGuiIO& io = ImGui::GetIO();
  io.DisplaySize = ImVec2(static_cast<float>(width), static_cast<float>(height));
  io.DisplayFramebufferScale = ImVec2(1.0f, 1.0f);
  const double now = NowSeconds();
  io.DeltaTime = last_draw_time_ > 0.0 && now > last_draw_time_
                     ? static_cast<float>(now - last_draw_time_)
                     : 1.0f / 60.0f;
  last_draw_time_ = now;
  // Every press since the last frame counts, however short and however many: one per frame.
  inputs_.Sample();
  for (size_t i = 0; i < kKeys; ++i) io.KeysDown[i] = inputs_.shown(i);
  for (size_t i = 0; i < kMouseButtons; ++i) io.MouseDown[i] = inputs_.shown(kKeys + i);
  if (immediate_drawer_) immediate_drawer_->PrepareImGuiFrame();
  ImGui::NewFrame();
  // A copy: a dialog's draw may not change the list, but keep the loop independent of it.
  for (ImGuiDialog* dialog : std::vector(dialogs_)) dialog->OnDraw(io);
  // A focused window counts as claiming the keyboard. ImGui may leave focus on its implicit
  // fallback window, on a closed dialog or on one that takes no input; none of those should keep
  // input from the title.
  if (ImGuiWindow* nav = context_->NavWindow;
      nav &&
      (!nav->Active || nav->IsFallbackWindow || (nav->Flags & ImGuiWindowFlags_NoNavInputs))) {
    ImGui::FocusWindow(nullptr);
  }
  typed_.clear();
  ImGui::Render();
  if (immediate_drawer_) immediate_drawer_->RenderImGui(ImGui::GetDrawData());
  ImGui::SetCurrentContext(previous);
}

void ImGuiDrawer::OnKeyDown(KeyEvent& e) { FeedEvent(e.sdl_event); }
void ImGuiDrawer::OnKeyUp(KeyEvent& e) { FeedEvent(e.sdl_event); }
void ImGuiDrawer::OnKeyChar(KeyEvent& e) { FeedEvent(e.sdl_event); }
void ImGuiDrawer::OnMouse(MouseEvent& e) { FeedEvent(e.sdl_event); }

namespace {

// Whether a key press is one the dialogs read as a key. A letter, digit or sign typed without
// Ctrl, Alt or Super is text (it arrives as a text event too): its presses are not kept for
// later, so typing never holds up a Backspace or Return behind it.
bool CountsAsKeyPress(SDL_Scancode scancode, uint16_t mod) {
  const bool text = (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_0) ||
                    (scancode >= SDL_SCANCODE_MINUS && scancode <= SDL_SCANCODE_SLASH);
  return !text || (mod & (KMOD_CTRL | KMOD_ALT | KMOD_GUI)) != 0;
}

}  // namespace

void ImGuiDrawer::FeedEvent(const SDL_Event* event) {
  if (!event) return;
  std::lock_guard lock(mutex_);
  ImGuiContext* previous = ImGui::GetCurrentContext();
  ImGui::SetCurrentContext(context_);
  ImGuiIO& io = ImGui::GetIO();
  switch (event->type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      const int scancode = event->key.keysym.scancode;
      Type({event->type == SDL_KEYDOWN ? TypedEvent::Kind::kKeyDown : TypedEvent::Kind::kKeyUp,
            event->key.repeat != 0, scancode, 0});
      if (scancode >= 0 && static_cast<size_t>(scancode) < kKeys) {
        if (event->type == SDL_KEYDOWN) {
          inputs_.Press(static_cast<size_t>(scancode),
                        CountsAsKeyPress(event->key.keysym.scancode, event->key.keysym.mod));
        } else {
          inputs_.Release(static_cast<size_t>(scancode));
        }
      }
      const uint16_t mod = event->key.keysym.mod;
      io.KeyShift = (mod & KMOD_SHIFT) != 0;
      io.KeyCtrl = (mod & KMOD_CTRL) != 0;
      io.KeyAlt = (mod & KMOD_ALT) != 0;
      io.KeySuper = (mod & KMOD_GUI) != 0;
      break;
    }
    case SDL_TEXTINPUT:
      io.AddInputCharactersUTF8(event->text.text);
      for (const char *text = event->text.text,
                      *end = text + strnlen(text, sizeof event->text.text);
           text < end;) {
        unsigned int c = 0;
        const int bytes = ImTextCharFromUtf8(&c, text, end);
        if (bytes <= 0) break;
        text += bytes;
        if (c != 0 && c <= IM_UNICODE_CODEPOINT_MAX) {
          Type({TypedEvent::Kind::kText, false, 0, static_cast<ImWchar>(c)});
        }
      }
      break;
    case SDL_MOUSEMOTION:
      io.MousePos =
          ImVec2(static_cast<float>(event->motion.x), static_cast<float>(event->motion.y));
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      const int button = event->button.button == SDL_BUTTON_LEFT     ? 0
                         : event->button.button == SDL_BUTTON_RIGHT  ? 1
                         : event->button.button == SDL_BUTTON_MIDDLE ? 2
                                                                     : -1;
      io.MousePos =
          ImVec2(static_cast<float>(event->button.x), static_cast<float>(event->button.y));
      if (button >= 0) {
        if (event->type == SDL_MOUSEBUTTONDOWN) {
          inputs_.Press(kKeys + static_cast<size_t>(button));
        } else {
          inputs_.Release(kKeys + static_cast<size_t>(button));
        }
      }
      break;
    }
    case SDL_MOUSEWHEEL:
      io.MouseWheel += static_cast<float>(event->wheel.y);
      io.MouseWheelH += static_cast<float>(event->wheel.x);
      break;
    default:
      break;
  }
  ImGui::SetCurrentContext(previous);
}

void ImGuiDrawer::Type(const TypedEvent& event) {
  // Frames are drawn only while a dialog is up: keys typed without one are nobody's.
  if (dialogs_.empty() || typed_.size() >= kMaxTyped) return;
  typed_.push_back(event);
}

ImGuiDialog::ImGuiDialog(ImGuiDrawer* drawer) : drawer_(drawer) {}

const std::vector<TypedEvent>& ImGuiDialog::typed() const {
  static const std::vector<TypedEvent> kNone;
  return drawer_ != nullptr ? drawer_->typed() : kNone;
}

void ImGuiDialog::Attach() {
  if (attached_ || !drawer_) return;
  drawer_->AddDialog(this);
  attached_ = true;
}

ImGuiDialog::~ImGuiDialog() { Detach(); }

void ImGuiDialog::Detach() {
  if (!attached_ || !drawer_) return;
  drawer_->RemoveDialog(this);
  attached_ = false;
}

}  // namespace zev::ui
