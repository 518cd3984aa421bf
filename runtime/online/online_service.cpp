/*
 * Answers the console's user, notification and profile-setting calls from profiles kept on disk. A
 * setting call with an overlapped record has its arguments checked and copied, then Submit queues
 * it; ServiceThread does the file work without the lock and moves the call to done_, from where
 * PublishDoneLocked hands over the results, normally out of OnPresent. Profiles, pads, listeners
 * and both call lists are shared under mutex_. The helpers ending in Locked, and FindProfile,
 * ProfileOnPad and SaveSignins, expect that mutex to be held, except during construction, when the
 * service thread has not started yet.
 */
#include "runtime/online/online_service.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <random>

#include <unistd.h>

#include <fmt/format.h>

#include "runtime/base/quoted_text.h"
#include "runtime/logging/logging.h"
#include "runtime/online/online_log.h"
#include "runtime/online/service_call.h"

namespace zev::online {

namespace k = zev::kernel;

namespace {

std::atomic<OnlineService*> active_service{nullptr};

// A stopping host publishes finished work on its own; the service thread looks this often.
constexpr auto kStoppingPollInterval = std::chrono::milliseconds(5);

// Status of a call that failed after it was started (its extended error says why).
constexpr uint32_t kFailedStatus = k::kErrorFunctionFailed;

// Rounds up to a multiple of 8: 13 becomes 16, and 16 stays 16.
size_t AlignUp(size_t n) { return (n + 7) & ~size_t{7}; }

// Must count the same parts, with the same rounding, as the deliver step of ReadProfileSettings
// lays out: header, settings array, then binary data. The stored sizes are not known yet, so each
// binary id is counted at its maximum.
size_t ReadResultBytes(uint32_t count, const uint32_t* ids) {
  size_t bytes = AlignUp(sizeof(k::XUSER_READ_PROFILE_SETTING_RESULT)) +
                 AlignUp(count * sizeof(k::XUSER_PROFILE_SETTING));
  for (uint32_t i = 0; i < count; ++i) {
    if (SettingIdType(ids[i]) == k::kSettingTypeBinary) bytes += AlignUp(SettingIdMaxBytes(ids[i]));
  }
  return bytes;
}

// The range starts at 1 because 0 marks an empty pad in pad_xuid_ and a failed CreateProfile.
uint64_t RandomXuid() {
  std::random_device device;
  std::uniform_int_distribution<uint64_t> pick(1, UINT64_MAX);
  return pick(device);
}

}  // namespace


// The acquire here pairs with the release below, so a thread that sees the pointer also sees what
// was written to the service before it was set. The pointer is not owned.
OnlineService* ActiveService() { return active_service.load(std::memory_order_acquire); }
void SetActiveService(OnlineService* service) {
  active_service.store(service, std::memory_order_release);
}

// The initialisers run in the header's member order: options_ comes first because the others read
// user_data_root from it, and the folder lock comes before both stores. The thread is started
// last, once the profiles and pads it shares are filled in, which is why nothing here takes
// mutex_.
OnlineService::OnlineService(OnlineServiceOptions options)
    : options_(std::move(options)), folder_lock_(options_.user_data_root),
      store_(options_.user_data_root), scores_(options_.user_data_root) {
  faults_.Set(options_.faults);
  if (!folder_lock_.fault().empty()) {
    // A lock that cannot be taken cannot keep another copy out either: saving now could cost
    // the other copy's rows, so this copy saves nothing, as when the folder is in use.
    ZEV_LOG_WARN(OnlineLogCategory(),
                 "'{}': the user folder's lock cannot be taken ({}); this copy saves nothing",
                 QuotedPath(folder_lock_.path()), folder_lock_.fault());
  } else if (!folder_lock_.held()) {
    const pid_t holder = folder_lock_.holder();
    ZEV_LOG_WARN(OnlineLogCategory(),
                 "'{}': in use by another copy of the game ({}); this copy saves nothing",
                 QuotedPath(options_.user_data_root),
                 holder == ::getpid() ? std::string("in this process")
                 : holder != 0        ? fmt::format("process {}", static_cast<long>(holder))
                                      : std::string("a process that cannot be told"));
  }
  // Comes before FirstStartLocked can run, so that a copy without the lock does not save its first
  // profile either.
  if (!folder_lock_.held()) {
    store_.StopWriting();
    scores_.StopWriting();
  }
  scores_.LoadBoards();
  // A profile whose name does not check takes the name a first start would give it.
  const std::string fallback = DrawableProfileName(options_.system_user_name).empty()
                                   ? DefaultNameLocked()
                                   : options_.system_user_name;
  std::vector<ProfileFile> files = store_.LoadProfiles(fallback);
  for (ProfileFile& file : files) profiles_.push_back(Profile{std::move(file)});
  if (profiles_.empty()) FirstStartLocked(options_.system_user_name);

  // Overrides replace the pads from the profile files altogether; the two are not mixed. Nothing
  // is saved here, so the files keep their pads until the next SignIn or SignOut, whose
  // SaveSignins brings every profile's file in line.
  if (options_.signin_overrides) {
    for (const std::string& entry : *options_.signin_overrides) {
      // Only the first '=' splits the entry: "2=a=b" gives pad "2" and name "a=b". Without one,
      // pad_text is the whole entry and the check below rejects it.
      const size_t eq = entry.find('=');
      const std::string pad_text = entry.substr(0, eq);
      const std::string name = eq == std::string::npos ? "" : entry.substr(eq + 1);
      if (eq == std::string::npos || pad_text.size() != 1 || pad_text[0] < '0' ||
          pad_text[0] > '3') {
        ZEV_LOG_ERROR(OnlineLogCategory(), "--profile_signin entry '{}': expected pad=name with "
                      "pad 0 to 3; skipped", text::Quote(entry));
        continue;
      }
      auto it = std::find_if(profiles_.begin(), profiles_.end(),
                             [&](const Profile& p) { return p.file.name == name; });
      if (it == profiles_.end()) {
        ZEV_LOG_ERROR(OnlineLogCategory(), "--profile_signin entry '{}': no profile of that name; "
                      "skipped", text::Quote(entry));
        continue;
      }
      // A profile holds one pad at most. After "0=A" and "1=A", pad 0 is empty again and A is on
      // pad 1; for two entries on the same pad, the later one wins.
      for (uint64_t& held : pad_xuid_) {
        if (held == it->file.xuid) held = 0;
      }
      pad_xuid_[pad_text[0] - '0'] = it->file.xuid;
    }
  } else {
    // When two files name the same pad, the profile loaded first gets it and the other starts
    // signed out.
    for (const Profile& profile : profiles_) {
      if (profile.file.pad >= 0 && pad_xuid_[profile.file.pad] == 0) {
        pad_xuid_[profile.file.pad] = profile.file.xuid;
      }
    }
  }
  for (uint32_t pad = 0; pad < k::kMaxUsers; ++pad) {
    if (const Profile* p = ProfileOnPad(pad)) {
      ZEV_LOG_INFO(OnlineLogCategory(), "Profile '{}' ({}) signed in on pad {} ({})", p->file.name,
                   XuidFolderName(p->file.xuid), pad, p->file.online ? "online" : "local");
    }
  }
  thread_ = std::thread([this] { ServiceThread(); });
}

// Work already queued is still done, since the thread looks at stop_ only when the queue is empty.
// After a Stop that answered true, the thread is no longer joinable and nothing is left to wait
// for.
OnlineService::~OnlineService() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  work_cv_.notify_all();
  if (thread_.joinable()) thread_.join();
}

