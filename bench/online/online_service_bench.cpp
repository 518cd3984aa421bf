// The local online service: how long a settings write takes to complete (its flush to the disk
// included), how many records the store writes per second, and the start with 100 profiles.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <thread>

#include "runtime/online/online_service.h"
#include "runtime/online/profile_store.h"

namespace {

namespace k = zev::kernel;
namespace online = zev::online;

constexpr uint32_t kRecordId = 0x63E83FFF;

// A fresh folder under the temporary folder, removed with the object.
class BenchFolder {
 public:
  BenchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "prismora-bench-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
  }
  ~BenchFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

k::XUSER_PROFILE_SETTING RecordSetting(uint8_t* bytes) {
  k::XUSER_PROFILE_SETTING s{};
  s.source = k::kSettingSourceTitle;
  s.setting_id = kRecordId;
  s.data.type = k::kSettingTypeBinary;
  s.data.binary.cbData = 48;
  s.data.binary.pbData = bytes;
  return s;
}

// From the write call to its completion, with no present delay: the service thread's file work.
void BM_WriteCallToCompletion(benchmark::State& state) {
  BenchFolder root;
  online::OnlineServiceOptions options;
  options.user_data_root = root.path();
  options.delay_frames = 0;
  online::OnlineService service(options);
  uint8_t bytes[48] = {};
  const k::XUSER_PROFILE_SETTING setting = RecordSetting(bytes);
  for (auto _ : state) {
    k::XOVERLAPPED ov;
    service.WriteProfileSettings(0, 1, &setting, &ov);
    while (ov.InternalLow.load(std::memory_order_acquire) == k::kErrorIoPending) {
      std::this_thread::yield();
    }
    ++bytes[0];
  }
}
BENCHMARK(BM_WriteCallToCompletion)->UseRealTime();

void BM_StoreRecordsWritten(benchmark::State& state) {
  BenchFolder root;
  online::ProfileStore store(root.path());
  online::SettingValue value{kRecordId, 6, std::vector<uint8_t>(48, 1)};
  for (auto _ : state) {
    store.WriteSetting(1, value);
    ++value.bytes[0];
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StoreRecordsWritten)->UseRealTime();

void BM_StartWith100Profiles(benchmark::State& state) {
  BenchFolder root;
  {
    online::ProfileStore store(root.path());
    for (uint64_t i = 1; i <= 100; ++i) {
      store.SaveProfile({"Player" + std::to_string(i), 0xA000000000000000 + i, true, 0,
                         i <= 4 ? static_cast<int32_t>(i - 1) : -1});
    }
  }
  online::OnlineServiceOptions options;
  options.user_data_root = root.path();
  for (auto _ : state) {
    online::OnlineService service(options);
    benchmark::DoNotOptimize(service.Profiles().size());
  }
}
BENCHMARK(BM_StartWith100Profiles)->UseRealTime();

}  // namespace
