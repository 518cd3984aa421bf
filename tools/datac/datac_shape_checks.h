// Checks of the shape content that the format allows but the game cannot use: corner indices
// out of range, zero-length edges, cyclic or too deep element nesting, zero up vectors, "placed"
// shapes of classes that do not place themselves, player shapes without both outlines.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <toml++/toml.h>

#include "foundation/datamodule/data_types.h"
#include "tools/datac/datac_source.h"

namespace datac {

struct ShapeCheckObject {
  std::string name;
  const SourceText* source;
  int line;
  const toml::table* table;
  const title::TypeEntry* type;
};

struct ShapeCheckView {
  std::vector<ShapeCheckObject> objects;
  std::function<void(const SourceText&, int, const std::string&)> error;
};

// Runs on sources that already encoded without errors.
void CheckShapes(const ShapeCheckView& view);

}  // namespace datac
