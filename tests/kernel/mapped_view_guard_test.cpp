// The bus-error guard of mapped views, below the file views that use it: what its handler leaves
// of the interrupted thread, and the range it reads while another thread replaces it.
#include "runtime/kernel/mapped_view_guard.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>
#include <thread>

#include "runtime/kernel/guarded_range.h"
#include "tests/support/e2e.h"

namespace zev::kernel {
namespace {

// The faulting thread may be between a call and its look at errno when a view's file is cut
// short: the handler's own calls must not change what it finds. The handler's line on the
// standard error fails here (the descriptor is open for reading only), as it does when the
// terminal is gone, and its failure set errno.
TEST(MappedViewGuard, AHandledFaultLeavesErrnoAsItFoundIt) {
  const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
  prismora::test::TempDir dir;
  const std::string path = (dir / "cut.bin").string();
  prismora::test::WriteFile(path, std::string(3 * page, 'x'));
  const int fd = ::open(path.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  void* view = ::mmap(nullptr, 3 * page, PROT_READ, MAP_PRIVATE, fd, 0);
  ::close(fd);
  ASSERT_NE(view, MAP_FAILED);
  const int guard = GuardMappedView(view, 3 * page, "cut.bin");
  ASSERT_NE(guard, kNoGuard);
  ASSERT_EQ(::truncate(path.c_str(), 0), 0);

  const int saved_stderr = ::dup(STDERR_FILENO);
  const int read_only = ::open("/dev/null", O_RDONLY);
  ASSERT_GE(read_only, 0);
  ::dup2(read_only, STDERR_FILENO);
  constexpr int kSentinel = 4242;  // no call sets it
  errno = kSentinel;
  // Keeps the compiler from moving the store to errno past the read that faults, or the read of
  // errno before it.
  std::atomic_signal_fence(std::memory_order_seq_cst);
  const char byte = static_cast<const volatile char*>(view)[page];
  std::atomic_signal_fence(std::memory_order_seq_cst);
  const int after = errno;
  ::dup2(saved_stderr, STDERR_FILENO);
  ::close(saved_stderr);
  ::close(read_only);

  EXPECT_EQ(after, kSentinel);
  EXPECT_EQ(byte, 0) << "what the file lost reads as zeros";
  UnguardMappedView(guard);
  ::munmap(view, 3 * page);
}

// A handler reading the range while its owner replaces it (a view released, the slot's next view
// guarded) takes one whole range: never one's start with the other's end, which would cover
// memory of neither view.
TEST(MappedViewGuard, ARangeReadWhileItIsReplacedIsOneThatWasStored) {
  const GuardedRange first{0x10000, 0x30000, PROT_READ};
  const GuardedRange second{0x7f0000000000, 0x7f0000400000, PROT_READ | PROT_WRITE};
  auto same = [](const GuardedRange& a, const GuardedRange& b) {
    return a.begin == b.begin && a.end == b.end && a.protection == b.protection;
  };
  PublishedRange published;
  published.Store(first);
  std::atomic<bool> reading{false};
  std::atomic<bool> stored_all{false};
  std::thread owner([&] {
    while (!reading.load(std::memory_order_acquire)) std::this_thread::yield();
    constexpr int kStores = 999'999;  // ends on first
    for (int i = 0; i < kStores; ++i) {
      switch (i % 3) {
        case 0: published.Store(second); break;
        case 1: published.Store({}); break;
        default: published.Store(first); break;
      }
    }
    stored_all.store(true, std::memory_order_release);
  });
  size_t torn = 0;
  reading.store(true, std::memory_order_release);
  while (!stored_all.load(std::memory_order_acquire)) {
    const std::optional<GuardedRange> range = published.Load();
    if (range && !same(*range, first) && !same(*range, second) && !same(*range, {})) ++torn;
  }
  owner.join();
  EXPECT_EQ(torn, 0u);
  ASSERT_TRUE(published.Load().has_value()) << "no Store is under way";
  EXPECT_TRUE(same(*published.Load(), first));
}

}  // namespace
}  // namespace zev::kernel
