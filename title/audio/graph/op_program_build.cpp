// The op program builder: measures the program, builds one op per record in one arena in
// program order, files the ops into the graph's lists by their flags, then gives every op its
// inline offset and its room in the state area. Nothing is built from an image that fails
// validation, and any refusal on the way leaves the graph without ops.
#include <algorithm>
#include <new>

#include "audio/base/audio_diag.h"
#include "audio/graph/graph.h"
#include "audio/graph/mc_state.h"
#include "audio/graph/opcode_table.h"

namespace title {

namespace {

// Rounds n up to a multiple of kOpTableAlignment, which must be a power of two for the mask to
// work. Were it 16, 40 would give 55 & ~15 = 48.
constexpr uint32_t AlignTable(uint64_t n) {
  return static_cast<uint32_t>((n + kOpTableAlignment - 1) & ~uint64_t{kOpTableAlignment - 1});
}

// Op states are addressed by 16-bit offsets inside themselves and by 32-bit offsets in the
// state area; the area must stay addressable.
constexpr uint32_t kMaxStateAreaBytes = 0x7FFFFFFFu;

}  // namespace

// Sums the aligned host size of each record's op. A malformed record ends the walk and an unknown
// class adds nothing, so the total can fall short; BuildOps refuses at that same record before
// constructing its op, so nothing is placed past the table.
uint64_t Graph::op_program_measure(const AudioImage& image, const OpClassLookup& classes) {
  uint64_t total = 0;
  const uint8_t* at = image.program_start;
  const uint8_t* end = image.data + image.size;
  for (uint32_t i = 0; i < image.record_count && at < end; ++i) {
    const char* fault = nullptr;
    const uint64_t bytes = op_record_bytes(at, static_cast<uint64_t>(end - at), &fault);
    if (fault) break;
    const OpClassInfo* info = classes.find(load_be32(at));
    total += info ? AlignTable(info->host_size) : 0;
    at += bytes;
  }
  op_table_size_ = static_cast<uint32_t>(total);
  return total;
}

// Gives 0 when the graph is built, 1 on a refusal. The image is taken before it is validated, so a
// failed validation leaves image_ and the image's owner set, with program_start_ and the ops
// untouched.
uint32_t Graph::op_program_build(AudioImage* image, AudioResourceTable* resources,
                                 AudioImageList* images, const OpClassLookup& classes) {
  resources_ = resources;
  image_ = image;
  image->owner = this;
  graph_take_image(images);
  const ImageFault fault = audio_image_validate(*image, classes.built);
  if (fault) {
    audio_error_printf("%s", audio_image_fault_text(name_ ? name_.get() : "image", fault).c_str());
    return 1;
  }
  name_base_ = image->text_area;
  program_start_ = image->program_start;
  const uint32_t failed = BuildOps(*image, classes);
  if (failed) ReleaseOps();
  return failed;
}

uint32_t Graph::BuildOps(const AudioImage& image, const OpClassLookup& classes) {
  const char* label = name_ ? name_.get() : name_base_;
  // Reports the broken rule and gives 1 for the caller to return. It reads the opcode at `at`,
  // which must therefore be the record's first byte.
  auto refuse = [&](uint32_t record, const uint8_t* at, const char* rule) {
    ImageFault f;
    f.rule = rule;
    f.record = record;
    f.offset = static_cast<uint32_t>(at - image.data);
    f.opcode = load_be32(at);
    audio_error_printf("%s", audio_image_fault_text(label, f).c_str());
    return 1u;
  };
  const uint32_t count = image.record_count;
  const uint64_t table_bytes = op_program_measure(image, classes);
  if (table_bytes > 0xFFFFFFFFu) return refuse(0, image.program_start, "op table too large");
  ops_.reset(new (std::nothrow) AudioOp*[std::max(count, 1u)]);
  op_table_.reset(new (std::nothrow) uint8_t[std::max<uint64_t>(table_bytes, 1)]);
  if (!ops_ || !op_table_) return refuse(0, image.program_start, "no memory for the op table");
  // One entry per record is enough, as an op is pushed at most once to each list; reserving here
  // lets a lack of memory refuse the build before an op is constructed.
  for (U32Array* list : {&list_a_, &list_b_, &list_c_, &list_d_, &tick_list_}) {
    if (count && !u32_array_reserve(list, count)) {
      return refuse(0, image.program_start, "no memory for the lists");
    }
  }

  const uint8_t* at = image.program_start;
  const uint8_t* end = image.data + image.size;
  uint8_t* place = op_table_.get();
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t opcode = load_be32(at);
    const OpClassInfo* info = classes.find(opcode);
    if (!info) return refuse(i, at, "class not yet built");
    const char* framing = nullptr;
    const uint64_t bytes = op_record_bytes(at, static_cast<uint64_t>(end - at), &framing);
    if (framing) return refuse(i, at, framing);
    AudioOp* op = info->construct(place, this, opcode);
    place += AlignTable(info->host_size);
    ops_[i] = op;
    // Raised as soon as the op is constructed, so the count includes it even when its load refuses
    // the record.
    op_count_ = i + 1;

    // Read before load, so the lists follow from what construction with the opcode set up, not
    // from the record's fields. An op flagged for both A and B goes into A alone.
    const uint32_t flags = op->flags();
    if (flags & kOpFlagListA) {
      u32_array_push(&list_a_, i);
    } else if (flags & kOpFlagListB) {
      u32_array_push(&list_b_, i);
    }
    if (flags & kOpFlagListC) u32_array_push(&list_c_, i);
    if (flags & kOpFlagListD) u32_array_push(&list_d_, i);
    const bool event_send = (flags & kOpFlagSend) && (flags & kOpFlagEventPort);
    const bool value_return = (flags & kOpFlagReturn) && (flags & kOpFlagValuePort);
    if (event_send || value_return) u32_array_push(&tick_list_, i);

    const uint8_t* next = op->load(at + 4);
    if (!next) return refuse(i, at, "record refused by its op");
    if (next != at + bytes) return refuse(i, at, "load consumed a different record size");
    at = next;
  }
  for (uint32_t i = 0; i < op_count_; ++i) {
    if (const char* rule = ops_[i]->link_fault()) {
      // record_offset() lies just past the 4-byte opcode; stepping back gives refuse the record's
      // start.
      return refuse(i, image.program_start + ops_[i]->record_offset() - 4, rule);
    }
  }

  state_area_size_ = 0;
  uint32_t inline_offset = 0;
  for (uint32_t i = 0; i < op_count_; ++i) {
    AudioOp* op = ops_[i];
    op->set_inline_offset(inline_offset);
    // The next multiple of 16: a size of 20 at offset 0 puts the next op at 35 & ~15 = 32.
    inline_offset = (inline_offset + op->inline_size() + 15) & ~15u;
    const uint32_t next = op->end_of_build(state_area_size_);
    // Tested before the range check: the refusal value is also above kMaxStateAreaBytes and would
    // be reported there under the wrong rule.
    if (next == kOpStateRefused) {
      return refuse(i, image.program_start + op->record_offset() - 4, "op state of 64 KB or more");
    }
    // end_of_build takes the running size and gives the new one, so a smaller result means the
    // 32-bit sum wrapped.
    if (next < state_area_size_ || next > kMaxStateAreaBytes) {
      return refuse(i, image.program_start + op->record_offset() - 4, "state area too large");
    }
    state_area_size_ = next;
  }
  return 0;
}

}  // namespace title