bool OnlineService::Stop(std::chrono::milliseconds at_most) {
  std::unique_lock lock(mutex_);
  stop_ = true;
  work_cv_.notify_all();
  // The wait releases the mutex so that the thread can finish. On a timeout given_up_ is set with
  // the mutex held again, and PublishDoneLocked runs under that same mutex, so no result is half
  // delivered when false is returned.
  if (!done_cv_.wait_for(lock, at_most, [&] { return thread_ended_; })) {
    given_up_ = true;
    return false;
  }
  lock.unlock();
  if (thread_.joinable()) thread_.join();  // it has left its loop: the join is immediate
  return true;
}

std::string OnlineService::DefaultNameLocked() const {
  std::string name = DrawableProfileName(options_.default_profile_name);
  return name.empty() ? std::string(kDefaultProfileName) : name;
}

// The profile joins the list even when the save fails, so the player has one for this run;
// CreateProfile gives up in that case. The XUID needs no duplicate check because the list is empty
// here.
bool OnlineService::FirstStartLocked(const std::string& system_user_name) {
  ProfileFile file;
  file.name = DrawableProfileName(system_user_name);
  if (file.name.empty()) file.name = DefaultNameLocked();
  file.xuid = RandomXuid();
  file.online = true;
  file.pad = 0;
  const bool saved = store_.SaveProfile(file);
  ZEV_LOG_INFO(OnlineLogCategory(), "First start: made profile '{}' ({}){}", file.name,
               XuidFolderName(file.xuid), saved ? "" : ", kept for this run only");
  profiles_.push_back(Profile{std::move(file)});
  return saved;
}

