// Base of an application object: its context, name, usage text and positional options.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace zev::ui {

class WindowedAppContext;

class WindowedApp {
 public:
  WindowedApp(WindowedAppContext& context, std::string name, std::string usage = {})
      : context_(context), name_(std::move(name)), usage_(std::move(usage)) {}
  virtual ~WindowedApp() = default;
  WindowedApp(const WindowedApp&) = delete;
  WindowedApp& operator=(const WindowedApp&) = delete;

  // Prepares the application; false means the message loop does not run and the exit status is 1.
  virtual bool OnInitialize() = 0;
  // Runs after the message loop (or after a failed OnInitialize); tears down what exists.
  virtual void OnDestroy() {}

  WindowedAppContext& app_context() const { return context_; }
  const std::string& GetName() const { return name_; }
  const std::string& GetUsage() const { return usage_; }
  const std::vector<std::string>& GetPositionalOptions() const { return positional_options_; }
  const std::map<std::string, std::string>& options() const { return options_; }
  void SetOptions(std::map<std::string, std::string> options) { options_ = std::move(options); }

 protected:
  void SetPositionalOptions(std::vector<std::string> names) { positional_options_ = std::move(names); }

 private:
  WindowedAppContext& context_;
  std::string name_;
  std::string usage_;
  std::vector<std::string> positional_options_;
  std::map<std::string, std::string> options_;
};

}  // namespace zev::ui
