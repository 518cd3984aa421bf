/*
 * Captures what diag_printf logs under "title" and checks that a 600-character message is cut to
 * 511 and the next one stays separate.
 */
#include "foundation/diag.h"

#include <gtest/gtest.h>

#include <spdlog/sinks/base_sink.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "runtime/logging/log_sinks.h"

namespace title {
namespace {

// Keeps the messages of the "title" category.
class TitleLines : public spdlog::sinks::base_sink<std::mutex> {
 public:
  std::vector<std::string> lines;

 protected:
  void sink_it_(const spdlog::details::log_msg& msg) override {
    if (msg.logger_name == spdlog::string_view_t("title")) {
      // The payload only views the logger's text, so a copy is kept for the checks made after the
      // call.
      lines.emplace_back(msg.payload.data(), msg.payload.size());
    }
  }
  void flush_() override {}
};

TEST(DiagPrintf, LongMessageIsCutTo511CharactersAndEndsItsLine) {
  auto sink = std::make_shared<TitleLines>();
  zev::AddSink(sink);
  zev::RegisterLogCategory("title");

  const std::string long_text(600, 'x');
  diag_printf("%s", long_text.c_str());
  // Had the first message not ended its line, this text would be joined to it.
  diag_printf("count %d", 7);
  zev::RemoveSink(sink);

  ASSERT_EQ(sink->lines.size(), 2u);
  EXPECT_EQ(sink->lines[0], std::string(511, 'x')) << "511 characters, then the line end";
  EXPECT_EQ(sink->lines[1], "count 7");
}

}  // namespace
}  // namespace title