// The result points into profiles_, so it holds only while mutex_ is held: adding a profile can
// move the elements. The early return for 0 keeps an empty pad from matching anything.
OnlineService::Profile* OnlineService::FindProfile(uint64_t xuid) {
  if (xuid == 0) return nullptr;
  for (Profile& p : profiles_) {
    if (p.file.xuid == xuid) return &p;
  }
  return nullptr;
}

// Gives null for a pad out of range as well as for an empty one, so callers need no range check of
// their own.
OnlineService::Profile* OnlineService::ProfileOnPad(uint32_t pad) {
  return pad < k::kMaxUsers ? FindProfile(pad_xuid_[pad]) : nullptr;
}

// ---- users ----

uint32_t OnlineService::GetXuid(uint32_t user_index, k::XUID* xuid) {
  // An injected answer comes before the argument checks, so it shows even for a bad index or a
  // null pointer.
  if (auto fault = faults_.Take("XUserGetXUID")) return static_cast<uint32_t>(*fault);
  if (user_index >= k::kMaxUsers || xuid == nullptr) return k::kErrorInvalidParameter;
  std::lock_guard lock(mutex_);
  const Profile* p = ProfileOnPad(user_index);
  if (p == nullptr) return k::kErrorNoSuchUser;
  *xuid = p->file.xuid;
  return 0;
}

uint32_t OnlineService::GetSigninState(uint32_t user_index) {
  if (auto fault = faults_.Take("XUserGetSigninState")) return static_cast<uint32_t>(*fault);
  std::lock_guard lock(mutex_);
  const Profile* p = ProfileOnPad(user_index);
  if (p == nullptr) return k::kSigninNone;
  return p->file.online ? k::kSigninOnline : k::kSigninLocal;
}

int32_t OnlineService::GetName(uint32_t user_index, char* buffer, uint32_t buffer_bytes) {
  if (auto fault = faults_.Take("XUserGetName")) return static_cast<int32_t>(*fault);
  if (buffer == nullptr || buffer_bytes == 0) return -1;
  std::lock_guard lock(mutex_);
  const Profile* p = ProfileOnPad(user_index);
  if (p == nullptr) return -1;
  // One byte is kept for the terminator and a longer name is cut: "Player" with a 4-byte buffer
  // copies 3 bytes and gives "Pla". A failing call leaves the buffer as it was.
  const size_t n = std::min<size_t>(p->file.name.size(), buffer_bytes - 1);
  std::memcpy(buffer, p->file.name.data(), n);
  buffer[n] = '\0';
  return 0;
}

// The context is only logged and not kept; the answer is 0 even for a pad nobody is signed in on.
uint32_t OnlineService::SetContext(uint32_t user_index, uint32_t context_id, uint32_t value) {
  ZEV_LOG_DEBUG(OnlineLogCategory(), "User {} context {:04X} = {}", user_index, context_id, value);
  return 0;
}

// ---- notifications ----

k::Handle OnlineService::CreateListener(uint64_t /*area_mask*/) {
  // The area mask is not used, so each listener receives every notification. Its queue starts
  // empty, so what was raised earlier does not reach it. Handles count up from 1.
  std::lock_guard lock(mutex_);
  const k::Handle handle = next_listener_++;
  listeners_[handle];
  return handle;
}

int32_t OnlineService::NextNotification(k::Handle listener, uint32_t match_id, uint32_t* id,
                                        uint32_t* param) {
  std::lock_guard lock(mutex_);
  auto it = listeners_.find(listener);
  if (it == listeners_.end()) return 0;
  auto& waiting = it->second;
  // A match_id of 0 takes the oldest entry, any other the oldest with that id, and the rest keep
  // their order. With ids 9 and 10 waiting, asking for 10 leaves 9 in place. The entry is consumed
  // even when id or param is null.
  auto found = std::find_if(waiting.begin(), waiting.end(), [&](const auto& n) {
    return match_id == 0 || n.first == match_id;
  });
  if (found == waiting.end()) return 0;
  if (id != nullptr) *id = found->first;
  if (param != nullptr) *param = found->second;
  waiting.erase(found);
  return 1;
}

