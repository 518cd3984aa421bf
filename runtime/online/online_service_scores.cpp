// The local service's sessions, leaderboard reads and writes, achievements, friends and
// enumerators. Validation and state changes happen when a call is made (a call out of order
// answers at once); store work runs on the service thread and results reach the caller's buffer
// when the call is published.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <random>

#include <fmt/format.h>

#include "runtime/logging/logging.h"
#include "runtime/online/enumerate.h"
#include "runtime/online/online_log.h"
#include "runtime/online/online_service.h"
#include "runtime/online/signin_screen.h"
#include "runtime/online/service_call.h"

namespace zev::online {

namespace k = zev::kernel;

namespace {

// Session states, in the only order they may follow.
enum SessionState : int { kCreated = 0, kStarted = 1, kEnded = 2, kDeleted = 3 };
constexpr int kAnyLiveState = -1;  // SessionStep's from_state: any state but deleted

// Status of a call that failed after it was started (its extended error says why).
constexpr uint32_t kFailedStatus = k::kErrorFunctionFailed;
// Service handles are odd; the kernel's are multiples of four, so the two never meet.
constexpr k::Handle kServiceHandleTag = 1;

// Rounds up to a multiple of 8: 12 becomes 19 and then 16, while 16 stays 16. LayoutStats needs
// this so that the pointers and 64-bit ratings in the next block start aligned, provided the
// buffer itself does.
size_t AlignUp(size_t n) { return (n + 7) & ~size_t{7}; }

// The service keeps identifiers only (the titles own the texts), so the toast names the
// achievement by its number and the profile that earned it.
system::AchievementEvent AwardEvent(uint32_t pad, uint32_t id, const std::string& profile_name) {
  system::AchievementEvent e;
  e.user_index = pad;
  e.achievement_id = id;
  e.name = fmt::format("Achievement {}", id);
  e.description = fmt::format("Awarded to {}", profile_name);
  return e;
}

// One board's answer in the service's own form, filled on the service thread and turned into the
// caller's structures by LayoutStats. `total` comes from the store's count for the board and
// `rows` holds just the rows asked for, so the two can differ.
struct ViewData {
  uint32_t id = 0;
  uint32_t total = 0;
  std::vector<RankedRow> rows;
};

// `rows` is the sum over all views, not the rows per view: two boards read for three players need
// 6. The order here (results, views, rows) and both roundings must match LayoutStats, which writes
// without a bounds check of its own.
size_t StatsResultsBytes(size_t views, size_t rows) {
  return AlignUp(sizeof(k::XUSER_STATS_READ_RESULTS)) + AlignUp(views * sizeof(k::XUSER_STATS_VIEW)) +
         rows * sizeof(k::XUSER_STATS_ROW);
}

// A longer name is cut so that the terminator always fits; an empty one gives just the terminator.
void CopyName(const std::string& name, char (&out)[k::kGamerNameBytes]) {
  const size_t n = std::min<size_t>(name.size(), k::kGamerNameBytes - 1);
  std::memcpy(out, name.data(), n);
  out[n] = '\0';
}

// Lays the views out in the caller's buffer (sized by StatsResultsBytes).
void LayoutStats(void* buffer, const std::vector<ViewData>& views) {
  auto* base = static_cast<uint8_t*>(buffer);
  auto* results = reinterpret_cast<k::XUSER_STATS_READ_RESULTS*>(base);
  auto* out_views = reinterpret_cast<k::XUSER_STATS_VIEW*>(
      base + AlignUp(sizeof(k::XUSER_STATS_READ_RESULTS)));
  auto* rows = reinterpret_cast<k::XUSER_STATS_ROW*>(
      reinterpret_cast<uint8_t*>(out_views) + AlignUp(views.size() * sizeof(k::XUSER_STATS_VIEW)));
  results->dwNumViews = static_cast<uint32_t>(views.size());
  results->pViews = out_views;
  for (size_t v = 0; v < views.size(); ++v) {
    k::XUSER_STATS_VIEW& view = out_views[v];
    view.dwViewId = views[v].id;
    view.dwTotalViewRows = views[v].total;
    view.dwNumRows = static_cast<uint32_t>(views[v].rows.size());
    // The rows of all views lie in one run, and `rows` carries on from view to view. With views of
    // 2 and 3 rows, the first points at row 0 and the second at row 2. These are absolute pointers
    // into the caller's buffer, so its contents cannot be moved elsewhere and still be read.
    view.pRows = rows;
    for (const RankedRow& r : views[v].rows) {
      *rows = k::XUSER_STATS_ROW{};
      rows->xuid = r.xuid;
      rows->dwRank = r.rank;
      rows->i64Rating = r.rating;
      CopyName(r.name, rows->szGamertag);
      ++rows;
    }
  }
}

// The null test comes first because the loop reads the array. Once this passes, the callers hand
// the ids to the store without another range check. The same board named twice is accepted.
bool ValidBoards(uint32_t spec_count, const k::XUSER_STATS_SPEC* specs, uint32_t max) {
  if (specs == nullptr || spec_count == 0 || spec_count > max) return false;
  for (uint32_t i = 0; i < spec_count; ++i) {
    if (specs[i].dwViewId >= kBoardCount) return false;
  }
  return true;
}

// Wall-clock seconds since the Unix epoch, because the value is stored with an award and must
// still mean something after a restart.
int64_t NowSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace

// Reached through sessions_ and read or changed under mutex_. `slots` is the sum of the public and
// private slots, so a join is checked against the total and not against either kind.
struct OnlineService::GameSession {
  uint32_t flags = 0;
  uint32_t slots = 0;
  std::vector<uint64_t> members;
  int state = kCreated;
};

// An enumerator gives its records once. `gather` runs on the service thread and answers the
// routine that lays the records out in the caller's buffer and gives their count.
struct OnlineService::Enumerator {
  // The least buffer size Enumerate accepts. It is worked out at creation for the full count asked
  // for, so a shorter result also fits.
  uint32_t buffer_bytes = 0;
  bool used = false;
  std::function<std::function<uint32_t(void*)>()> gather;
};

// The caller holds mutex_, which guards the counter. The shift leaves the two low bits to the tag:
// a counter of 1 gives handle 5, and 2 gives 9. Sessions and enumerators share the counter, so
// they do not share handle values.
k::Handle OnlineService::NewServiceHandleLocked() {
  return (next_service_handle_++ << 2) | kServiceHandleTag;
}

// Answers null for an unknown handle, an enumerator's included, but still finds a session in the
// deleted state. The pointer belongs to sessions_ and may be used only while mutex_ is held, since
// CloseServiceHandle can erase the entry afterwards.
OnlineService::GameSession* OnlineService::FindSessionLocked(k::Handle handle) {
  auto it = sessions_.find(handle);
  return it == sessions_.end() ? nullptr : it->second.get();
}

// Answers an empty string when no profile has the XUID; GamerCardOf relies on that to look for a
// name elsewhere. The result is a copy, so it can be used after mutex_ is released.
std::string OnlineService::NameOfLocked(uint64_t xuid) {
  const Profile* p = FindProfile(xuid);
  return p != nullptr ? p->file.name : std::string();
}

// A handle is in one map at most, so trying both is enough to find its kind. A second close
// answers false. An enumeration already submitted is not cut short, because its work holds its own
// reference to the enumerator.
bool OnlineService::CloseServiceHandle(k::Handle handle) {
  std::lock_guard lock(mutex_);
  return sessions_.erase(handle) + enumerators_.erase(handle) > 0;
}

size_t OnlineService::OpenServiceHandles() const {
  std::lock_guard lock(mutex_);
  return sessions_.size() + enumerators_.size();
}

// For callers that have a handle and no service at hand. False means the handle was not closed
// here, either because no service is active or because it does not know the handle.
bool CloseServiceHandle(k::Handle handle) {
  OnlineService* service = ActiveService();
  return service != nullptr && service->CloseServiceHandle(handle);
}

// ---- sessions ----

uint32_t OnlineService::SessionCreate(uint32_t flags, uint32_t user_index, uint32_t public_slots,
                                      uint32_t private_slots, uint64_t* nonce,
                                      k::XSESSION_INFO* info, k::XOVERLAPPED* overlapped,
                                      k::Handle* session) {
  if (nonce == nullptr || info == nullptr || session == nullptr || private_slots == 0 ||
      public_slots + private_slots > k::kSessionMembersMax) {
    return k::kErrorInvalidParameter;
  }
  k::Handle handle = 0;
  {
    std::lock_guard lock(mutex_);
    if (ProfileOnPad(user_index) == nullptr) return k::kErrorInvalidParameter;
    handle = NewServiceHandleLocked();
    auto created = std::make_shared<GameSession>();
    created->flags = flags;
    created->slots = public_slots + private_slots;
    sessions_[handle] = std::move(created);
  }
  *session = handle;
  // Shared by the two steps: the work fills it on the service thread, and delivery copies it out
  // when the call is published. The caller's `nonce` and `info` must therefore stay valid until
  // the call completes.
  auto made = std::make_shared<std::pair<uint64_t, k::XSESSION_INFO>>();
  auto work = [made](Call&) {
    std::random_device device;
    // One draw gives 32 bits, so two are joined to fill the 64-bit nonce.
    made->first = (uint64_t{device()} << 32) | device();
    for (uint8_t& b : made->second.bytes) b = static_cast<uint8_t>(device());
  };
  auto deliver = [made, nonce, info](Call&) {
    *nonce = made->first;
    *info = made->second;
  };
  const uint32_t answer = Submit(overlapped, "XSessionCreate", std::move(work), std::move(deliver));
  // Neither pending nor done means the call failed, so the session registered above is taken back.
  // Without this, it would stay in sessions_ and be counted by OpenServiceHandles with no handle
  // in the caller's hands to close it.
  if (answer != k::kErrorIoPending && answer != 0) {
    std::lock_guard lock(mutex_);
    sessions_.erase(handle);
    *session = k::kInvalidHandleValue;
  }
  return answer;
}

// Joins all the named users or none: newcomers are gathered in `joining` and added only after each
// pad has proved to have a profile and the total fits. A refused call leaves the members as they
// were.
uint32_t OnlineService::SessionJoinLocal(k::Handle session, uint32_t user_count,
                                         const uint32_t* user_indexes,
                                         k::XOVERLAPPED* overlapped) {
  if (user_count == 0 || user_indexes == nullptr) return k::kErrorInvalidParameter;
  {
    std::lock_guard lock(mutex_);
    GameSession* s = FindSessionLocked(session);
    if (s == nullptr) return k::kErrorInvalidParameter;
    if (s->state != kCreated) return k::kErrorFunctionFailed;
    std::vector<uint64_t> joining;
    for (uint32_t i = 0; i < user_count; ++i) {
      const Profile* p = ProfileOnPad(user_indexes[i]);
      if (p == nullptr) return k::kErrorInvalidParameter;
      // A profile that joined in an earlier call is passed over and takes no second slot. With 4
      // slots and 3 members, naming one member and one newcomer counts 3 + 1 and fits.
      if (std::find(s->members.begin(), s->members.end(), p->file.xuid) == s->members.end()) {
        joining.push_back(p->file.xuid);
      }
    }
    if (s->members.size() + joining.size() > s->slots) return k::kErrorInvalidParameter;
    s->members.insert(s->members.end(), joining.begin(), joining.end());
  }
  // The join is already done. The empty work is submitted so that the caller gets its completion
  // in the same way as for calls that use the store.
  return Submit(overlapped, "XSessionJoinLocal", [](Call&) {}, nullptr);
}

// Start, End and Delete all go through here. The state is tested and changed under one hold of
// mutex_, so two threads cannot both take the same step. It changes before the call is submitted,
// so the title's next call sees the new state without waiting for this one to complete.
uint32_t OnlineService::SessionStep(k::Handle session, k::XOVERLAPPED* overlapped,
                                    std::string_view call_name, int from_state, int to_state) {
  {
    std::lock_guard lock(mutex_);
    GameSession* s = FindSessionLocked(session);
    if (s == nullptr) return k::kErrorInvalidParameter;
    const bool allowed = from_state == kAnyLiveState ? s->state != kDeleted : s->state == from_state;
    // A session cannot start empty. Joining is allowed only in the created state, so a session
    // started without members could never gain one, and SessionWriteStats would refuse each write
    // to it.
    if (!allowed || (to_state == kStarted && s->members.empty())) {
      ZEV_LOG_DEBUG(OnlineLogCategory(), "{} refused: the session is in state {}", call_name,
                    s->state);
      return k::kErrorFunctionFailed;
    }
    s->state = to_state;
  }
  return Submit(overlapped, call_name, [](Call&) {}, nullptr);
}

uint32_t OnlineService::SessionStart(k::Handle session, k::XOVERLAPPED* overlapped) {
  return SessionStep(session, overlapped, "XSessionStart", kCreated, kStarted);
}

uint32_t OnlineService::SessionEnd(k::Handle session, k::XOVERLAPPED* overlapped) {
  return SessionStep(session, overlapped, "XSessionEnd", kStarted, kEnded);
}

// Allowed from the created, started or ended state, but not twice. Only the state changes: the
// entry and its handle remain until CloseServiceHandle erases them.
uint32_t OnlineService::SessionDelete(k::Handle session, k::XOVERLAPPED* overlapped) {
  return SessionStep(session, overlapped, "XSessionDelete", kAnyLiveState, kDeleted);
}

// Needs SessionCreate with the stats flag, a join by the player and SessionStart, in that order,
// and is refused again after SessionEnd. The views are checked in full before anything is
// submitted, so a malformed one leaves the boards untouched. The ratings are copied out, so the
// work never reads the caller's arrays.
uint32_t OnlineService::SessionWriteStats(k::Handle session, k::XUID xuid, uint32_t view_count,
                                          const k::XSESSION_VIEW_PROPERTIES* views,
                                          k::XOVERLAPPED* overlapped) {
  if (views == nullptr || view_count == 0 || view_count > kBoardCount) {
    return k::kErrorInvalidParameter;
  }
  std::vector<std::pair<uint32_t, int64_t>> ratings;
  for (uint32_t v = 0; v < view_count; ++v) {
    const k::XSESSION_VIEW_PROPERTIES& view = views[v];
    if (view.dwViewId >= kBoardCount || view.pProperties == nullptr) {
      return k::kErrorInvalidParameter;
    }
    for (uint32_t p = 0; p < view.dwNumProperties; ++p) {
      const k::XUSER_PROPERTY& property = view.pProperties[p];
      // Other properties are skipped whatever their type. A view without a rating adds nothing,
      // and a call that has no rating at all is still submitted and writes nothing.
      if (property.dwPropertyId != k::kPropertyRating) continue;
      if (property.value.type != k::kUserDataTypeInt64) return k::kErrorInvalidParameter;
      ratings.emplace_back(view.dwViewId, property.value.i64Data);
    }
  }
  std::string name;
  {
    std::lock_guard lock(mutex_);
    GameSession* s = FindSessionLocked(session);
    if (s == nullptr) return k::kErrorInvalidParameter;
    const bool member = std::find(s->members.begin(), s->members.end(), xuid) != s->members.end();
    // A known session in the wrong condition answers kErrorFunctionFailed, while an unknown handle
    // answers kErrorInvalidParameter above.
    if (s->state != kStarted || (s->flags & k::kSessionCreateUsesStats) == 0 || !member) {
      ZEV_LOG_DEBUG(OnlineLogCategory(), "XSessionWriteStats refused: state {}, flags {:X}, "
                    "member {}", s->state, s->flags, member);
      return k::kErrorFunctionFailed;
    }
    // Taken now, while mutex_ guards the profiles; the work uses this copy when it runs later.
    name = NameOfLocked(xuid);
  }
  auto work = [this, xuid, name, ratings](Call& c) {
    for (const auto& [board, rating] : ratings) {
      const RatingWrite written = scores_.WriteRating(board, xuid, name, rating);
      ZEV_LOG_INFO(OnlineLogCategory(), "Board {}: rating {} of {} {}", board, rating,
                   XuidFolderName(xuid),
                   written == RatingWrite::kStored ? "stored"
                   : written == RatingWrite::kKept ? "not above the best; kept the best"
                                                   : "not stored");
      // The first failed write ends the work: boards written before it keep their new ratings, and
      // those after it are not tried. A rating that did not beat the best is no failure, and the
      // loop goes on.
      if (written == RatingWrite::kFailed) {
        c.status = kFailedStatus;
        c.extended = StoreWriteError();
        return;
      }
    }
  };
  return Submit(overlapped, "XSessionWriteStats", std::move(work), nullptr);
}

// ---- leaderboard reads ----

uint32_t OnlineService::CreateStatsEnumerator(uint32_t start_rank, k::XUID pivot, uint32_t rows,
                                              uint32_t spec_count,
                                              const k::XUSER_STATS_SPEC* specs,
                                              uint32_t* buffer_bytes, k::Handle* enumerator) {
  // The limit of 1 makes this exactly one board, which is why specs[0] can be read below.
  if (!ValidBoards(spec_count, specs, 1) || rows == 0 || rows > k::kStatsEnumerateRowsMax ||
      buffer_bytes == nullptr || enumerator == nullptr) {
    return k::kErrorInvalidParameter;
  }
  const uint32_t board = specs[0].dwViewId;
  auto e = std::make_shared<Enumerator>();
  e->buffer_bytes = static_cast<uint32_t>(StatsResultsBytes(1, rows));
  // Runs when Enumerate is called, so the rows show the board as it stands then and not at
  // creation. The parameters are captured by value because this call has long returned by that
  // time.
  e->gather = [this, board, start_rank, pivot, rows]() {
    ViewData view;
    view.id = board;
    view.total = scores_.Total(board);
    // A pivot other than 0 takes precedence, and start_rank is then ignored. Otherwise ranks count
    // from 1, and a start_rank of 0 is read as 1.
    view.rows = pivot != 0 ? scores_.AroundPlayer(board, pivot, rows)
                           : scores_.ByRank(board, std::max(start_rank, 1u), rows);
    return std::function<uint32_t(void*)>([view](void* buffer) {
      LayoutStats(buffer, {view});
      // The item is the one results structure, not its rows; their number is in dwNumRows.
      return 1u;
    });
  };
  std::lock_guard lock(mutex_);
  *enumerator = NewServiceHandleLocked();
  *buffer_bytes = e->buffer_bytes;
  // Comes last because the move empties `e`, whose size was just read.
  enumerators_[*enumerator] = std::move(e);
  return 0;
}

uint32_t OnlineService::ReadStats(uint32_t xuid_count, const k::XUID* xuids, uint32_t spec_count,
                                  const k::XUSER_STATS_SPEC* specs, uint32_t* results_bytes,
                                  k::XUSER_STATS_READ_RESULTS* results,
                                  k::XOVERLAPPED* overlapped) {
  if (xuids == nullptr || xuid_count == 0 || xuid_count > k::kStatsReadXuidsMax ||
      !ValidBoards(spec_count, specs, k::kStatsReadSpecsMax) || results_bytes == nullptr) {
    return k::kErrorInvalidParameter;
  }
  // The size is known before the store is read because each player gets a row on each board, with
  // or without an entry. A caller may pass null results to learn this size, then call again with a
  // buffer that fits.
  const size_t needed = StatsResultsBytes(spec_count, size_t{spec_count} * xuid_count);
  if (results == nullptr || *results_bytes < needed) {
    *results_bytes = static_cast<uint32_t>(needed);
    return k::kErrorInsufficientBuffer;
  }
  std::vector<uint32_t> boards;
  for (uint32_t i = 0; i < spec_count; ++i) boards.push_back(specs[i].dwViewId);
  std::vector<std::pair<uint64_t, std::string>> players;
  {
    std::lock_guard lock(mutex_);
    // Names are looked up here under mutex_, in the caller's order of XUIDs, which is also the
    // order of the rows in each view.
    for (uint32_t i = 0; i < xuid_count; ++i) players.emplace_back(xuids[i], NameOfLocked(xuids[i]));
  }
  auto views = std::make_shared<std::vector<ViewData>>();
  auto work = [this, boards, players, views](Call& c) {
    for (uint32_t board : boards) {
      ViewData view;
      view.id = board;
      view.total = scores_.Total(board);
      for (const auto& [xuid, name] : players) {
        RankedRow row = scores_.RowOf(board, xuid);
        if (row.rank == 0) row.name = name;  // no entry: the name the service knows, if any
        view.rows.push_back(std::move(row));
      }
      views->push_back(std::move(view));
    }
    // Counts boards, not rows.
    c.items = static_cast<uint32_t>(views->size());
  };
  auto deliver = [views, results](Call&) { LayoutStats(results, *views); };
  return Submit(overlapped, "XUserReadStats", std::move(work), std::move(deliver));
}

// ---- achievements ----

uint32_t OnlineService::WriteAchievements(uint32_t count, const k::XUSER_ACHIEVEMENT* achievements,
                                          k::XOVERLAPPED* overlapped) {
  if (achievements == nullptr || count == 0 || count > k::kAchievementCount) {
    return k::kErrorInvalidParameter;
  }
  struct Awards {
    uint32_t pad = 0;
    std::string name;
    std::vector<uint32_t> ids;
  };
  // Awards are grouped by XUID so that each player's go to the store in one call. The map also
  // sets the order of the writes: ascending XUID, not the order of the caller's array.
  std::map<uint64_t, Awards> by_player;
  {
    std::lock_guard lock(mutex_);
    for (uint32_t i = 0; i < count; ++i) {
      const Profile* p = ProfileOnPad(achievements[i].dwUserIndex);
      const uint32_t id = achievements[i].dwAchievementId;
      // One bad entry refuses the whole call, and nothing has been stored at this point.
      if (p == nullptr || id < 1 || id > kAchievementIdMax) return k::kErrorInvalidParameter;
      Awards& awards = by_player[p->file.xuid];
      awards.pad = achievements[i].dwUserIndex;
      awards.name = p->file.name;
      awards.ids.push_back(id);
    }
  }
  auto work = [this, by_player](Call& c) {
    std::vector<system::AchievementEvent> events;
    for (const auto& [xuid, awards] : by_player) {
      std::vector<uint32_t> added;
      if (!scores_.AddAchievements(xuid, awards.ids, NowSeconds(), &added)) {
        c.status = kFailedStatus;
        c.extended = StoreWriteError(scores_.Refuses(scores_.AchievementsPath(xuid)));
        break;
      }
      // Only the ids the store put in `added` are logged and announced, which may be fewer than
      // those asked for.
      for (uint32_t id : added) {
        ZEV_LOG_INFO(OnlineLogCategory(), "Achievement {} awarded to {}", id, XuidFolderName(xuid));
        events.push_back(AwardEvent(awards.pad, id, awards.name));
      }
    }
    // Awards stored before a failed write are held all the same, so they are announced too.
    if (options_.achievement_events != nullptr) {
      for (const system::AchievementEvent& e : events) options_.achievement_events->Notify(e);
    }
  };
  return Submit(overlapped, "XUserWriteAchievements", std::move(work), nullptr);
}

uint32_t OnlineService::CreateAchievementEnumerator(uint32_t user_index, k::XUID xuid,
                                                    uint32_t first_index, uint32_t count,
                                                    uint32_t* buffer_bytes,
                                                    k::Handle* enumerator) {
  if (count == 0 || count > k::kAchievementCount || first_index >= k::kAchievementCount ||
      buffer_bytes == nullptr || enumerator == nullptr) {
    return k::kErrorInvalidParameter;
  }
  std::lock_guard lock(mutex_);
  const Profile* p = ProfileOnPad(user_index);
  if (p == nullptr) return k::kErrorInvalidParameter;
  // An XUID of 0 means the player on the pad. The pad needs a signed-in profile even when another
  // player's achievements are asked for.
  const uint64_t player = xuid != 0 ? xuid : p->file.xuid;
  auto e = std::make_shared<Enumerator>();
  e->buffer_bytes = count * static_cast<uint32_t>(sizeof(k::XACHIEVEMENT_DETAILS));
  e->gather = [this, player, first_index, count]() {
    const std::map<uint32_t, int64_t> held = scores_.Achievements(player);
    return std::function<uint32_t(void*)>([held, first_index, count](void* buffer) {
      auto* details = static_cast<k::XACHIEVEMENT_DETAILS*>(buffer);
      uint32_t n = 0;
      // Ids start at 1 and first_index at 0: a first_index of 2 with a count of 3 lists ids 3, 4
      // and 5. The list stops at the last achievement, so the answer can be shorter than count.
      for (uint32_t id = first_index + 1; id <= k::kAchievementCount && n < count; ++id, ++n) {
        auto it = held.find(id);
        details[n] = k::XACHIEVEMENT_DETAILS{};
        details[n].dwId = id;
        // Achievements not yet earned are listed as well, with a time and flags of 0.
        details[n].ftAchieved = it == held.end() ? 0 : it->second;
        details[n].dwFlags = it == held.end() ? 0 : k::kAchievementAchieved;
      }
      return n;
    });
  };
  *enumerator = NewServiceHandleLocked();
  *buffer_bytes = e->buffer_bytes;
  enumerators_[*enumerator] = std::move(e);
  return 0;
}

// ---- friends ----

uint32_t OnlineService::CreateFriendsEnumerator(uint32_t user_index, uint32_t first_index,
                                                uint32_t count, uint32_t* buffer_bytes,
                                                k::Handle* enumerator) {
  if (count == 0 || count > k::kFriendsMax || buffer_bytes == nullptr || enumerator == nullptr) {
    return k::kErrorInvalidParameter;
  }
  std::lock_guard lock(mutex_);
  const Profile* me = ProfileOnPad(user_index);
  if (me == nullptr) return k::kErrorInvalidParameter;
  // Unlike the other enumerators, this one collects its records at creation, while mutex_ guards
  // profiles_. Later changes to the profiles do not show in it.
  std::vector<k::XONLINE_FRIEND> friends;
  uint32_t index = 0;
  for (const Profile& p : profiles_) {
    // The friends are the other profiles marked online; the player's own is left out.
    if (p.file.xuid == me->file.xuid || !p.file.online) continue;
    // The index moves on for each friend, listed or not, so first_index counts friends and not
    // profiles. With four friends, a first_index of 1 and a count of 2 give the second and third.
    if (index++ < first_index || friends.size() >= count) continue;
    k::XONLINE_FRIEND f;
    f.xuid = p.file.xuid;
    CopyName(p.file.name, f.szGamertag);
    friends.push_back(f);
  }
  auto e = std::make_shared<Enumerator>();
  e->buffer_bytes = count * static_cast<uint32_t>(sizeof(k::XONLINE_FRIEND));
  e->gather = [friends]() {
    return std::function<uint32_t(void*)>([friends](void* buffer) {
      std::copy(friends.begin(), friends.end(), static_cast<k::XONLINE_FRIEND*>(buffer));
      return static_cast<uint32_t>(friends.size());
    });
  };
  *enumerator = NewServiceHandleLocked();
  *buffer_bytes = e->buffer_bytes;
  enumerators_[*enumerator] = std::move(e);
  return 0;
}

// ---- enumeration ----

uint32_t OnlineService::Enumerate(k::Handle enumerator, void* buffer, uint32_t buffer_bytes,
                                  uint32_t* items, k::XOVERLAPPED* overlapped) {
  std::shared_ptr<Enumerator> e;
  {
    std::lock_guard lock(mutex_);
    auto it = enumerators_.find(enumerator);
    // Tested before `used` is set, so a buffer that is too small does not spend the enumerator and
    // the caller can try again with a larger one.
    if (it == enumerators_.end() || buffer == nullptr || buffer_bytes < it->second->buffer_bytes) {
      return k::kErrorInvalidParameter;
    }
    e = it->second;
    // Tested and set under one hold of mutex_, so of two calls racing on a handle only one gets
    // the records.
    if (e->used) return k::kErrorNoMoreFiles;
    e->used = true;
  }
  // Carries the layout routine from the work, which reads the records, to delivery, which writes
  // them into the caller's buffer. The buffer must stay valid until the call completes.
  auto layout = std::make_shared<std::function<uint32_t(void*)>>();
  auto work = [e, layout](Call&) { *layout = e->gather(); };
  auto deliver = [layout, buffer, items, overlapped](Call& c) {
    c.items = (*layout)(buffer);
    // `items` is filled only for a call without an overlapped; c.items carries the count in both
    // cases.
    if (overlapped == nullptr && items != nullptr) *items = c.items;
  };
  return Submit(overlapped, "XEnumerate", std::move(work), std::move(deliver));
}

// The name comes from a local profile if there is one, else from the first board on which the
// player has an entry; with neither it stays empty.
GamerCard OnlineService::GamerCardOf(k::XUID xuid) {
  GamerCard card;
  card.xuid = xuid;
  {
    std::lock_guard lock(mutex_);
    card.name = NameOfLocked(xuid);
  }
  for (uint32_t b = 0; b < kBoardCount; ++b) {
    card.boards[b] = scores_.RowOf(b, xuid);
    if (card.name.empty() && card.boards[b].rank != 0) card.name = card.boards[b].name;
  }
  return card;
}

// Reads the store on the calling thread and answers directly, without Submit. A card is shown even
// for an XUID with no profile or entries.
uint32_t OnlineService::ShowGamerCard(uint32_t user_index, k::XUID xuid) {
  if (user_index >= k::kMaxUsers) return k::kErrorInvalidParameter;
  const GamerCard card = GamerCardOf(xuid);
  std::string ratings;
  for (uint32_t b = 0; b < kBoardCount; ++b) {
    const RankedRow& row = card.boards[b];
    // A rank of 0 means no entry and is logged as a dash, as in " 0:- 1:500 (rank 3)".
    ratings += row.rank == 0 ? fmt::format(" {}:-", b)
                             : fmt::format(" {}:{} (rank {})", b, row.rating, row.rank);
  }
  ZEV_LOG_INFO(OnlineLogCategory(), "Gamer card for user {}: '{}' ({}), boards{}", user_index,
               card.name, XuidFolderName(xuid), ratings);
  return OpenGamerCardScreen(card) ? 0 : k::kErrorFunctionFailed;
}

}  // namespace zev::online
