// The application framework class: owns the runtime configuration, the folders, logging, the
// window, overlays and the runtime, and drives start-up and both shutdown paths.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "app/path_config.h"
#include "runtime/core/ppc_image_info.h"
#include "runtime/logging/log_capture_sink.h"
#include "runtime/ui/windowed_app.h"

namespace zev {

class ZevApp : public ui::WindowedApp {
 public:
  using ResumeCallback = std::function<void(PathConfig)>;

  ZevApp(ui::WindowedAppContext& context, std::string name, const PPCImageInfo& image_info,
         std::string usage = {});
  ~ZevApp() override;

  bool OnInitialize() override;
  void OnDestroy() override;

  const PathConfig& path_config() const { return path_config_; }
  const std::shared_ptr<LogCaptureSink>& log_sink() const { return log_sink_; }
  bool closing() const { return closing_.load(); }

 protected:
  // Hook points; each does nothing here. Listed in the order a run reaches them.
  virtual void OnEditPaths(PathConfig& /*paths*/) {}
  virtual void OnLoggingReady() {}
  // Start gate: the paths to start with now, or none to defer the start until the subclass calls
  // the resume callback on the UI thread.
  virtual std::optional<PathConfig> OnStartGate(const PathConfig& paths, ResumeCallback /*resume*/) {
    return paths;
  }

  // The steps of OnInitialize.
  virtual bool SetupEnvironment();
  virtual bool SetupPresentation();
  virtual bool ConstructRuntime(PathConfig paths);
  virtual void LaunchModule();

  ResumeCallback MakeResumeCallback();

 private:
  PPCImageInfo image_info_;
  PathConfig path_config_;
  std::filesystem::path runtime_roots_[5];
  std::atomic<bool> closing_{false};
  std::shared_ptr<LogCaptureSink> log_sink_;
  std::filesystem::path config_path_;
};

}  // namespace zev
