// Quad batches on the recording device: chunking at the layout limits, the draws per chunk, the
// immediate batch's flush, refusals past the limits and the ring's growth.
#include <ostream>
#include <set>
#include <vector>

#include "tests/render/render_test_support.h"
#include "tests/support/log_capture.h"
#include "render/device/render_constants.h"

namespace prismora::test::render {
namespace {

using title::LineVertex;
using title::QuadBatch;
using title::SpriteVertex;

struct ChunkCase {
  const char* name;
  bool sprite;
  uint32_t quads;
  std::vector<uint32_t> chunks;
};

void PrintTo(const ChunkCase& c, std::ostream* os) { *os << c.name; }

class QuadBatchChunks : public RecordedRendererTest,
                        public ::testing::WithParamInterface<ChunkCase> {};

// Quad q carries q in x, so a draw's vertices show which quads it holds.
TEST_P(QuadBatchChunks, FillsChunksToTheLimitAndDrawsEachOnce) {
  const ChunkCase& c = GetParam();
  BoundProgram program(device(), c.sprite ? kSpriteDecl : kLineDecl);
  QuadBatch& batch = c.sprite ? title::glow_sprite_batch : title::object_glow_core_batch;
  title::quad_batch_begin(batch);
  for (uint32_t q = 0; q < c.quads; ++q) {
    if (c.sprite) {
      SpriteVertex* v = title::quad_batch_reserve_28(batch, 4);
      ASSERT_NE(v, nullptr);
      for (int i = 0; i < 4; ++i) v[i] = {float(q), 0, 0, 0, 1, 1, 1};
    } else {
      LineVertex* v = title::quad_batch_reserve(batch, 4);
      ASSERT_NE(v, nullptr);
      for (int i = 0; i < 4; ++i) v[i] = {float(q), 0, 0, 0, 1, 1, 1, 1};
    }
  }
  title::quad_batch_end(batch);
  ASSERT_EQ(batch.chunk_count, c.chunks.size());
  for (size_t i = 0; i < c.chunks.size(); ++i) EXPECT_EQ(batch.chunks[i].vertex_count, c.chunks[i]);

  if (c.sprite) {
    title::quad_batch_draw_28(batch);
  } else {
    title::quad_batch_draw_32(batch);
  }
  const auto& draws = recording().draws;
  ASSERT_EQ(draws.size(), c.chunks.size());
  std::set<uint32_t> buffers;
  uint32_t first_quad = 0;
  for (size_t i = 0; i < draws.size(); ++i) {
    EXPECT_EQ(draws[i].primitive_type, D3DPT_QUADLIST);
    EXPECT_EQ(draws[i].vertex_count, c.chunks[i]);
    EXPECT_EQ(draws[i].stride, c.sprite ? 28u : 32u);
    EXPECT_EQ(draws[i].Float(0, 0), float(first_quad)) << "draw " << i;
    EXPECT_EQ(draws[i].Float(c.chunks[i] - 1, 0), float(first_quad + c.chunks[i] / 4 - 1));
    first_quad += c.chunks[i] / 4;
    buffers.insert(draws[i].source_buffer_id);
  }
  EXPECT_EQ(buffers.size(), draws.size()) << "each chunk has its own buffer";
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, QuadBatchChunks,
    ::testing::Values(ChunkCase{"Lines1500", false, 1500, {4096, 1904}},
                      ChunkCase{"LinesExactlyOneChunk", false, 1024, {4096}},
                      ChunkCase{"LinesOneMore", false, 1025, {4096, 4}},
                      ChunkCase{"Sprites1171", true, 1171, {4680, 4}},
                      ChunkCase{"Sprites1170", true, 1170, {4680}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RecordedRendererTest, EmptyOrUnopenedBatchesDrawNothing) {
  BoundProgram program(device(), kLineDecl);
  QuadBatch& batch = title::scene_glow_core_batch;
  title::quad_batch_draw_32(batch);  // reset, never opened
  title::quad_batch_begin(batch);
  title::quad_batch_end(batch);
  EXPECT_EQ(batch.chunk_count, 1u);
  EXPECT_EQ(batch.chunks[0].vertex_count, 0u);
  title::quad_batch_draw_32(batch);
  title::quad_batch_draw_chunk_32(batch);
  EXPECT_TRUE(recording().draws.empty());
}

TEST_F(RecordedRendererTest, ImmediateBatchDrawsItsFullChunkDuringTheOverflowingReservation) {
  BoundProgram program(device(), kLineDecl);
  QuadBatch& batch = title::overlay_immediate_batch;
  title::quad_batch_begin(batch);
  for (uint32_t q = 0; q < 1024; ++q) {
    LineVertex* v = title::quad_batch_reserve_flush(batch, 4);
    ASSERT_NE(v, nullptr);
    for (int i = 0; i < 4; ++i) v[i] = {1, 0, 0, 0, 1, 1, 1, 1};
  }
  EXPECT_TRUE(recording().draws.empty());
  LineVertex* v = title::quad_batch_reserve_flush(batch, 4);
  ASSERT_NE(v, nullptr);
  // Drawn before the new quad is even written.
  ASSERT_EQ(recording().draws.size(), 1u);
  EXPECT_EQ(recording().draws[0].vertex_count, 4096u);
  for (int i = 0; i < 4; ++i) v[i] = {2, 0, 0, 0, 1, 1, 1, 1};
  title::quad_batch_draw_chunk_32(batch);
  ASSERT_EQ(recording().draws.size(), 2u);
  EXPECT_EQ(recording().draws[1].vertex_count, 4u);
  EXPECT_EQ(recording().draws[1].Float(0, 0), 2.0f);
}

// Fills every chunk a batch may hold; the next chunk is refused, once logged, and the batch's
// chunks stay intact and drawable.
TEST_F(RecordedRendererTest, ChunkPastTheLimitIsRefusedWithOneLogLine) {
  BoundProgram program(device(), kLineDecl);
  QuadBatch& batch = title::debris_glow_halo_batch;
  title::quad_batch_begin(batch);
  const uint32_t quads = title::kQuadBatchMaxChunks * (title::kLineChunkLimit / 4);
  for (uint32_t q = 0; q < quads; ++q) {
    LineVertex* v = title::quad_batch_reserve(batch, 4);
    ASSERT_NE(v, nullptr) << q;
    for (int i = 0; i < 4; ++i) v[i] = {float(q), 0, 0, 0, 1, 1, 1, 1};
  }
  ScopedLogCapture log;
  for (int extra = 0; extra < 3; ++extra) EXPECT_EQ(title::quad_batch_reserve(batch, 4), nullptr);
  EXPECT_EQ(log.Matching({"debris_glow_halo_batch", "chunks"}).size(), 1u) << log.All();
  EXPECT_EQ(batch.chunk_count, title::kQuadBatchMaxChunks);
  title::quad_batch_end(batch);
  title::quad_batch_draw_32(batch);
  ASSERT_EQ(recording().draws.size(), title::kQuadBatchMaxChunks);
  EXPECT_EQ(recording().draws.back().vertex_count, title::kLineChunkLimit);
  EXPECT_EQ(recording().draws.back().Float(title::kLineChunkLimit - 1, 0), float(quads - 1));

  // The next frame's reset makes it usable again, and logs again.
  title::quad_batch_reset(batch);
  title::quad_batch_begin(batch);
  EXPECT_NE(title::quad_batch_reserve(batch, 4), nullptr);
}

// A frame of many entities: more halo quads than 256 chunks held (each glow line reserves eight
// halo vertices). Every quad is drawn, in order, with no refusal.
TEST_F(RecordedRendererTest, ThousandsOfEntitiesDrawEveryHaloQuad) {
  BoundProgram program(device(), kLineDecl);
  QuadBatch& batch = title::object_glow_halo_batch;
  ScopedLogCapture log;
  title::quad_batch_begin(batch);
  constexpr uint32_t kLines = 150000;  // 300,000 quads; 256 chunks held 262,144
  for (uint32_t line = 0; line < kLines; ++line) {
    LineVertex* v = title::quad_batch_reserve(batch, 8);
    ASSERT_NE(v, nullptr) << line;
    for (int i = 0; i < 8; ++i) v[i] = {float(line), 0, 0, 0, 1, 1, 1, 1};
  }
  title::quad_batch_end(batch);
  title::quad_batch_draw_32(batch);
  uint64_t drawn = 0;
  for (const auto& draw : recording().draws) drawn += draw.vertex_count;
  EXPECT_EQ(drawn, uint64_t{kLines} * 8);
  EXPECT_EQ(recording().draws.back().Float(recording().draws.back().vertex_count - 1, 0),
            float(kLines - 1));
  EXPECT_TRUE(log.Matching({"quad batch"}).empty()) << log.All();
  title::quad_batch_reset(batch);
}

TEST_F(RecordedRendererTest, ReservationsOutsideTheContractAreRefused) {
  ScopedLogCapture log;
  QuadBatch& batch = title::pickup_glow_core_batch;
  EXPECT_EQ(title::quad_batch_reserve(batch, 4), nullptr);  // never opened
  EXPECT_EQ(log.Matching({"pickup_glow_core_batch", "closed"}).size(), 1u) << log.All();
  title::quad_batch_reset(batch);
  title::quad_batch_begin(batch);
  EXPECT_EQ(title::quad_batch_reserve(batch, title::kLineChunkLimit + 4), nullptr);
  EXPECT_EQ(title::quad_batch_reserve_28(batch, title::kSpriteChunkLimit + 1), nullptr);
  EXPECT_EQ(batch.used, 0u);
  title::quad_batch_end(batch);
  EXPECT_EQ(title::quad_batch_reserve(batch, 4), nullptr);  // closed again
  EXPECT_EQ(batch.chunks[0].vertex_count, 0u);
}

// A chunk opened after a reset takes back the buffer it had when no one holds it, and a
// reservation finds there what one of an earlier handout wrote only at the same first vertex, no
// longer, and while no handout since reserved anything in that buffer.
TEST_F(RecordedRendererTest, AReservationFindsEarlierVerticesInPlaceOnlyWhereNothingWroteSince) {
  enum class Between { kNothing, kHeldEmpty, kWrittenOver, kStillHeld };
  struct Case {
    const char* what;
    uint32_t ahead, ahead_again;  // vertices reserved before the kept ones, then the second time
    uint32_t kept, again;         // the kept reservation, then the one asking
    Between between;              // what another batch does with the buffer in between
    bool other_asks;              // the other batch takes the buffer and reserves the second time
    bool in_place;
  };
  const Case cases[] = {
      {"the same place in the next handout", 8, 8, 16, 16, Between::kNothing, false, true},
      {"fewer vertices at the same place", 8, 8, 16, 8, Between::kNothing, false, true},
      {"more vertices than were written there", 8, 8, 16, 20, Between::kNothing, false, false},
      {"another first vertex", 8, 12, 16, 16, Between::kNothing, false, false},
      {"another batch held the buffer, wrote nothing", 8, 8, 16, 16, Between::kHeldEmpty, false,
       true},
      {"another batch wrote over the buffer", 8, 8, 16, 16, Between::kWrittenOver, false, false},
      {"another batch still holds the buffer", 8, 8, 16, 16, Between::kStillHeld, false, false},
      {"another batch at the same place", 8, 8, 16, 16, Between::kNothing, true, false},
  };
  QuadBatch& batch = title::scene_glow_core_batch;
  QuadBatch& other = title::scene_glow_halo_batch;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResetAllBatches();
    title::quad_batch_begin(batch);
    ASSERT_NE(title::quad_batch_reserve(batch, c.ahead), nullptr);
    ASSERT_NE(title::quad_batch_reserve(batch, c.kept), nullptr);
    title::QuadBatchPlace place{};
    EXPECT_FALSE(title::quad_batch_reserved_in_place(batch, c.kept, place)) << "nothing before";
    const D3DVertexBuffer* buffer = batch.chunks[0].buffer;
    ResetAllBatches();
    if (c.between != Between::kNothing) {
      other.chunks[0].ring_index = batch.chunks[0].ring_index;  // the other asks for the buffer
      title::quad_batch_begin(other);
      ASSERT_EQ(other.chunks[0].buffer, buffer);
      if (c.between == Between::kWrittenOver) {
        ASSERT_NE(title::quad_batch_reserve(other, 64), nullptr);
      }
      if (c.between != Between::kStillHeld) title::quad_batch_reset(other);
    }
    QuadBatch& asker = c.other_asks ? other : batch;
    asker.chunks[0].ring_index = batch.chunks[0].ring_index;
    title::quad_batch_begin(asker);
    EXPECT_EQ(asker.chunks[0].buffer == buffer, c.between != Between::kStillHeld)
        << "the buffer asked for, whenever it is free";
    ASSERT_NE(title::quad_batch_reserve(asker, c.ahead_again), nullptr);
    ASSERT_NE(title::quad_batch_reserve(asker, c.again), nullptr);
    EXPECT_EQ(title::quad_batch_reserved_in_place(asker, c.again, place), c.in_place);
  }
}

// More chunks open at once than the ring has buffers: the ring grows instead of handing out a
// buffer an undrawn chunk still holds, and stops growing once the batches are reset.
TEST_F(RecordedRendererTest, RingGrowsRatherThanReuseAHeldBuffer) {
  const uint32_t start_size = title::vertex_ring_size();
  ASSERT_EQ(start_size, title::kVertexRingSize);
  std::set<D3DVertexBuffer*> buffers;
  for (QuadBatch* batch : {&title::object_glow_core_batch, &title::object_glow_halo_batch}) {
    title::quad_batch_begin(*batch);
    for (uint32_t q = 0; q < 200 * 1024; ++q) {
      ASSERT_NE(title::quad_batch_reserve(*batch, 4), nullptr);
    }
    title::quad_batch_end(*batch);
    for (uint32_t i = 0; i < batch->chunk_count; ++i) buffers.insert(batch->chunks[i].buffer);
  }
  EXPECT_EQ(buffers.size(), 400u);
  EXPECT_EQ(title::vertex_ring_size(), 400u);
  ResetAllBatches();
  for (int frame = 0; frame < 3; ++frame) {
    title::quad_batch_begin(title::object_glow_core_batch);
    for (uint32_t q = 0; q < 250 * 1024; ++q) {
      ASSERT_NE(title::quad_batch_reserve(title::object_glow_core_batch, 4), nullptr);
    }
    title::quad_batch_end(title::object_glow_core_batch);
    ResetAllBatches();
  }
  EXPECT_EQ(title::vertex_ring_size(), 400u);
}

}  // namespace
}  // namespace prismora::test::render
