// The local online service: the profiles of the user data root, who is signed in on which pad,
// the system notifications, and the asynchronous profile-setting calls behind the console's user
// and profile headers (runtime/online/*.h of the console headers).
//
// Asynchronous contract: a call given an overlapped record answers 997 at once; its file work
// runs in order on the service's own thread; its completion is published at the
// `delay_frames`-th present after the call (or later, when the file work is slower), and never
// sooner. With `wait_for_work_at_present` (the virtual clock) a present waits for the file work
// of every completion due then, so runs repeat frame for frame. Once the host is stopping, done
// work is published at once, since no present will come.
//
// The public methods besides the calls are the in-process control the sign-in screen and tests
// use: sign profiles in and out, create and rename them, inject faults, advance presents.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "runtime/online/achievement_manager.h"
#include "runtime/online/achievements.h"
#include "runtime/online/fault_injection.h"
#include "runtime/online/user_folder_lock.h"
#include "runtime/online/friends.h"
#include "runtime/online/notify.h"
#include "runtime/online/overlapped.h"
#include "runtime/online/profile_settings.h"
#include "runtime/online/profile_store.h"
#include "runtime/online/score_store.h"
#include "runtime/online/sessions.h"
#include "runtime/online/stats.h"
#include "runtime/online/users.h"

namespace zev::online {

// A player's card: the name and, per board, the best rating with its rank (rank 0: none).
struct GamerCard {
  uint64_t xuid = 0;
  std::string name;
  RankedRow boards[kBoardCount];
};

struct OnlineServiceOptions {
  std::filesystem::path user_data_root;
  uint32_t delay_frames = 1;
  bool wait_for_work_at_present = false;
  // True once the host is stopping the title; null: never. Asked on the service thread, also by
  // a thread a stop gave up on: what it reads must outlive the service's owner.
  std::function<bool()> host_stopping;
  // The first start's profile name (cut to 15 drawable characters); empty: the default name.
  std::string system_user_name;
  // The name of a profile that gets none (cut the same way); empty: "Player".
  std::string default_profile_name;
  // Sign-ins at start, "pad=name" entries; none: each profile's own pad from its file.
  std::optional<std::vector<std::string>> signin_overrides;
  std::vector<std::string> faults;
  // Told of each achievement a write newly awards, once the award is stored: one event per
  // achievement and profile, none for one the profile already held, none when the store write
  // fails. Delivered on the service thread. Null: nobody is told. Shared, since a thread a stop
  // gave up on still tells it.
  std::shared_ptr<system::AchievementManager> achievement_events;
};

struct ProfileView {
  uint64_t xuid = 0;
  std::string name;
  bool online = true;
  int32_t pad = -1;  // where it is signed in now; -1: nowhere
};

class OnlineService {
 public:
  // Opens the store (removing leftovers), loads the profiles, makes the first profile when there
  // is none, signs in as the options say and starts the service thread.
  explicit OnlineService(OnlineServiceOptions options);
  // Finishes the queued file work, then stops and joins the service thread (Stop without a limit).
  ~OnlineService();
  // Asks the service thread to stop once the queued file work is done and waits at most at_most
  // for it to end. True when it ended (joined; the service may then be destroyed at once); false
  // when it still runs (file work the host does not finish, or a thread held off its core): the
  // owner must then keep the service alive, since the thread still uses it (and what its options
  // share). From a false answer on, no call completes any more: nothing is written to a record or
  // a result buffer of a caller that is going away.
  bool Stop(std::chrono::milliseconds at_most);
  OnlineService(const OnlineService&) = delete;
  OnlineService& operator=(const OnlineService&) = delete;

