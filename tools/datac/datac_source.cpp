// TOML sources to one data module image. Each top-level table is one object: its `type`, its
// symbol (the table's key) and its fields by member name; `blocks` holds further named records of
// the same object, which pointers name as "@name". Handles name symbols, enumerators are given by
// name, flag sets as lists of names, records as tables or positional arrays.
#include "tools/datac/datac_source.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <sstream>

#include <fmt/format.h>
#include <toml++/toml.h>

#include "foundation/datamodule/data_constants.h"
#include "foundation/datamodule/data_handle_pool.h"
#include "foundation/datamodule/data_image_format.h"
#include "foundation/datamodule/data_module_link.h"
#include "foundation/datamodule/data_schema.h"
#include "foundation/datamodule/data_type_registry.h"
#include "runtime/base/big_endian.h"
#include "tools/datac/datac_image.h"
#include "tools/datac/datac_script_checks.h"
#include "tools/datac/datac_shape_checks.h"

namespace datac {

using namespace title;

// The classes allowed to use kind "placed"; CheckShapeRef() reports that kind for any name not
// listed here.
bool ClassPlacesOwnShape(const std::string& name) {
  static const std::set<std::string> kClasses = {
      "Attractor", "Chaser", "DividingPair", "GatePost", "Spinner", "Wanderer",
      "Splitter", "SpinHomer", "TailSegment", "Inflater",
      "Tumbler", "SpawnedChild", "CaptureZone",
  };
  return kClasses.count(name) != 0;
}

namespace {

// One top-level table. source points into the caller's list and table into a parse tree held by
// Compiler::roots_, so neither is owned here. key comes from the name; symbol is valid only after
// Run() has sorted the keys.
struct SourceObject {
  std::string name;
  const SourceText* source = nullptr;
  int line = 0;
  const toml::table* table = nullptr;
  const TypeEntry* type = nullptr;
  std::uint32_t key = 0;
  std::uint32_t symbol = 0;  // index in the sorted symbol table
};

int LineOf(const toml::node& n) { return static_cast<int>(n.source().begin.line); }

// Holds everything shared by one compilation: the layout, the parsed sources, the objects and the
// error list. ObjectBuilder reads the objects through Find() and adds its faults through Error().
// Any entry in errors_ makes the whole compilation fail.
class Compiler {
 public:
  Compiler(const LoaderState& state, const CompileOptions& options)
      : state_(state), layout_(state), options_(options) {}

  CompileResult Run(const std::vector<SourceText>& sources);

  void Error(const SourceText& src, int line, const std::string& message) {
    errors_.push_back(fmt::format("{}:{}: {}", src.name, line, message));
  }
  std::vector<std::string>& errors() { return errors_; }
  const LoaderState& state() const { return state_; }
  const SchemaLayout& layout() const { return layout_; }
  // The pointer goes into objects_, so it is good only once Collect() has stopped adding to it.
  const SourceObject* Find(const std::string& name) const {
    auto it = by_name_.find(name);
    return it != by_name_.end() ? &objects_[it->second] : nullptr;
  }
  const std::vector<SourceObject>& objects() const { return objects_; }

 private:
  void Collect(const SourceText& src, const toml::table& root);
  void Link(const std::vector<std::uint8_t>& image);

  const LoaderState& state_;
  SchemaLayout layout_;
  CompileOptions options_;
  // Held by pointer so the tables keep their addresses when the vector grows; the objects point
  // into them.
  std::vector<std::unique_ptr<toml::table>> roots_;
  std::vector<SourceObject> objects_;
  // Stores indices instead of pointers because objects_ still grows while names are added.
  std::map<std::string, std::size_t> by_name_;
  std::vector<std::string> errors_;
};

// Builds one object: block 0, its named blocks, then the array blocks they need.
class ObjectBuilder {
 public:
  ObjectBuilder(Compiler& c, const SourceObject& obj) : c_(c), obj_(obj) {}
  ObjectOut Build();