void OnlineService::RaiseNotification(uint32_t id, uint32_t param) {
  std::lock_guard lock(mutex_);
  // Each listener gets its own copy, so one reading it does not take it from another.
  for (auto& [handle, waiting] : listeners_) waiting.emplace_back(id, param);
}

// ---- profile settings ----

uint32_t OnlineService::Submit(k::XOVERLAPPED* overlapped, std::string_view call_name,
                               std::function<void(Call&)> work,
                               std::function<void(Call&)> deliver) {
  // Callers must not hold mutex_, since it is taken below to queue the call. The work runs without
  // the mutex and may use the stores; deliver runs under it for a queued call, so it must neither
  // take it nor wait for file work.
  auto call = std::make_shared<Call>();
  call->overlapped = overlapped;
  call->work = std::move(work);
  call->deliver = std::move(deliver);
  if (const std::optional<int64_t> fault = faults_.Take(call_name)) {
    // Such an answer, 87 for instance, ends the call at once: nothing is queued and the record is
    // not touched.
    if (*fault >= 0 && *fault != k::kErrorIoPending) return static_cast<uint32_t>(*fault);
    if (*fault == k::kErrorIoPending) {
      // Hung: the record stays pending for ever.
      if (overlapped != nullptr) overlapped->InternalLow.store(k::kErrorIoPending);
      return k::kErrorIoPending;
    }
    // A negative answer becomes the extended error bit for bit: -1 gives 0xFFFFFFFF. Only the work
    // is replaced, so the failure still takes the queue and the usual delay, and with no deliver
    // step the caller's result buffer stays unwritten.
    const auto extended = static_cast<uint32_t>(static_cast<int32_t>(*fault));
    call->work = [extended](Call& c) {
      c.status = kFailedStatus;
      c.extended = extended;
    };
    call->deliver = nullptr;
  }
  // Without a record the call runs to its end on the caller's thread, with no delay and without
  // waiting for calls queued earlier. The caller gets the status only; the extended error has
  // nowhere to go.
  if (overlapped == nullptr) {
    call->work(*call);
    if (call->deliver && call->status == 0) call->deliver(*call);
    return call->status;
  }
  // The record must read as pending before the call is queued. With a delay of 0 the service
  // thread may publish as soon as it has the call, and setting the record afterwards would wipe
  // out that completion.
  overlapped->InternalHigh = 0;
  overlapped->dwExtendedError = 0;
  overlapped->InternalLow.store(k::kErrorIoPending, std::memory_order_release);
  {
    std::lock_guard lock(mutex_);
    // With 10 presents so far and a delay of 1, due is 11, which the next OnPresent reaches.
    call->due = presents_ + options_.delay_frames;
    queue_.push_back(std::move(call));
  }
  work_cv_.notify_one();
  return k::kErrorIoPending;
}

