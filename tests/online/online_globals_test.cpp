// The profile and online layer's globals as the construction sequence builds them, and the
// leave command.
#include <gtest/gtest.h>

#include <cstring>

#include "foundation/global_construction.h"
#include "online/online_globals.h"
#include "online/online_task.h"
#include "online/user_slots.h"
#include "tests/online/neighbour_fakes.h"

namespace online_globals_test {

using prismora::test::neighbours;

// Runs the online layer's initializer block by hand and checks the user slots, task queues and
// switches it leaves, then checks which session callback the leave command picks. Construction has
// to come before the reads in the first test, and the exit routines close it. The second test
// needs only the neighbour fakes, whose in_game value decides the branch.
TEST(OnlineGlobals, SlotsSignedOutAndQueuesEmptyAfterConstruction) {
  // Fills the slots with non-zero bytes, so the zeros below must come from the initializers and
  // not from static storage.
  std::memset(title::user_slots, 0xAB, sizeof title::user_slots);
  const title::InitializerBlock blocks[] = {title::online_initializers()};
  ASSERT_TRUE(title::globals_construct(blocks));
  for (const title::UserSlot& slot : title::user_slots) {
    EXPECT_EQ(slot.xuid, 0u);
    EXPECT_EQ(slot.signin_state, 0);
    EXPECT_EQ(slot.name[0], '\0');
    EXPECT_EQ(slot.platform_name[0], '\0');
    EXPECT_EQ(slot.awarded_achievements, 0u);
    EXPECT_EQ(slot.signed_out_polls, 0);
    for (int64_t score : slot.best_online_score) EXPECT_EQ(score, 0);
  }
  for (title::TaskQueue* q : {&title::task_queue_a, &title::task_queue_b}) {
    EXPECT_EQ(q->current, nullptr);
    // An empty queue is a ring whose head points at itself both ways, not a pair of null pointers.
    EXPECT_EQ(q->list.next, &q->list);
    EXPECT_EQ(q->list.previous, &q->list);
    EXPECT_EQ(q->worker, nullptr) << "no worker before online_init";
  }
  EXPECT_EQ(title::online_unread_switch_a.value, 1);
  EXPECT_EQ(title::online_unread_switch_b.value, 0);
  title::globals_run_exit_routines();
}

TEST(OnlineGlobals, LeaveCommandEndsTheGameOrOpensTheStartPage) {
  neighbours = prismora::test::NeighbourCalls{};
  neighbours.in_game = 1;
  title::session_leave_command(0);
  EXPECT_EQ(neighbours.signed_out_ends, 1);
  neighbours.in_game = 0;
  title::session_leave_command(0);
  EXPECT_EQ(neighbours.start_pages, 1);
  EXPECT_EQ(neighbours.signed_out_ends, 1);
}

}  // namespace online_globals_test
