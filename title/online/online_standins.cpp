// Stand-ins for the profile and online routines until they are built; each does nothing. When
// the subsystem lands its real routine, delete its stand-in here in the same commit.
#include "online/achievement_awards.h"
#include "online/friends_board.h"
#include "online/platform_services.h"
#include "online/profile_tasks.h"

namespace title {

void leaderboard_refresh() {}

// No achievements yet: a settings load queues no listing.
OnlineTask* achievement_list_task_create(int32_t /*user*/) { return nullptr; }

// No session service yet: a game starts and ends with no online session.
void online_start_session(int32_t /*owner_pad*/, int32_t /*online*/) {}
void online_end_session(int32_t /*user*/) {}
// No leaderboard writes yet: a posted score goes nowhere.
void online_post_score(int32_t /*user*/, int64_t /*score*/) {}

// No achievement writes yet: an award queues nothing and never fails.
uint8_t award_failed = 0;
int32_t award_failed_user = -1;
uint32_t award_failed_bits = 0;
void online_award_achievement(int32_t /*user*/, uint32_t /*bits*/) {}

}  // namespace title

// Until the friends' score cache is built: no friends are ever read, so every board stays
// empty and a refresh marks it as not signed in online. The predicates answer as the cache
// will, so pages can be tested against fixture boards.
namespace title {

FriendsBoard friends_board{};

namespace {
bool BoardIndexValid(int32_t index) { return uint32_t(index) < uint32_t(kFriendsBoardCount); }
}  // namespace

int32_t mode_to_board_index(int32_t mode) {
  constexpr int32_t kBoardByMode[] = {0, 1, 2, 4, 3, 5};
  return uint32_t(mode) < 6u ? kBoardByMode[mode] : -1;
}

bool friends_board_has_rows(const FriendsBoard* board, int32_t index) {
  if (!BoardIndexValid(index) || board->dirty != 0) return false;
  return board->state == kFriendsBoardComplete || board->tables[index].row_count >= 1;
}

bool friends_board_is_loading(const FriendsBoard* board, int32_t index) {
  return BoardIndexValid(index) && board->dirty == 0 &&
         (board->state == kFriendsBoardReading || board->state == kFriendsBoardReadingRows);
}

bool friends_board_unavailable(const FriendsBoard* board, int32_t index) {
  return BoardIndexValid(index) && board->dirty == 0 && board->state == kFriendsBoardOffline;
}

void friends_board_refresh(FriendsBoard* board, int32_t /*user*/) {
  board->state = kFriendsBoardOffline;
  board->dirty = 0;
  board->pending_user = -1;
  for (FriendsBoardTable& t : board->tables) t = FriendsBoardTable{0, -1, 0, 0, {}};
}

}  // namespace title
