/*
 * Turns the bytes of an AOBJ file into an AudioImage and checks that its records can be built
 * from. Loading reads the file into a temporary buffer, copies it into engine memory, parses the
 * header and appends the image to the caller's list. Validation is a separate call on a parsed
 * image, which the loaders do not make. Its first pass walks the records and notes where each
 * starts; its second checks the fields inside them and so may rely on the framing. Unloading frees
 * the bytes and the image together.
 */
#include "audio/graph/audio_image.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "audio/base/audio_diag.h"
#include "audio/base/audio_file.h"
#include "audio/base/audio_memory.h"
#include "audio/graph/opcode_table.h"

namespace title {

uint32_t audio_image_parse(AudioImage* image, const char*, uint8_t* data, uint32_t size) {
  image->data = data;
  image->size = size;
  // The size test comes first so that the magic is not read from a file shorter than its header. A
  // refused image already points at the caller's bytes, and the caller still has to free them.
  if (size < kAudioImageHeaderBytes || load_be32(data) != kAudioImageMagic) {
    return kAudioImageBadMagic;
  }
  // The text offset counts from the start of the file, the second text's from the text area: with
  // 100 at byte 8 and 6 at byte 12, second_text is at file byte 106.
  image->text_area = reinterpret_cast<const char*>(data) + load_be32(data + 8);
  image->record_count = load_be32(data + 16);
  image->second_text = image->text_area + load_be32(data + 12);
  image->program_start = data + kAudioImageHeaderBytes;
  return 0;
}

namespace {

// True when a NUL-terminated text starts at offset and ends inside the file.
bool TextFits(const AudioImage& image, uint64_t offset) {
  // Without this test the subtraction below would wrap for an offset past the end. The offset is
  // 64-bit so that a caller's sum of two 32-bit offsets arrives whole.
  if (offset >= image.size) return false;
  const void* end = std::memchr(image.data + offset, 0, image.size - offset);
  return end != nullptr;
}

ImageFault Fault(const char* rule, uint32_t record, uint32_t offset, uint32_t opcode) {
  ImageFault f;
  f.rule = rule;
  f.record = record;
  f.offset = offset;
  f.opcode = opcode;
  return f;
}

const char* ParamFault(const uint8_t* triple, uint32_t count) {
  // A triple is 12 bytes, with the op index at byte 0 and a float constant at byte 8. The constant
  // must be finite even when the index names an op.
  const uint32_t source = load_be32(triple);
  if (source != kNoIndex && source >= count) return "input op index >= count";
  if (!std::isfinite(load_be_float(triple + 8))) return "non-finite constant";
  return nullptr;
}

// The framing has already placed the lists inside the record.
const char* ChannelFieldFault(const uint8_t* record, const RecordField& field, uint32_t count) {
  switch (field.kind) {
    case FieldKind::kParam: return ParamFault(record + field.offset, count);
    case FieldKind::kInputCount: {
      const uint32_t k = load_be32(record + field.offset);
      if (k > kMaxChannelInputs) return "input count above 8";
      for (uint32_t j = 0; j < k; ++j) {
        const uint32_t index = load_be32(record + field.offset + 8 + 4 * j);
        if (index != kNoIndex && index >= count) return "input op index >= count";
      }
      return nullptr;
    }
    case FieldKind::kEntryCount: {
      const uint32_t k = load_be32(record + field.offset - 4);
      const uint32_t n = load_be32(record + field.offset);
      // The entry count directly follows the input count, and the entries follow the k indices.
      // With the entry count at byte 24 and k = 2, the indices take bytes 28 to 35 and the first
      // entry starts at 36.
      const uint8_t* entry = record + field.offset + 4 + 4 * uint64_t{k};
      // An entry is 16 bytes: its target, then a triple.
      for (uint32_t j = 0; j < n; ++j, entry += 16) {
        const uint32_t target = load_be32(entry);
        if (target != kNoIndex && target >= count) return "entry target >= count";
        if (const char* rule = ParamFault(entry + 4, count)) return rule;
      }
      return nullptr;
    }
    default: return nullptr;
  }
}

// Node fields; their lists follow the record's fixed fields, which the framing has placed.
const char* NodeFieldFault(const uint8_t* record, const OpcodeRow& row, const RecordField& field,
                           uint32_t count) {
  // For the list kinds checked below this word is the number of elements; for the others it is an
  // op index.
  const uint32_t word = load_be32(record + field.offset);
  const uint8_t* tail = record + 4 + row.data.base;
  auto op_or_none = [count](uint32_t index) { return index == kNoIndex || index < count; };
  switch (field.kind) {
    // A source has to be a real op, so kNoIndex gets no exemption here as it does in op_or_none.
    case FieldKind::kSource: return word < count ? nullptr : "input op index >= count";
    case FieldKind::kEventOpOrNone: return op_or_none(word) ? nullptr : "op index >= count";
    case FieldKind::kVectorInput:
      if (!op_or_none(word)) return "input op index >= count";
      for (uint32_t k = 1; k < 4; ++k) {
        if (!std::isfinite(load_be_float(record + field.offset + 4 * k))) {
          return "non-finite constant";
        }
      }
      return nullptr;
    case FieldKind::kParamList:
    case FieldKind::kChoiceEntries: {
      // A choice entry holds four triples, a parameter list element one. Three choice entries make
      // 12 triples, the last at tail + 132; the 64-bit count keeps word * 4 from wrapping.
      const uint32_t per = field.kind == FieldKind::kParamList ? 1 : 4;
      for (uint64_t j = 0; j < uint64_t{word} * per; ++j) {
        if (const char* rule = ParamFault(tail + 12 * j, count)) return rule;
      }
      return nullptr;
    }
    case FieldKind::kCurvePoints:
      for (uint32_t j = 0; j < word; ++j) {
        // A point is 16 bytes, with two floats first and an op index at byte 8.
        const uint8_t* point = tail + 16 * uint64_t{j};
        if (!std::isfinite(load_be_float(point)) || !std::isfinite(load_be_float(point + 4))) {
          return "non-finite constant";
        }
        if (!op_or_none(load_be32(point + 8))) return "input op index >= count";
      }
      return nullptr;
    case FieldKind::kOpList:
      for (uint32_t j = 0; j < word; ++j) {
        if (!op_or_none(load_be32(tail + 4 * uint64_t{j}))) return "destination op index >= count";
      }
      return nullptr;
    default: return nullptr;  // script programs are checked by the op against the built graph
  }
}

// A record's name list follows its op list; every entry must name a text of the image.
const char* NameListFault(const AudioImage& image, uint64_t text_offset, const uint8_t* record,
                          const OpcodeRow& row, const RecordField& field) {
  // Stays 0 for an opcode without an op list, and the names then start right after the fixed
  // fields.
  uint32_t listed_ops = 0;
  for (uint32_t f = 0; f < row.field_count; ++f) {
    if (row.fields[f].kind == FieldKind::kOpList) listed_ops = load_be32(record + row.fields[f].offset);
  }
  const uint8_t* names = record + 4 + row.data.base + 4 * uint64_t{listed_ops};
  for (uint32_t j = 0, n = load_be32(record + field.offset); j < n; ++j) {
    if (!TextFits(image, text_offset + load_be32(names + 4 * uint64_t{j}))) return "name past end";
  }
  return nullptr;
}

}  // namespace

ImageFault audio_image_validate(const AudioImage& image, OpClassBuiltTest built) {
  constexpr uint32_t kNone = 0xFFFFFFFFu;
  if (image.size < kAudioImageHeaderBytes) return Fault("short header", kNone, 0, 0);
  if (load_be32(image.data) != kAudioImageMagic) return Fault("bad magic", kNone, 0, 0);
  const uint32_t text_offset = load_be32(image.data + 8);
  // Keeps the program_bytes subtraction below from wrapping, and leaves at least one byte for the
  // texts.
  if (text_offset < kAudioImageHeaderBytes || text_offset >= image.size) {
    return Fault("text past end", kNone, 8, 0);
  }
  if (!TextFits(image, text_offset)) return Fault("unterminated name", kNone, 8, 0);
  if (!TextFits(image, uint64_t{text_offset} + load_be32(image.data + 12))) {
    return Fault("text past end", kNone, 12, 0);
  }
  const uint32_t count = image.record_count;
  // Every record is at least its opcode word, and the program ends where the texts begin.
  const uint64_t program_bytes = text_offset - kAudioImageHeaderBytes;
  if (uint64_t{count} * 4 > program_bytes) return Fault("count too large", kNone, 16, 0);

  // The count test above bounds this allocation: with the texts at byte 120 the program has 100
  // bytes, so a count above 25 is refused before the vector is made.
  std::vector<uint32_t> offsets(count);
  uint64_t at = kAudioImageHeaderBytes;
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* record = image.data + at;
    const uint32_t where = static_cast<uint32_t>(at);
    // Long records before it may have used up the program: its opcode word would lie past it.
    if (at + 4 > text_offset) return Fault("record past end", i, where, 0);
    const uint32_t opcode = load_be32(record);
    const OpcodeRow* row = opcode_row(opcode);
    if (!row || !row->has_class) return Fault("unknown opcode", i, where, opcode);
    if (!built(opcode)) return Fault("class not yet built", i, where, opcode);
    const char* fault = nullptr;
    const uint64_t bytes = op_record_bytes(record, text_offset - at, &fault);
    if (fault) return Fault(fault, i, where, opcode);
    offsets[i] = where;
    at += bytes;
  }

