/*
 * Translates an audio graph between its text form and its binary image. Assembling numbers the ops
 * in a first pass, then encodes them by their opcodes' rows into one run of words, with the
 * strings in a shared text table. Errors gather along the way, and only an error-free program is
 * laid out as an image, validated and built on trial. Disassembling validates an image, collects
 * its records and their names, then prints each record by the same rows, one op to a line.
 */
#include "tools/aobjc/aobjc.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>

#include "audio/base/audio_diag.h"
#include "audio/graph/audio_image.h"
#include "audio/graph/audio_op.h"
#include "audio/graph/graph.h"
#include "audio/graph/opcode_table.h"
#include "audio/registry/op_class_registry.h"
#include "tools/aobjc/node_fields.h"

namespace prismora::aobjc {

namespace {

using title::FieldKind;
using title::OpcodeRow;

// A source line with at least one token. `source` points into the caller's vector, which has to
// outlive the run; `number` counts from 1 within its own source.
struct Line {
  const Source* source;
  int number;
  std::vector<std::string> tokens;
};

// Splits at white space, so a value cannot hold a space. A '#' cuts the line wherever it stands,
// even inside a token: "gain#2 x" gives just "gain".
std::vector<std::string> Tokens(const std::string& line) {
  std::string text = line.substr(0, line.find('#'));
  std::istringstream in(text);
  std::vector<std::string> out;
  std::string token;
  while (in >> token) out.push_back(token);
  return out;
}

// Holds the state of a single Run. Nothing is reset at its start, so each assembly needs a new
// Assembler.
class Assembler {
 public:
  // Joins the sources into one list of lines: the graph line is accepted only at the very top of
  // the first one that has any tokens, and op indices run on from one source to the next.
  Result Run(const std::vector<Source>& sources) {
    std::vector<Line> lines;
    for (const Source& source : sources) {
      std::istringstream in(source.text);
      std::string text;
      int number = 0;
      while (std::getline(in, text)) {
        ++number;
        std::vector<std::string> tokens = Tokens(text);
        // Blank and comment lines are dropped after they are counted, so messages give true line
        // numbers and every kept line has a tokens[0].
        if (!tokens.empty()) lines.push_back({&source, number, std::move(tokens)});
      }
    }
    if (lines.empty() || lines[0].tokens[0] != "graph" || lines[0].tokens.size() != 2) {
      Error(lines.empty() ? nullptr : &lines[0], "the first line must be 'graph NAME'");
      return Finish();
    }
    // The graph's name goes in first and so gets text offset 0, where Disassemble reads it.
    Text(lines[0].tokens[1]);
    // Op names first: references may point forward.
    std::vector<const Line*> ops;
    for (size_t i = 1; i < lines.size(); ++i) {
      const Line& line = lines[i];
      if (line.tokens[0] == "graph") {
        Error(&line, "a second graph line");
        continue;
      }
      if (line.tokens.size() < 2) {
        Error(&line, "missing field: the op's name");
        continue;
      }
      const std::string& name = line.tokens[1];
      // An op's index is its position among the op lines. With ops a, b, a the second a is an
      // error and the name stays at index 0, but the line is still pushed.
      if (!indices_.emplace(name, static_cast<uint32_t>(ops.size())).second) {
        Error(&line, "duplicate op name '" + name + "'");
      }
      ops.push_back(&line);
    }
    // Sized in full before any encoding, because Reference checks numeric indices against this
    // size. A null row marks an opcode that is unknown or has no class: Encode reports it, and
    // Reference skips the event test for it.
    rows_.resize(ops.size(), nullptr);
    for (size_t i = 0; i < ops.size(); ++i) {
      const OpcodeRow* row = title::opcode_row_by_text(ops[i]->tokens[0].c_str());
      if (row && row->has_class) rows_[i] = row;
    }
    // An op that fails does not stop the loop, so one run can report errors on several lines.
    for (size_t i = 0; i < ops.size(); ++i) Encode(*ops[i], rows_[i]);
    // These pointers lead into the local `lines` and hold only until Run returns, so Finish has to
    // be called from here.
    op_lines_ = ops;
    count_ = static_cast<uint32_t>(ops.size());
    return Finish();
  }

