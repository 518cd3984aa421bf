/*
 * Translates single fields of node records between the tokens of a source line and the words of an
 * image. Encoding writes into the record's fixed words, and for lists and programs keeps a count
 * there while the data goes to the tail; the text side reads the same layout back from big-endian
 * bytes. The two switches over the field kind are mirror images, so a layout changed in one has to
 * change in the other. Script programs take a path of their own: two passes from text to words,
 * and two passes back so that jump targets become labels. Names and inputs are resolved only
 * through the callbacks handed in.
 */
#include "tools/aobjc/node_fields.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>

#include "audio/graph/opcode_table.h"
#include "audio/nodes/script_op.h"

namespace prismora::aobjc {

namespace {

using title::FieldKind;

// The whole text has to be one finite number: "1.5x" fails because parsing stops at the x, and "",
// "nan" and "1e99" (which overflows to infinity) fail too. *out is written even on failure.
bool Number(const std::string& text, float* out) {
  char* end = nullptr;
  *out = std::strtof(text.c_str(), &end);
  return !text.empty() && *end == 0 && std::isfinite(*out);
}

// The float's bit pattern as a word, so 1.0 becomes 0x3F800000.
uint32_t Bits(float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, 4);
  return bits;
}

// Nine significant digits are enough to read any float back exactly; 0.1f comes out as
// 0.100000001.
std::string FloatText(float v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.9g", static_cast<double>(v));
  return text;
}

// Empty parts in the middle are kept but a trailing separator adds none: "1,,3" gives three parts,
// "1,2," gives two and "" gives none.
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::istringstream in(text);
  std::string part;
  while (std::getline(in, part, separator)) parts.push_back(part);
  return parts;
}

// "label: mnemonic operand...; ..." -> program words. Labels may stand before any statement
// and name the word index of its instruction (or the end, after the last statement).
bool AssembleProgram(const NodeFieldContext& c, const std::string& text,
                     std::vector<uint32_t>* words) {
  // Operands stay as text after the first pass, because a target may name a label that is defined
  // further on.
  struct Statement {
    const title::ScriptInstruction* instruction;
    std::vector<std::string> operands;
  };
  std::vector<Statement> statements;
  std::map<std::string, uint32_t> labels;
  // The word index of the next instruction. An instruction with one operand takes two words, so a
  // label on the statement after it gets an index two higher.
  uint32_t at = 0;
  for (std::string piece : Split(text, ';')) {
    std::istringstream in(piece);
    std::vector<std::string> tokens;
    std::string token;
    while (in >> token) tokens.push_back(token);
    size_t i = 0;
    // Several labels may stand before one statement and share its index. A lone ":" is too short
    // to be a label and is looked up as an instruction instead.
    while (i < tokens.size() && tokens[i].size() > 1 && tokens[i].back() == ':') {
      const std::string label = tokens[i].substr(0, tokens[i].size() - 1);
      if (!labels.emplace(label, at).second) {
        c.error("program: label '" + label + "' defined twice");
        return false;
      }
      ++i;
    }
    // A piece with nothing but labels, or nothing at all, emits no words. Its labels bind to the
    // next statement, or to the program's length when none follows.
    if (i == tokens.size()) continue;
    const title::ScriptInstruction* in_table = title::script_instruction_by_mnemonic(tokens[i]);
    if (!in_table) {
      c.error("program: unknown instruction '" + tokens[i] + "'");
      return false;
    }
    Statement s{in_table, std::vector<std::string>(tokens.begin() + i + 1, tokens.end())};
    if (s.operands.size() != in_table->operand_count) {
      c.error("program: '" + tokens[i] + "' takes " + std::to_string(in_table->operand_count) +
              " operands, not " + std::to_string(s.operands.size()));
      return false;
    }
    at += 1 + in_table->operand_count;
    statements.push_back(std::move(s));
  }
  // The second pass runs with all labels known, so forward jumps resolve like backward ones.
  for (const Statement& s : statements) {
    words->push_back(s.instruction->opcode);
    for (uint32_t k = 0; k < s.instruction->operand_count; ++k) {
      const std::string& operand = s.operands[k];
      uint32_t word = 0;
      switch (s.instruction->operands[k]) {
        case title::ScriptOperand::kOp:
          if (!c.reference(operand, false, false, &word)) return false;
          break;
        case title::ScriptOperand::kTarget: {
          auto label = labels.find(operand);
          char* end = nullptr;
          errno = 0;
          const unsigned long n = std::strtoul(operand.c_str(), &end, 0);
          // A label wins over a number, so a label named "12" hides word index 12. Otherwise the
          // operand may be a plain index, with 0x for hexadecimal since the base is 0.
          if (label != labels.end()) {
            word = label->second;
          } else if (!operand.empty() && *end == 0 && !errno && operand[0] != '-') {
            word = static_cast<uint32_t>(n);
          } else {
            c.error("program: unknown label '" + operand + "'");
            return false;
          }
          break;
        }
        case title::ScriptOperand::kCode: {
          char* end = nullptr;
          errno = 0;
          const unsigned long n = std::strtoul(operand.c_str(), &end, 0);
          // strtoul accepts a minus sign and wraps the value round, hence the look at the first
          // character. The upper bound matters where unsigned long has 64 bits; errno was cleared
          // above so that only this call's overflow counts.
          if (operand.empty() || *end || errno || operand[0] == '-' || n > 0xFFFFFFFFul) {
            c.error("program: command code '" + operand + "' is not an unsigned number");
            return false;
          }
          word = static_cast<uint32_t>(n);
          break;
        }
        case title::ScriptOperand::kImmediate: {
          float v;
          if (!Number(operand, &v)) {
            c.error("program: '" + operand + "' is not a finite number");
            return false;
          }
          word = Bits(v);
          break;
        }
      }
      words->push_back(word);
    }
  }
  return true;
}