  // The console calls (see the console headers for their answers).
  uint32_t GetXuid(uint32_t user_index, kernel::XUID* xuid);
  uint32_t GetSigninState(uint32_t user_index);
  int32_t GetName(uint32_t user_index, char* buffer, uint32_t buffer_bytes);
  uint32_t SetContext(uint32_t user_index, uint32_t context_id, uint32_t value);
  kernel::Handle CreateListener(uint64_t area_mask);
  int32_t NextNotification(kernel::Handle listener, uint32_t match_id, uint32_t* id,
                           uint32_t* param);
  uint32_t ReadProfileSettings(uint32_t user_index, uint32_t setting_count,
                               const uint32_t* setting_ids, uint32_t* results_bytes,
                               kernel::XUSER_READ_PROFILE_SETTING_RESULT* results,
                               kernel::XOVERLAPPED* overlapped);
  uint32_t WriteProfileSettings(uint32_t user_index, uint32_t setting_count,
                                const kernel::XUSER_PROFILE_SETTING* settings,
                                kernel::XOVERLAPPED* overlapped);

  // Sessions, leaderboards, achievements, friends and enumerators (online_service_scores.cpp).
  uint32_t SessionCreate(uint32_t flags, uint32_t user_index, uint32_t public_slots,
                         uint32_t private_slots, uint64_t* nonce, kernel::XSESSION_INFO* info,
                         kernel::XOVERLAPPED* overlapped, kernel::Handle* session);
  uint32_t SessionJoinLocal(kernel::Handle session, uint32_t user_count,
                            const uint32_t* user_indexes, kernel::XOVERLAPPED* overlapped);
  uint32_t SessionStart(kernel::Handle session, kernel::XOVERLAPPED* overlapped);
  uint32_t SessionWriteStats(kernel::Handle session, kernel::XUID xuid, uint32_t view_count,
                             const kernel::XSESSION_VIEW_PROPERTIES* views,
                             kernel::XOVERLAPPED* overlapped);
  uint32_t SessionEnd(kernel::Handle session, kernel::XOVERLAPPED* overlapped);
  uint32_t SessionDelete(kernel::Handle session, kernel::XOVERLAPPED* overlapped);
  uint32_t CreateStatsEnumerator(uint32_t start_rank, kernel::XUID pivot, uint32_t rows,
                                 uint32_t spec_count, const kernel::XUSER_STATS_SPEC* specs,
                                 uint32_t* buffer_bytes, kernel::Handle* enumerator);
  uint32_t ReadStats(uint32_t xuid_count, const kernel::XUID* xuids, uint32_t spec_count,
                     const kernel::XUSER_STATS_SPEC* specs, uint32_t* results_bytes,
                     kernel::XUSER_STATS_READ_RESULTS* results, kernel::XOVERLAPPED* overlapped);
  uint32_t WriteAchievements(uint32_t count, const kernel::XUSER_ACHIEVEMENT* achievements,
                             kernel::XOVERLAPPED* overlapped);
  uint32_t CreateAchievementEnumerator(uint32_t user_index, kernel::XUID xuid,
                                       uint32_t first_index, uint32_t count,
                                       uint32_t* buffer_bytes, kernel::Handle* enumerator);
  uint32_t CreateFriendsEnumerator(uint32_t user_index, uint32_t first_index, uint32_t count,
                                   uint32_t* buffer_bytes, kernel::Handle* enumerator);
  uint32_t Enumerate(kernel::Handle enumerator, void* buffer, uint32_t buffer_bytes,
                     uint32_t* items, kernel::XOVERLAPPED* overlapped);
  // Closes a session or enumerator handle of the service; false when it names neither.
  bool CloseServiceHandle(kernel::Handle handle);
  // Sessions and enumerators whose handles are not closed yet (tests look for leaks).
  size_t OpenServiceHandles() const;
  // The player's card as the store holds it now; the name is the profile's, else the boards'.
  GamerCard GamerCardOf(kernel::XUID xuid);
  // Logs the player's card and opens the card screen the shell registered
  // (SetGamerCardScreenOpener). 0, kErrorInvalidParameter for a user index above 3, or
  // kErrorFunctionFailed when no screen could open (the log line is still written).
  uint32_t ShowGamerCard(uint32_t user_index, kernel::XUID xuid);
  ScoreStore& scores() { return scores_; }

  // One present happened: publishes the completions now due.
  void OnPresent();
  // Blocks until the queued file work is done (the host's last flush before the process ends).
  // Given a limit, waits at most that long and says whether the work was done; a write the host
  // never finishes then costs the limit, not the quit.
  bool FinishFileWork(std::optional<std::chrono::milliseconds> at_most = std::nullopt);