 private:
  void Error(const Line* line, const std::string& message) {
    if (line) {
      errors_.push_back(line->source->file + ":" + std::to_string(line->number) + ": " + message);
    } else {
      errors_.push_back(message);
    }
  }

  // Gives the string's offset in the text table, storing each distinct string once with a zero
  // byte after it. Graph "g" followed by ops "ab" and "c" gives offsets 0, 2 and 5.
  uint32_t Text(const std::string& s) {
    auto found = text_offsets_.find(s);
    if (found != text_offsets_.end()) return found->second;
    const uint32_t at = static_cast<uint32_t>(texts_.size());
    texts_.insert(texts_.end(), s.begin(), s.end());
    texts_.push_back(0);
    text_offsets_.emplace(s, at);
    return at;
  }

  // Turns a name or a number into an op index. Names are tried first, so an op named "3" hides
  // index 3. On false the error is already recorded and the caller just returns.
  bool Reference(const Line& line, const std::string& value, bool none_allowed, bool event,
                 uint32_t* out) {
    if (value == "-") {
      if (!none_allowed) {
        Error(&line, "a reference is required here");
        return false;
      }
      *out = title::kNoIndex;
      return true;
    }
    uint32_t index;
    auto named = indices_.find(value);
    if (named != indices_.end()) {
      index = named->second;
    } else {
      char* end = nullptr;
      errno = 0;
      const unsigned long n = std::strtoul(value.c_str(), &end, 0);
      // strtoul would also take leading space or a sign, hence the test for a leading digit. Base
      // 0 reads "0x10" as 16 and "010" as 8.
      if (value.empty() || *end || errno || !std::isdigit(static_cast<unsigned char>(value[0]))) {
        Error(&line, "unknown reference '" + value + "'");
        return false;
      }
      if (n >= rows_.size()) {
        Error(&line, "index " + value + " past the op count " + std::to_string(rows_.size()));
        return false;
      }
      index = static_cast<uint32_t>(n);
    }
    if (event && rows_[index] && !(rows_[index]->flags & title::kOpFlagEvent)) {
      Error(&line, "cue target '" + value + "' has no event kind");
      return false;
    }
    *out = index;
    return true;
  }