// Here pc counts words while `words` points at bytes, hence the factor 4 throughout. The first
// pass collects jump targets, so that the second can print a label before an instruction that is
// only jumped to from further down.
std::string ProgramText(const uint8_t* words, uint32_t count,
                        const std::function<std::string(uint32_t)>& reference) {
  // Jump targets become labels L<word>.
  std::map<uint32_t, bool> targets;
  for (uint32_t pc = 0; pc < count;) {
    const title::ScriptInstruction* in = title::script_instruction(title::load_be32(words + 4 * pc));
    // The length check keeps the operand read below inside the program.
    if (!in || pc + 1 + in->operand_count > count) break;
    if (in->operand_count == 1 && in->operands[0] == title::ScriptOperand::kTarget) {
      targets[title::load_be32(words + 4 * (pc + 1))] = true;
    }
    pc += 1 + in->operand_count;
  }
  std::string out;
  uint32_t pc = 0;
  while (pc < count) {
    if (!out.empty()) out += "; ";
    if (targets.count(pc)) out += "L" + std::to_string(pc) + ": ";
    const title::ScriptInstruction* in = title::script_instruction(title::load_be32(words + 4 * pc));
    // A word that starts no complete instruction is listed by its value, and the listing goes on
    // at the very next word.
    if (!in || pc + 1 + in->operand_count > count) {
      out += "word_" + std::to_string(title::load_be32(words + 4 * pc));
      ++pc;
      continue;
    }
    out += in->mnemonic;
    for (uint32_t k = 0; k < in->operand_count; ++k) {
      const uint32_t word = title::load_be32(words + 4 * (pc + 1 + k));
      switch (in->operands[k]) {
        case title::ScriptOperand::kOp: out += " " + reference(word); break;
        case title::ScriptOperand::kTarget: out += " L" + std::to_string(word); break;
        case title::ScriptOperand::kCode: out += " " + std::to_string(word); break;
        case title::ScriptOperand::kImmediate: {
          float v;
          std::memcpy(&v, &word, 4);
          out += " " + FloatText(v);
          break;
        }
      }
    }
    pc += 1 + in->operand_count;
  }
  // A jump to just past the last instruction has no statement to carry its label, so the label
  // closes the text alone, a form AssembleProgram accepts.
  if (targets.count(count)) out += (out.empty() ? "" : "; ") + ("L" + std::to_string(count) + ":");
  return out;
}

}  // namespace

