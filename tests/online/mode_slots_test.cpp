// Mode slots: the mapping between game modes and their places in the per-user tables, and the
// unlock questions the menus ask.
#include <gtest/gtest.h>

#include <type_traits>

#include "online/mode_slots.h"
#include "online/settings_record.h"
#include "tests/online/neighbour_fakes.h"

namespace mode_slots_test {

using prismora::test::neighbours;

// The lookups take a GameMode: a slot or board index passed where a mode belongs does not
// compile.
static_assert(!std::is_convertible_v<int32_t, title::GameMode>);
// Holds the mode and slot lookups to being each other's inverse over 0..5 and to a neutral answer
// outside it. The unlock checks build on that mapping: the bits in a user's settings record are
// kept by slot, while the menus ask by mode. Those questions take no user argument, so the current
// user in the neighbour fakes has to be set before they are asked.
static_assert(!std::is_invocable_v<decltype(title::mode_to_slot), int32_t>);
static_assert(!std::is_invocable_v<decltype(title::settings_mode_unlocked), int32_t>);

TEST(ModeSlots, TablesAndTheirInverse) {
  // Read as a chain, the slots open in the order 1, 4, 0, 2, 3, 5. Slot 1 starts it and so has no
  // prerequisite.
  const int32_t prerequisite[6] = {4, -1, 0, 2, 1, 3};
  for (int32_t number = 0; number < 6; ++number) {
    const title::GameMode mode = title::game_mode_from_number(number);
    EXPECT_EQ(title::slot_to_mode(title::mode_to_slot(mode)), mode);
    EXPECT_EQ(title::mode_to_slot_2(mode), title::mode_to_slot(mode));
  }
  for (int32_t slot = 0; slot < 6; ++slot) {
    EXPECT_EQ(title::mode_to_slot(title::slot_to_mode(slot)), slot);
    EXPECT_EQ(title::slot_bit(slot), 1u << slot);
    EXPECT_EQ(title::slot_prerequisite(slot), prerequisite[slot]);
  }
  for (int32_t bad : {-1, 6, 100}) {
    EXPECT_EQ(title::mode_to_slot(title::game_mode_from_number(bad)), -1);
    EXPECT_EQ(title::slot_to_mode(bad), title::kGameModeNone);
    EXPECT_EQ(title::slot_bit(bad), 0u);
    EXPECT_EQ(title::slot_prerequisite(bad), -1);
    EXPECT_FALSE(title::settings_mode_unlocked(title::game_mode_from_number(bad)));
    EXPECT_FALSE(title::settings_slot_is_new(bad));
  }
}

TEST(ModeSlots, UnlockedModesForTheCurrentUser) {
  struct Case {
    const char* what;
    int32_t user;
    uint32_t bits;
    const char* unlocked;  // modes 0..5
    const char* fresh;     // slots 0..5 that are new (progress 0 everywhere)
  };
  const Case cases[] = {
      {"mode 0 even with no bits", 0, 0x00, "100000", "010000"},
      {"the default bits unlock only mode 0", 0, 0x02, "100000", "010000"},
      {"bit 0 is mode 1, bit 5 mode 2", 0, 0x21, "111000", "110001"},
      {"all bits", 0, 0x3F, "111111", "111111"},
      {"a user above 3 reads user 3", 9, 0x3F, "111111", "111111"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    neighbours.current_user = c.user;
    // A user number above 3 shares record 3, so that is the record to clear before the bits are
    // written through user 9.
    title::settings_reset(c.user > 3 ? 3 : c.user);
    // Bits go by slot, answers by mode: 0x21 sets slots 0 and 5, which are modes 1 and 2. Mode 0
    // is slot 1 and is open whatever its bit says.
    title::settings_for_user(c.user)->unlocked_slots = c.bits;
    std::string unlocked, fresh;
    for (int32_t i = 0; i < 6; ++i) {
      unlocked += title::settings_mode_unlocked(title::game_mode_from_number(i)) ? '1' : '0';
      fresh += title::settings_slot_is_new(i) ? '1' : '0';
    }
    EXPECT_EQ(unlocked, c.unlocked);
    EXPECT_EQ(fresh, c.fresh);
  }
  neighbours.current_user = 0;
  title::settings_for_user(0)->unlocked_slots = 0x3F;
  // Every slot is unlocked here, so progress is the only thing that can stop slot 1 from being
  // new.
  title::settings_for_user(0)->slot_progress[1] = 5;
  EXPECT_FALSE(title::settings_slot_is_new(1)) << "progress made: not new";
}

}  // namespace mode_slots_test