  // Starts only once all records are framed, so a framing fault in a late record is reported ahead
  // of a bad field in an earlier one.
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* record = image.data + offsets[i];
    // The row cannot be null here: the first pass refused opcodes without one.
    const OpcodeRow* row = opcode_row(load_be32(record));
    for (uint32_t f = 0; f < row->field_count; ++f) {
      const RecordField& field = row->fields[f];
      const uint32_t word = load_be32(record + field.offset);
      switch (field.kind) {
        case FieldKind::kName:
          if (!TextFits(image, uint64_t{text_offset} + word)) {
            return Fault("name past end", i, offsets[i], row->opcode);
          }
          break;
        case FieldKind::kOpOrNone:
          // No op is allowed here; any other value must pass the same range test as the kinds
          // below.
          if (word == kNoIndex) break;
          [[fallthrough]];
        case FieldKind::kOp:
        case FieldKind::kEventOp:
          if (word >= count) return Fault("op index >= count", i, offsets[i], row->opcode);
          break;
        case FieldKind::kF32:
          if (!std::isfinite(load_be_float(record + field.offset))) {
            return Fault("non-finite constant", i, offsets[i], row->opcode);
          }
          break;
        case FieldKind::kU32:
          break;
        case FieldKind::kParam:
        case FieldKind::kInputCount:
        case FieldKind::kEntryCount:
          if (const char* rule = ChannelFieldFault(record, field, count)) {
            return Fault(rule, i, offsets[i], row->opcode);
          }
          break;
        case FieldKind::kSource:
        case FieldKind::kVectorInput:
        case FieldKind::kEventOpOrNone:
        case FieldKind::kParamList:
        case FieldKind::kCurvePoints:
        case FieldKind::kChoiceEntries:
        case FieldKind::kScript:
        case FieldKind::kOpList:
          if (const char* rule = NodeFieldFault(record, *row, field, count)) {
            return Fault(rule, i, offsets[i], row->opcode);
          }
          break;
        case FieldKind::kNameList:
          if (const char* rule = NameListFault(image, text_offset, record, *row, field)) {
            return Fault(rule, i, offsets[i], row->opcode);
          }
          break;
      }
    }
  }
  return {};
}

