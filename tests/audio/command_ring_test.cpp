/*
 * Exercises a ring of 32-bit words that carries stamped commands from posting threads to one
 * reader. A post writes a header of three words and the payload as one unbroken block, going back
 * to word 0 when the end is too near, and drops the record when the reader is in the way. Dispatch
 * hands one record at a time to an executor, optionally up to a cutoff stamp. The fixture sets the
 * indices directly to reach the edge cases on 16 words, and a last test runs real threads against
 * each other.
 */
#include "audio/base/command_ring.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "tests/audio/audio_hooks.h"

namespace title {
namespace {

struct Executed {
  uint32_t code;
  uint32_t bytes;
  uint32_t first_word;
  uint32_t stamp;
};

void Record(void* context, uint32_t code, const void* payload, uint32_t bytes, uint32_t stamp) {
  uint32_t first = 0;
  // A payload shorter than one word leaves first at 0 and is not read.
  if (bytes >= 4) std::memcpy(&first, payload, 4);
  static_cast<std::vector<Executed>*>(context)->push_back({code, bytes, first, stamp});
}

class SmallRing : public ::testing::Test {
 protected:
  static constexpr uint32_t kCapacity = 16;
  // Tests also call this in the middle to get an empty ring with both indices at 0; executed_,
  // prints_ and stamp_ are not reset by it. The fill value is nonzero because a wrap marker is a
  // zero word and has to stand out.
  void SetUp() override {
    ASSERT_TRUE(engine_command_ring_init(&ring_, kCapacity * 4));
    std::fill(ring_.buffer.get(), ring_.buffer.get() + kCapacity, 0xEEEEEEEEu);
  }
  void At(uint32_t read, uint32_t write) {
    ring_.read_index = read;
    ring_.write_index = write;
  }
  // Posts a record of `need` words whose first payload word is `tag`.
  uint32_t PostWords(uint32_t need, uint32_t tag = 0x7A6u, uint32_t code = kCommandStoreValue) {
    // The count includes the header, so need must be at least kCommandHeaderWords or the
    // subtraction wraps around. A need of 4 gives one payload word.
    std::vector<uint32_t> payload(need - kCommandHeaderWords, tag);
    return audio_command_post_at(&ring_, code, (need - kCommandHeaderWords) * 4, payload.data(),
                                 stamp_);
  }
  // Counts the records taken off the ring, including those with an unknown code that never reach
  // Record.
  uint32_t Drain(const uint32_t* cutoff = nullptr) {
    uint32_t n = 0;
    while (audio_command_dispatch(&ring_, &Record, &executed_, cutoff)) ++n;
    return n;
  }
  uint32_t word(uint32_t i) const { return ring_.buffer[i]; }