uint32_t OnlineService::ReadProfileSettings(uint32_t user_index, uint32_t setting_count,
                                            const uint32_t* setting_ids, uint32_t* results_bytes,
                                            k::XUSER_READ_PROFILE_SETTING_RESULT* results,
                                            k::XOVERLAPPED* overlapped) {
  if (setting_count == 0 || setting_ids == nullptr || results_bytes == nullptr) {
    return k::kErrorInvalidParameter;
  }
  // A null or too small buffer is answered at once with the size needed, so a title can ask for
  // the size first. This happens before the pad is looked at and before Submit, so it uses up no
  // injected answer.
  const size_t needed = ReadResultBytes(setting_count, setting_ids);
  if (results == nullptr || *results_bytes < needed) {
    *results_bytes = static_cast<uint32_t>(needed);
    return k::kErrorInsufficientBuffer;
  }
  uint64_t xuid = 0;
  int32_t system_setting = 0;
  {
    // The profile is fixed now: a sign-in or sign-out before the work runs does not change whose
    // settings are read. The system setting is copied too, because the work runs without the
    // mutex.
    std::lock_guard lock(mutex_);
    const Profile* p = ProfileOnPad(user_index);
    if (p == nullptr) return k::kErrorInvalidParameter;
    xuid = p->file.xuid;
    system_setting = p->file.system_setting;
  }
  // The ids are copied because the caller's array may be gone by the time the service thread runs
  // the work.
  std::vector<uint32_t> ids(setting_ids, setting_ids + setting_count);
  auto work = [this, xuid, system_setting, ids](Call& c) {
    for (uint32_t id : ids) {
      SettingValue value;
      value.id = id;
      value.type = SettingIdType(id);
      if (id == kSystemSettingId) {
        const auto v = static_cast<uint32_t>(system_setting);
        // Lowest byte first, the order the deliver step puts together again: 1 becomes 01 00 00
        // 00.
        value.bytes = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
                       static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 24)};
        c.read.emplace_back(k::kSettingSourceDefault, std::move(value));
      } else if (std::optional<SettingValue> stored = store_.ReadSetting(xuid, id)) {
        c.read.emplace_back(k::kSettingSourceTitle, std::move(*stored));
      } else {
        // A setting the store does not give is no error: it goes out with the default source and
        // no bytes, which leaves its data zeroed below.
        c.read.emplace_back(k::kSettingSourceDefault, std::move(value));
      }
    }
    c.items = static_cast<uint32_t>(c.read.size());
  };
  // Runs only at publication, so the caller's buffer is not written while the call is pending. The
  // buffer must therefore live until the record completes.
  auto deliver = [results, user_index](Call& c) {
    auto* base = reinterpret_cast<uint8_t*>(results);
    auto* settings = reinterpret_cast<k::XUSER_PROFILE_SETTING*>(
        base + AlignUp(sizeof(k::XUSER_READ_PROFILE_SETTING_RESULT)));
    uint8_t* data = reinterpret_cast<uint8_t*>(settings) +
                    AlignUp(c.read.size() * sizeof(k::XUSER_PROFILE_SETTING));
    results->settings_count = static_cast<uint32_t>(c.read.size());
    results->settings = settings;
    for (size_t i = 0; i < c.read.size(); ++i) {
      const auto& [source, value] = c.read[i];
      k::XUSER_PROFILE_SETTING& s = settings[i];
      s = k::XUSER_PROFILE_SETTING{};
      s.source = source;
      s.user_index = user_index;
      s.setting_id = value.id;
      s.data.type = value.type;
      if (value.type == k::kSettingTypeInt32 && value.bytes.size() == 4) {
        s.data.nData = static_cast<int32_t>(uint32_t{value.bytes[0]} |
                                            uint32_t{value.bytes[1]} << 8 |
                                            uint32_t{value.bytes[2]} << 16 |
                                            uint32_t{value.bytes[3]} << 24);
      } else if (value.type == k::kSettingTypeBinary && !value.bytes.empty()) {
        std::memcpy(data, value.bytes.data(), value.bytes.size());
        s.data.binary.cbData = static_cast<uint32_t>(value.bytes.size());
        s.data.binary.pbData = data;
        // Advances by the rounded real size, 16 for 13 bytes. The data fits the space counted by
        // ReadResultBytes as long as no stored value is longer than its id allows, a limit
        // WriteProfileSettings checks.
        data += AlignUp(value.bytes.size());
      }
    }
  };
  return Submit(overlapped, "XUserReadProfileSettings", std::move(work), std::move(deliver));
}