// Must name the same kinds as the cases of node_field_encode and node_field_text.
bool node_field_kind(FieldKind kind) {
  switch (kind) {
    case FieldKind::kSource: case FieldKind::kVectorInput: case FieldKind::kEventOpOrNone:
    case FieldKind::kParamList: case FieldKind::kCurvePoints: case FieldKind::kChoiceEntries:
    case FieldKind::kScript:
      return true;
    default: return false;
  }
}

// These kinds keep a count in their fixed word and the data in the tail, so leaving the field out
// is the same as a count of zero.
bool node_field_optional(FieldKind kind) {
  return kind == FieldKind::kParamList || kind == FieldKind::kCurvePoints ||
         kind == FieldKind::kChoiceEntries || kind == FieldKind::kScript;
}

// The caller has sized `words` for the fixed part, zeroed the counts and made sure that a value
// token follows the key. After a failure part of an entry may already be in the tail, so the
// record can't be used.
bool node_field_encode(const NodeFieldContext& c, const title::RecordField& field,
                       const std::vector<std::string>& tokens, size_t* t,
                       std::vector<uint32_t>* words, std::vector<uint32_t>* tail) {
  const std::string& key = tokens[*t];
  const std::string& value = tokens[*t + 1];
  // Offsets are bytes from the record's start, where the opcode takes the first four: offset 4 is
  // word 0, offset 12 is word 2.
  uint32_t* at = &(*words)[(field.offset - 4) / 4];
  switch (field.kind) {
    case FieldKind::kSource: {
      uint32_t triple[3];
      if (!c.param(key, value, triple)) return false;
      // An input triple holds op index, selector and constant. This field has room for the first
      // two only, so a constant can't be stored.
      if (triple[0] == title::kNoIndex) {
        c.error(key + ": wants an op, not the constant '" + value + "'");
        return false;
      }
      at[0] = triple[0];
      at[1] = triple[1];
      return true;
    }
    case FieldKind::kVectorInput: {
      const std::vector<std::string> parts = Split(value, ',');
      // Three comma-separated parts make a constant, marked by kNoIndex in the op's place:
      // "0,1,-1" gives kNoIndex, 0x00000000, 0x3F800000, 0xBF800000. Anything else is read as an
      // op.
      if (parts.size() == 3) {
        at[0] = title::kNoIndex;
        for (int k = 0; k < 3; ++k) {
          float v;
          if (!Number(parts[k], &v)) {
            c.error(key + ": '" + value + "' is not x,y,z");
            return false;
          }
          at[1 + k] = Bits(v);
        }
        return true;
      }
      return c.reference(value, false, false, at);
    }
    case FieldKind::kEventOpOrNone: return c.reference(value, true, true, at);
    case FieldKind::kParamList: {
      uint32_t triple[3];
      if (!c.param(key, value, triple)) return false;
      tail->insert(tail->end(), std::begin(triple), std::end(triple));
      // The key may be repeated on the line; each time appends one triple and raises the count.
      ++at[0];
      return true;
    }
    case FieldKind::kCurvePoints: {
      const size_t equals = value.find('=');
      float key_value;
      if (equals == std::string::npos || !Number(value.substr(0, equals), &key_value)) {
        c.error(key + ": '" + value + "' is not KEY=VALUE");
        return false;
      }
      uint32_t triple[3];
      if (!c.param(key, value.substr(equals + 1), triple)) return false;
      // A point is stored as key, constant, op index, selector, which is not the triple's own
      // order; node_field_text turns it round again.
      tail->insert(tail->end(), {Bits(key_value), triple[2], triple[0], triple[1]});
      ++at[0];
      return true;
    }
    case FieldKind::kChoiceEntries: {
      const std::vector<std::string> parts = Split(value, ',');
      if (parts.size() != 4) {
        c.error(key + ": '" + value + "' is not VALUE,WEIGHT,SCALE,INCREMENT");
        return false;
      }
      for (const std::string& part : parts) {
        uint32_t triple[3];
        if (!c.param(key, part, triple)) return false;
        // One entry is four triples in a row, 48 bytes, and the count rises once per entry, not
        // per triple.
        tail->insert(tail->end(), std::begin(triple), std::end(triple));
      }
      ++at[0];
      return true;
    }
    case FieldKind::kScript: {
      std::string text;
      // The line was split at blanks, so the program is joined again before AssembleProgram splits
      // it at semicolons.
      for (size_t k = *t + 1; k < tokens.size(); ++k) text += tokens[k] + " ";
      *t = tokens.size();
      // A separate vector, so that a program that fails halfway puts nothing into the tail.
      std::vector<uint32_t> program;
      if (!AssembleProgram(c, text, &program)) return false;
      tail->insert(tail->end(), program.begin(), program.end());
      at[0] = static_cast<uint32_t>(program.size());
      return true;
    }
    default: return false;
  }
}

