// "AOBJ" images with a list of actions: parse, validate, build through a graph manager, create
// an instance (binding, init, connect), run 64 control passes, each taking one action (an event,
// a command, a stored value or a new speaker layout), then release. Nothing may crash, read
// outside the image or leak; a refused image builds nothing.
//
// Input: either a bare image (it starts with the magic; its own bytes then pick the actions), or
// a little-endian u32 n, n action bytes and the image. Under libFuzzer a mutator keeps the
// image's framing (header, opcodes, record lengths) and changes field words or the actions, so
// most mutants reach binding and the passes instead of being refused by the framing check.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "audio/base/audio_memory.h"
#include "audio/engine/audio_engine.h"
#include "audio/engine/graph_manager.h"
#include "audio/graph/graph.h"
#include "audio/graph/opcode_table.h"
#include "runtime/logging/logging.h"

namespace {

// Control passes each built instance runs before it is released.
constexpr int kTicks = 64;
// Bytes one action takes: kind, op, code and a float's four bytes.
constexpr size_t kActionBytes = 7;

struct Input {
  const uint8_t* actions = nullptr;
  size_t action_bytes = 0;
  const uint8_t* image = nullptr;
  size_t image_bytes = 0;
};

Input Split(const uint8_t* data, size_t size) {
  Input in;
  if (size >= 4 && title::load_be32(data) == title::kAudioImageMagic) {
    in.image = in.actions = data;
    in.image_bytes = in.action_bytes = size;
    return in;
  }
  uint32_t n = 0;
  if (size >= 4) std::memcpy(&n, data, 4);
  const size_t rest = size >= 4 ? size - 4 : 0;
  in.actions = data + (size >= 4 ? 4 : size);
  in.action_bytes = n < rest ? n : rest;
  in.image = in.actions + in.action_bytes;
  in.image_bytes = rest - in.action_bytes;
  return in;
}

// The action bytes read round and round; none at all reads as zeros.
class ActionReader {
 public:
  explicit ActionReader(const Input& in) : bytes_(in.actions), size_(in.action_bytes) {}
  uint8_t byte() { return size_ == 0 ? 0 : bytes_[at_++ % size_]; }
  float number() {
    uint32_t bits = 0;
    for (int i = 0; i < 4; ++i) bits = bits << 8 | byte();
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
  }

 private:
  const uint8_t* bytes_;
  size_t size_;
  size_t at_ = 0;
};

// A layout as the title would post it, from the actions: refused ones are refused by the poster.
title::OutputLayoutRequest LayoutFrom(ActionReader* reader) {
  title::OutputLayoutRequest request;
  request.point_count = reader->byte() % 10;  // 0 and 9 are refused
  request.value_a = reader->number();
  float at = -1.0f;
  for (uint32_t i = 0; i < title::OutputLayoutBlock::kMaxPoints; ++i) {
    at += (reader->byte() % 64) / 64.0f;
    request.points[i] = at;
  }
  request.mode_value = (reader->byte() % 17) / 16.0f;
  request.mode_byte = reader->byte() & 1;
  return request;
}

void Act(title::AudioEngine* engine, title::Graph* graph, title::GraphInstance* instance,
         ActionReader* reader) {
  const uint8_t kind = reader->byte() % 5;
  title::AudioOp* op = graph->op(reader->byte() % graph->op_count());
  const uint8_t code = reader->byte();
  switch (kind) {
    case 0:  // a cue's event
      if (op->flags() & title::kOpFlagEvent) op->deliver_event(instance->inline_area);
      return;
    case 1:  // a command, codes past the op's count included
      op->command(instance, code % (op->command_count() + 1));
      return;
    case 2:  // a stored value, any bits
      if (op->flags() & title::kOpFlagSetValue) op->set_value(instance->inline_area, reader->number());
      return;
    case 3:  // a layout, taken by the engine's next pass
      engine->engine_output_layout_post(LayoutFrom(reader));
      engine->audio_render_callback();
      return;
    default:
      return;
  }
}

title::AudioEngine* Engine() {
  static title::AudioEngine* engine = [] {
    zev::SetDefaultLogLevel(zev::Severity::kOff);
    return title::audio_engine_create(title::AudioEngineParams{});
  }();
  return engine;
}

// Back to the title's layout, so that no input sees another's.
void ResetLayout(title::AudioEngine* engine) {
  title::OutputLayoutRequest request;
  request.value_a = title::kLayoutValueA;
  for (uint32_t i = 0; i < 5; ++i) request.points[i] = title::kLayoutPoints[i];
  engine->engine_output_layout_post(request);
  engine->audio_render_callback();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  title::AudioEngine* engine = Engine();
  if (!engine) std::abort();
  if (size > (1u << 20)) return 0;
  ResetLayout(engine);
  const Input in = Split(data, size);
  const int32_t blocks = title::g_audio_live_blocks.load();
  {
    title::AudioImageList images;
    title::GraphManager manager(nullptr, &images, 65536);  // no ring: instances run nowhere
    title::Graph* graph = manager.graph_manager_load_image(
        in.image, static_cast<uint32_t>(in.image_bytes), "fuzz", nullptr, 2);
    if (!images.empty()) std::abort();  // an image is either taken or freed
    if (graph) {
      if (title::GraphInstance* instance = graph->graph_create_instance()) {
        ActionReader reader(in);
        for (int tick = 0; tick < kTicks; ++tick) {
          graph->graph_tick_objects(instance);
          graph->graph_tick_lists(instance);
          Act(engine, graph, instance, &reader);
        }
        title::instance_flags_set(instance, title::kInstanceFinished);
        graph->graph_destroy_instance(instance);
      }
      if (graph->live_instances() != 0) std::abort();
      manager.graph_manager_release_graph(graph);
      manager.graph_manager_update();
    }
  }
  if (title::g_audio_live_blocks.load() != blocks) std::abort();
  return 0;
}

#ifdef PRISMORA_LIBFUZZER

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t max_size);