uint32_t OnlineService::WriteProfileSettings(uint32_t user_index, uint32_t setting_count,
                                             const k::XUSER_PROFILE_SETTING* settings,
                                             k::XOVERLAPPED* overlapped) {
  if (setting_count == 0 || settings == nullptr) return k::kErrorInvalidParameter;
  std::vector<SettingValue> values;
  // Every setting is checked and copied before anything is queued, so one bad entry refuses the
  // whole call with nothing written, and the caller's memory is not needed afterwards.
  for (uint32_t i = 0; i < setting_count; ++i) {
    const k::XUSER_PROFILE_SETTING& s = settings[i];
    SettingValue value;
    value.id = s.setting_id;
    value.type = s.data.type;
    // The id itself carries the type, and the two must agree. The system setting can be read
    // through these calls but not written.
    if (value.type != SettingIdType(s.setting_id) || s.setting_id == kSystemSettingId) {
      return k::kErrorInvalidParameter;
    }
    if (value.type == k::kSettingTypeBinary) {
      // An empty binary value may come with a null pointer; any other length needs a real one.
      if (s.data.binary.cbData > SettingIdMaxBytes(s.setting_id) ||
          (s.data.binary.cbData > 0 && s.data.binary.pbData == nullptr)) {
        return k::kErrorInvalidParameter;
      }
      value.bytes.assign(s.data.binary.pbData, s.data.binary.pbData + s.data.binary.cbData);
    } else {
      const auto v = static_cast<uint32_t>(s.data.nData);
      value.bytes = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
                     static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 24)};
    }
    values.push_back(std::move(value));
  }
  uint64_t xuid = 0;
  {
    std::lock_guard lock(mutex_);
    const Profile* p = ProfileOnPad(user_index);
    if (p == nullptr) return k::kErrorInvalidParameter;
    xuid = p->file.xuid;
  }
  auto work = [this, xuid, values = std::move(values)](Call& c) {
    for (const SettingValue& value : values) {
      // The first failed write ends the call: settings before it stay stored and those after it
      // are not tried. The extended error tells a file the store refuses from a write that failed.
      if (!store_.WriteSetting(xuid, value)) {
        c.status = kFailedStatus;
        c.extended = StoreWriteError(store_.Refuses(store_.SettingPath(xuid, value.id)));
        return;
      }
    }
    c.items = static_cast<uint32_t>(values.size());
  };
  return Submit(overlapped, "XUserWriteProfileSettings", std::move(work), nullptr);
}

// ---- completion ----

void OnlineService::Publish(Call& call) {
  // The status goes last, with release order: a title that polls InternalLow with acquire and no
  // longer sees pending then finds the results, the item count and the extended error in place. A
  // failed call delivers no results.
  if (call.deliver && call.status == 0) call.deliver(call);
  call.overlapped->InternalHigh = call.items;
  call.overlapped->dwExtendedError = call.extended;
  call.overlapped->InternalLow.store(call.status, std::memory_order_release);
}

void OnlineService::PublishDoneLocked(bool ignore_due) {
  // After a Stop that gave up, the records and buffers may no longer exist, so finished calls are
  // dropped without being touched.
  if (given_up_) {
    done_.clear();
    return;
  }
  // Calls not yet due move to the front and due ones to the back, both in call order. With due
  // values 5, 6 and 7 at present 6, 7 is kept, then 5 and 6 are published in that order and
  // erased.
  auto keep = std::stable_partition(done_.begin(), done_.end(), [&](const auto& call) {
    return !(ignore_due || call->due <= presents_);
  });
  for (auto it = keep; it != done_.end(); ++it) Publish(**it);
  done_.erase(keep, done_.end());
}

void OnlineService::ServiceThread() {
  std::unique_lock lock(mutex_);
  for (;;) {
    // The host is asked without the service's lock: however long it takes to answer, the
    // title's calls and the stop are not held up behind it.
    bool stopping = false;
    if (options_.host_stopping) {
      lock.unlock();
      stopping = options_.host_stopping();
      lock.lock();
    }
    if (stopping) PublishDoneLocked(true);
    // Stopping is considered only here, so calls still queued are worked off first.
    if (queue_.empty()) {
      if (stop_) {
        thread_ended_ = true;
        done_cv_.notify_all();
        return;
      }
      // Nothing signals that the host has begun to stop, so while finished calls wait for a
      // present the thread wakes at intervals to ask again. Otherwise it sleeps until there is
      // work or a stop.
      if (!done_.empty() && options_.host_stopping) {
        work_cv_.wait_for(lock, kStoppingPollInterval);
      } else {
        work_cv_.wait(lock, [&] { return stop_ || !queue_.empty(); });
      }
      continue;
    }
    // The call stays at the front of the queue while its work runs. OnPresent and FinishFileWork
    // judge by the queue, and taking the call out early would make unfinished work look done.
    std::shared_ptr<Call> call = queue_.front();
    lock.unlock();
    call->work(*call);
    lock.lock();
    queue_.pop_front();
    done_.push_back(std::move(call));
    // With no delay a call completes as soon as its work is done, without waiting for a present.
    if (options_.delay_frames == 0) PublishDoneLocked(true);
    done_cv_.notify_all();
  }
}

