// The local leaderboards: a read by rank, around a player and a player's row on boards of
// growing size (the page the online leaderboard page asks for), and a rating write with its
// crash-safe file write.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "runtime/logging/logging.h"
#include "runtime/online/score_store.h"

namespace {

namespace fs = std::filesystem;

// A store over a fresh folder filled with n players on board 0 (written through the file once).
struct FilledStore {
  explicit FilledStore(int64_t n) {
    zev::SetDefaultLogLevel(zev::Severity::kOff);
    char pattern[] = "/tmp/score_store_bench_XXXXXX";
    root = mkdtemp(pattern);
    std::string text = "# board xuid rating order name\n";
    for (int64_t i = 0; i < n; ++i) {
      char line[64];
      std::snprintf(line, sizeof line, "0 %016llX %lld %lld P%lld\n",
                    static_cast<unsigned long long>(0x1000 + i), static_cast<long long>(i * 7 % 100003),
                    static_cast<long long>(i + 1), static_cast<long long>(i));
      text += line;
    }
    fs::create_directories(root / "online");
    FILE* f = std::fopen((root / "online" / "leaderboards.txt").c_str(), "w");
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    store = std::make_unique<zev::online::ScoreStore>(root);
    store->LoadBoards();
  }
  ~FilledStore() { fs::remove_all(root); }
  fs::path root;
  std::unique_ptr<zev::online::ScoreStore> store;
};

void BM_ReadByRank(benchmark::State& state) {
  FilledStore s(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(s.store->ByRank(0, 1, 10));
}
BENCHMARK(BM_ReadByRank)->Arg(100)->Arg(10000)->Arg(100000);

void BM_ReadAroundPlayer(benchmark::State& state) {
  FilledStore s(state.range(0));
  const uint64_t middle = 0x1000 + uint64_t(state.range(0) / 2);
  for (auto _ : state) benchmark::DoNotOptimize(s.store->AroundPlayer(0, middle, 10));
}
BENCHMARK(BM_ReadAroundPlayer)->Arg(100)->Arg(10000)->Arg(100000);

void BM_RowOfPlayer(benchmark::State& state) {
  FilledStore s(state.range(0));
  const uint64_t middle = 0x1000 + uint64_t(state.range(0) / 2);
  for (auto _ : state) benchmark::DoNotOptimize(s.store->RowOf(0, middle));
}
BENCHMARK(BM_RowOfPlayer)->Arg(100)->Arg(10000);

void BM_WriteRating(benchmark::State& state) {
  FilledStore s(state.range(0));
  int64_t rating = 200000;
  for (auto _ : state) s.store->WriteRating(0, 0x1000, "P0", ++rating);
}
BENCHMARK(BM_WriteRating)->Arg(100)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
