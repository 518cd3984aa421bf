// Shapes: the time to flatten every shape of the shipped data module (what each module link
// costs the renderer), and the CPU cost per segment of drawing a built outline into the object
// glow batches.
#include <algorithm>
#include <filesystem>
#include <vector>

#include <benchmark/benchmark.h>

#include "foundation/datamodule/data_constants.h"
#include "foundation/datamodule/data_handle_pool.h"
#include "foundation/datamodule/data_module_link.h"
#include "foundation/datamodule/data_module_load.h"
#include "foundation/datamodule/data_type_registry.h"
#include "render/batch/glow_lines.h"
#include "render/batch/quad_batch.h"
#include "render/batch/shape_draw.h"
#include "render/batch/shape_points.h"
#include "render/batch/vertex_ring.h"
#include "foundation/mat4.h"
#include "tools/datac/datac_source.h"

namespace {

using namespace title;

const std::vector<std::uint8_t>& Shipped() {
  static const std::vector<std::uint8_t> image = datac::CompileFolder(PRISMORA_DATA_SOURCE_DIR);
  return image;
}

// Every distinct shape the module's refresh builds: the exports' and the shape set's.
std::vector<Shape*> ModuleShapes(const ExportRecord& exports) {
  std::vector<Shape*> shapes;
  for (uint32_t i = 0; i < exports.shapes.size; ++i) {
    shapes.push_back(static_cast<const ShapeRef*>(exports.shapes.data[i].record)->shape.resolve_as<Shape>());
  }
  if (const auto* set = exports.shape_set.resolve_as<ShapeSet>()) {
    for (uint32_t i = 0; i < kShapeSetMemberCount; ++i) {
      shapes.push_back(shape_set_members(*set)[i].resolve_as<Shape>());
    }
  }
  std::erase(shapes, nullptr);
  std::sort(shapes.begin(), shapes.end());
  shapes.erase(std::unique(shapes.begin(), shapes.end()), shapes.end());
  return shapes;
}

uint64_t SegmentCount(const std::vector<Shape*>& shapes) {
  uint64_t n = 0;
  for (const Shape* s : shapes) {
    for (uint32_t i = 0; s->point_list != nullptr && i < s->point_list->array_count; ++i) {
      n += s->point_list->arrays[i].segment_count;
    }
  }
  return n;
}

// One iteration frees and rebuilds every list of the module, as a relink followed by the export
// refresh does (freeing is a small part: a few frees per shape).
void BM_FlattenShippedModule(benchmark::State& state) {
  modloader_init();
  ExportRecord exports;
  ModulePool* pool = modloader_create_pool(modloader_state(), kModulePoolCapacity, &exports);
  ModuleRecord* record = modloader_load(pool, Shipped().data(), Shipped().size(), nullptr);
  const std::vector<Shape*> shapes = ModuleShapes(exports);
  for (auto _ : state) {
    for (Shape* s : shapes) {
      point_list_free(s->point_list);
      s->point_list = nullptr;
      shape_points_get(s);
    }
    benchmark::ClobberMemory();
  }
  state.counters["shapes"] = static_cast<double>(shapes.size());
  state.counters["segments"] = static_cast<double>(SegmentCount(shapes));
  for (Shape* s : shapes) {
    point_list_free(s->point_list);
    s->point_list = nullptr;
  }
  modloader_free_record(record);
  modloader_destroy_pool(pool);
}
BENCHMARK(BM_FlattenShippedModule)->Unit(benchmark::kMicrosecond);

// A ring of n segments drawn under a turning matrix; items are segments.
void BM_DrawShapeEdges(benchmark::State& state) {
  const auto steps = static_cast<int32_t>(state.range(0));
  ShapeColour colour{nullptr, 1.0f, 0.5f, 0.25f, 1.0f};
  ArcElement arc{};
  arc.base.kind = ElementKind::arc;
  arc.colour_record = &colour;
  arc.radius = 20.0f;
  arc.steps = steps;
  ShapeElement* element = &arc.base;
  ShapeOutline outline{nullptr, {&element, 1}};
  Shape shape{};
  shape.cap_factor = 1.0f;
  shape.outlines = {&outline, 1};
  shape_points_get(&shape);

  vertex_ring_create();
  glow_half_width.value = 3.0f;
  QuadBatch& core = object_glow_core_batch;
  QuadBatch& halo = object_glow_halo_batch;
  Mat4 m;
  mat4_from_axis_angle(m, {0, 0, 1, 0}, 0.3f);
  m.m[12] = 100.0f;
  bool fresh = true;
  for (auto _ : state) {
    // Keep well inside a batch's chunks: start afresh before the halo batch (8 vertices a
    // segment) nears its last chunk.
    if (fresh || halo.chunk_count + 8 > kQuadBatchMaxChunks) {
      fresh = false;
      state.PauseTiming();
      quad_batch_reset(core);
      quad_batch_reset(halo);
      quad_batch_begin(core);
      quad_batch_begin(halo);
      state.ResumeTiming();
    }
    draw_shape_edges(m, &shape, {1.0f, 1.0f, 1.0f, 1.0f}, 0);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * steps);
  quad_batch_reset(core);
  quad_batch_reset(halo);
  vertex_ring_destroy();
  point_list_free(shape.point_list);
}
BENCHMARK(BM_DrawShapeEdges)->Arg(16)->Arg(64)->Arg(200);

}  // namespace