  // Appends one op's record to `program_`. Every error returns before the first append, so a
  // record goes in whole or not at all.
  void Encode(const Line& line, const OpcodeRow* row) {
    const std::string& opcode = line.tokens[0];
    const OpcodeRow* any = title::opcode_row_by_text(opcode.c_str());
    // Past this test `row` is not null, because Run filled it by the same lookup and the same
    // condition.
    if (!any || !any->has_class) {
      Error(&line, "unknown opcode '" + opcode + "'");
      return;
    }
    if (!title::op_class_built(row->opcode) || row->field_count == 0) {
      Error(&line, "class of '" + opcode + "' is not built");
      return;
    }
    // A field's offset counts from the start of the record, opcode word included, while `words`
    // begins after the opcode. A field at offset 12 is therefore words[(12 - 4) / 4] = words[2].
    std::vector<uint32_t> words(row->data.base / 4, 0);
    words[0] = Text(line.tokens[1]);
    std::vector<bool> set(row->field_count, false);
    // Field 0 is the op's name, taken from the line's second token, so the key search and the
    // check for missing fields both start at 1.
    set[0] = true;
    // Lists of the multi-channel records: they follow the fixed words, inputs first.
    std::vector<uint32_t> inputs, entries;
    bool inputs_given = false;
    std::vector<uint32_t> node_tail;  // the node records' lists and programs
    std::vector<uint32_t> op_list, name_list;  // the sources' destinations, then sample names
    for (size_t t = 2; t < line.tokens.size(); t += 2) {
      const std::string& key = line.tokens[t];
      uint32_t f = 1;
      while (f < row->field_count && key != row->fields[f].name) ++f;
      if (f == row->field_count) {
        Error(&line, "unknown field '" + key + "' of " + opcode);
        return;
      }
      if (t + 1 >= line.tokens.size()) {
        Error(&line, "missing value of field '" + key + "'");
        return;
      }
      const std::string& value = line.tokens[t + 1];
      const title::RecordField& field = row->fields[f];
      uint32_t word = 0;
      const std::string where = "op '" + line.tokens[1] + "' (" + opcode + "): ";
      if (node_field_kind(field.kind)) {
        // The token position goes in by address, so the encoder can move it; the loop's own step
        // of 2 still follows.
        if (!node_field_encode(NodeContext(line, where), field, line.tokens, &t, &words,
                               &node_tail)) {
          return;
        }
        set[f] = true;
        continue;
      }
      switch (field.kind) {
        case FieldKind::kParam:
          // Param fills three words from the field's offset on: op index, selector and constant.
          if (!Param(line, where + key, value, &words[(field.offset - 4) / 4])) return;
          set[f] = true;
          continue;
        case FieldKind::kInputCount:
          if (inputs_given) {
            Error(&line, where + "inputs given twice");
            return;
          }
          inputs_given = true;
          if (!InputList(line, where, value, &inputs)) return;
          words[(field.offset - 4) / 4] = static_cast<uint32_t>(inputs.size());
          set[f] = true;
          continue;
        case FieldKind::kEntryCount:
          // This field may be repeated, each time adding an entry of four words. Two entries make
          // 8 words and a count of 2.
          if (!Entry(line, where, value, &entries)) return;
          words[(field.offset - 4) / 4] = static_cast<uint32_t>(entries.size() / 4);
          set[f] = true;
          continue;
        case FieldKind::kOpList:
        case FieldKind::kNameList: {
          std::vector<uint32_t>* list = field.kind == FieldKind::kOpList ? &op_list : &name_list;
          // A list with items in it doubles as the mark that the field was already given.
          if (!list->empty()) {
            Error(&line, where + key + " given twice");
            return;
          }
          std::istringstream items(value);
          std::string item;
          // A comma at the end adds no item: "a,b," gives a and b.
          while (std::getline(items, item, ',')) {
            uint32_t entry = 0;
            if (field.kind == FieldKind::kNameList) {
              entry = Text(item);
            } else if (!Reference(line, item, true, false, &entry)) {
              return;
            }
            list->push_back(entry);
          }
          words[(field.offset - 4) / 4] = static_cast<uint32_t>(list->size());
          set[f] = true;
          continue;
        }
        case FieldKind::kName: word = Text(value); break;
        case FieldKind::kOp:
        case FieldKind::kOpOrNone:
        case FieldKind::kEventOp:
          if (!Reference(line, value, field.kind == FieldKind::kOpOrNone,
                         field.kind == FieldKind::kEventOp, &word)) {
            return;
          }
          break;
        case FieldKind::kU32: {
          char* end = nullptr;
          errno = 0;
          const unsigned long long n = std::strtoull(value.c_str(), &end, 0);
          // strtoull accepts a minus sign and wraps the value, so that -18446744073709551615 would
          // come out as 1; hence the test of the first character. The bound keeps the value within
          // one 32-bit word.
          if (value.empty() || *end || errno || n > 0xFFFFFFFFull || value[0] == '-') {
            Error(&line, "field '" + key + "' wants an unsigned number, not '" + value + "'");
            return;
          }
          word = static_cast<uint32_t>(n);
          break;
        }
        case FieldKind::kF32: {
          char* end = nullptr;
          const float v = std::strtof(value.c_str(), &end);
          if (value.empty() || *end) {
            Error(&line, "field '" + key + "' wants a number, not '" + value + "'");
            return;
          }
          // strtof reads "inf" and "nan" as numbers and turns "1e50" into infinity, so the result
          // itself has to be tested.
          if (!std::isfinite(v)) {
            Error(&line, "non-finite constant '" + value + "' in field '" + key + "'");
            return;
          }
          std::memcpy(&word, &v, 4);
          break;
        }
        default: break;  // the node kinds, encoded above
      }
      // A plain field given twice keeps its last value.
      words[(field.offset - 4) / 4] = word;
      set[f] = true;
    }
    for (uint32_t f = 1; f < row->field_count; ++f) {
      const FieldKind kind = row->fields[f].kind;
      // Counts and destination lists may be left out: their words start at 0, which reads as an
      // empty list. A name list has no such exemption and must be given.
      if (!set[f] && kind != FieldKind::kInputCount && kind != FieldKind::kEntryCount &&
          kind != FieldKind::kOpList && !node_field_optional(kind)) {
        Error(&line, std::string("missing field '") + row->fields[f].name + "' of " + opcode);
        return;
      }
    }
    // The lists carry no tags, and Disassemble finds them by position and count alone, so this
    // order has to match the offsets it computes.
    program_.push_back(row->opcode);
    program_.insert(program_.end(), words.begin(), words.end());
    program_.insert(program_.end(), inputs.begin(), inputs.end());
    program_.insert(program_.end(), entries.begin(), entries.end());
    program_.insert(program_.end(), node_tail.begin(), node_tail.end());
    program_.insert(program_.end(), op_list.begin(), op_list.end());
    program_.insert(program_.end(), name_list.begin(), name_list.end());
  }