std::string node_field_text(const title::RecordField& field, const title::OpcodeRow& row,
                            const uint8_t* record,
                            const std::function<std::string(uint32_t)>& reference,
                            const std::function<std::string(const uint8_t*)>& param) {
  const std::string key = std::string(" ") + field.name + " ";
  // Depending on the kind this is an op index or the number of entries in the tail.
  const uint32_t word = title::load_be32(record + field.offset);
  const uint8_t* tail = record + 4 + row.data.base;
  std::string out;
  switch (field.kind) {
    case FieldKind::kSource: {
      // Selector 0 is left out of the text; selector 3 is written as ":3".
      const std::string selector = title::load_be32(record + field.offset + 4)
                                       ? ":" + std::to_string(title::load_be32(record + field.offset + 4))
                                       : "";
      std::string op = reference(word);
      // A reference that starts with a digit is a bare index. Without the "@" it would be read
      // back as a constant number.
      if (std::isdigit(static_cast<unsigned char>(op[0]))) op = "@" + op;
      return key + op + selector;
    }
    case FieldKind::kVectorInput:
      if (word != title::kNoIndex) return key + reference(word);
      return key + FloatText(title::load_be_float(record + field.offset + 4)) + "," +
             FloatText(title::load_be_float(record + field.offset + 8)) + "," +
             FloatText(title::load_be_float(record + field.offset + 12));
    case FieldKind::kEventOpOrNone: return key + reference(word);
    case FieldKind::kParamList:
      for (uint32_t j = 0; j < word; ++j) out += key + param(tail + 12 * j);
      return out;
    case FieldKind::kCurvePoints:
      for (uint32_t j = 0; j < word; ++j) {
        const uint8_t* point = tail + 16 * j;
        uint8_t triple[12];
        // Puts the point's last two words first and its second word last, which restores the op
        // index, selector, constant order that `param` expects.
        std::memcpy(triple, point + 8, 8);
        std::memcpy(triple + 8, point + 4, 4);
        out += key + FloatText(title::load_be_float(point)) + "=" + param(triple);
      }
      return out;
    case FieldKind::kChoiceEntries:
      for (uint32_t j = 0; j < word; ++j) {
        out += key;
        for (uint32_t k = 0; k < 4; ++k) out += (k ? "," : "") + param(tail + 48 * j + 12 * k);
      }
      return out;
    case FieldKind::kScript:
      // An empty program prints nothing at all, not even its keyword.
      return word ? key + ProgramText(tail, word, reference) : std::string();
    default: return out;
  }
}

}  // namespace prismora::aobjc
