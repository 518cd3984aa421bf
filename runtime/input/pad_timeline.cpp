/*
 * Turns the timeline text into one list of entries per pad and answers what a pad reads at a given
 * frame. LoadPadTimeline reads the file within a size limit and hands its bytes to
 * ParsePadTimeline, which cuts them into lines and gives them to TimelineParser::ParseLine. The
 * first fault refuses the whole timeline. ParseLine keeps each pad's entries in strictly rising
 * frame order, which the binary search in StateAt depends on.
 */
#include "runtime/input/pad_timeline.h"

#include <algorithm>
#include <charconv>

#include "runtime/base/bounded_read.h"
#include "runtime/base/quoted_text.h"
#include "runtime/base/string_util.h"
#include "runtime/logging/logging.h"

namespace zev::input {
namespace {

// Far more than any recorded run needs; a larger file is refused before it is read.
constexpr uint64_t kMaxTimelineBytes = 64ull << 20;

struct ButtonName {
  std::string_view name;
  uint16_t mask;
};
constexpr ButtonName kButtonNames[] = {
    {"A", kernel::kXInputA},
    {"B", kernel::kXInputB},
    {"X", kernel::kXInputX},
    {"Y", kernel::kXInputY},
    {"START", kernel::kXInputStart},
    {"BACK", kernel::kXInputBack},
    {"LB", kernel::kXInputLeftShoulder},
    {"RB", kernel::kXInputRightShoulder},
    {"LS", kernel::kXInputLeftThumb},
    {"RS", kernel::kXInputRightThumb},
    {"UP", kernel::kXInputDpadUp},
    {"DOWN", kernel::kXInputDpadDown},
    {"LEFT", kernel::kXInputDpadLeft},
    {"RIGHT", kernel::kXInputDpadRight},
};

bool EqualAsciiCase(std::string_view a, std::string_view b) {
  // The four-iterator form of std::equal also compares the lengths, so "A" does not match a longer
  // name that starts with it.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    auto up = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
    return up(x) == up(y);
  });
}

// Sets the bits of the names between the '+' signs; a repeated name changes nothing. On a refusal
// the mask may hold the names read so far, so the caller must drop it.
bool ParseButtons(std::string_view text, uint16_t* mask, std::string* why) {
  *mask = 0;
  if (text == "-") return true;
  size_t start = 0;
  while (true) {
    const size_t end = std::min(text.find('+', start), text.size());
    const std::string_view name = text.substr(start, end - start);
    auto it = std::find_if(std::begin(kButtonNames), std::end(kButtonNames),
                           [&](const ButtonName& b) { return EqualAsciiCase(b.name, name); });
    if (it == std::end(kButtonNames)) {
      *why = name.empty() ? "empty button name in '" + std::string(text) + "'"
                          : "unknown button '" + std::string(name) + "'";
      return false;
    }
    *mask |= it->mask;
    // Tested before stepping over the '+', so "A+" goes round once more and is refused for its
    // empty last name.
    if (end == text.size()) return true;
    start = end + 1;
  }
}

bool ParseInteger(std::string_view text, int64_t low, int64_t high, std::string_view field,
                  int64_t* value, std::string* why) {
  int64_t v = 0;
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // from_chars stops at the first character that is no digit, so "12x" is caught by the pointer
  // test and a number too large for 64 bits by ec. A leading '+' is refused too.
  if (ec != std::errc() || ptr != text.data() + text.size() || v < low || v > high) {
    *why = std::string(field) + " '" + std::string(text) + "' is not a whole number in " +
           std::to_string(low) + ".." + std::to_string(high);
    return false;
  }
  *value = v;
  return true;
}

std::vector<std::string_view> SplitFields(std::string_view line) {
  std::vector<std::string_view> fields;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i >= line.size()) break;
    size_t end = i;
    while (end < line.size() && line[end] != ' ' && line[end] != '\t') ++end;
    fields.push_back(line.substr(i, end - i));
    i = end;
  }
  return fields;
}

}  // namespace

