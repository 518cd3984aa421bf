#include "runtime/kernel/running_threads.h"

#include <pthread.h>

#include <condition_variable>
#include <map>
#include <mutex>

namespace zev::kernel {
namespace {

std::mutex mutex;
std::condition_variable changed;
// By listing id, which only grows, so iteration gives the oldest first.
std::map<uint64_t, std::string> listed;
uint64_t next_id = 1;

// The caller's listing (0: the caller is not a listed thread).
thread_local uint64_t own_id = 0;

void SetHostName(const std::string& name) {
  pthread_setname_np(pthread_self(), HostThreadName(name).c_str());
}

std::vector<std::string> OthersLocked() {
  std::vector<std::string> names;
  for (const auto& [id, name] : listed) {
    if (id != own_id) names.push_back(name);
  }
  return names;
}

bool NoneButOwnLocked() {
  return listed.empty() || (listed.size() == 1 && listed.count(own_id) == 1);
}

}  // namespace

std::string HostThreadName(const std::string& name) { return name.substr(0, 15); }

RunningThread::RunningThread(std::string name) {
  std::lock_guard lock(mutex);
  id_ = next_id++;
  listed.emplace(id_, std::move(name));
}

RunningThread::~RunningThread() {
  {
    std::lock_guard lock(mutex);
    listed.erase(id_);
    if (own_id == id_) own_id = 0;
  }
  changed.notify_all();
}

void RunningThread::Adopt() {
  own_id = id_;
  SetHostName(name());
}

void RunningThread::Rename(std::string name) {
  if (own_id == id_) SetHostName(name);
  std::lock_guard lock(mutex);
  listed[id_] = std::move(name);
}

std::string RunningThread::name() const {
  std::lock_guard lock(mutex);
  auto it = listed.find(id_);
  return it != listed.end() ? it->second : std::string();
}

std::vector<std::string> RunningThreadNames() {
  std::lock_guard lock(mutex);
  return OthersLocked();
}

std::vector<std::string> WaitForRunningThreads(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex);
  changed.wait_for(lock, timeout, NoneButOwnLocked);
  return OthersLocked();
}

}  // namespace zev::kernel
