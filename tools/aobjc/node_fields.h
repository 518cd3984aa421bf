// The node records' fields in the assembler: bare sources, vector inputs with constants, event
// targets or none, lists of inputs, curve points, choice entries and script programs (with
// labels). The assembler hands in how it reads references and inputs, so both forms agree.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "audio/graph/opcode_table.h"

namespace prismora::aobjc {

struct NodeFieldContext {
  // NAME (or an index) -> op index; `none` lets '-' stand for none; `event` wants an op that
  // takes events. False after reporting.
  std::function<bool(const std::string& value, bool none, bool event, uint32_t* index)> reference;
  // A 12-byte input: a number, or NAME[:SELECTOR] / @INDEX[:SELECTOR].
  std::function<bool(const std::string& what, const std::string& value, uint32_t* triple)> param;
  std::function<void(const std::string& message)> error;
};

// Whether the kind is one of the node kinds this file encodes.
bool node_field_kind(title::FieldKind kind);
// Whether a record may leave the field out (lists and programs).
bool node_field_optional(title::FieldKind kind);
// Encodes the field whose value token is tokens[*t + 1] into the fixed words (indexed from the
// word after the opcode) and the record's tail. A program takes every token after its keyword
// and moves *t to the end. False after reporting.
bool node_field_encode(const NodeFieldContext& context, const title::RecordField& field,
                       const std::vector<std::string>& tokens, size_t* t,
                       std::vector<uint32_t>* words, std::vector<uint32_t>* tail);
// The field's text (" key value..." with its leading space) from the record, or the program;
// `reference` names an op index, `param` lists a 12-byte input.
std::string node_field_text(const title::RecordField& field, const title::OpcodeRow& row,
                            const uint8_t* record,
                            const std::function<std::string(uint32_t)>& reference,
                            const std::function<std::string(const uint8_t*)>& param);

}  // namespace prismora::aobjc