// Stands outside the unnamed namespace because PadTimeline's friend declaration names
// zev::input::TimelineParser; inside it, this would be another type without access to pads_.
struct TimelineParser {
  static bool ParseLine(std::string_view line, uint64_t* last_frame, PadTimeline* timeline,
                        std::string* why) {
    const auto fields = SplitFields(line);
    if (fields.empty()) return true;
    if (fields.size() != 10) {
      *why = "expected 10 fields (frame pad buttons lx ly rx ry lt rt connected), found " +
             std::to_string(fields.size());
      return false;
    }
    int64_t frame, pad, axes[4], lt, rt, connected;
    uint16_t buttons = 0;
    static constexpr std::string_view kAxisNames[4] = {"lx", "ly", "rx", "ry"};
    if (!ParseInteger(fields[0], 1, INT64_MAX, "frame", &frame, why) ||
        !ParseInteger(fields[1], 0, 3, "pad", &pad, why) ||
        !ParseButtons(fields[2], &buttons, why)) {
      return false;
    }
    for (int i = 0; i < 4; ++i) {
      if (!ParseInteger(fields[3 + i], -32768, 32767, kAxisNames[i], &axes[i], why)) return false;
    }
    if (!ParseInteger(fields[7], 0, 255, "lt", &lt, why) ||
        !ParseInteger(fields[8], 0, 255, "rt", &rt, why) ||
        !ParseInteger(fields[9], 0, 1, "connected", &connected, why)) {
      return false;
    }
    const auto frame_number = static_cast<uint64_t>(frame);
    // The order holds across all pads, not per pad: after a line for pad 0 at frame 20, one for
    // pad 1 at frame 10 is refused. Equal frames pass, so several pads can change together.
    if (frame_number < *last_frame) {
      *why = "frame " + std::to_string(frame_number) + " comes after frame " +
             std::to_string(*last_frame);
      return false;
    }
    auto& entries = timeline->pads_[static_cast<size_t>(pad)];
    // Frames never go back, so a second line for the same frame can only clash with this pad's
    // last entry.
    if (!entries.empty() && entries.back().frame == frame_number) {
      *why = "pad " + std::to_string(pad) + " already has a line for frame " +
             std::to_string(frame_number);
      return false;
    }
    *last_frame = frame_number;
    TimelineEntry entry;
    entry.frame = frame_number;
    entry.connected = connected == 1;
    // The fields of an unconnected pad must still be valid, but their values are dropped and the
    // entry keeps a zeroed pad.
    if (entry.connected) {
      entry.pad.wButtons = buttons;
      entry.pad.sThumbLX = static_cast<int16_t>(axes[0]);
      entry.pad.sThumbLY = static_cast<int16_t>(axes[1]);
      entry.pad.sThumbRX = static_cast<int16_t>(axes[2]);
      entry.pad.sThumbRY = static_cast<int16_t>(axes[3]);
      entry.pad.bLeftTrigger = static_cast<uint8_t>(lt);
      entry.pad.bRightTrigger = static_cast<uint8_t>(rt);
    }
    entries.push_back(entry);
    return true;
  }
};

// Finds the last entry at or before the frame. With entries at frames 10 and 20, frame 15 finds
// the second, steps back to the first and gives sequence 1; frame 20 gives sequence 2. Before
// frame 10, or for a pad out of range, the result is not connected with sequence 0.
TimelinePadState PadTimeline::StateAt(uint64_t frame, uint32_t pad) const {
  TimelinePadState state;
  if (pad >= pads_.size()) return state;
  const auto& entries = pads_[pad];
  auto it = std::upper_bound(entries.begin(), entries.end(), frame,
                             [](uint64_t f, const TimelineEntry& e) { return f < e.frame; });
  if (it == entries.begin()) return state;
  --it;
  state.connected = it->connected;
  state.pad = it->pad;
  state.sequence = static_cast<uint32_t>(it - entries.begin()) + 1;
  return state;
}

std::optional<PadTimeline> ParsePadTimeline(std::string_view text, TimelineError* error) {
  text = string::skip_byte_order_mark(text);  // a timeline written in an editor that saves one
  PadTimeline timeline;
  uint64_t last_frame = 0;
  uint32_t line_number = 0;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    ++line_number;
    // The comment goes first, so a NUL byte inside one is not refused below.
    if (const size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
    // SplitFields parts fields at spaces and tabs only, so a '\r' from a CRLF file would stick to
    // the last field and make it a bad number.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::string why;
    if (line.find('\0') != std::string_view::npos) {
      why = "a NUL byte";
    } else if (TimelineParser::ParseLine(line, &last_frame, &timeline, &why)) {
      continue;
    }
    if (error) *error = {line_number, why};
    return std::nullopt;
  }
  return timeline;
}

std::optional<PadTimeline> LoadPadTimeline(const std::string& file) {
  const std::string name = text::Quote(file);
  const BoundedRead read = ReadBoundedFile(file, kMaxTimelineBytes);
  if (!read.ok) {
    if (!read.kind.empty()) {
      ZEV_LOG_ERROR(InputLogCategory(), "{} is {}, not an input timeline", name, read.kind);
    } else {
      ZEV_LOG_ERROR(InputLogCategory(), "{}: the input timeline {}", name, read.why);
    }
    return std::nullopt;
  }
  TimelineError error;
  auto timeline = ParsePadTimeline(read.bytes, &error);
  if (!timeline) {
    // The message can repeat text from the file, such as an unknown button name, so it is quoted
    // before it is logged.
    ZEV_LOG_ERROR(InputLogCategory(), "{}:{}: {}; the input timeline is refused", name,
                  error.line, text::Quote(error.what));
  }
  return timeline;
}

uint16_t InputLogCategory() {
  static const uint16_t id = RegisterLogCategory("input");
  return id;
}

}  // namespace zev::input
