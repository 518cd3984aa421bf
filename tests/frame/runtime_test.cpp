// The runtime's set-up, image load and guest main thread: the title starts on its own host thread
// at the image's entry, reached through the host function table.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>

#include "app/frame/ppc_frame.h"
#include "generated/ppc_image.h"
#include "runtime/core/function_table.h"
#include "runtime/core/kernel_state.h"
#include "runtime/core/ppc_context.h"
#include "runtime/core/runtime.h"
#include "runtime/core/status.h"
#include "runtime/core/xex_image.h"
#include "runtime/kernel/running_threads.h"
#include "runtime/kernel/sync.h"
#include "runtime/kernel/threads.h"
#include "runtime/online/achievements.h"
#include "runtime/online/online_service.h"
#include "runtime/online/overlapped.h"
#include "tests/kernel/log_lines.h"
#include "tests/support/await_event.h"
#include "tests/support/e2e.h"

namespace {

// What the entry function found when the guest main thread ran it. Only the call count is atomic;
// the other fields are plain, so a test reads them after it has waited for the thread to end.
// Waiting for the count would not do, as entry_from_table still writes a field after raising it.
struct EntryRecord {
  std::atomic<int> calls{0};
  std::thread::id thread;
  uint64_t ctr = 0;
  uint64_t r1 = 0;
  uint32_t indirect_target = 0;
  const char* which = "";
};
EntryRecord g_entry;

void entry_from_mapping(GuestContext& ctx, uint8_t*) {
  g_entry.thread = std::this_thread::get_id();
  g_entry.ctr = ctx.ctr.u64;
  g_entry.r1 = ctx.r1.u64;
  g_entry.indirect_target = ctx.indirect_target;
  g_entry.which = "mapping";
  ++g_entry.calls;
}
// Records through the mapping's function and then replaces the name it left, so the order of the
// two lines matters.
void entry_from_table(GuestContext& ctx, uint8_t* base) {
  entry_from_mapping(ctx, base);
  g_entry.which = "table";
}
// Runs frames until the title is told to stop, like the title's loop.
std::atomic<bool> g_loop_running{false};
// Never returns by itself: a test that launches it must terminate the title. The flag falls only
// as the last step, so a false value after the launch means the loop has ended.
void entry_looping(GuestContext&, uint8_t*) {
  g_loop_running = true;
  while (!zev::core::kernel_state()->IsTitleTerminating()) std::this_thread::yield();
  g_loop_running = false;
}

// Not the first code address, so a start that ignored the offset would pick the wrong slot.
constexpr uint32_t kEntry = kPPCCodeBase + 0x40;
const PPCFuncMapping kMappings[] = {{kEntry, &entry_from_mapping}, {0, nullptr}};
const PPCFuncMapping kLoopMappings[] = {{kEntry, &entry_looping}, {0, nullptr}};

// The description keeps the pointer to the mappings, not a copy of them, so the arrays passed in
// are static ones.
PPCImageInfo InfoWith(const PPCFuncMapping* mappings) {
  return {kPPCCodeBase, kPPCCodeSize, kPPCImageBase, kPPCImageSize, mappings, 0, {}, nullptr, {0, 0, 0, 0, 0, 0, 0, 1}};
}

// Writes a header with an empty body: enough for a load to succeed, because the functions that run
// come from the mappings and not from the file. The title id is the value the launch test reads
// back.
void WriteImage(const std::filesystem::path& file, uint32_t entry) {
  zev::core::XexHeader h;
  h.image_base = kPPCImageBase;
  h.image_size = kPPCImageSize;
  h.entry_point = entry;
  h.title_id = 0x41424344u;
  const auto bytes = zev::core::SerializeXex(h, {});
  prismora::test::WriteFile(file, std::string(bytes.begin(), bytes.end()));
}

class RuntimeLaunch : public ::testing::Test {
 protected:
  std::unique_ptr<zev::core::Runtime> MakeRuntime(const PPCImageInfo& info) {
    auto runtime = std::make_unique<zev::core::Runtime>(dir_.path(), dir_ / "user", "", dir_ / "cache", "");
    // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns one.
    EXPECT_EQ(runtime->Setup(info, {}), zev::core::kStatusSuccess);
    return runtime;
  }
  // A fixture member, so the directory outlives the runtimes that the test bodies hold as locals.
  prismora::test::TempDir dir_;
};

TEST_F(RuntimeLaunch, TitleStartsOnItsOwnThreadAtTheEntryThroughTheFunctionTable) {
  WriteImage(dir_ / "default.xex", kEntry);
  const PPCImageInfo info = InfoWith(kMappings);
  auto runtime = MakeRuntime(info);
  ASSERT_EQ(runtime->LoadXexImage("game:\\default.xex"), zev::core::kStatusSuccess);
  EXPECT_EQ(runtime->kernel_state()->title_id(), 0x41424344u);

  // Put a different function in the entry's table slot: the thread must take the table's.
  PPCFunc* replacement = &entry_from_table;
  // Each four-byte guest instruction has an eight-byte host pointer in the table, hence the factor
  // 2: offset 0x40 uses the slot at 0x80. The mapping still names entry_from_mapping, so the name
  // recorded later shows which source the thread used.
  std::memcpy(runtime->memory()->TranslateVirtual(kPPCFunctionTableBase + (kEntry - kPPCCodeBase) * 2),
              &replacement, sizeof(replacement));

  g_entry.calls = 0;
  auto thread = runtime->PrepareModuleLaunch();
  ASSERT_TRUE(thread);
  // A zero timeout makes this a poll: the answer is a timeout at once, while a null timeout, as
  // used further down, waits until the thread ends.
  const int64_t no_wait = 0;
  EXPECT_EQ(thread->Wait(0, 0, 0, &no_wait), zev::core::kStatusWaitTimeout) << "created suspended";
  EXPECT_EQ(g_entry.calls, 0);
  // Seeded with 9 so that the 1 below must have been written by Resume, which reports the suspend
  // count from before the call.
  uint32_t suspend_count = 9;
  ASSERT_EQ(thread->Resume(&suspend_count), zev::core::kStatusSuccess);
  EXPECT_EQ(suspend_count, 1u);
  EXPECT_EQ(thread->Wait(0, 0, 0, nullptr), 0u);

  EXPECT_EQ(g_entry.calls, 1);
  EXPECT_STREQ(g_entry.which, "table");
  EXPECT_NE(g_entry.thread, std::this_thread::get_id());
  EXPECT_EQ(g_entry.ctr, kEntry);
  EXPECT_EQ(g_entry.indirect_target, 0u) << "a table hit does not ask the runtime";
  // Looks at the 16 bytes below r1, since the stack grows down and r1 itself may be the first
  // address past it. The cast keeps the low 32 bits, which form the guest address.
  EXPECT_TRUE(runtime->memory()->IsCommitted(static_cast<uint32_t>(g_entry.r1) - 16, 16))
      << "r1 points into a committed guest stack";
  EXPECT_FALSE(runtime->PrepareModuleLaunch()) << "one main thread per run";
}

// Which function a thread start or an indirect call reached, and what it found in the context.
struct Reached {
  // 0 means that nothing was reached; the functions below use marks from 1 up.
  int mark = 0;
  uint64_t ctr = 0;
  uint32_t indirect_target = 0;
  bool operator==(const Reached&) const = default;
};
Reached g_reached;
// One function per mark, so the number stored tells which instance was called. It also saves ctr
// and indirect_target as they were on entry, before anything else could change them.
template <int Mark>
void reach(GuestContext& ctx, uint8_t*) {
  g_reached = {Mark, ctx.ctr.u64, ctx.indirect_target};
}

constexpr uint32_t kBelowCode = 0x82020000u;
constexpr uint32_t kInCode = kPPCCodeBase + 0x80;
constexpr uint32_t kPastCode = kPPCCodeBase + kPPCCodeSize;         // in the bound, never filled
constexpr uint32_t kPastBound = kPPCCodeBase + kPPCIndirectBound + 1;  // past the table's end
// Marks 2 and 6 are missing here because they are only ever written into table slots. Seeing 2
// means the table answered, seeing 1 would mean the resolver did, and 6 would mean a read past the
// table's end.
const PPCFuncMapping kReachMappings[] = {
    {kBelowCode, &reach<5>}, {kInCode, &reach<1>}, {kPastCode, &reach<3>},
    {kPastBound, &reach<4>}, {0, nullptr}};

// Sends each address through a thread start and through an indirect call and expects the same
// function, ctr and indirect_target from both. If the two lookups drifted apart, a guest function
// could run when called but not when started as a thread.
TEST_F(RuntimeLaunch, ThreadStartAndIndirectCallReachEachAddressTheSameWay) {
  auto runtime = MakeRuntime(InfoWith(kReachMappings));
  zev::core::Memory& memory = *runtime->memory();
  // Clears the low two bits before doubling, so an odd target such as kPastBound still gives an
  // aligned eight-byte slot. For kInCode, offset 0x80 gives slot offset 0x100.
  auto slot_of = [](uint32_t target) {
    return kPPCFunctionTableBase + ((target - kPPCCodeBase) & ~3u) * 2;
  };
  // The slot of kInCode names another function, so a table hit and a resolver answer differ.
  PPCFunc* table_only = &reach<2>;
  std::memcpy(memory.TranslateVirtual(slot_of(kInCode)), &table_only, sizeof(table_only));
  // Where the page holding the table's end reaches past it, a decoy there shows a read.
  PPCFunc* decoy = &reach<6>;
  // The slot past the end may lie on a page that was never committed, where writing the decoy
  // would fault; then there is nothing to plant.
  if (memory.IsCommitted(slot_of(kPastBound), sizeof(decoy))) {
    std::memcpy(memory.TranslateVirtual(slot_of(kPastBound)), &decoy, sizeof(decoy));
  }
  struct Case {
    const char* what;
    uint32_t target;
    Reached expected;
  } cases[] = {
      {"table hit", kInCode, {2, kInCode, 0}},
      {"in the bound, empty slot: the resolver answers", kPastCode, {3, kPastCode, kPastCode}},
      {"past the bound: the table is not read", kPastBound, {4, kPastBound, kPastBound}},
      {"below the code: the offset wraps", kBelowCode, {5, kBelowCode, kBelowCode}},
  };
  for (const Case& c : cases) {
    // Cleared before each route, so a route that reached nothing shows mark 0 instead of the
    // previous result.
    g_reached = {};
    auto thread = zev::core::XThread::Create(runtime->kernel_state(), c.target, 64 * 1024, 0,
                                               "reach");
    ASSERT_TRUE(thread) << c.what;
    ASSERT_EQ(thread->Resume(nullptr), zev::core::kStatusSuccess) << c.what;
    // The record is not atomic, so it is read only once the thread has ended.
    ASSERT_EQ(thread->Wait(0, 0, 0, nullptr), 0u) << c.what;
    const Reached by_start = g_reached;

    g_reached = {};
    // A new context, so that indirect_target starts at 0 as it does for the started thread and a
    // table hit compares equal.
    GuestContext ctx{};
    ppc_call_indirect(ctx, memory.virtual_membase(), c.target, 0x82030004u);
    const Reached by_call = g_reached;

    EXPECT_EQ(by_start, c.expected) << c.what << ": thread start reached mark " << by_start.mark;
    EXPECT_EQ(by_call, c.expected) << c.what << ": indirect call reached mark " << by_call.mark;
  }
}

TEST_F(RuntimeLaunch, ImageNamedInCapitalsIsFoundByTheGuestPath) {
  // The guest path below is in lower case, so on a case-sensitive host file system the load has to
  // match names without regard to case.
  WriteImage(dir_ / "DEFAULT.XEX", kEntry);
  auto runtime = MakeRuntime(InfoWith(kMappings));
  EXPECT_EQ(runtime->LoadXexImage("game:\\default.xex"), zev::core::kStatusSuccess);
}

// The same runtime is asked twice, first with no file and then with one that is no image, and each
// failure has its own status. Neither may leave a half-loaded module behind that could be
// launched.
TEST_F(RuntimeLaunch, MissingOrDamagedImageFailsAndLaunchesNothing) {
  auto runtime = MakeRuntime(InfoWith(kMappings));
  EXPECT_EQ(runtime->LoadXexImage("game:\\default.xex"), zev::core::kStatusNoSuchFile);
  prismora::test::WriteFile(dir_ / "default.xex", "not an image");
  EXPECT_EQ(runtime->LoadXexImage("game:\\default.xex"), zev::core::kStatusFileCorrupt);
  EXPECT_FALSE(runtime->PrepareModuleLaunch());
}

TEST_F(RuntimeLaunch, SetupBeforeLoadAndOnlyOnce) {
  // Built by hand because MakeRuntime would already have called Setup, and the first check needs a
  // runtime without it.
  zev::core::Runtime runtime(dir_.path(), "", "", "", "");
  EXPECT_EQ(runtime.LoadXexImage("game:\\default.xex"), zev::core::kStatusInvalidState);
  ASSERT_EQ(runtime.Setup(InfoWith(kMappings), {}), zev::core::kStatusSuccess);
  EXPECT_EQ(runtime.Setup(InfoWith(kMappings), {}), zev::core::kStatusInvalidState);
}

TEST_F(RuntimeLaunch, TerminateStopsTheTitleBeforeItRunsTheFlushCallbacks) {
  WriteImage(dir_ / "default.xex", kEntry);
  auto runtime = MakeRuntime(InfoWith(kLoopMappings));
  ASSERT_EQ(runtime->LoadXexImage("game:\\default.xex"), zev::core::kStatusSuccess);
  auto thread = runtime->PrepareModuleLaunch();
  ASSERT_TRUE(thread);
  thread->Resume(nullptr);
  while (!g_loop_running) std::this_thread::yield();

  // Starts as true, so the test fails if the callback never runs, not only if it runs too early.
  bool title_running_at_flush = true;
  int flushes = 0;
  auto* kernel = runtime->kernel_state();
  kernel->AddTerminateFlushCallback([&] {
    title_running_at_flush = g_loop_running;
    ++flushes;
  });
  // Adds 100 where the other callback adds 1, so the count tells them apart: 1 means the kept one
  // ran once and the removed one did not, while 101 would mean both ran.
  const uint64_t removed = kernel->AddTerminateFlushCallback([&] { flushes += 100; });
  kernel->RemoveTerminateFlushCallback(removed);
  // By the time this returns the loop has seen the stop and left. A flush callback can then save
  // state without the title changing it underneath.
  kernel->TerminateTitle();
  EXPECT_EQ(flushes, 1);
  EXPECT_FALSE(title_running_at_flush);
  EXPECT_TRUE(thread->exited());
}

// A title that outlives its stop: the guest main thread may ignore the stop, and it may leave a
// thread of its own running; both hold until the test lets them go.
struct Outliving {
  // Atomic because the test sets them on its own thread and the guest main thread reads them.
  std::atomic<bool> main_ignores_stop{false};
  std::atomic<bool> leaves_worker{false};
  zev::kernel::Handle release = 0;  // manual-reset event: set, everything returns
};
Outliving g_outliving;

uint32_t outliving_worker(void*) {
  zev::kernel::WaitForSingleObject(g_outliving.release, zev::kernel::kInfinite);
  return 0;
}

// The worker is started before g_loop_running is raised, so the test cannot stop the title until
// the worker exists. Its handle is closed at once; the thread runs on, and the report must still
// find it by name.
void entry_outliving(GuestContext&, uint8_t*) {
  if (g_outliving.leaves_worker) {
    const zev::kernel::Handle worker =
        zev::kernel::CreateThread(nullptr, 0, &outliving_worker, nullptr, 0, nullptr);
    zev::kernel::SetThreadName(worker, "stubborn worker");
    zev::kernel::CloseHandle(worker);
  }
  g_loop_running = true;
  while (!zev::core::kernel_state()->IsTitleTerminating()) std::this_thread::yield();
  if (g_outliving.main_ignores_stop) {
    zev::kernel::WaitForSingleObject(g_outliving.release, zev::kernel::kInfinite);
  }
  g_loop_running = false;
}
const PPCFuncMapping kOutlivingMappings[] = {{kEntry, &entry_outliving}, {0, nullptr}};

TEST_F(RuntimeLaunch, TheStopNamesEveryThreadOfTheTitleStillRunning) {
  struct Case {
    const char* what;
    bool main_ignores_stop;
    bool leaves_worker;
    const char* report;  // null: no report
  };
  const Case cases[] = {
      {"everything ends", false, false, nullptr},
      {"the main thread ignores the stop", true, false, "1 guest thread(s) still running 300 ms "
                                                        "after the title was told to stop: guest "
                                                        "main"},
      {"a thread the title never stopped", false, true, "1 guest thread(s) still running 300 ms "
                                                        "after the title was told to stop: "
                                                        "stubborn worker"},
      {"both", true, true, "2 guest thread(s) still running 300 ms after the title was told to "
                           "stop: guest main, stubborn worker"},
  };
  // The report's count and names follow from the two flags: with both set, main and worker wait on
  // the event and the line says 2, main first. Each case gets a new runtime and a new event.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteImage(dir_ / "default.xex", kEntry);
    auto runtime = MakeRuntime(InfoWith(kOutlivingMappings));
    ASSERT_EQ(runtime->LoadXexImage("game:\\default.xex"), zev::core::kStatusSuccess);
    g_outliving.main_ignores_stop = c.main_ignores_stop;
    g_outliving.leaves_worker = c.leaves_worker;
    // Manual reset, initially unset: in the last case two threads wait on it, and a single
    // SetEvent must free them both.
    g_outliving.release = zev::kernel::CreateEvent(nullptr, 1, 0, nullptr);
    auto thread = runtime->PrepareModuleLaunch();
    ASSERT_TRUE(thread);
    zev::test_support::LogLines log("kernel");
    thread->Resume(nullptr);
    while (!g_loop_running) std::this_thread::yield();

    runtime->kernel_state()->TerminateTitle(300);
    std::vector<std::string> reports;
    // The kernel category may carry other lines too, so only the report's own wording is picked
    // out.
    for (const std::string& line : log.lines()) {
      if (line.find("still running") != std::string::npos) reports.push_back(line);
    }
    if (c.report == nullptr) {
      // The message is built only when the check fails, so front() is not called on an empty
      // vector.
      EXPECT_TRUE(reports.empty()) << reports.front();
      EXPECT_TRUE(thread->exited());
    } else {
      EXPECT_EQ(reports, std::vector<std::string>{c.report});
    }
    // The order matters: first the event, or the wait for the main thread would not end; then a
    // wait for all running threads, since the worker has no handle left to wait on; and only then
    // is the event closed, when nobody uses it.
    zev::kernel::SetEvent(g_outliving.release);
    thread->Wait(0, 0, 0, nullptr);
    EXPECT_TRUE(zev::kernel::WaitForRunningThreads(std::chrono::seconds(5)).empty());
    zev::kernel::CloseHandle(g_outliving.release);
  }
}