  // Lends the node field encoder this class's reference rules, input rules and error list. The
  // closures hold `line` by reference and `where` by value, so the context must not outlive the
  // line.
  NodeFieldContext NodeContext(const Line& line, const std::string& where) {
    NodeFieldContext c;
    c.reference = [this, &line](const std::string& value, bool none, bool event, uint32_t* out) {
      return Reference(line, value, none, event, out);
    };
    c.param = [this, &line, where](const std::string& what, const std::string& value,
                                   uint32_t* triple) {
      return Param(line, where + what, value, triple);
    };
    c.error = [this, &line, where](const std::string& message) { Error(&line, where + message); };
    return c;
  }

  // An input: a number is its constant; NAME or NAME:SELECTOR reads that op's value (@INDEX
  // in place of a name that several ops share).
  bool Param(const Line& line, const std::string& what, const std::string& value,
             uint32_t* triple) {
    char* end = nullptr;
    // A number is tried first, so an op named "5" would be read as the constant 5; "@5" gets past
    // this test. "0.5" becomes no index, selector 0 and the bits of 0.5f.
    const float v = std::strtof(value.c_str(), &end);
    if (!value.empty() && *end == 0) {
      if (!std::isfinite(v)) {
        Error(&line, what + ": non-finite constant '" + value + "'");
        return false;
      }
      triple[0] = title::kNoIndex;
      triple[1] = 0;
      std::memcpy(&triple[2], &v, 4);
      return true;
    }
    const size_t colon = value.find(':');
    uint32_t selector = 0;
    if (colon != std::string::npos) {
      const std::string text = value.substr(colon + 1);
      errno = 0;
      const unsigned long long n = std::strtoull(text.c_str(), &end, 0);
      if (text.empty() || *end || errno || n > 0xFFFFFFFFull || text[0] == '-') {
        Error(&line, what + ": selector '" + text + "' is not an unsigned number");
        return false;
      }
      selector = static_cast<uint32_t>(n);
    }
    // "@3:2" leaves op "3" here and gives the words 3, 2, 0. Without a colon the whole value is
    // the op and the selector stays 0.
    std::string op = value.substr(0, colon);
    if (!op.empty() && op[0] == '@') op.erase(0, 1);
    uint32_t source = 0;
    if (!Reference(line, op, false, false, &source)) return false;
    triple[0] = source;
    triple[1] = selector;
    triple[2] = 0;
    return true;
  }

