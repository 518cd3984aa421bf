#include "tests/audio/support/op_registry_guard.h"

#include <gtest/gtest.h>

#include <memory>

#include "audio/registry/op_class_registry.h"

namespace prismora::test {

namespace {

std::string RowText(const title::OpcodeRow* row) { return row ? row->text : "none"; }

}  // namespace

OpRegistryGuard::OpRegistryGuard() : noted_(Take()) {}

OpRegistryGuard::Snapshot OpRegistryGuard::Take() {
  Snapshot s;
  // Classes first: the registry's first use enters the engine's classes and source kinds.
  for (uint32_t op = 0; op < title::kOpcodeCount; ++op) {
    const title::OpClassInfo* info = title::op_class_find(op);
    s.classes[op] = info ? *info : title::OpClassInfo{};
    s.rows[op] = title::opcode_row(op);
  }
  for (uint32_t kind = 0; kind < kSourceKinds; ++kind) {
    s.sources[kind] = title::op_state_source_ops(kind);
  }
  return s;
}

std::string OpRegistryGuard::Changes() const {
  const Snapshot now = Take();
  std::string changes;
  for (uint32_t op = 0; op < title::kOpcodeCount; ++op) {
    const std::string at = "opcode " + std::to_string(op) + ": ";
    if (now.rows[op] != noted_.rows[op]) {
      changes += at + "row '" + RowText(now.rows[op]) + "', was '" + RowText(noted_.rows[op]) +
                 "'\n";
    }
    const title::OpClassInfo& a = now.classes[op];
    const title::OpClassInfo& b = noted_.classes[op];
    if (a.construct != b.construct || a.host_size != b.host_size) {
      changes += at + (a.construct ? (b.construct ? "another class" : "a class put in")
                                   : "its class taken out") +
                 "\n";
    }
  }
  for (uint32_t kind = 0; kind < kSourceKinds; ++kind) {
    if (now.sources[kind] != noted_.sources[kind]) {
      changes += "source kind " + std::to_string(kind) +
                 (now.sources[kind] ? ": operations registered\n" : ": operations removed\n");
    }
  }
  return changes;
}

void OpRegistryGuard::Restore() const {
  // Rows first: a class is registered only on an opcode whose row has one.
  for (uint32_t op = 0; op < title::kOpcodeCount; ++op) {
    title::opcode_table_register_row(op, nullptr);  // the table's own row
    if (title::opcode_row(op) != noted_.rows[op]) {
      title::opcode_table_register_row(op, noted_.rows[op]);
    }
  }
  for (uint32_t op = 0; op < title::kOpcodeCount; ++op) {
    const title::OpClassInfo& info = noted_.classes[op];
    if (info.construct) {
      title::op_class_register(op, info.construct, info.host_size);
    } else {
      title::op_class_remove(op);
    }
  }
  for (uint32_t kind = 0; kind < kSourceKinds; ++kind) {
    title::op_state_register_source(kind, noted_.sources[kind]);
  }
}

namespace {

// Fails a test (or a suite's set-up and tear-down) that leaves the registry other than it found
// it, then puts it back, so the fault is named where it is made and goes no further.
class RegistryLeftAsFound final : public ::testing::EmptyTestEventListener {
 public:
  void OnTestSuiteStart(const ::testing::TestSuite&) override { suite_.reset(new OpRegistryGuard); }
  void OnTestStart(const ::testing::TestInfo&) override { test_.reset(new OpRegistryGuard); }
  void OnTestEnd(const ::testing::TestInfo&) override {
    EXPECT_EQ(test_->Changes(), "") << "the test left the op registry changed";
    test_.reset();
  }
  void OnTestSuiteEnd(const ::testing::TestSuite& suite) override {
    EXPECT_EQ(suite_->Changes(), "") << suite.name() << " left the op registry changed";
    suite_.reset();
  }

 private:
  std::unique_ptr<OpRegistryGuard> suite_, test_;
};

[[maybe_unused]] const bool kRegistryChecked = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new RegistryLeftAsFound);
  return true;
}();

}  // namespace

}  // namespace prismora::test
