// The ring of recent log lines that the console overlay reads.
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <spdlog/logger.h>

#include "runtime/logging/log_capture_sink.h"

namespace {

using zev::LogCaptureSink;

// A logger writing only the message text into a fresh sink.
struct Fixture {
  std::shared_ptr<LogCaptureSink> sink = std::make_shared<LogCaptureSink>();
  // Built after sink because members initialize in declaration order, and this lambda hands sink
  // to the logger. The bare "%v" pattern lets tests compare stored text with the message itself,
  // and trace level keeps the logger from dropping any line.
  std::shared_ptr<spdlog::logger> logger = [this] {
    auto l = std::make_shared<spdlog::logger>("ring", sink);
    l->set_pattern("%v");
    l->set_level(spdlog::level::trace);
    return l;
  }();
};

TEST(LogCaptureSink, StartsEmpty) {
  Fixture f;
  EXPECT_EQ(f.sink->count(), 0u);
  EXPECT_EQ(f.sink->sequence(), 0u);
  EXPECT_EQ(f.sink->head(), 0u);
  EXPECT_TRUE(f.sink->Read().lines.empty());
}

TEST(LogCaptureSink, LineAfterAFullRingOverwritesTheOldest) {
  Fixture f;
  for (int i = 1; i <= 2049; ++i) f.logger->info("line {}", i);
  EXPECT_EQ(f.sink->count(), 2048u);
  EXPECT_EQ(f.sink->sequence(), 2049u);
  EXPECT_EQ(f.sink->head(), 1u);
  EXPECT_EQ(f.sink->entry(0).text, "line 2049");
  EXPECT_EQ(f.sink->entry(1).text, "line 2");
  const auto snap = f.sink->Read();
  ASSERT_EQ(snap.lines.size(), 2048u);
  EXPECT_EQ(snap.lines.front().text, "line 2");  // oldest first
  EXPECT_EQ(snap.lines.back().text, "line 2049");
}

TEST(LogCaptureSink, KeepsLevelAndLoggerName) {
  Fixture f;
  f.logger->error("bad");
  const auto e = f.sink->entry(0);
  EXPECT_EQ(e.level, static_cast<int32_t>(spdlog::level::err));
  EXPECT_EQ(e.logger_name, "ring");
  EXPECT_EQ(e.text, "bad");
}

TEST(LogCaptureSink, TrailingLineEndsAreStripped) {
  struct Case {
    const char* message;
    const char* stored;
  };
  const Case cases[] = {
      {"two pairs\r\n\r\n", "two pairs"},
      {"lone cr\r", "lone cr"},
      {"", ""},
      {"\r\n", ""},
      {"inner\r\nkept", "inner\r\nkept"},
      {"spaces kept  ", "spaces kept  "},
  };
  Fixture f;
  for (size_t i = 0; i < std::size(cases); ++i) {
    f.logger->info("{}", cases[i].message);
    // Slot i holds message i only because these six lines never wrap the ring; messages that strip
    // to nothing still take a slot.
    EXPECT_EQ(f.sink->entry(i).text, cases[i].stored) << "message " << i;
  }
  EXPECT_EQ(f.sink->count(), std::size(cases));
}

TEST(LogCaptureSink, LinesFromEightThreadsAreAllCounted) {
  constexpr int kThreads = 8;
  constexpr int kLinesEach = 1000;
  Fixture f;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // t is captured by value since the loop goes on changing it; f can be a reference because the
    // threads are joined before it goes away.
    threads.emplace_back([&, t] {
      for (int i = 0; i < kLinesEach; ++i) f.logger->info("thread {} line {}", t, i);
    });
  }
  // A reader takes snapshots while the writers run, as the console overlay does.
  uint64_t last_sequence = 0;
  // These checks must hold however the reads interleave with the writers, even if the writers
  // finish first.
  for (int i = 0; i < 50; ++i) {
    const auto snap = f.sink->Read();
    EXPECT_GE(snap.sequence, last_sequence);
    EXPECT_EQ(snap.lines.size(), snap.count);
    last_sequence = snap.sequence;
  }
  // The exact totals hold only once every writer is done: 8 * 1000 = 8000 lines counted, 2048
  // kept.
  for (auto& t : threads) t.join();
  EXPECT_EQ(f.sink->sequence(), static_cast<uint64_t>(kThreads * kLinesEach));
  EXPECT_EQ(f.sink->count(), LogCaptureSink::kCapacity);
  for (const auto& line : f.sink->Read().lines) EXPECT_EQ(line.text.rfind("thread ", 0), 0u);
}

}  // namespace
