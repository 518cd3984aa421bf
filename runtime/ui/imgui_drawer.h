// The overlay layer: one Dear ImGui context drawn over the title's frame at every present, with
// the dialogs (debug overlay, console, settings, achievements) that live in it.
//
// Threads: input arrives on the UI thread (as an input listener of the window); drawing happens
// on the presenting thread (as a UI drawer of the presenter). One lock guards the ImGui context
// and the dialog list; dialogs are created and destroyed on the UI thread.
#pragma once

#include <imgui.h>

#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "runtime/base/press_sampler.h"
#include "runtime/ui/presenter.h"
#include "runtime/ui/window.h"

namespace zev::ui {

class ImGuiDialog;
class ImmediateDrawer;

// A key going down or up, or a character typed, as the keyboard sent it.
struct TypedEvent {
  enum class Kind : uint8_t { kKeyDown, kKeyUp, kText };
  Kind kind = Kind::kKeyDown;
  bool repeat = false;  // a key's auto-repeat
  int scancode = 0;     // keys: the SDL scancode
  ImWchar character = 0;  // text
};

// A window that only shows: never focused, never takes input, so it never keeps input from the
// title (the debug overlay, the achievement toast).
inline constexpr ImGuiWindowFlags kPassiveWindowFlags =
    ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize |
    ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav |
    ImGuiWindowFlags_NoInputs;

// Places the next window the first time it appears; position and size are fractions of the
// display.
inline void PlaceNextWindowOnFirstUse(const ImGuiIO& io, float x, float y, float width,
                                      float height) {
  ImGui::SetNextWindowPos(ImVec2(io.DisplaySize.x * x, io.DisplaySize.y * y),
                          ImGuiCond_FirstUseEver);
  ImGui::SetNextWindowSize(ImVec2(io.DisplaySize.x * width, io.DisplaySize.y * height),
                           ImGuiCond_FirstUseEver);
}

// The runtime's look for its dialogs, next to ImGui's own style.
struct ImGuiRuntimeStyle {
  float font_scale = 1.0f;
  ImVec4 accent_color = ImVec4(0.35f, 0.85f, 1.0f, 1.0f);
  ImVec4 warning_color = ImVec4(1.0f, 0.8f, 0.3f, 1.0f);
  ImVec4 error_color = ImVec4(1.0f, 0.4f, 0.4f, 1.0f);
};

class ImGuiDrawer : public UIDrawer, public WindowInputListener {
 public:
  using FontAtlasCallback = std::function<void(ImFontAtlas& atlas)>;
  using StyleCallback = std::function<void(ImGuiStyle& style, ImGuiRuntimeStyle& runtime_style)>;

  // Joins the window's input listeners at z_order. The callbacks run when the ImGui context is
  // built (here) and may be empty.
  ImGuiDrawer(Window* window, uint32_t z_order, FontAtlasCallback font_atlas_callback = {},
              StyleCallback style_callback = {});
  ~ImGuiDrawer() override;
  ImGuiDrawer(const ImGuiDrawer&) = delete;
  ImGuiDrawer& operator=(const ImGuiDrawer&) = delete;

  // Draws at the presents of this presenter (none: not drawn).
  void SetPresenter(Presenter* presenter);
  // The back end that renders the draw lists (none: the frame is built but not rendered).
  void SetImmediateDrawer(ImmediateDrawer* drawer);

  // The ImGui IO record. Read it under mutex() when drawing may be running.
  ImGuiIO& GetIO();
  // Whether the overlay layer claims the keyboard and pads (a focused dialog or a text field),
  // as of the last drawn frame.
  bool WantsInputCapture() const;
  const ImGuiRuntimeStyle& runtime_style() const { return runtime_style_; }

  bool HasDialogs() const;
  std::mutex& mutex() const { return mutex_; }

  // The keys and characters typed since the last frame, in the order they were typed (the key
  // state above shows at most one press a frame, and ImGui's characters come apart from the
  // keys). Read it while drawing.
  const std::vector<TypedEvent>& typed() const { return typed_; }

  // UIDrawer: one ImGui frame with every dialog.
  void Draw(uint32_t width, uint32_t height) override;

  // WindowInputListener: every event is passed on to ImGui; none is marked handled, so the key
  // binds keep working while a dialog is open.
  void OnKeyDown(KeyEvent& e) override;
  void OnKeyUp(KeyEvent& e) override;
  void OnKeyChar(KeyEvent& e) override;
  void OnMouse(MouseEvent& e) override;

 private:
  friend class ImGuiDialog;
  void AddDialog(ImGuiDialog* dialog);
  void RemoveDialog(ImGuiDialog* dialog);
  void FeedEvent(const SDL_Event* event);
  void Type(const TypedEvent& event);  // mutex_ held

  Window* window_;
  uint32_t z_order_;
  Presenter* presenter_ = nullptr;
  ImmediateDrawer* immediate_drawer_ = nullptr;
  ImGuiContext* context_ = nullptr;
  double last_draw_time_ = 0.0;
  // Keys (by scancode, as io.KeysDown) and then the three mouse buttons, sampled into the IO
  // record at each frame; one sampler, so their presses keep the order they were made in.
  static constexpr size_t kKeys = sizeof(ImGuiIO::KeysDown) / sizeof(bool);
  static constexpr size_t kMouseButtons = 3;
  PressSampler inputs_{kKeys + kMouseButtons};
  // Beyond this a frame's keys are mashing, as for the sampler's presses.
  static constexpr size_t kMaxTyped = 256;
  std::vector<TypedEvent> typed_;
  ImGuiRuntimeStyle runtime_style_;
  std::vector<ImGuiDialog*> dialogs_;
  mutable std::mutex mutex_;
};

// A dialog in the overlay layer. It joins the drawer once built and leaves when destroyed: the
// most-derived class calls Attach() last in its constructor and Detach() first in its destructor,
// so the presenting thread never draws a half-built or half-destroyed dialog.
class ImGuiDialog {
 public:
  explicit ImGuiDialog(ImGuiDrawer* drawer);
  virtual ~ImGuiDialog();
  ImGuiDialog(const ImGuiDialog&) = delete;
  ImGuiDialog& operator=(const ImGuiDialog&) = delete;

  ImGuiDrawer* imgui_drawer() const { return drawer_; }
  // The frame's keys and characters in the order typed (none without a drawer); see
  // ImGuiDrawer::typed.
  const std::vector<TypedEvent>& typed() const;

 protected:
  friend class ImGuiDrawer;
  // Draws the dialog into the current ImGui frame. Presenting thread, under the drawer's lock.
  virtual void OnDraw(ImGuiIO& io) = 0;
  // Joins the drawer (none given: nothing). Idempotent.
  void Attach();
  // Leaves the drawer; waits for a draw in progress. Idempotent.
  void Detach();

 private:
  ImGuiDrawer* drawer_;
  bool attached_ = false;
};

}  // namespace zev::ui
