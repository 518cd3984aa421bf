// `AudioImage`: one loaded "AOBJ" file, the file form of one sound program. The header is
// checked by `audio_image_parse`; `audio_image_validate` checks everything else against the file
// (offsets, counts, every record's framing, names and op indices) before anything is built.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace title {

class Graph;
struct AudioImage;

// The engine's loaded images that no graph has taken yet (title thread only).
using AudioImageList = std::vector<AudioImage*>;

inline constexpr uint32_t kAudioImageMagic = 0x414F424Au;  // "AOBJ"
inline constexpr uint32_t kAudioImageHeaderBytes = 20;
inline constexpr uint32_t kAudioImageBadMagic = 5;

struct AudioImage {
  Graph* owner = nullptr;
  uint8_t* data = nullptr;  // the whole file; owned (freed by audio_image_unload)
  uint32_t size = 0;
  const char* text_area = nullptr;
  uint32_t record_count = 0;
  const char* second_text = nullptr;
  const uint8_t* program_start = nullptr;
};

// Stores data and size, then checks the magic: 5 (other fields untouched) when it is wrong or
// the file is shorter than the header, else fills the rest and gives 0. Trusts nothing more.
uint32_t audio_image_parse(AudioImage* image, const char* name, uint8_t* data, uint32_t size);

// Why an image was refused: the rule broken and where.
struct ImageFault {
  std::string rule;  // empty when the image is sound
  uint32_t record = 0xFFFFFFFFu;  // record index, or none for header faults
  uint32_t offset = 0;            // file offset of the record or header field
  uint32_t opcode = 0;
  explicit operator bool() const { return !rule.empty(); }
};

// Whether the op classes of an opcode are built (the test classes only once registered).
using OpClassBuiltTest = bool (*)(uint32_t opcode);

// Checks a parsed image against its file: header offsets, NUL-terminated texts, the record
// count, every record's framing, known and built classes, name offsets and op indices of the
// fields the opcode table describes. The first broken rule is returned.
ImageFault audio_image_validate(const AudioImage& image, OpClassBuiltTest built);
// "file: record R at offset O, opcode C: rule" for the log.
std::string audio_image_fault_text(const char* file, const ImageFault& fault);

// Reads the file whole through the engine's file layer, parses it and, when sound, appends it
// to the list; null (logged with the file's name) for a missing file or a bad magic.
AudioImage* audio_file_load_whole(AudioImageList* list, const char* file_name);
// The same from bytes in memory (copied).
AudioImage* audio_image_load_bytes(AudioImageList* list, const uint8_t* bytes, uint32_t size,
                                   const char* name);
// Frees the image's data and record. The owner must have taken it off the list first.
void audio_image_unload(AudioImageList* list, AudioImage* image);

}  // namespace title