  // "a,b,-": the op indices of the kernel inputs, at most eight.
  bool InputList(const Line& line, const std::string& where, const std::string& value,
                 std::vector<uint32_t>* inputs) {
    std::istringstream in(value);
    std::string item;
    // A "-" is stored as kNoIndex and keeps its place, so the inputs after it do not move up.
    while (std::getline(in, item, ',')) {
      uint32_t index = 0;
      if (!Reference(line, item, true, false, &index)) return false;
      inputs->push_back(index);
    }
    if (inputs->size() > title::kMaxChannelInputs) {
      Error(&line, where + std::to_string(inputs->size()) + " inputs, at most " +
                       std::to_string(title::kMaxChannelInputs));
      return false;
    }
    return true;
  }

  // "TARGET" or "TARGET*GAIN": an output entry (its gain an input, 1 when left out).
  bool Entry(const Line& line, const std::string& where, const std::string& value,
             std::vector<uint32_t>* entries) {
    const size_t star = value.find('*');
    // The target, then the gain as the three words Param writes. As set up here and below they
    // mean the constant 1; a gain after the star overwrites all three.
    uint32_t words[4] = {0, title::kNoIndex, 0, 0};
    if (!Reference(line, value.substr(0, star), true, false, &words[0])) return false;
    const float unit = 1.0f;
    std::memcpy(&words[3], &unit, 4);
    if (star != std::string::npos &&
        !Param(line, where + "entry gain", value.substr(star + 1), &words[1])) {
      return false;
    }
    entries->insert(entries->end(), std::begin(words), std::end(words));
    return true;
  }

  // Gives an image or errors, never both: each later failure clears the image again.
  Result Finish() {
    Result result;
    result.errors = errors_;
    if (!errors_.empty()) return result;
    std::vector<uint8_t>& out = result.image;
    out.resize(20 + 4 * program_.size());
    title::store_be32(out.data(), title::kAudioImageMagic);
    // So far `out` holds just the header and the program, so this is the offset where the texts
    // will start: 10 program words give 20 + 40 = 60. Header bytes not stored here stay zero from
    // the resize.
    title::store_be32(out.data() + 8, static_cast<uint32_t>(out.size()));
    title::store_be32(out.data() + 16, count_);
    for (size_t i = 0; i < program_.size(); ++i) {
      title::store_be32(out.data() + 20 + 4 * i, program_[i]);
    }
    out.insert(out.end(), texts_.begin(), texts_.end());
    // The output is checked against the framing rows before anyone writes it.
    title::AudioImage image;
    title::audio_image_parse(&image, "out", out.data(), static_cast<uint32_t>(out.size()));
    const title::ImageFault fault = title::audio_image_validate(image, &title::op_class_built);
    if (fault) {
      result.errors.push_back(title::audio_image_fault_text("output", fault));
      result.image.clear();
      return result;
    }
    // The ops' own checks (their records, their links to other ops, script programs) run in a
    // trial build, so an image that assembles also loads.
    const std::string refusal = TrialBuild(out);
    if (!refusal.empty()) {
      // The builder names the record: the line that wrote it leads the message.
      const size_t at = refusal.find("record ");
      // The 7 steps over "record " to the number, which counts records as `op_lines_` does:
      // "record 4" leads to op_lines_[4].
      const unsigned long record =
          at == std::string::npos ? 0 : std::strtoul(refusal.c_str() + at + 7, nullptr, 10);
      const Line* line = record < op_lines_.size() ? op_lines_[record] : nullptr;
      result.errors.push_back(
          line ? line->source->file + ":" + std::to_string(line->number) + ": " + refusal
               : refusal);
      result.image.clear();
    }
    return result;
  }

