// Which input system the pad service asks: the newest one alive.
#include <mutex>
#include <shared_mutex>
#include <vector>

#include "runtime/input/input_system.h"

namespace zev::input {
namespace {

// The lock keeps the system alive during a call of the pad service.
struct Current {
  std::shared_mutex mutex;
  std::vector<InputSystem*> systems;  // oldest first
};

Current& current() {
  static Current* c = new Current();
  return *c;
}

}  // namespace

InputSystem::InputSystem() {
  auto& c = current();
  std::unique_lock lock(c.mutex);
  c.systems.push_back(this);
}

InputSystem::~InputSystem() { Withdraw(); }

void InputSystem::Withdraw() {
  auto& c = current();
  std::unique_lock lock(c.mutex);
  std::erase(c.systems, this);
}

void WithCurrentInputSystem(void (*fn)(void* context, InputSystem* system), void* context) {
  auto& c = current();
  std::shared_lock lock(c.mutex);
  fn(context, c.systems.empty() ? nullptr : c.systems.back());
}

}  // namespace zev::input
