// The threads that run title code: the guest main thread and every thread CreateThread starts.
// Each is listed by name from its creation until its entry returns, so the title's stop can wait
// for them all and name the ones that outlive it.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace zev::kernel {

// One thread's listing: made by whoever creates the thread (so it is listed before it first
// runs) and destroyed as its entry returns. Not copyable: one listing per thread run.
class RunningThread {
 public:
  explicit RunningThread(std::string name);
  ~RunningThread();
  RunningThread(const RunningThread&) = delete;
  RunningThread& operator=(const RunningThread&) = delete;

  // Called first thing on the listed thread: gives the host its name and marks the caller as
  // this listing, so its own waits leave it out.
  void Adopt();
  // Renames the listing (from any thread); the host name follows when called on the thread.
  void Rename(std::string name);
  std::string name() const;

 private:
  uint64_t id_;
};

// The names of the listed threads other than the caller's, oldest first.
std::vector<std::string> RunningThreadNames();

// Waits up to `timeout` until no listed thread but the caller's runs. Gives the names of those
// still running then, oldest first (empty: all ended).
std::vector<std::string> WaitForRunningThreads(std::chrono::milliseconds timeout);

// What the host keeps of a thread's name: its first 15 bytes.
std::string HostThreadName(const std::string& name);

}  // namespace zev::kernel