void OnlineService::OnPresent() {
  std::unique_lock lock(mutex_);
  // Counted before the due check, so a call with a delay of 1 completes at the very next present.
  ++presents_;
  if (options_.wait_for_work_at_present) {
    // Only work due by this present is waited for; later calls may still be in the queue. The
    // mutex is released meanwhile, which the service thread needs in order to finish a call.
    done_cv_.wait(lock, [&] {
      return std::none_of(queue_.begin(), queue_.end(),
                          [&](const auto& call) { return call->due <= presents_; });
    });
  }
  PublishDoneLocked(false);
}

bool OnlineService::FinishFileWork(std::optional<std::chrono::milliseconds> at_most) {
  std::unique_lock lock(mutex_);
  // An empty queue means the file work is done, not that it is published: finished calls may still
  // wait in done_ for their present. Calls queued during the wait prolong it.
  const auto done = [&] { return queue_.empty(); };
  if (!at_most) {
    done_cv_.wait(lock, done);
    return true;
  }
  return done_cv_.wait_for(lock, *at_most, done);
}

uint64_t OnlineService::presents() const {
  std::lock_guard lock(mutex_);
  return presents_;
}

// ---- control ----

std::vector<ProfileView> OnlineService::Profiles() {
  std::lock_guard lock(mutex_);
  std::vector<ProfileView> views;
  for (const Profile& p : profiles_) {
    // The pad comes from pad_xuid_, the live sign-ins, and not from the profile's file, which can
    // differ after sign-in overrides at start.
    ProfileView view{p.file.xuid, p.file.name, p.file.online, -1};
    for (uint32_t pad = 0; pad < k::kMaxUsers; ++pad) {
      if (pad_xuid_[pad] == p.file.xuid) view.pad = static_cast<int32_t>(pad);
    }
    views.push_back(std::move(view));
  }
  return views;
}

// Writes only the profiles whose pad changed. When A moves from pad 0 to pad 1, which B held, A's
// file gets 1 and B's gets -1. The files are written with mutex_ held, so other calls wait
// meanwhile.
void OnlineService::SaveSignins() {
  for (Profile& p : profiles_) {
    int32_t pad = -1;
    for (uint32_t i = 0; i < k::kMaxUsers; ++i) {
      if (pad_xuid_[i] == p.file.xuid) pad = static_cast<int32_t>(i);
    }
    if (pad != p.file.pad) {
      p.file.pad = pad;
      store_.SaveProfile(p.file);
    }
  }
}

bool OnlineService::SignIn(uint32_t pad, uint64_t xuid) {
  std::lock_guard lock(mutex_);
  if (pad >= k::kMaxUsers || FindProfile(xuid) == nullptr) return false;
  // Frees the profile's old pad first, so it is never on two. Whoever held the new pad is signed
  // out by the overwrite. No notification is raised here; that takes a separate RaiseNotification.
  for (uint64_t& held : pad_xuid_) {
    if (held == xuid) held = 0;
  }
  pad_xuid_[pad] = xuid;
  SaveSignins();
  return true;
}

void OnlineService::SignOut(uint32_t pad) {
  std::lock_guard lock(mutex_);
  if (pad >= k::kMaxUsers) return;
  pad_xuid_[pad] = 0;
  SaveSignins();
}

uint64_t OnlineService::CreateProfile(const std::string& name, bool online) {
  std::lock_guard lock(mutex_);
  ProfileFile file;
  file.name = DrawableProfileName(name);
  if (file.name.empty()) file.name = DefaultNameLocked();
  // Draws again until no loaded profile has the XUID, since lookups go by it alone. Names are not
  // checked for duplicates.
  do {
    file.xuid = RandomXuid();
  } while (FindProfile(file.xuid) != nullptr);
  file.online = online;
  // Saved before it is listed, so a failed save leaves no trace in the list. The new profile is on
  // no pad until SignIn.
  if (!store_.SaveProfile(file)) return 0;
  profiles_.push_back(Profile{file});
  return file.xuid;
}

bool OnlineService::RenameProfile(uint64_t xuid, const std::string& name) {
  std::lock_guard lock(mutex_);
  Profile* p = FindProfile(xuid);
  const std::string cut = DrawableProfileName(name);
  if (p == nullptr || cut.empty()) return false;
  // The change is made on a copy, so a failed save keeps the old name in memory too. A name with
  // nothing drawable is refused here, where CreateProfile would use the default.
  ProfileFile renamed = p->file;
  renamed.name = cut;
  if (!store_.SaveProfile(renamed)) return false;
  p->file = std::move(renamed);
  return true;
}

}  // namespace zev::online