std::string audio_image_fault_text(const char* file, const ImageFault& fault) {
  char text[256];
  if (fault.record == 0xFFFFFFFFu) {
    std::snprintf(text, sizeof text, "%s: header at offset %u: %s", file, fault.offset,
                  fault.rule.c_str());
  } else {
    std::snprintf(text, sizeof text, "%s: record %u at offset %u, opcode %u: %s", file,
                  fault.record, fault.offset, fault.opcode, fault.rule.c_str());
  }
  return text;
}

AudioImage* audio_image_load_bytes(AudioImageList* list, const uint8_t* bytes, uint32_t size,
                                   const char* name) {
  // At least one byte is requested, so an empty input does not turn into a zero-byte allocation.
  auto* data = static_cast<uint8_t*>(audio_mem_alloc(std::max(size, 1u), 1, false));
  auto* image = new (std::nothrow) AudioImage;
  if (!data || !image) {
    audio_mem_free(data, false);
    delete image;
    audio_error_printf("audio image %s: no memory", name);
    return nullptr;
  }
  // An empty input may come with a null pointer, which memcpy must not be given even for zero
  // bytes; the parse then refuses it as too short.
  if (size) std::memcpy(data, bytes, size);
  if (audio_image_parse(image, name, data, size) != 0) {
    audio_error_printf("audio image %s: not an AOBJ image", name);
    audio_mem_free(data, false);
    delete image;
    return nullptr;
  }
  // From here audio_image_unload releases the image. Only its header has been checked.
  list->push_back(image);
  return image;
}

AudioImage* audio_file_load_whole(AudioImageList* list, const char* file_name) {
  AudioFile file;
  if (!audio_file_open(&file, file_name, false)) {
    audio_error_printf("audio image %s: cannot be opened", file_name);
    return nullptr;
  }
  const uint32_t size = audio_file_get_size(&file);
  std::vector<uint8_t> bytes(size);
  // An empty file counts as read without calling the file layer, and is then refused by the header
  // check.
  const bool read = size == 0 || audio_file_read(&file, bytes.data(), size, nullptr);
  audio_file_close(&file);
  if (!read) {
    audio_error_printf("audio image %s: short read", file_name);
    return nullptr;
  }
  return audio_image_load_bytes(list, bytes.data(), size, file_name);
}

void audio_image_unload(AudioImageList* list, AudioImage* image) {
  if (!image) return;
  // The pointer leaves the list before the memory goes; a null list skips this, for an image that
  // was already taken off.
  if (list) list->erase(std::remove(list->begin(), list->end(), image), list->end());
  audio_mem_free(image->data, false);
  delete image;
}

}  // namespace title