  // Loads and builds the bytes as a graph that is thrown away, and returns what was printed
  // meanwhile, joined by "; ". A build that succeeds returns an empty string.
  static std::string TrialBuild(const std::vector<uint8_t>& bytes) {
    // The hook is a plain function pointer, so its lambda cannot capture and reaches the text
    // through this static. Two trial builds must therefore not overlap.
    static std::string* captured = nullptr;
    std::string text;
    captured = &text;
    const title::AudioPrintHook previous =
        title::g_audio_error_print_hook.exchange(+[](const char* line) {
          if (!line) return;
          std::string t = line;
          while (!t.empty() && t.back() == '\n') t.pop_back();
          *captured += (captured->empty() ? "" : "; ") + t;
        });
    {
      // The graph is declared after the images, so it is destroyed before them, and both are gone
      // before the earlier hook is put back.
      title::AudioImageList images;
      title::AudioImage* image = title::audio_image_load_bytes(
          &images, bytes.data(), static_cast<uint32_t>(bytes.size()), "output");
      title::Graph graph("output", 1);
      if (image &&
          graph.op_program_build(image, nullptr, &images, title::op_class_lookup()) == 0) {
        // Lines printed during a successful build are dropped, so they do not refuse the image.
        text.clear();
      }
    }
    title::g_audio_error_print_hook.store(previous);
    captured = nullptr;
    return text;
  }