namespace {

// Where each record starts, when the header and every record's length are sound.
bool RecordStarts(const std::vector<uint8_t>& image, std::vector<uint32_t>* starts) {
  starts->clear();
  if (image.size() < title::kAudioImageHeaderBytes ||
      title::load_be32(image.data()) != title::kAudioImageMagic) {
    return false;
  }
  const uint32_t text = title::load_be32(image.data() + 8);
  const uint32_t count = title::load_be32(image.data() + 16);
  if (text < title::kAudioImageHeaderBytes || text > image.size() ||
      uint64_t{count} * 4 > text - title::kAudioImageHeaderBytes) {
    return false;
  }
  uint64_t at = title::kAudioImageHeaderBytes;
  for (uint32_t i = 0; i < count; ++i) {
    if (at + 4 > text) return false;
    const uint8_t* record = image.data() + at;
    const title::OpcodeRow* row = title::opcode_row(title::load_be32(record));
    if (!row || !row->has_class) return false;
    const char* fault = nullptr;
    const uint64_t bytes = title::op_record_bytes(record, text - at, &fault);
    if (fault) return false;
    starts->push_back(static_cast<uint32_t>(at));
    at += bytes;
  }
  starts->push_back(static_cast<uint32_t>(at));
  return true;
}

void StoreBe32(uint8_t* at, uint32_t v) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

// A word fields take: an op index, none, a telling float or any bits.
uint32_t FieldWord(std::minstd_rand* rng, uint32_t count) {
  static const float kFloats[] = {0.0f, 1.0f, -1.0f, 0.5f, 2.0f, -0.5f, 1e-6f, 1e30f, -1e30f,
                                  3.0e38f, 1e-40f, 24.0f, 1024.0f};
  switch ((*rng)() % 4) {
    case 0: return count ? (*rng)() % (count + 1) : 0;
    case 1: return title::kNoIndex;
    case 2: {
      uint32_t bits;
      std::memcpy(&bits, &kFloats[(*rng)() % std::size(kFloats)], 4);
      return bits;
    }
    default: return static_cast<uint32_t>((*rng)());
  }
}

// Changes one field word of one record; undone when it moved any record's start.
bool MutateField(std::vector<uint8_t>* image, std::minstd_rand* rng) {
  std::vector<uint32_t> starts;
  if (!RecordStarts(*image, &starts) || starts.size() < 2) return false;
  const uint32_t count = static_cast<uint32_t>(starts.size() - 1);
  for (int attempt = 0; attempt < 8; ++attempt) {
    const uint32_t r = (*rng)() % count;
    const uint32_t words = (starts[r + 1] - starts[r]) / 4;
    if (words < 2) continue;
    uint8_t* word = image->data() + starts[r] + 4 * (1 + (*rng)() % (words - 1));
    uint8_t old[4];
    std::memcpy(old, word, 4);
    StoreBe32(word, FieldWord(rng, count));
    std::vector<uint32_t> after;
    if (RecordStarts(*image, &after) && after == starts) return true;
    std::memcpy(word, old, 4);
  }
  return false;
}

}  // namespace

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t max_size,
                                          unsigned int seed) {
  std::minstd_rand rng(seed);
  const Input in = Split(data, size);
  std::vector<uint8_t> actions(in.actions, in.actions + in.action_bytes);
  std::vector<uint8_t> image(in.image, in.image + in.image_bytes);
  if (in.actions == in.image) actions.clear();  // a bare image: give it actions of its own
  if (actions.empty()) {  // a bare image, or none: start from actions of chance
    actions.resize(kTicks * kActionBytes);
    for (uint8_t& b : actions) b = static_cast<uint8_t>(rng());
  }
  const uint32_t choice = rng() % 8;
  bool changed = false;
  if (choice < 4) {
    changed = MutateField(&image, &rng);
  } else if (choice == 7 && !image.empty()) {  // the framing too, so refusals stay exercised
    const size_t keep = image.size();
    image.resize(keep + 64);
    image.resize(LLVMFuzzerMutate(image.data(), keep, image.size()));
    changed = true;
  }
  if (!changed) {
    const size_t keep = actions.size();
    actions.resize(keep + 4 * kActionBytes);
    actions.resize(LLVMFuzzerMutate(actions.data(), keep, actions.size()));
  }
  const uint32_t n = static_cast<uint32_t>(actions.size());
  if (4 + actions.size() + image.size() > max_size) return size;
  std::memcpy(data, &n, 4);
  std::memcpy(data + 4, actions.data(), actions.size());
  std::memcpy(data + 4 + actions.size(), image.data(), image.size());
  return 4 + actions.size() + image.size();
}

#endif  // PRISMORA_LIBFUZZER
