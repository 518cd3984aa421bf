// Data module: link time of the shipped module (validation, descrambling, binding, slots,
// objects, announcement and the export refresh), the memory it holds, and validation and link
// throughput on a large synthetic image built with the compiler's library.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/datamodule/data_constants.h"
#include "foundation/datamodule/data_handle_pool.h"
#include "foundation/datamodule/data_image_format.h"
#include "foundation/datamodule/data_module_link.h"
#include "foundation/datamodule/data_module_load.h"
#include "foundation/datamodule/data_type_registry.h"
#include "tools/datac/datac_source.h"

namespace {

using namespace title;

// Compiled from the data folder on the first call and kept for the life of the process. The
// benchmark evaluates it as an argument before the timed loop begins, so compiling never counts as
// link time.
const std::vector<std::uint8_t>& Shipped() {
  static const std::vector<std::uint8_t> image = datac::CompileFolder(PRISMORA_DATA_SOURCE_DIR);
  return image;
}

// 190 shapes of 256 corners and 256 edges each, plus their shape records.
const std::vector<std::uint8_t>& Large() {
  // Each pass writes two records as source text: for s = 0, S0 of type ShapeRef, and S0_shape, the
  // Shape it names. The names carry s so that no two records collide.
  static const std::vector<std::uint8_t> image = [] {
    std::string text;
    for (int s = 0; s < 95; ++s) {
      const std::string name = "S" + std::to_string(s);
      text += "[" + name + "]\ntype = \"ShapeRef\"\nname = \"" + name + "\"\nshape = \"" + name + "_shape\"\n";
      text += "[" + name + "_shape]\ntype = \"Shape\"\noutlines = [{ name = \"o\", elements = [\"@e\"] }]\ncorners = [";
      for (int c = 0; c < 256; ++c) text += "[" + std::to_string(c) + ".0, " + std::to_string(s) + ".0, 0.0],";
      text += "]\nblocks.c = { type = \"ShapeColour\", name = \"c\", r = 1.0 }\n";
      text += "blocks.e = { type = \"EdgeListElement\", colour_record = \"@c\", edges = [";
      // The modulo closes the outline: corner 254 joins 255, and 255 joins 0 instead of a corner
      // 256 that doesn't exist.
      for (int c = 0; c < 256; ++c) text += "[" + std::to_string(c) + ", " + std::to_string((c + 1) % 256) + "],";
      text += "] }\n";
    }
    return datac::Compile({{"large.toml", text, {}}}, datac::CompileOptions{}).image;
  }();
  return image;
}

// Sums the sizes stored in the object headers, walking the first count entries of the sorted list.
// Entries without an object add nothing, as there is no header to read.
std::uint64_t ObjectBytes(const ModulePool* pool) {
  std::uint64_t bytes = 0;
  for (std::uint32_t i = 0; i < pool->count; ++i) {
    if (pool->sorted[i]->object != nullptr) bytes += object_header(pool->sorted[i]->object)->size;
  }
  return bytes;
}

// Times pool creation, the load and, when asked, the export refresh. Counting and teardown run
// with the timer paused, so every pass links into a new pool without its destruction being charged
// to the link.
void LinkInto(benchmark::State& state, const std::vector<std::uint8_t>& image, bool refresh) {
  modloader_init();
  std::uint64_t objects = 0;
  for (auto _ : state) {
    ExportRecord exports;
    ModulePool* pool = modloader_create_pool(modloader_state(), kModulePoolCapacity, &exports);
    ModuleRecord* record = modloader_load(pool, image.data(), image.size(), nullptr);
    if (refresh) module_exports_refresh_in(exports);
    benchmark::DoNotOptimize(record);
    state.PauseTiming();
    // Read before the teardown below, while the pool still exists. The count adds up over all
    // passes, whereas linked_bytes is overwritten and ends as the last pass's value.
    objects += pool->count;
    state.counters["linked_bytes"] = static_cast<double>(ObjectBytes(pool));
    // The record goes before the pool it was loaded into.
    modloader_free_record(record);
    modloader_destroy_pool(pool);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(image.size() * state.iterations()));
  state.SetItemsProcessed(static_cast<std::int64_t>(objects));
}

void BM_LinkShippedModule(benchmark::State& state) { LinkInto(state, Shipped(), true); }
BENCHMARK(BM_LinkShippedModule);

void BM_LinkLargeImage(benchmark::State& state) { LinkInto(state, Large(), false); }
BENCHMARK(BM_LinkLargeImage);

void BM_ValidateLargeImage(benchmark::State& state) {
  const auto& image = Large();
  // Spans the image from its first byte to one past its last. It is const, so each pass validates
  // from the same start.
  const ImageReader reader{image.data(), image.data(), image.data() + image.size()};
  for (auto _ : state) benchmark::DoNotOptimize(modloader_validate_image(reader));
  state.SetBytesProcessed(static_cast<std::int64_t>(image.size() * state.iterations()));
}
BENCHMARK(BM_ValidateLargeImage);

// Memory of an empty title pool (200 slots); the loop only keeps the benchmark well-formed.
void BM_PoolBytes(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(kModulePoolCapacity);
  // Worked out from type sizes alone: the pool itself, then one slot and one pointer to a slot for
  // each place in its capacity.
  state.counters["pool_bytes"] = static_cast<double>(sizeof(ModulePool) + kModulePoolCapacity * sizeof(ModuleSlot) +
                                                     kModulePoolCapacity * sizeof(ModuleSlot*));
}
BENCHMARK(BM_PoolBytes);

}  // namespace
