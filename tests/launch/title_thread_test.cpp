// The launch and the watcher inside the process, with an application that has no window: the
// title runs on its own thread from the image's entry; when it returns, "Execution complete" is
// logged, the message loop ends with its status and OnDestroy tears down in order.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/zev_app.h"
#include "generated/ppc_image.h"
#include "runtime/core/kernel_state.h"
#include "runtime/core/ppc_context.h"
#include "runtime/cvar/cvar.h"
#include "runtime/ui/windowed_app_context.h"
#include "runtime/core/xex_image.h"
#include "runtime/online/achievements.h"
#include "runtime/online/overlapped.h"
#include "runtime/gpu/graphics_shutdown.h"
#include "tests/kernel/log_lines.h"
#include "tests/support/e2e.h"
#include "tests/support/recording_device.h"
#include "globals/initializer_blocks.h"
#include "render/shaders/shader_program.h"

namespace {

// Taken by Record and by RecordingToast::Show, so it guards both g_order and g_toasts while the
// title's thread and the application's threads are running. The tests read the two lists without
// it, after RunApp has returned.
std::mutex g_order_mutex;
std::vector<std::string> g_order;
// Set by title_returns and title_draws_and_returns, not by the looping or awarding titles, and not
// cleared by SetUp. A test that compares it has to run one of the two titles that set it.
std::thread::id g_title_thread;

void Record(std::string step) {
  std::lock_guard lock(g_order_mutex);
  g_order.push_back(std::move(step));
}

// The header SetUp writes and every mapping table below use this same address: the entry point
// read from the image must be one the table can turn into a title function.
constexpr uint32_t kEntry = kPPCCodeBase + 0x80;

void title_returns(GuestContext& ctx, uint8_t*) {
  g_title_thread = std::this_thread::get_id();
  Record("title ran");
  ctx.r3.u64 = 0;
}

// A title that runs until it is told to stop, as the real one does.
void title_loops(GuestContext&, uint8_t*) {
  Record("title ran");
  // Nothing but the terminating flag ends this loop, and no test sets it directly, so the thread
  // exits only if the application's own teardown stops the title.
  auto* kernel = zev::core::kernel_state();
  while (!kernel->IsTitleTerminating()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// A title that makes its device and the 26 programs, registers their releases as the title's
// globals do, and returns; an observer registered first runs after every release.
std::shared_ptr<zev::gpu::record::Recording> g_recording;
// Filled in by the observer on the thread that runs the shutdown steps and read by the test after
// the run, so it needs no lock. The test resets it before each run because the count only adds up.
struct ShutdownSeen {
  std::thread::id thread;
  uint32_t programs_released = 0;
  bool device_destroyed = false;
};
ShutdownSeen g_shutdown_seen;
uint64_t g_shutdown_observer = 0;

void title_draws_and_returns(GuestContext& ctx, uint8_t*) {
  g_title_thread = std::this_thread::get_id();
  D3DDevice* device = prismora::test::MakeRecordingDevice(g_recording);
  // Leaving here skips "title ran" and the observer, so a failed setup shows up as a wrong order
  // and a count of 0 instead of passing unnoticed.
  if (device == nullptr || !title::shader_programs_create_all(device)) return;
  // Has to come before the release initializers below. Added after them it would run ahead of the
  // releases and find the programs still held.
  g_shutdown_observer = zev::gpu::AddGraphicsShutdownStep([] {
    g_shutdown_seen.thread = std::this_thread::get_id();
    for (uint32_t k = 0; k < title::kShaderProgramCount; ++k) {
      const title::ShaderProgram& p = title::shader_program(k);
      // A program counts as released only when all three of its handles are empty; one handle left
      // behind keeps the total below kShaderProgramCount.
      if (!p.declaration && !p.vertex_shader && !p.pixel_shader) {
        ++g_shutdown_seen.programs_released;
      }
    }
    // Looks at what the device has recorded up to this moment. A "DestroyDevice" line found here
    // would mean the device went before the observer's turn.
    for (const std::string& line : g_recording->lines) {
      if (line == "DestroyDevice") g_shutdown_seen.device_destroyed = true;
    }
    Record("graphics released");
  });
  for (const title::GlobalInitializer& i : title::shader_program_release_initializers()) i.construct();
  Record("title ran");
  ctx.r3.u64 = 0;
}

// A title that awards one achievement twice through the online service (a retry after a failed
// dialog does that), waiting for each write to complete.
std::vector<uint32_t> g_toasts;  // ids the shell's toast was asked to show
// The final result of each write, in order. Only the title's thread adds to it, and the test reads
// it once the run is over.
std::vector<uint32_t> g_award_results;

void title_awards_twice(GuestContext& ctx, uint8_t*) {
  const zev::kernel::XUSER_ACHIEVEMENT award{0, 5};
  for (int i = 0; i < 2; ++i) {
    // A fresh overlapped for each write, so the second wait cannot pick up the first one's result.
    zev::kernel::XOVERLAPPED ov;
    uint32_t result = zev::kernel::XUserWriteAchievements(1, &award, &ov);
    // Polls once a millisecond, at most 5000 times. A write that never completes leaves the
    // pending code in the results, so the test's comparison with {0, 0} fails instead of the title
    // waiting forever. A write that finishes at once skips the loop.
    for (int wait = 0; result == zev::kernel::kErrorIoPending && wait < 5000; ++wait) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      result = ov.InternalLow.load();
    }
    g_award_results.push_back(result);
  }
  Record("title ran");
  ctx.r3.u64 = 0;
}

// The shell's toast as the launch makes it, minus the drawing: records what it is asked to show.
class RecordingToast final : public zev::ui::AchievementNotificationDialog {
 public:
  RecordingToast() : AchievementNotificationDialog(nullptr) {}
  void Show(const zev::system::AchievementEvent& event) override {
    std::lock_guard lock(g_order_mutex);
    g_toasts.push_back(event.achievement_id);
  }

 protected:
  void OnDraw(ImGuiIO&) override {}
};

// Only a pointer to the table reaches PPCImageInfo, with no length, so each table closes with a
// zero address and a null function.
const PPCFuncMapping kMappings[] = {{kEntry, &title_returns}, {0, nullptr}};
const PPCFuncMapping kAwardMappings[] = {{kEntry, &title_awards_twice}, {0, nullptr}};
const PPCFuncMapping kLoopingMappings[] = {{kEntry, &title_loops}, {0, nullptr}};
const PPCFuncMapping kGraphicsMappings[] = {{kEntry, &title_draws_and_returns}, {0, nullptr}};
// The four image infos differ only in their mapping table: a variant swaps the function behind the
// entry address and leaves the image's addresses and sizes alone.
const PPCImageInfo kInfo = {kPPCCodeBase, kPPCCodeSize, kPPCImageBase, kPPCImageSize, kMappings, 0, {}, nullptr,
                            {0, 0, 0, 0, 0, 0, 0, 1}};
const PPCImageInfo kLoopingInfo = {kPPCCodeBase, kPPCCodeSize, kPPCImageBase, kPPCImageSize, kLoopingMappings, 0,
                                   {}, nullptr, {0, 0, 0, 0, 0, 0, 0, 1}};
const PPCImageInfo kAwardInfo = {kPPCCodeBase, kPPCCodeSize, kPPCImageBase, kPPCImageSize, kAwardMappings, 0,
                                 {}, nullptr, {0, 0, 0, 0, 0, 0, 0, 1}};
const PPCImageInfo kGraphicsInfo = {kPPCCodeBase, kPPCCodeSize, kPPCImageBase, kPPCImageSize, kGraphicsMappings, 0,
                                    {}, nullptr, {0, 0, 0, 0, 0, 0, 0, 1}};

enum class Variant {
  kTitleReturns,
  kLaunchGetsNoThread,
  kLoopEndsWhileTitleRuns,
  kLaunchTwice,
  kEntryFromHook,
  kTitleWithGraphics,
  kTitleAwards
};

// Variants that alter only the hooks, such as kLaunchTwice, fall through to the title that returns
// at once. The results are namespace constants, so the reference stays valid for the application's
// whole life.
const PPCImageInfo& InfoFor(Variant variant) {
  if (variant == Variant::kLoopEndsWhileTitleRuns) return kLoopingInfo;
  if (variant == Variant::kTitleWithGraphics) return kGraphicsInfo;
  if (variant == Variant::kTitleAwards) return kAwardInfo;
  return kInfo;
}

// The framework with its presentation left out: the launch needs no window.
class HeadlessApp : public zev::ZevApp {
 public:
  // The base class is built before variant_, so InfoFor must be given the constructor's argument,
  // not the member.
  HeadlessApp(zev::ui::WindowedAppContext& context, Variant variant)
      : ZevApp(context, "launchtest", InfoFor(variant)),
        variant_(variant) {}

 protected:
  bool SetupPresentation() override { return true; }
  void OnEditEntryPath(std::string& entry) override {
    if (variant_ == Variant::kEntryFromHook) entry = "d:\\media\\title.xex";
  }
  void OnImageLoaded() override { Record("image loaded"); }
  void OnRuntimeReady() override { Record("runtime ready"); }
  void OnBeforeLaunch() override {
    Record("before launch");
    // Takes the one main thread the runtime gives, so the launch itself gets none.
    if (variant_ == Variant::kLaunchGetsNoThread) held_ = runtime()->PrepareModuleLaunch();
  }
  // The tests expect "thread created" ahead of "title ran", so this hook has to be called before
  // the title starts. With kLaunchTwice it calls LaunchModule from inside the first launch; a
  // second launch that got as far as creating a thread would come back in here.
  void OnThreadCreated(zev::core::XThread*) override {
    Record("thread created");
    // The loop ends for another reason while the title still runs.
    if (variant_ == Variant::kLaunchTwice) LaunchModule();
    if (variant_ == Variant::kLoopEndsWhileTitleRuns) {
      // Deferred so that the quit runs from the UI thread's pending functions, not inside the
      // launch that is calling this hook.
      app_context().CallInUIThreadDeferred([this] { app_context().QuitFromUIThread(); });
    }
  }
  void OnThreadExited(zev::core::XThread*) override { Record("thread exited"); }
  void OnDestroying() override { Record("destroying"); }
  std::unique_ptr<zev::ui::AchievementNotificationDialog> CreateAchievementToast() override {
    if (variant_ != Variant::kTitleAwards) return ZevApp::CreateAchievementToast();
    return std::make_unique<RecordingToast>();
  }

 private:
  Variant variant_;
  // Set only for kLaunchGetsNoThread. As a member it keeps the taken thread referenced until the
  // application object itself goes, after OnDestroy.
  zev::core::object_ref<zev::core::XThread> held_;
};

class TitleThread : public ::testing::Test {
 protected:
  void SetUp() override {
    g_order.clear();
    zev::core::XexHeader h;
    h.image_base = kPPCImageBase;
    h.image_size = kPPCImageSize;
    h.entry_point = kEntry;
    const auto bytes = zev::core::SerializeXex(h, {});
    // A spare copy under a name the launch is not given, so a test can remove default.xex and
    // still place the image elsewhere.
    image_ = dir_ / "image.bin";
    prismora::test::WriteFile(image_, std::string(bytes.begin(), bytes.end()));
    std::filesystem::copy_file(image_, dir_ / "default.xex");
    zev::cvar::SetFlag("game_data_root", dir_.path().string(), zev::cvar::Source::kCommandLine);
    zev::cvar::SetFlag("log_file", (dir_ / "run.log").string(), zev::cvar::Source::kCommandLine);
  }

  // The entry's sequence: initialise, run the loop when that succeeded, run what is pending,
  // destroy. Gives the status.
  int RunApp(Variant variant) {
    zev::ui::SDLWindowedAppContext context;
    EXPECT_TRUE(context.Initialize());
    auto app = std::make_unique<HeadlessApp>(context, variant);
    // A failed OnInitialize gives 1 without entering the loop, so a status of 0 also shows that
    // initialisation succeeded.
    const int status = app->OnInitialize() ? context.RunMainMessageLoop() : 1;
    Record("loop ended");
    context.ExecutePendingFunctionsFromUIThread(false);
    app->OnDestroy();
    Record("destroyed");
    // "destroyed" therefore marks the end of OnDestroy, not of the destructor. The application
    // goes here, while the context it was built with is still alive.
    app.reset();
    return status;
  }

  prismora::test::TempDir dir_;
  std::filesystem::path image_;
};

TEST_F(TitleThread, ReturnOfTheTitleEndsTheLoopAndTearsDownInOrder) {
  zev::test_support::LogLines core("core");
  const int status = RunApp(Variant::kTitleReturns);
  EXPECT_EQ(status, 0);
  EXPECT_NE(g_title_thread, std::this_thread::get_id()) << "the title has its own thread";
  EXPECT_TRUE(core.Contains({"Execution complete"}));
  EXPECT_EQ(g_order, (std::vector<std::string>{"image loaded", "runtime ready", "before launch",
                                               "thread created", "title ran", "thread exited",
                                               "loop ended", "destroying", "destroyed"}));
}

TEST_F(TitleThread, TheTitlesThreadReleasesItsProgramsAndThenItsDeviceAsItEnds) {
  g_recording = std::make_shared<zev::gpu::record::Recording>();
  g_shutdown_seen = {};
  EXPECT_EQ(RunApp(Variant::kTitleWithGraphics), 0);
  EXPECT_EQ(g_shutdown_seen.thread, g_title_thread) << "on the thread that made the device";
  EXPECT_EQ(g_shutdown_seen.programs_released, title::kShaderProgramCount);
  EXPECT_FALSE(g_shutdown_seen.device_destroyed) << "the releases come before the device goes";
  ASSERT_FALSE(g_recording->lines.empty());
  // The observer saw no such line, yet it is the last one recorded: together these place the
  // device's end after the releases.
  EXPECT_EQ(g_recording->lines.back(), "DestroyDevice");
  EXPECT_EQ(g_order, (std::vector<std::string>{"image loaded", "runtime ready", "before launch",
                                               "thread created", "title ran", "graphics released",
                                               "thread exited", "loop ended", "destroying",
                                               "destroyed"}));
  // The observer dereferences g_recording, so it is removed before the recording is let go.
  zev::gpu::RemoveGraphicsShutdownStep(g_shutdown_observer);
  g_recording.reset();
}

TEST_F(TitleThread, NoThreadForTheLaunchLogsAndEndsTheLoopWithoutAWatcher) {
  zev::test_support::LogLines core("core");
  const int status = RunApp(Variant::kLaunchGetsNoThread);
  // The status is 0 even though nothing was launched, so the log line and the missing thread steps
  // are what tell this run from a normal one.
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(core.Contains({"Failed to launch module"}));
  EXPECT_FALSE(core.Contains({"Execution complete"}));
  EXPECT_EQ(g_order, (std::vector<std::string>{"image loaded", "runtime ready", "before launch",
                                               "loop ended", "destroying", "destroyed"}));
}

TEST_F(TitleThread, LoopEndingWhileTheTitleRunsStopsItAndJoinsTheWatcher) {
  const int status = RunApp(Variant::kLoopEndsWhileTitleRuns);
  EXPECT_EQ(status, 0);
  const std::vector<std::string> order = g_order;
  // OnDestroy stops the title so the watcher can end; nothing hangs and nothing is left running.
  ASSERT_GE(order.size(), 6u);
  EXPECT_EQ(order.back(), "destroyed");
  // Compares positions, not the whole list, because the title runs beside the loop and "title ran"
  // may land on either side of "loop ended". A step that is missing gets the position
  // order.size(): without "thread exited", for example, the last comparison fails.
  const auto at = [&](const std::string& step) { return std::find(order.begin(), order.end(), step) - order.begin(); };
  EXPECT_LT(at("loop ended"), at("destroying"));
  EXPECT_LT(at("destroying"), at("thread exited"));
  EXPECT_LT(at("thread exited"), at("destroyed"));
}

TEST_F(TitleThread, SecondLaunchIsIgnoredAndTheFirstRunEndsNormally) {
  zev::test_support::LogLines core("core");
  EXPECT_EQ(RunApp(Variant::kLaunchTwice), 0);
  EXPECT_TRUE(core.Contains({"The title was already launched; ignoring a second launch"}));
  // Tells the two refusals apart: the second launch must be turned away as a repeat, not get as
  // far as asking for a main thread and fail as in the test above with none to give.
  EXPECT_FALSE(core.Contains({"Failed to launch module"}));
  EXPECT_TRUE(core.Contains({"Execution complete"}));
}

TEST_F(TitleThread, AnAchievementTheTitleAwardsShowsTheShellsToastOnce) {
  // The store starts empty in this test's own directory; an award kept from an earlier run would
  // suppress the first toast as well.
  zev::cvar::SetFlag("user_data_root", (dir_ / "user").string(), zev::cvar::Source::kCommandLine);
  // Completions are published as soon as the work is done: this application never presents.
  zev::cvar::SetFlag("online_delay_frames", "0", zev::cvar::Source::kCommandLine);
  g_toasts.clear();
  g_award_results.clear();
  EXPECT_EQ(RunApp(Variant::kTitleAwards), 0);
  // Flags outlast the test, so both are set again before another test in this process runs.
  zev::cvar::SetFlag("user_data_root", "", zev::cvar::Source::kCommandLine);
  zev::cvar::SetFlag("online_delay_frames", "1", zev::cvar::Source::kCommandLine);
  EXPECT_EQ(g_award_results, (std::vector<uint32_t>{0u, 0u})) << "both writes succeed";
  EXPECT_EQ(g_toasts, (std::vector<uint32_t>{5u})) << "the award held already shows nothing";
}

TEST_F(TitleThread, EntryPathFromTheHookIsLookedForUnderTheGameDataRoot) {
  // With the default image gone, "title ran" can only come from the copy under media, which the
  // hook names as d:\media\title.xex.
  std::filesystem::remove(dir_ / "default.xex");
  std::filesystem::create_directories(dir_ / "media");
  std::filesystem::copy_file(image_, dir_ / "media" / "title.xex");
  EXPECT_EQ(RunApp(Variant::kEntryFromHook), 0);
  EXPECT_EQ(g_order.front(), "image loaded");
  EXPECT_NE(std::find(g_order.begin(), g_order.end(), "title ran"), g_order.end());
}

}  // namespace