  std::map<std::string, uint32_t> indices_;
  std::vector<const Line*> op_lines_;  // the line of every record, for the trial build's faults
  std::vector<const OpcodeRow*> rows_;
  std::vector<char> texts_;
  std::map<std::string, uint32_t> text_offsets_;
  // All records in the host's byte order; Finish stores them big-endian.
  std::vector<uint32_t> program_;
  uint32_t count_ = 0;
  std::vector<std::string> errors_;
};

// Nine significant digits are enough to bring any finite float back bit for bit: 0.1f prints as
// 0.100000001.
std::string FloatText(float v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.9g", static_cast<double>(v));
  return text;
}

}  // namespace

Result Assemble(const std::vector<Source>& sources) { return Assembler().Run(sources); }

Listing Disassemble(const std::vector<uint8_t>& bytes, const std::string& file) {
  Listing listing;
  // The image's pointers lead into this copy, so it has to stay alive and unchanged until the
  // listing is done.
  std::vector<uint8_t> data = bytes;
  title::AudioImage image;
  if (title::audio_image_parse(&image, file.c_str(), data.data(),
                               static_cast<uint32_t>(data.size())) != 0) {
    listing.error = file + ": not an AOBJ image";
    return listing;
  }
  // This has to come before the walk below, which follows record lengths and text offsets with no
  // checks of its own.
  const title::ImageFault fault = title::audio_image_validate(image, &title::op_class_built);
  if (fault) {
    listing.error = title::audio_image_fault_text(file.c_str(), fault);
    return listing;
  }
  // Starts and names are collected before anything is printed, because a record may refer to a
  // later one.
  std::vector<const uint8_t*> records;
  std::vector<std::string> names;
  const uint8_t* at = image.program_start;
  for (uint32_t i = 0; i < image.record_count; ++i) {
    const char* framing = nullptr;
    records.push_back(at);
    names.push_back(image.text_area + title::load_be32(at + 4));
    at += title::op_record_bytes(at, static_cast<uint64_t>(data.data() + data.size() - at),
                                 &framing);
  }
  // A name stands only for the first op that bears it; any other is given by index. With ops a, b,
  // a, index 0 prints as "a" and index 2 as "2".
  auto reference = [&](uint32_t index) -> std::string {
    if (index == title::kNoIndex) return "-";
    const std::string& name = names[index];
    for (uint32_t j = 0; j < names.size(); ++j) {
      if (names[j] == name) return j == index ? name : std::to_string(index);
    }
    return std::to_string(index);
  };
  std::string out = "graph " + std::string(image.text_area) + "\n";
  for (const uint8_t* record : records) {
    const OpcodeRow* row = title::opcode_row(title::load_be32(record));
    out += std::string(row->text) + " " + (image.text_area + title::load_be32(record + 4));
    // The reverse of Param. Selector 0 is left out, since Param assumes it when there is no colon.
    auto param = [&](const uint8_t* triple) {
      const uint32_t source = title::load_be32(triple);
      if (source == title::kNoIndex) return FloatText(title::load_be_float(triple + 8));
      const uint32_t selector = title::load_be32(triple + 4);
      std::string op = reference(source);
      if (std::isdigit(static_cast<unsigned char>(op[0]))) op = "@" + op;  // not a constant
      return op + (selector ? ":" + std::to_string(selector) : std::string());
    };
    for (uint32_t f = 1; f < row->field_count; ++f) {
      const title::RecordField& field = row->fields[f];
      if (node_field_kind(field.kind)) {
        out += node_field_text(field, *row, record, reference, param);
        continue;
      }
      const uint32_t word = title::load_be32(record + field.offset);
      if (field.kind == FieldKind::kInputCount) {
        for (uint32_t j = 0; j < word; ++j) {
          out += j == 0 ? " inputs " : ",";
          // The count at the field's offset is followed by one more word, the entry count, and
          // then by the inputs; hence the 8.
          out += reference(title::load_be32(record + field.offset + 8 + 4 * j));
        }
        continue;
      }
      if (field.kind == FieldKind::kEntryCount) {
        // The word before the entry count is the input count, and the inputs lie between the two
        // counts and the entries. With the entry count at offset 24 and 3 inputs, the entries
        // start at 24 + 4 + 12 = 40.
        const uint8_t* entry = record + field.offset + 4 + 4 * title::load_be32(record + field.offset - 4);
        for (uint32_t j = 0; j < word; ++j, entry += 16) {
          // The gain is always written, so an entry assembled without one comes back with "*1".
          out += " entry " + reference(title::load_be32(entry)) + "*" + param(entry + 4);
        }
        continue;
      }
      if (field.kind == FieldKind::kOpList || field.kind == FieldKind::kNameList) {
        // Names follow the destinations, which follow the record's fixed fields.
        const uint8_t* list = record + 4 + row->data.base;
        // Steps over the destinations, one word each: with 2 of them the names start 8 bytes
        // further on.
        if (field.kind == FieldKind::kNameList) {
          for (uint32_t g = 0; g < row->field_count; ++g) {
            if (row->fields[g].kind == FieldKind::kOpList) {
              list += 4 * title::load_be32(record + row->fields[g].offset);
            }
          }
        }
        // The key is printed along with the first item, so an empty list leaves no trace in the
        // line.
        for (uint32_t j = 0; j < word; ++j) {
          out += j == 0 ? std::string(" ") + field.name + " " : ",";
          const uint32_t entry = title::load_be32(list + 4 * j);
          out += field.kind == FieldKind::kOpList ? reference(entry)
                                                  : std::string(image.text_area + entry);
        }
        continue;
      }
      out += std::string(" ") + field.name + " ";
      switch (field.kind) {
        case FieldKind::kParam: out += param(record + field.offset); break;
        case FieldKind::kInputCount:
        case FieldKind::kEntryCount: break;
        case FieldKind::kName: out += image.text_area + word; break;
        case FieldKind::kOp:
        case FieldKind::kOpOrNone:
        case FieldKind::kEventOp: out += reference(word); break;
        case FieldKind::kU32: out += std::to_string(word); break;
        case FieldKind::kF32: out += FloatText(title::load_be_float(record + field.offset)); break;
        default: break;  // the node kinds, listed above
      }
    }
    out += "\n";
  }
  listing.text = out;
  return listing;
}

}  // namespace prismora::aobjc
