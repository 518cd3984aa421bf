// The graphics system: what a GPU plugin gives the application. It prepares presentation for the
// application's windows, hands out the window's presenter and the source of immediate drawers
// (the back end the overlay layer renders through), and keeps the title's shader storage.
//
// Threads: Setup runs on the UI thread before any window exists. The presenter is attached to a
// window on the UI thread (ui::Window::SetPresenter); frames are presented from one presenting
// thread (the title's main thread), see runtime/ui/presenter.h.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace zev::ui {
class ImmediateDrawer;
class Presenter;
class WindowedAppContext;
}  // namespace zev::ui

namespace zev::gpu {

// Statuses of the graphics system; 0x40000000 and above is a failure.
inline constexpr uint32_t kStatusSuccess = 0;
inline constexpr uint32_t kStatusUnsuccessful = 0xC0000001;
inline constexpr uint32_t kStatusNotSupported = 0xC00000BB;

inline constexpr bool StatusFailed(uint32_t status) { return status >= 0x40000000; }

// Creates immediate drawers that render with the graphics system's API.
class ImmediateDrawerSource {
 public:
  virtual ~ImmediateDrawerSource() = default;
  // A new drawer, or none when the graphics system cannot draw (for example before Setup).
  virtual std::unique_ptr<ui::ImmediateDrawer> CreateImmediateDrawer() = 0;
};

class GraphicsSystem {
 public:
  GraphicsSystem() = default;
  virtual ~GraphicsSystem() = default;
  GraphicsSystem(const GraphicsSystem&) = delete;
  GraphicsSystem& operator=(const GraphicsSystem&) = delete;

  // The plugin name it was loaded under ("gl").
  virtual std::string_view name() const = 0;

  // Prepares presentation for the windows of this application context (loads the driver, asks for
  // windows that can carry its surface). UI thread, before the window is created. A status of
  // 0x40000000 or above means the graphics system cannot present.
  virtual uint32_t Setup(ui::WindowedAppContext& context) = 0;
  // After a failed Setup: what it could not do and what the player can try, for the one line
  // that reports it; empty when there is nothing to add to the status.
  virtual std::string setup_failure() const { return {}; }

  // The presenter of the application's window; none before a successful Setup. Owned here.
  virtual ui::Presenter* presenter() = 0;

  // The source of immediate drawers; none when this graphics system has none. Owned here.
  virtual ImmediateDrawerSource* immediate_drawer_source() = 0;

  // Opens (creating when needed) the title's shader storage under cache_root; blocking waits
  // until stored shaders are ready. Failures are logged and leave the storage unused.
  virtual void InitializeShaderStorage(const std::filesystem::path& cache_root, uint32_t title_id,
                                       bool blocking) = 0;
};

}  // namespace zev::gpu