 private:
  // A named block of the object. index is 0 until Build() has reserved the block.
  struct Named {
    const toml::table* table;
    const TypeEntry* type;
    std::uint16_t index;
  };

  void Error(const toml::node& n, const std::string& message) { c_.Error(*obj_.source, LineOf(n), message); }
  // Text entries are the wave scripts.
  bool IsScript() const { return obj_.type != nullptr && std::strcmp(obj_.type->name, "TextEntry") == 0; }
  void EncodeRecordTable(const TypeEntry* type, const toml::table& t, std::uint8_t* dst, bool skip_keys);
  void EncodeValue(const TypeEntry* type, const toml::node& n, std::uint8_t* dst, const char* what);
  void EncodeField(const FieldRecord& f, const toml::node& n, std::uint8_t* dst);
  void EncodeElement(const FieldRecord& f, const toml::node& n, std::uint8_t* dst);
  void EncodePointer(const TypeEntry* wanted, const toml::node& n, std::uint8_t* dst);
  void EncodeHandle(const TypeEntry* wanted, const toml::node& n, std::uint8_t* dst);
  void EncodePrimitive(std::uint32_t code, const toml::node& n, std::uint8_t* dst, const char* what);
  std::uint32_t String(const std::string& s);
  std::uint16_t NewBlock(const TypeEntry* type, std::uint16_t kind, std::uint32_t count, const toml::node& at);