  // Control of the sign-in screen and tests.
  std::vector<ProfileView> Profiles();
  // Signs the profile in on the pad (signing out whoever held the pad, and the profile from any
  // other pad); false for an unknown XUID or a pad above 3.
  bool SignIn(uint32_t pad, uint64_t xuid);
  void SignOut(uint32_t pad);
  // Makes a profile (its folder and file written now) and gives its XUID; 0 when it could not be
  // stored.
  uint64_t CreateProfile(const std::string& name, bool online);
  bool RenameProfile(uint64_t xuid, const std::string& name);
  // Replaces the injected faults.
  bool SetFaults(const std::vector<std::string>& entries) { return faults_.Set(entries); }
  // Raises a notification for every listener.
  void RaiseNotification(uint32_t id, uint32_t param);
  uint64_t presents() const;
  ProfileStore& store() { return store_; }

 private:
  struct Profile {
    ProfileFile file;
  };
  struct Call;
  struct GameSession;
  struct Enumerator;

  Profile* ProfileOnPad(uint32_t pad);
  Profile* FindProfile(uint64_t xuid);
  void SaveSignins();
  uint32_t Submit(kernel::XOVERLAPPED* overlapped, std::string_view call_name,
                  std::function<void(Call&)> work, std::function<void(Call&)> deliver);
  void ServiceThread();
  void Publish(Call& call);
  void PublishDoneLocked(bool ignore_due);
  bool FirstStartLocked(const std::string& system_user_name);
  std::string DefaultNameLocked() const;
  kernel::Handle NewServiceHandleLocked();
  GameSession* FindSessionLocked(kernel::Handle handle);
  uint32_t SessionStep(kernel::Handle session, kernel::XOVERLAPPED* overlapped,
                       std::string_view call_name, int from_state, int to_state);
  std::string NameOfLocked(uint64_t xuid);
  // The extended error of a failed store write: a fault of the write, or none made at all
  // because the folder is another copy's or the file one the store refused to read (both said
  // once already, so the title's tasks say nothing more).
  uint32_t StoreWriteError(bool file_refused = false) const {
    return folder_lock_.held() && !file_refused ? static_cast<uint32_t>(kStoreWriteFailed)
                                                : kernel::kErrorFolderInUse;
  }

  OnlineServiceOptions options_;
  UserFolderLock folder_lock_;
  ProfileStore store_;
  ScoreStore scores_;
  FaultInjection faults_;

  mutable std::mutex mutex_;
  std::condition_variable work_cv_;   // the service thread waits for work here
  std::condition_variable done_cv_;   // presents and FinishFileWork wait for work done here
  std::vector<Profile> profiles_;
  uint64_t pad_xuid_[kernel::kMaxUsers] = {};
  std::map<kernel::Handle, std::deque<std::pair<uint32_t, uint32_t>>> listeners_;
  kernel::Handle next_listener_ = 1;
  std::deque<std::shared_ptr<Call>> queue_;     // calls waiting for or in file work, in order
  std::vector<std::shared_ptr<Call>> done_;     // work done, not yet published
  uint64_t presents_ = 0;
  std::map<kernel::Handle, std::shared_ptr<GameSession>> sessions_;
  std::map<kernel::Handle, std::shared_ptr<Enumerator>> enumerators_;
  uint32_t next_service_handle_ = 1;
  bool stop_ = false;
  bool given_up_ = false;      // a Stop gave up on the thread: completions are dropped
  bool thread_ended_ = false;  // set by the service thread as it leaves; done_cv_ tells it
  std::thread thread_;
};

// Closes a session or enumerator handle of the active service (the kernel's CloseHandle asks
// for handles that are no kernel object); false when there is none or it names neither.
bool CloseServiceHandle(kernel::Handle handle);

// The service the console calls reach; null when none runs (the calls then answer as if nobody
// were signed in and refuse profile calls).
OnlineService* ActiveService();
void SetActiveService(OnlineService* service);

}  // namespace zev::online