  prismora::test::AudioPrintCapture prints_;
  EngineCommandRing ring_;
  std::vector<Executed> executed_;
  uint32_t stamp_ = 0;  // the stamp PostWords gives
};

TEST_F(SmallRing, WriterPlacesOrDropsRecordsByTheFreeWordsInFrontOfTheReader) {
  struct Case {
    const char* what;
    uint32_t read, write, need;
    uint32_t result, write_after;
    bool marker_at_14;
  };
  // Equal indices mean empty, so a record behind the reader must end strictly before it: with the
  // reader at 10, a need of 3 fits at word 0 but a need of 10 would make the full ring look empty.
  // Up to the end of the buffer an exact fit is allowed, as the write index then becomes 16 and
  // not 0.
  const Case cases[] = {
      {"no room before the end: wrap marker, written at 0", 10, 14, 3, 1, 3, true},
      {"need equal to the room before the reader: dropped, marker kept", 10, 14, 10, 0, 14, true},
      {"reader ahead, need 3 equals the gap: dropped", 5, 2, 3, 0, 2, false},
      {"reader ahead, need 3 below the gap: written", 6, 2, 3, 1, 5, false},
      {"writer at the end: written at 0 without a marker", 4, 16, 3, 1, 3, false},
      {"whole ring from empty: fills it", 0, 0, 16, 1, 16, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    At(c.read, c.write);
    EXPECT_EQ(PostWords(c.need), c.result);
    EXPECT_EQ(ring_.write_index.load(), c.write_after);
    EXPECT_EQ(word(14) == 0, c.marker_at_14);
    if (c.result == 1) {
      const uint32_t at = c.write_after - c.need;
      EXPECT_EQ(word(at), kCommandStoreValue);
      EXPECT_EQ(word(at + 1), (c.need - kCommandHeaderWords) * 4);
    }
  }
}

TEST_F(SmallRing, ReaderFollowsTheWrapMarkerAndEmptiesAtTheCapacity) {
  At(10, 10);
  ASSERT_EQ(PostWords(4, 1), 1u);  // words 10..13
  // Two words remain at 14 and the record needs four, so it goes to the start, where 4 is below
  // the reader's 10.
  ASSERT_EQ(PostWords(4, 2), 1u);  // marker at 14, then 0..3
  EXPECT_EQ(Drain(), 2u);
  ASSERT_EQ(executed_.size(), 2u);
  EXPECT_EQ(executed_[0].first_word, 1u);
  EXPECT_EQ(executed_[1].first_word, 2u);
  EXPECT_EQ(ring_.read_index.load(), 4u);

  SetUp();
  executed_.clear();
  ASSERT_EQ(PostWords(16, 5), 1u);
  EXPECT_EQ(Drain(), 1u);
  EXPECT_EQ(ring_.read_index.load(), 16u);
  EXPECT_EQ(ring_.write_index.load(), 16u);
  EXPECT_EQ(audio_command_dispatch(&ring_, &Record, &executed_), 0u);
  ASSERT_EQ(PostWords(4, 6), 1u);  // from the end straight to 0
  EXPECT_EQ(Drain(), 1u);
  EXPECT_EQ(executed_.back().first_word, 6u);
}

TEST_F(SmallRing, UnknownCodeIsReportedAndSkipped) {
  ASSERT_EQ(PostWords(4, 1, 7), 1u);
  ASSERT_EQ(PostWords(4, 2), 1u);
  // The unknown record counts as taken, and its stored size still leads the reader to the next
  // one.
  EXPECT_EQ(Drain(), 2u);
  ASSERT_EQ(executed_.size(), 1u);
  EXPECT_EQ(executed_[0].first_word, 2u);
  ASSERT_EQ(prints_.errors().size(), 1u);
  EXPECT_NE(prints_.errors()[0].find("unknown code 7"), std::string::npos);
}

TEST_F(SmallRing, RecordSizeRoundsThePayloadUpToWholeWords) {
  // Three header words plus the payload rounded up: 5 bytes take 2 words, 3 + 2 = 5; 13 bytes take
  // 4, 3 + 4 = 7.
  for (const auto& [bytes, words] : {std::pair{0u, 3u}, {5u, 5u}, {13u, 7u}}) {
    SetUp();
    const uint8_t payload[16] = {};
    ASSERT_EQ(audio_command_post(&ring_, kCommandGraph, bytes, payload), 1u);
    EXPECT_EQ(ring_.write_index.load(), words) << bytes << " payload bytes";
  }
}

TEST_F(SmallRing, RingFullWarnsOnTheFirstDropAndThenEveryHundred) {
  At(0, 0);
  ASSERT_EQ(PostWords(15), 1u);
  // One word is left at the end and the reader stands at 0, so no post can fit on either side. Of
  // the 250 drops the first and two later ones print.
  for (int i = 0; i < 250; ++i) EXPECT_EQ(PostWords(3), 0u);
  EXPECT_EQ(prints_.debug().size(), 3u);
  EXPECT_EQ(ring_.dropped_count.load(), 250u);
}

// A drain with a cutoff takes the records stamped up to it, in order, and stops at the first one
// stamped later even when later records would be due: a request never overtakes another. The
// stamps compare across the clock's wrap.
TEST_F(SmallRing, ACutoffTakesTheRecordsStampedUpToItInOrder) {
  struct Case {
    const char* what;
    uint32_t stamps[3];
    uint32_t cutoff;
    uint32_t taken;
  };
  // Stamps wrap at 32 bits, so order is judged by their distance: 0xFFFFFFF0 lies 21 ticks before
  // 5 and is due, although it is the larger number.
  const Case cases[] = {
      {"all due", {10, 20, 30}, 30, 3},
      {"the last one later", {10, 20, 31}, 30, 2},
      {"none due", {40, 50, 60}, 30, 0},
      {"a later one ahead of a due one holds it back", {10, 40, 20}, 30, 1},
      {"across the wrap: due", {0xFFFFFFF0u, 0xFFFFFFFFu, 5}, 5, 3},
      {"across the wrap: after", {0xFFFFFFF0u, 6, 7}, 5, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    executed_.clear();
    for (uint32_t i = 0; i < 3; ++i) {
      stamp_ = c.stamps[i];
      ASSERT_EQ(PostWords(4, i + 1), 1u);
    }
    EXPECT_EQ(Drain(&c.cutoff), c.taken);
    for (uint32_t i = 0; i < executed_.size(); ++i) {
      EXPECT_EQ(executed_[i].first_word, i + 1);
      EXPECT_EQ(executed_[i].stamp, c.stamps[i])
          << "each record reaches its executor with its stamp";
    }
    EXPECT_EQ(Drain(), 3 - c.taken) << "with no cutoff the rest is taken";
  }
}

// A thread's stamp floor stamps its posts no earlier than the floor (a post made later keeps its
// own moment); other threads and a cleared floor stamp the moment of the post.
TEST_F(SmallRing, AStampFloorPlacesTheThreadsPostsNoEarlierThanIt) {
  const uint32_t payload = 7;
  auto post = [&] { return audio_command_post(&ring_, kCommandStoreValue, 4, &payload); };
  const uint32_t now = audio_command_stamp_now();
  const uint32_t ahead = now + 60'000'000u;  // a minute ahead: later than any post below
  const uint32_t behind = now - 60'000'000u;
  audio_command_set_stamp_floor(ahead);
  ASSERT_EQ(post(), 1u);
  std::thread other([&] { ASSERT_EQ(post(), 1u); });
  // Joining here fixes the other thread's record as the second one in the ring.
  other.join();
  audio_command_set_stamp_floor(behind);
  ASSERT_EQ(post(), 1u);
  audio_command_clear_stamp_floor();
  ASSERT_EQ(post(), 1u);
  ASSERT_EQ(Drain(), 4u);
  EXPECT_EQ(executed_[0].stamp, ahead) << "a floor ahead of the post";
  // Bounded on both sides: not before now, and not after behind + 120'000'000, which is ahead
  // again.
  EXPECT_TRUE(audio_command_stamp_due(now, executed_[1].stamp) &&
              audio_command_stamp_due(executed_[1].stamp, behind + 120'000'000u))
      << "another thread's post keeps its own moment";
  EXPECT_TRUE(audio_command_stamp_due(now, executed_[2].stamp) &&
              executed_[2].stamp != behind)
      << "a post later than its floor keeps its own moment";
  EXPECT_TRUE(audio_command_stamp_due(now, executed_[3].stamp) && executed_[3].stamp != ahead)
      << "a cleared floor";
}

// Every record of four posting threads is executed once, in its thread's order, intact, while
// the reader drains concurrently.
TEST(CommandRingStress, FourPostersAgainstAConcurrentReader) {
  constexpr int kThreads = 4;
  constexpr uint32_t kPerThread = 200000;
  EngineCommandRing ring;
  ASSERT_TRUE(engine_command_ring_init(&ring, 64 * 1024));
  g_audio_debug_print_hook = [](const char*) {};  // posters retry on a full ring; keep quiet

  struct Check {
    uint32_t next[kThreads] = {};
    uint32_t bad = 0;
    uint32_t total = 0;
  } check;
  auto verify = [](void* context, uint32_t, const void* payload, uint32_t bytes, uint32_t) {
    auto* c = static_cast<Check*>(context);
    uint32_t words[8];
    std::memcpy(words, payload, bytes);
    const uint32_t thread = words[0], seq = words[1];
    // The thread index is tested first because it selects the counter. A lost, repeated or
    // reordered record breaks the match with next, which then stays put, so later records of that
    // thread count as bad too.
    bool ok = thread < kThreads && seq == c->next[thread] && bytes == 8 + 4 * (seq % 7);
    for (uint32_t i = 2; ok && i < bytes / 4; ++i) ok = words[i] == (thread * 31 + seq + i);
    if (ok) c->next[thread]++; else c->bad++;
    c->total++;
  };
  std::atomic<bool> posting{true};
  std::thread reader([&] {
    // While posting is set, the condition takes nothing. Afterwards it dispatches one record
    // itself, so the loop ends only on an empty ring.
    while (posting.load() || audio_command_dispatch(&ring, verify, &check)) {
      audio_command_drain(&ring, verify, &check);
    }
  });
  std::vector<std::thread> posters;
  for (uint32_t t = 0; t < kThreads; ++t) {
    posters.emplace_back([&ring, t] {
      for (uint32_t seq = 0; seq < kPerThread; ++seq) {
        uint32_t words[8] = {t, seq};
        const uint32_t count = 2 + seq % 7;
        for (uint32_t i = 2; i < count; ++i) words[i] = t * 31 + seq + i;
        while (!audio_command_post(&ring, kCommandGraph, count * 4, words)) {
          std::this_thread::yield();
        }
      }
    });
  }
  // The reader has to run until every poster is done, since a poster retries without limit on a
  // full ring; check is read only after the reader has joined.
  for (auto& p : posters) p.join();
  posting = false;
  reader.join();
  EXPECT_EQ(check.bad, 0u);
  EXPECT_EQ(check.total, kThreads * kPerThread);
  for (uint32_t n : check.next) EXPECT_EQ(n, kPerThread);
  g_audio_debug_print_hook = nullptr;
}

}  // namespace
}  // namespace title
