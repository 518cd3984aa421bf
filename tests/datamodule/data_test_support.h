// Shared helpers of the data-module tests: compiling sources with the content compiler's library,
// linking into a private pool, and capturing log lines.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "runtime/logging/log_capture_sink.h"
#include "runtime/logging/log_sinks.h"
#include "foundation/datamodule/data_constants.h"
#include "foundation/datamodule/data_handle_pool.h"
#include "foundation/datamodule/data_module_link.h"
#include "foundation/datamodule/data_schema.h"
#include "foundation/datamodule/data_type_registry.h"
#include "tools/datac/datac_source.h"

namespace datatest {

// Compiles one source under the name test.toml. A failed compile is recorded with its first error
// but does not stop the test, because a function that returns a value can't use ASSERT; the caller
// still gets r.image.
inline std::vector<std::uint8_t> CompileText(const std::string& text, std::uint32_t format = 2,
                                             const title::LoaderState* state = nullptr) {
  datac::CompileOptions options;
  options.format = format;
  const datac::CompileResult r = datac::Compile({{"test.toml", text, {}}}, options, state);
  EXPECT_TRUE(r.ok) << (r.errors.empty() ? std::string() : r.errors.front());
  return r.image;
}

// The shipped content's sources, in the order the build passes them.
inline std::vector<std::filesystem::path> ShippedSources() {
  return datac::SourceFilesIn(PRISMORA_SOURCE_DIR "/content/data");
}

inline std::vector<std::uint8_t> CompileShipped(std::uint32_t format = 2) {
  datac::CompileOptions options;
  options.format = format;
  const datac::CompileResult r = datac::CompileFiles(ShippedSources(), options);
  EXPECT_TRUE(r.ok) << (r.errors.empty() ? std::string() : r.errors.front());
  return r.image;
}

// A private pool with its own export record; link reports are kept.
class LinkFixture {
 public:
  // Without a state the module loader is initialised and its own state is used; a caller that
  // passes a state must have prepared it. The pool keeps its exports in this object's record, so
  // that record has to outlive the pool.
  explicit LinkFixture(const title::LoaderState* state = nullptr, std::uint32_t capacity = title::kModulePoolCapacity) {
    if (state == nullptr) {
      // EXPECT and not ASSERT, since a constructor can't use gtest's fatal checks.
      EXPECT_EQ(title::modloader_init(), 1);
      state = title::modloader_state();
    }
    pool = title::modloader_create_pool(state, capacity, &exports);
  }
  // Records go before the pool they were linked into. The exports and reports members are
  // destroyed after this body, so they are still there while the loader cleans up.
  ~LinkFixture() {
    for (title::ModuleRecord* r : records_) title::modloader_free_record(r);
    title::modloader_destroy_pool(pool);
  }
  // A copy would free the same records and pool a second time, and its report_ would still write
  // into the first object's reports.
  LinkFixture(const LinkFixture&) = delete;
  LinkFixture& operator=(const LinkFixture&) = delete;

  // Returns null when the link is refused, with the reason in reports. A record that is returned
  // stays owned by the fixture, so tests must not free it.
  title::ModuleRecord* Link(const std::vector<std::uint8_t>& image) {
    title::ModuleRecord* r = title::modloader_load(pool, image.data(), image.size(), &report_);
    if (r != nullptr) records_.push_back(r);
    return r;
  }
  title::ResourceHandle Find(const char* name) const { return title::export_find_by_name(exports, name); }

  title::ExportRecord exports;
  title::ModulePool* pool = nullptr;
  // Grows over successive links; a test that checks the reports of one link clears it first.
  std::vector<std::string> reports;

 private:
  // The lambda captures nothing so that it can turn into a plain function pointer; the vector
  // reaches it through ctx.
  title::LinkReport report_{[](const char* text, void* ctx) {
                              static_cast<std::vector<std::string>*>(ctx)->push_back(text);
                            },
                            &reports};
  std::vector<title::ModuleRecord*> records_;
};

// Log lines written while it lives.
class LogCapture {
 public:
  LogCapture() : sink_(std::make_shared<zev::LogCaptureSink>()) { zev::AddSink(sink_); }
  ~LogCapture() { zev::RemoveSink(sink_); }
  // Reads the sink anew on each call, so lines logged between two calls show up in the second.
  std::vector<std::string> Lines() const {
    std::vector<std::string> out;
    for (const auto& e : sink_->Read().lines) out.push_back(e.text);
    return out;
  }
  // Both texts must be in the same line, in either order; two lines with one text each don't
  // count.
  bool Contains(const std::string& a, const std::string& b = "") const {
    for (const std::string& l : Lines()) {
      if (l.find(a) != std::string::npos && l.find(b) != std::string::npos) return true;
    }
    return false;
  }

 private:
  std::shared_ptr<zev::LogCaptureSink> sink_;
};

// Creates missing parent directories first. Binary mode keeps newline bytes as they are, and
// truncation removes the tail of a longer older file.
inline void WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace datatest