  Compiler& c_;
  const SourceObject& obj_;
  ObjectOut out_;
  std::map<std::string, Named> named_;
  std::map<std::string, std::uint32_t> strings_;
};

const char* KindWord(std::uint32_t cls) {
  static constexpr const char* kWords[] = {"a value", "an enumerator name", "a list of flag names", "a table"};
  return cls < 4 ? kWords[cls] : "a value";
}

// Reserves a block with no bytes yet and returns its index; the caller fills the bytes in later.
// Exceeding a limit is reported but does not stop the encoding. The clamped values never reach an
// image, since Run() writes none after an error.
std::uint16_t ObjectBuilder::NewBlock(const TypeEntry* type, std::uint16_t kind, std::uint32_t count,
                                      const toml::node& at) {
  if (count > 0xFFFF) Error(at, fmt::format("{} elements; a block holds at most 65535", count));
  if (out_.blocks.size() >= 0xFFFF) Error(at, "more than 65535 blocks in one object");
  BlockOut b;
  b.type = c_.layout().layout(type).index;
  b.kind = kind;
  b.count = std::min<std::uint32_t>(count, 0xFFFF);
  out_.blocks.push_back(std::move(b));
  return static_cast<std::uint16_t>(out_.blocks.size() - 1);
}

ObjectOut ObjectBuilder::Build() {
  out_.symbol = obj_.symbol;
  // Must come first: block 0 is the object itself.
  NewBlock(obj_.type, 0, 1, *obj_.table);
  // Named blocks first, in source order, so pointers may name any of them.
  std::vector<std::pair<int, std::string>> order;
  if (const toml::node* blocks = obj_.table->get("blocks")) {
    if (const toml::table* bt = blocks->as_table()) {
      for (const auto& [k, v] : *bt) {
        const std::string name(k.str());
        const toml::table* t = v.as_table();
        if (t == nullptr) {
          Error(v, fmt::format("block '{}' must be a table with a type", name));
          continue;
        }
        const toml::node* type_node = t->get("type");
        const TypeEntry* type = nullptr;
        if (type_node == nullptr || !type_node->is_string()) {
          Error(v, fmt::format("block '{}' has no type", name));
          continue;
        }
        type = type_table_find(&c_.state(), type_node->as_string()->get().c_str());
        if (type == nullptr || type->type_class() != kClassRecord) {
          Error(*type_node, fmt::format("unknown record type '{}'", type_node->as_string()->get()));
          continue;
        }
        named_[name] = Named{t, type, 0};
        order.emplace_back(LineOf(v), name);
      }
    } else {
      Error(*blocks, "'blocks' must be a table of named records");
    }
  }
  // The table iterates by key, so the blocks are sorted by line, and by name where several share a
  // line.
  std::sort(order.begin(), order.end());
  for (const auto& [line, name] : order) {
    Named& n = named_[name];
    n.index = NewBlock(n.type, 0, 1, *n.table);
  }
  // Root, then each named block; arrays append their blocks as they are met.
  std::vector<std::uint8_t> root(c_.layout().layout(obj_.type).size);
  EncodeRecordTable(obj_.type, *obj_.table, root.data(), true);
  // Each record is encoded in a buffer of its own and stored afterwards, because arrays met on the
  // way append to out_.blocks and may move its entries.
  out_.blocks[0].bytes = std::move(root);
  for (const auto& [line, name] : order) {
    const Named& n = named_[name];
    std::vector<std::uint8_t> bytes(c_.layout().layout(n.type).size);
    EncodeRecordTable(n.type, *n.table, bytes.data(), true);
    out_.blocks[n.index].bytes = std::move(bytes);
  }
  // Empties the builder, so each one builds a single object.
  return std::move(out_);
}

void ObjectBuilder::EncodeRecordTable(const TypeEntry* type, const toml::table& t, std::uint8_t* dst,
                                      bool skip_keys) {
  const TypeLayout& l = c_.layout().layout(type);
  // Goes by the keys present in the source. Fields not mentioned keep the zeros the buffer was
  // created with.
  for (const auto& [k, v] : t) {
    const std::string key(k.str());
    // "type" and "blocks" are the compiler's own keys in objects and named blocks. In a nested
    // record they are looked up as ordinary fields.
    if (skip_keys && (key == "type" || key == "blocks")) continue;
    const FieldRecord* f = type_find_field(type, key.c_str());
    // Enumerators share the field table with real fields, so a match on one has to be turned away.
    if (f == nullptr || CodeOf(f->code_word) == kMemberEnumerator) {
      Error(v, fmt::format("unknown field '{}' of type '{}'", key, type->name));
      continue;
    }
    // The field's position in type->fields selects its offset in the layout.
    EncodeField(*f, v, dst + l.field_offsets[static_cast<std::size_t>(f - type->fields)]);
  }
}

void ObjectBuilder::EncodeField(const FieldRecord& f, const toml::node& n, std::uint8_t* dst) {
  if (!IsArray(f.code_word)) {
    EncodeElement(f, n, dst);
    return;
  }
  const toml::array* a = n.as_array();
  if (a == nullptr) {
    Error(n, fmt::format("field '{}' wants an array", f.name));
    return;
  }
  if (a->empty()) return;  // all zero: an empty array
  const std::uint32_t code = CodeOf(f.code_word);
  // Tells how the elements are to be read: 1 for pointers, 2 for handles, 0 for values stored in
  // place. Both reference kinds take 4 bytes, so three pointers make a block of 12.
  const std::uint16_t kind = code == kMemberPointer ? 1 : code == kMemberHandle ? 2 : 0;
  const std::uint32_t elem = kind != 0 ? 4 : c_.layout().layout(f.type).size;
  // Reserved before the elements are encoded, so arrays inside them get higher indices. From here
  // on the block is reached by index only, as the list may grow.
  const std::uint16_t index = NewBlock(f.type, kind, static_cast<std::uint32_t>(a->size()), n);
  std::vector<std::uint8_t> bytes(std::size_t{elem} * a->size());
  for (std::size_t i = 0; i < a->size(); ++i) EncodeElement(f, *a->get(i), bytes.data() + i * elem);
  out_.blocks[index].bytes = std::move(bytes);
  // The 8 bytes counted by field_image_size(). The index is never 0, because block 0 is the
  // object, so a filled array differs from an empty one.
  zev::store_be16(dst, index);
  zev::store_be16(dst + 2, 0);
  zev::store_be32(dst + 4, static_cast<std::uint32_t>(a->size()));
}

void ObjectBuilder::EncodeElement(const FieldRecord& f, const toml::node& n, std::uint8_t* dst) {
  switch (CodeOf(f.code_word)) {
    case kMemberPointer: EncodePointer(f.type, n, dst); break;
    case kMemberHandle: EncodeHandle(f.type, n, dst); break;
    case kMemberFlags: EncodeValue(f.flag_set, n, dst, f.name); break;
    default: EncodeValue(f.type, n, dst, f.name); break;
  }
}

// Writes the index of a named block of the same object; other objects are reached through handles.
// Named blocks start at 1, so a written pointer cannot be mistaken for the zero of one left out.
void ObjectBuilder::EncodePointer(const TypeEntry* wanted, const toml::node& n, std::uint8_t* dst) {
  const toml::value<std::string>* s = n.as_string();
  if (s == nullptr || s->get().empty() || s->get()[0] != '@') {
    Error(n, fmt::format("a pointer to '{}' is written \"@block\"", wanted->name));
    return;
  }
  const std::string name = s->get().substr(1);
  auto it = named_.find(name);
  if (it == named_.end()) {
    Error(n, fmt::format("no block named '{}' in this object", name));
    return;
  }
  if (!type_contains(wanted, it->second.type)) {
    Error(n, fmt::format("block '{}' is a '{}', not a '{}'", name, it->second.type->name, wanted->name));
    return;
  }
  zev::store_be16(dst, it->second.index);
  zev::store_be16(dst + 2, 0);
}

// Writes the target's place in the sorted symbol table, so Run() has to number all symbols before
// the first object is built. The target may be in any of the sources.
void ObjectBuilder::EncodeHandle(const TypeEntry* wanted, const toml::node& n, std::uint8_t* dst) {
  const toml::value<std::string>* s = n.as_string();
  if (s == nullptr) {
    Error(n, fmt::format("a handle to '{}' names a symbol", wanted->name));
    return;
  }
  const SourceObject* target = c_.Find(s->get());
  if (target == nullptr) {
    Error(n, fmt::format("handle names unknown symbol '{}'", s->get()));
    return;
  }
  if (target->type != nullptr && !type_contains(wanted, target->type)) {
    Error(n, fmt::format("symbol '{}' is a '{}', not a '{}'", s->get(), target->type->name, wanted->name));
    return;
  }
  zev::store_be32(dst, target->symbol);
}

// Writes one value of a registered type at dst, where the caller has reserved the type's image
// size. On a fault it reports and returns; what it leaves at dst does not matter then, as no image
// is written.
void ObjectBuilder::EncodeValue(const TypeEntry* type, const toml::node& n, std::uint8_t* dst, const char* what) {
  switch (type->type_class()) {
    case kClassPrimitive: EncodePrimitive(type->primitive_code(), n, dst, what); return;
    case kClassEnum: {
      const toml::value<std::string>* s = n.as_string();
      if (s == nullptr) {
        Error(n, fmt::format("'{}' wants {} of '{}'", what, KindWord(kClassEnum), type->name));
        return;
      }
      for (std::uint32_t i = 0; i < type->field_count(); ++i) {
        if (s->get() == type->fields[i].name) {
          // The image holds the enumerator's position in the registered list, so the order of
          // registration decides the number.
          zev::store_be32(dst, i);
          return;
        }
      }
      Error(n, fmt::format("'{}' is not an enumerator of '{}'", s->get(), type->name));
      return;
    }
    case kClassFlags: {
      const toml::array* a = n.as_array();
      if (a == nullptr) {
        Error(n, fmt::format("'{}' wants {} of '{}'", what, KindWord(kClassFlags), type->name));
        return;
      }
      // Each flag's bit is its position in the registered list: the first and third together give
      // 1 | 4 = 5. An empty list gives 0, and naming a flag twice changes nothing.
      std::uint32_t mask = 0;
      for (const toml::node& e : *a) {
        std::uint32_t i = 0;
        // The loop is skipped for an entry that is not a string, which leaves i at 0; the test
        // below therefore checks the kind again. Positions from 32 on do not fit the mask.
        for (; e.is_string() && i < type->field_count(); ++i) {
          if (e.as_string()->get() == type->fields[i].name) break;
        }
        if (!e.is_string() || i == type->field_count() || i >= 32) {
          Error(e, fmt::format("not a flag of '{}'", type->name));
        } else {
          mask |= 1u << i;
        }
      }
      zev::store_be32(dst, mask);
      return;
    }
    default: break;
  }
  // A record: a table by field name, or an array in field order.
  if (const toml::table* t = n.as_table()) {
    EncodeRecordTable(type, *t, dst, false);
  } else if (const toml::array* a = n.as_array()) {
    const TypeLayout& l = c_.layout().layout(type);
    // Fewer values than fields are allowed: the remaining fields stay zero. More are an error, as
    // they would index past the field list.
    if (a->size() > type->field_count()) {
      Error(n, fmt::format("'{}' has {} fields, {} values given", type->name, type->field_count(), a->size()));
      return;
    }
    for (std::size_t i = 0; i < a->size(); ++i) EncodeField(type->fields[i], *a->get(i), dst + l.field_offsets[i]);
  } else {
    Error(n, fmt::format("'{}' wants a table or an array of '{}' fields", what, type->name));
  }
}

void ObjectBuilder::EncodePrimitive(std::uint32_t code, const toml::node& n, std::uint8_t* dst, const char* what) {
  switch (code) {
    case kPrimBool:
      // Error() returns nothing, so returning its call is just a short way to report and leave.
      if (!n.is_boolean()) return Error(n, fmt::format("'{}' wants true or false", what));
      zev::store_be32(dst, n.as_boolean()->get() ? 1 : 0);
      return;
    case kPrimFloat:
    case kPrimDouble: {
      double v = 0;
      if (n.is_floating_point()) {
        v = n.as_floating_point()->get();
      } else if (n.is_integer()) {
        v = static_cast<double>(n.as_integer()->get());
      } else {
        return Error(n, fmt::format("'{}' wants a number", what));
      }
      // TOML has literals for infinity and NaN, so they can get this far.
      if (!std::isfinite(v)) return Error(n, fmt::format("'{}' must be finite", what));
      if (code == kPrimDouble) {
        zev::store_be64(dst, std::bit_cast<std::uint64_t>(v));
      } else {
        // Tested on the double, before the conversion, whose result is undefined for values out of
        // range. 1e39 is refused here but fits a double field.
        if (std::fabs(v) > std::numeric_limits<float>::max()) return Error(n, fmt::format("'{}' is out of float range", what));
        zev::store_be32(dst, std::bit_cast<std::uint32_t>(static_cast<float>(v)));
      }
      return;
    }
    case kPrimString: {
      if (const toml::value<std::string>* s = n.as_string()) {
        // An inline script starts at the line of its value, so its faults are counted from there.
        if (IsScript()) CheckScriptText(s->get(), obj_.source->name, LineOf(n), c_.errors());
        zev::store_be32(dst, String(s->get()));
      } else if (const toml::table* t = n.as_table(); t != nullptr && t->get("file") != nullptr &&
                                                      t->get("file")->is_string() && t->size() == 1) {
        // Relative names start from the folder of the TOML file, not the working directory; an
        // absolute path replaces that folder entirely.
        const std::filesystem::path file = obj_.source->dir / t->get("file")->as_string()->get();
        // Binary mode keeps the file's bytes as they are, line endings included.
        std::ifstream in(file, std::ios::binary);
        if (!in) return Error(n, fmt::format("cannot read '{}'", file.string()));
        std::ostringstream text;
        text << in.rdbuf();
        // Strings end at their first zero byte in the image, so one inside the text would cut it
        // short.
        if (text.str().find('\0') != std::string::npos) return Error(n, fmt::format("'{}' holds a zero byte", file.string()));
        if (IsScript()) CheckScriptText(text.str(), file.string(), 1, c_.errors());
        zev::store_be32(dst, String(text.str()));
      } else {
        return Error(n, fmt::format("'{}' wants a string or {{ file = \"...\" }}", what));
      }
      return;
    }
    default: break;
  }
  // Integers.
  if (!n.is_integer()) return Error(n, fmt::format("'{}' wants an integer", what));
  const std::int64_t v = n.as_integer()->get();
  // lo stays 0 for the unsigned codes, so their cases set only hi and a negative number is refused
  // by the common test below. 300 for an 8-bit unsigned field is reported against 0..255.
  std::int64_t lo = 0, hi = 0;
  switch (code) {
    case kPrimInt8: lo = INT8_MIN; hi = INT8_MAX; break;
    case kPrimInt16: lo = INT16_MIN; hi = INT16_MAX; break;
    case kPrimInt32: lo = INT32_MIN; hi = INT32_MAX; break;
    case kPrimUInt8: hi = UINT8_MAX; break;
    case kPrimUInt16: hi = UINT16_MAX; break;
    case kPrimUInt32: case kPrimWord: hi = UINT32_MAX; break;
    case kPrimInt64: lo = INT64_MIN; hi = INT64_MAX; break;
    default: hi = INT64_MAX; break;  // uint64: TOML integers stop at INT64_MAX
  }
  if (v < lo || v > hi) return Error(n, fmt::format("'{}' = {} is out of range {}..{}", what, v, lo, hi));
  if (code == kPrimInt64 || code == kPrimUInt64) {
    zev::store_be64(dst, static_cast<std::uint64_t>(v));
  } else {
    // Narrow types are widened to the full word, with the sign kept: -1 in an 8-bit field is
    // stored as 0xFFFFFFFF.
    zev::store_be32(dst, static_cast<std::uint32_t>(v));
  }
}

// Returns the offset of a text in this object's string area and stores equal texts once. "ab"
// lands at 0 and "c" at 3, after the zero byte; "ab" again gives 0. Sharing stops at the object,
// as every object has its own area.
std::uint32_t ObjectBuilder::String(const std::string& s) {
  auto it = strings_.find(s);
  if (it != strings_.end()) return it->second;
  const auto offset = static_cast<std::uint32_t>(out_.strings.size());
  out_.strings.insert(out_.strings.end(), s.begin(), s.end());
  out_.strings.push_back(0);
  strings_[s] = offset;
  return offset;
}

// Adds the objects of one source to objects_ and by_name_. Called once per parsed source; a faulty
// entry is reported and the rest are still read, so one run lists as many errors as possible.
void Compiler::Collect(const SourceText& src, const toml::table& root) {
  std::vector<std::pair<int, std::string>> order;
  for (const auto& [k, v] : root) order.emplace_back(LineOf(v), std::string(k.str()));
  // The parsed table iterates by key; sorting by line restores the order of the source for both
  // the objects and the messages.
  std::sort(order.begin(), order.end());
  for (const auto& [line, name] : order) {
    const toml::node& v = *root.get(name);
    const toml::table* t = v.as_table();
    if (t == nullptr) {
      Error(src, line, fmt::format("'{}' is not a table; every top-level entry is an object", name));
      continue;
    }
    if (!identifier_is_valid(name.c_str(), false)) {
      Error(src, line, fmt::format("symbol '{}' is not an identifier", name));
      continue;
    }
    SourceObject obj;
    obj.name = name;
    obj.source = &src;
    obj.line = line;
    obj.table = t;
    obj.key = SymbolKey(name);
    const toml::node* type = t->get("type");
    if (type == nullptr || !type->is_string()) {
      Error(src, line, fmt::format("object '{}' has no type", name));
    } else {
      obj.type = type_table_find(&state_, type->as_string()->get().c_str());
      if (obj.type == nullptr || obj.type->type_class() != kClassRecord) {
        Error(src, LineOf(*type), fmt::format("unknown record type '{}'", type->as_string()->get()));
        // The object is still added without a type, so a second definition of its name is noticed.
        // The error just recorded keeps Run() from building it.
        obj.type = nullptr;
      }
    }
    if (auto it = by_name_.find(name); it != by_name_.end()) {
      const SourceObject& first = objects_[it->second];
      Error(src, line, fmt::format("symbol '{}' defined twice (first at {}:{})", name, first.source->name, first.line));
      // The first definition stays; this one is dropped, so names in objects_ are unique.
      continue;
    }
    by_name_[name] = objects_.size();
    objects_.push_back(obj);
  }
}

// Parses all sources, sorts and numbers the symbols, builds the objects, checks the shapes, writes
// the image and loads it once as a test. The later stages rely on the earlier ones being free of
// errors, hence the repeated tests of errors_.
CompileResult Compiler::Run(const std::vector<SourceText>& sources) {
  CompileResult result;
  for (const SourceText& src : sources) {
    try {
      // The tree is moved into roots_ before Collect() takes pointers into it. A parse error skips
      // this source only.
      roots_.push_back(std::make_unique<toml::table>(toml::parse(src.text, src.name)));
      Collect(src, *roots_.back());
    } catch (const toml::parse_error& e) {
      Error(src, static_cast<int>(e.source().begin.line), std::string(e.description()));
    }
  }
  // Symbols: ascending keys, each key once, within the pool's capacity.
  std::vector<std::size_t> by_key(objects_.size());
  for (std::size_t i = 0; i < by_key.size(); ++i) by_key[i] = i;
  // Sorts indices and leaves objects_ in source order. The sort is stable, so of two equal keys
  // the later object is the one reported.
  std::stable_sort(by_key.begin(), by_key.end(), [&](std::size_t a, std::size_t b) { return objects_[a].key < objects_[b].key; });
  for (std::size_t i = 1; i < by_key.size(); ++i) {
    const SourceObject& a = objects_[by_key[i - 1]];
    const SourceObject& b = objects_[by_key[i]];
    // Names are already unique here, but two different names can still share a 32-bit key, and the
    // image identifies symbols by key alone.
    if (a.key == b.key) {
      Error(*b.source, b.line, fmt::format("symbol '{}' has the key of '{}' ({}:{}); rename one", b.name, a.name,
                                           a.source->name, a.line));
    }
  }
  // Turns the sorted order around: objects with keys 30, 10 and 20 get the symbols 2, 0 and 1.
  for (std::size_t i = 0; i < by_key.size(); ++i) objects_[by_key[i]].symbol = static_cast<std::uint32_t>(i);
  if (objects_.size() > kModulePoolCapacity) {
    errors_.push_back(fmt::format("{}:1: {} symbols, but the handle pool holds {}",
                                  sources.empty() ? "sources" : sources.front().name, objects_.size(),
                                  kModulePoolCapacity));
  }
  // The symbol row stores its object's index in 16 bits.
  if (objects_.size() > 0xFFFF) errors_.push_back("sources: more than 65535 objects");
  // From here on every object has a type and a key of its own. Without this gate the layout lookup
  // would throw for an object with no type.
  if (errors_.empty()) {
    std::vector<SymbolOut> symbols(objects_.size());
    std::vector<ObjectOut> out;
    for (std::size_t i = 0; i < objects_.size(); ++i) {
      const SourceObject& o = objects_[i];
      // Symbols are placed in key order while objects keep source order, so each symbol row
      // carries the index i of its object in out.
      symbols[o.symbol] = SymbolOut{o.key, layout_.layout(o.type).index, static_cast<std::uint16_t>(i)};
      out.push_back(ObjectBuilder(*this, o).Build());
    }
    ShapeCheckView view;
    for (const SourceObject& o : objects_) view.objects.push_back({o.name, o.source, o.line, o.table, o.type});
    view.error = [this](const SourceText& src, int line, const std::string& m) { Error(src, line, m); };
    // The shape checks treat unreadable values as zero or empty, so they make sense only after the
    // encoder has accepted everything.
    if (errors_.empty()) CheckShapes(view);
    if (errors_.empty()) {
      result.image = WriteImage(layout_, symbols, out, options_.format);
      // May still add errors, which the lines below then take into account.
      Link(result.image);
    }
  }
  result.errors = errors_;
  result.ok = errors_.empty();
  result.symbol_count = static_cast<std::uint32_t>(objects_.size());
  // A failed compilation hands out no bytes, even when the image was already written and only the
  // test load complained.
  if (!result.ok) result.image.clear();
  return result;
}

// Whatever the program's loader would refuse or report is an error here too.
void Compiler::Link(const std::vector<std::uint8_t>& image) {
  ImageReader reader{image.data(), image.data(), image.data() + image.size()};
  std::string fault;
  // Run ahead of the load because it gives the reason for a refusal as text.
  if (!modloader_validate_image(reader, &fault)) {
    errors_.push_back("output: refused by the loader: " + fault);
    return;
  }
  ExportRecord exports;
  ModulePool* pool = modloader_create_pool(&state_, kModulePoolCapacity, &exports);
  // Reports go straight into errors_ with a prefix of their own, since they have no source line. A
  // single one fails the compilation.
  LinkReport report{[](const char* text, void* ctx) {
                      static_cast<std::vector<std::string>*>(ctx)->push_back(std::string("output: link report: ") + text);
                    },
                    &errors_};
  ModuleRecord* record = modloader_load(pool, image.data(), image.size(), &report);
  // The pool was made for this test only; the record is released before it.
  modloader_free_record(record);
  modloader_destroy_pool(pool);
}

}  // namespace

// Uses the given type table, or the program's own when state is null. A schema too large for the
// image makes the Compiler's constructor throw instead of returning an error.
CompileResult Compile(const std::vector<SourceText>& sources, const CompileOptions& options,
                      const LoaderState* state) {
  if (state != nullptr) return Compiler(*state, options).Run(sources);
  if (modloader_init() == 0) {
    CompileResult r;
    r.errors.push_back("schema: the program's type table failed to build (see the diagnostics)");
    return r;
  }
  Compiler c(*modloader_state(), options);
  return c.Run(sources);
}

// Reads all files before compiling. If any cannot be read, each such file is listed and nothing is
// compiled, which avoids follow-up errors about symbols the missing file would define.
CompileResult CompileFiles(const std::vector<std::filesystem::path>& files, const CompileOptions& options) {
  std::vector<SourceText> sources;
  CompileResult failed;
  for (const auto& f : files) {
    std::ifstream in(f, std::ios::binary);
    if (!in) {
      failed.errors.push_back(fmt::format("{}:1: cannot read the file", f.string()));
      continue;
    }
    std::ostringstream text;
    text << in.rdbuf();
    // The parent folder goes along because { file = "..." } entries are resolved against it.
    sources.push_back(SourceText{f.string(), text.str(), f.parent_path()});
  }
  if (!failed.errors.empty()) return failed;
  return Compile(sources, options);
}

std::vector<std::filesystem::path> SourceFilesIn(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> files;
  // Includes subfolders, and throws when the folder cannot be opened.
  for (const auto& e : std::filesystem::recursive_directory_iterator(folder)) {
    if (e.path().extension() == ".toml") files.push_back(e.path());
  }
  // Directory iteration has no fixed order. Sorting gives the same object order, and so the same
  // image, on every run.
  std::sort(files.begin(), files.end());
  return files;
}

std::vector<std::uint8_t> CompileFolder(const std::filesystem::path& folder) {
  // Passes on the bytes alone: an empty result means failure, and a caller that needs the messages
  // has to use CompileFiles().
  return CompileFiles(SourceFilesIn(folder), CompileOptions{}).image;
}

}  // namespace datac
