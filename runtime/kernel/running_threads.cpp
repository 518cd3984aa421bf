#include "runtime/kernel/running_threads.h"

#include <pthread.h>

#include <condition_variable>
#include <map>
#include <mutex>

namespace zev::kernel {
namespace {

// Never destroyed: a thread nobody waits for (its handle closed early) may end while the process
// exits, after the exit handlers ran, and still unlists itself and wakes the waiters here.
struct Registry {
  std::mutex mutex;
  std::condition_variable changed;
  // By listing id, which only grows, so iteration gives the oldest first.
  std::map<uint64_t, std::string> listed;
  uint64_t next_id = 1;
};

Registry& registry() {
  static Registry* const kept = new Registry;
  return *kept;
}

// The caller's listing (0: the caller is not a listed thread).
thread_local uint64_t own_id = 0;

void SetHostName(const std::string& name) {
  pthread_setname_np(pthread_self(), HostThreadName(name).c_str());
}

std::vector<std::string> OthersLocked() {
  std::vector<std::string> names;
  for (const auto& [id, name] : registry().listed) {
    if (id != own_id) names.push_back(name);
  }
  return names;
}

bool NoneButOwnLocked() {
  const std::map<uint64_t, std::string>& listed = registry().listed;
  return listed.empty() || (listed.size() == 1 && listed.count(own_id) == 1);
}

}  // namespace

std::string HostThreadName(const std::string& name) { return name.substr(0, 15); }

RunningThread::RunningThread(std::string name) {
  std::lock_guard lock(registry().mutex);
  id_ = registry().next_id++;
  registry().listed.emplace(id_, std::move(name));
}

RunningThread::~RunningThread() {
  {
    std::lock_guard lock(registry().mutex);
    registry().listed.erase(id_);
    if (own_id == id_) own_id = 0;
  }
  registry().changed.notify_all();
}

void RunningThread::Adopt() {
  own_id = id_;
  SetHostName(name());
}

void RunningThread::Rename(std::string name) {
  if (own_id == id_) SetHostName(name);
  std::lock_guard lock(registry().mutex);
  registry().listed[id_] = std::move(name);
}

std::string RunningThread::name() const {
  std::lock_guard lock(registry().mutex);
  auto it = registry().listed.find(id_);
  return it != registry().listed.end() ? it->second : std::string();
}

std::vector<std::string> RunningThreadNames() {
  std::lock_guard lock(registry().mutex);
  return OthersLocked();
}

std::vector<std::string> WaitForRunningThreads(std::chrono::milliseconds timeout) {
  std::unique_lock lock(registry().mutex);
  registry().changed.wait_for(lock, timeout, NoneButOwnLocked);
  return OthersLocked();
}

}  // namespace zev::kernel