// What the test lets the online service's thread do: it says where it is, then holds.
struct Hold {
  // Both events stay set once signalled, so it does not matter whether a signal comes before or
  // after its wait.
  zev::kernel::Handle entered = zev::kernel::CreateEvent(nullptr, 1, 0, nullptr);
  zev::kernel::Handle release = zev::kernel::CreateEvent(nullptr, 1, 0, nullptr);
  ~Hold() {
    zev::kernel::CloseHandle(entered);
    zev::kernel::CloseHandle(release);
  }
};

// The online service's thread held (here in an achievement listener) past the runtime's limit
// for its stop: the runtime ends without it and frees its kernel state and memory. Once let go,
// the thread ends its call, asks whether the title is stopping and leaves, on nothing the
// runtime freed (the address sanitizer's build checks it), and completes nothing any more.
TEST_F(RuntimeLaunch, AnOnlineThreadLeftRunningAtTheEndUsesNothingTheRuntimeFreed) {
  auto runtime = MakeRuntime(InfoWith(kMappings));
  zev::online::OnlineService* service = runtime->online_service();
  ASSERT_NE(service, nullptr);
  // Held by the listener too: the manager that keeps the listener may outlive this test.
  auto hold = std::make_shared<Hold>();
  runtime->kernel_state()->achievement_manager()->RegisterNotificationCallback(
      [hold](const zev::system::AchievementEvent&) {
        zev::kernel::SetEvent(hold->entered);
        zev::kernel::WaitForSingleObject(hold->release, zev::kernel::kInfinite);
      });
  zev::kernel::XOVERLAPPED record{};
  const zev::kernel::XUSER_ACHIEVEMENT award{0, 3};
  // The call only queues the work, hence the pending status. The service's thread runs the
  // listener later, which is where it gets caught.
  ASSERT_EQ(service->WriteAchievements(1, &award, &record), zev::kernel::kErrorIoPending);
  const auto safety = std::chrono::milliseconds(prismora::test::kAwaitSafetyLimit);
  // The thread must be inside the listener before the runtime goes; otherwise the stop could
  // succeed and the test would prove nothing.
  ASSERT_EQ(zev::kernel::WaitForSingleObject(hold->entered, static_cast<uint32_t>(safety.count())),
            zev::kernel::kWaitObject0);

  zev::test_support::LogLines log("online");
  runtime.reset();
  EXPECT_TRUE(log.Contains({"left to the process's end"})) << "the stop gave up";
  zev::kernel::SetEvent(hold->release);
  // The left service is kept for the process's end, so it can still be asked to stop.
  EXPECT_TRUE(service->Stop(safety)) << "the left thread ended";
  // The record sits on this test's stack and is read after the thread has ended, so a late
  // completion would have shown by now.
  EXPECT_EQ(record.InternalLow.load(), zev::kernel::kErrorIoPending)
      << "a call completed into the record of a caller the runtime gave up";
}

TEST(AchievementManager, RegisteredListenersGetEventsUntilUnregistered) {
  zev::system::AchievementManager manager;
  std::vector<std::string> got;
  const uint64_t a = manager.RegisterNotificationCallback([&](const auto& e) { got.push_back("a:" + e.name); });
  const uint64_t b = manager.RegisterNotificationCallback([&](const auto& e) { got.push_back("b:" + e.name); });
  EXPECT_NE(a, 0u);
  EXPECT_NE(a, b);
  manager.Notify({0, 1, "First", ""});
  manager.UnregisterCallback(a);
  manager.UnregisterCallback(12345);  // unknown: ignored
  manager.Notify({0, 2, "Second", ""});
  // Listeners are called in the order they registered. The second event reaches b alone, since a
  // was removed between the two and the unknown id removed nothing.
  EXPECT_EQ(got, (std::vector<std::string>{"a:First", "b:First", "b:Second"}));
}

}  // namespace
