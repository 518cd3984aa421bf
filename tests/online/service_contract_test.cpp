// The local service behind the console's user and profile calls: what each call answers, when a
// call completes, and what the injected faults do.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>

#include "runtime/kernel/sync.h"
#include "runtime/online/overlapped.h"
#include "runtime/online/profile_settings.h"
#include "runtime/online/users.h"
#include "tests/online/online_fixture.h"
#include "tests/support/await_event.h"

namespace service_contract_test {

namespace k = zev::kernel;
using prismora::test::ServiceFixture;

// The tests write kRecordId as a binary title setting. kSystemId is never written through the
// profile calls; its value comes from the stored profile.
constexpr uint32_t kRecordId = 0x63E83FFF;
constexpr uint32_t kSystemId = 0x10040024;

// Everything one read needs until it completes. The call returns while the read is still pending,
// so the object must stay in place until its record is done. The 8-byte alignment is there because
// result() views the raw bytes as a structure.
struct ReadBuffer {
  alignas(8) uint8_t bytes[1500];
  // Goes in as the capacity of bytes and is passed by address, because a read that does not fit
  // reports the needed size through it.
  uint32_t size = sizeof bytes;
  k::XOVERLAPPED ov;
  const k::XUSER_READ_PROFILE_SETTING_RESULT* result() const {
    return reinterpret_cast<const k::XUSER_READ_PROFILE_SETTING_RESULT*>(bytes);
  }
};

// Asks for one setting of the user on pad 0. The return value only tells whether the read was
// accepted; its outcome is in b.ov after completion.
uint32_t StartRead(ReadBuffer& b, uint32_t id) {
  return k::XUserReadProfileSettings(
      0, 0, 1, &id, &b.size, reinterpret_cast<k::XUSER_READ_PROFILE_SETTING_RESULT*>(b.bytes),
      &b.ov);
}

// Writes one binary setting for pad 0. The cast is needed because the same structure serves reads
// and writes and its data pointer is not const. The caller keeps ov alive until the write
// completes.
uint32_t StartWrite(k::XOVERLAPPED& ov, const uint8_t* bytes, uint32_t size) {
  k::XUSER_PROFILE_SETTING s{};
  s.source = k::kSettingSourceTitle;
  s.setting_id = kRecordId;
  s.data.type = k::kSettingTypeBinary;
  s.data.binary.cbData = size;
  s.data.binary.pbData = const_cast<uint8_t*>(bytes);
  return k::XUserWriteProfileSettings(0, 1, &s, &ov);
}

// Byte i is seed + 7 * i modulo 256, so Pattern(3) starts 3, 10, 17. As 7 is odd, the 48 bytes all
// differ, and a shifted or repeated copy cannot compare equal.
std::array<uint8_t, 48> Pattern(uint8_t seed) {
  std::array<uint8_t, 48> bytes{};
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(seed + i * 7);
  return bytes;
}

// A setting nobody wrote is a successful answer with one entry, not an error. The source field is
// what tells it from a stored value.
TEST(ServiceContract, NeverWrittenSettingReadsAsDefaultWithoutData) {
  ServiceFixture f;
  ReadBuffer b;
  ASSERT_EQ(StartRead(b, kRecordId), k::kErrorIoPending);
  // The result may be read only after this wait, since the call itself returned with the read
  // still pending.
  f.PresentUntilDone(b.ov);
  EXPECT_EQ(k::XGetOverlappedExtendedError(&b.ov), 0u);
  ASSERT_EQ(b.result()->settings_count, 1u);
  const k::XUSER_PROFILE_SETTING& s = b.result()->settings[0];
  EXPECT_EQ(s.source, k::kSettingSourceDefault);
  EXPECT_EQ(s.data.binary.cbData, 0u);
}

TEST(ServiceContract, WrittenRecordReadsBackAfterRestart) {
  ServiceFixture f;
  const auto bytes = Pattern(3);
  k::XOVERLAPPED ov;
  ASSERT_EQ(StartWrite(ov, bytes.data(), 48), k::kErrorIoPending);
  f.PresentUntilDone(ov);
  ASSERT_EQ(k::XGetOverlappedExtendedError(&ov), 0u);
  // The write has completed before the restart, so the read below is answered by a new run from
  // what was kept.
  f.Restart();
  ReadBuffer b;
  ASSERT_EQ(StartRead(b, kRecordId), k::kErrorIoPending);
  f.PresentUntilDone(b.ov);
  ASSERT_EQ(b.result()->settings_count, 1u);
  const k::XUSER_PROFILE_SETTING& s = b.result()->settings[0];
  EXPECT_EQ(s.source, k::kSettingSourceTitle);
  EXPECT_EQ(s.data.type, k::kSettingTypeBinary);
  // The length is asserted first so that memcmp never runs over a shorter record.
  ASSERT_EQ(s.data.binary.cbData, 48u);
  EXPECT_EQ(std::memcmp(s.data.binary.pbData, bytes.data(), 48), 0);
}

TEST(ServiceContract, SystemSettingComesFromTheProfile) {
  ServiceFixture f;
  const uint64_t xuid = f.service->Profiles().at(0).xuid;
  auto profile = f.service->Profiles().at(0);
  // The file keeps the profile's own name and xuid, so it changes that profile instead of adding
  // one. The restart then makes the service load it.
  zev::online::ProfileFile file{profile.name, xuid, true, 1, 0};
  ASSERT_TRUE(f.service->store().SaveProfile(file));
  f.Restart();
  ReadBuffer b;
  ASSERT_EQ(StartRead(b, kSystemId), k::kErrorIoPending);
  f.PresentUntilDone(b.ov);
  ASSERT_EQ(b.result()->settings_count, 1u);
  EXPECT_EQ(b.result()->settings[0].data.type, k::kSettingTypeInt32);
  EXPECT_EQ(b.result()->settings[0].data.nData, 1);
}

// A delay of 3 means pending after two presents and complete at the third. PresentUntilDone
// returns the number of presents it took, which makes the delay exact and not just a lower bound.
TEST(ServiceContract, CallStaysPendingForExactlyTheDelayInPresents) {
  for (uint32_t delay : {1u, 3u}) {
    zev::online::OnlineServiceOptions options;
    options.delay_frames = delay;
    ServiceFixture f(options);
    ReadBuffer b;
    ASSERT_EQ(StartRead(b, kRecordId), k::kErrorIoPending);
    // The two codes differ on purpose: the starting call answers "pending", while a question about
    // an unfinished record answers "incomplete".
    EXPECT_EQ(k::XGetOverlappedExtendedError(&b.ov), k::kErrorIoIncomplete);
    EXPECT_EQ(f.PresentUntilDone(b.ov), static_cast<int>(delay)) << "delay " << delay;
    uint32_t items = 0;
    // The last argument of 0 asks for the result without waiting. items counts the settings
    // returned, one here.
    EXPECT_EQ(k::XGetOverlappedResult(&b.ov, &items, 0), 0u);
    EXPECT_EQ(items, 1u);
  }
}

TEST(ServiceContract, InjectedFaultsGiveTheirAnswers) {
  struct Case {
    const char* what;
    const char* rule;
    uint32_t answer;           // what the call answers
    bool completes;            // whether the record completes within 10 presents
    uint32_t extended;         // its extended error then
  };
  // The number in a rule selects the kind of fault. A positive one is returned at once and no
  // operation starts, 997 is accepted and stays pending, and a negative one is accepted and fails
  // on completion. The -5 arrives as the unsigned value 4294967291.
  const Case cases[] = {
      {"an immediate invalid-parameter refusal", "XUserWriteProfileSettings=87", 87, false, 0},
      {"an immediate failure", "XUserWriteProfileSettings=1627", 1627, false, 0},
      {"a negative answer completes with that extended error",
       "XUserWriteProfileSettings=-5", k::kErrorIoPending, true, static_cast<uint32_t>(-5)},
      {"997 never completes", "XUserWriteProfileSettings=997", k::kErrorIoPending, false, 0},
  };
  const auto bytes = Pattern(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ServiceFixture f;
    ASSERT_TRUE(f.service->SetFaults({c.rule}));
    k::XOVERLAPPED ov;
    ASSERT_EQ(StartWrite(ov, bytes.data(), 48), c.answer);
    // A refused call started nothing, so its record has no completion to wait for.
    if (c.answer != k::kErrorIoPending) continue;
    // The limit of 10 presents is what ends the wait in the 997 case.
    f.PresentUntilDone(ov, 10);
    if (c.completes) {
      EXPECT_EQ(k::XGetOverlappedExtendedError(&ov), c.extended);
    } else {
      EXPECT_EQ(ov.InternalLow.load(), k::kErrorIoPending);
    }
  }
}

TEST(ServiceContract, CountedFaultAppliesOnlyThatManyTimes) {
  ServiceFixture f;
  // The *1 suffix limits the rule to one call. The first XUserGetXUID uses it up and the second
  // gets the normal answer.
  ASSERT_TRUE(f.service->SetFaults({"XUserGetXUID=1627*1"}));
  k::XUID xuid = 0;
  EXPECT_EQ(k::XUserGetXUID(0, &xuid), 1627u);
  EXPECT_EQ(k::XUserGetXUID(0, &xuid), 0u);
  EXPECT_NE(xuid, 0u);
}

// The size check is answered by the call itself, not through the record. size goes in as 16 and
// comes back as the number of bytes needed.
TEST(ServiceContract, SmallBufferGetsTheSizeNeeded) {
  ServiceFixture f;
  uint32_t id = kRecordId;
  alignas(8) uint8_t small[16];
  uint32_t size = sizeof small;
  k::XOVERLAPPED ov;
  EXPECT_EQ(k::XUserReadProfileSettings(
                0, 0, 1, &id, &size, reinterpret_cast<k::XUSER_READ_PROFILE_SETTING_RESULT*>(small),
                &ov),
            k::kErrorInsufficientBuffer);
  EXPECT_GT(size, sizeof small);
  EXPECT_LE(size, 1500u);  // the title's buffer holds one record
}

TEST(ServiceContract, UsersOnAnEmptyPad) {
  ServiceFixture f;
  // 77 is a marker: a refused call must leave the caller's variable as it was.
  k::XUID xuid = 77;
  EXPECT_EQ(k::XUserGetXUID(1, &xuid), k::kErrorNoSuchUser);
  EXPECT_EQ(xuid, 77u);
  EXPECT_EQ(k::XUserGetSigninState(1), k::kSigninNone);
  char name[16];
  // This call reports failure as a negative value, unlike XUserGetXUID, which returns positive
  // error codes.
  EXPECT_LT(k::XUserGetName(1, name, sizeof name), 0);
  // Pads run from 0 to 3, so 4 is a bad argument, while pad 1 is valid but empty. The two get
  // different codes.
  EXPECT_EQ(k::XUserGetXUID(4, &xuid), k::kErrorInvalidParameter);
}

TEST(ServiceContract, FirstStartSignsOneOnlineProfileInOnPadZero) {
  ServiceFixture f;
  const auto profiles = f.service->Profiles();
  ASSERT_EQ(profiles.size(), 1u);
  EXPECT_NE(profiles[0].xuid, 0u);
  EXPECT_EQ(profiles[0].name, "Tester");
  EXPECT_EQ(profiles[0].pad, 0);
  EXPECT_EQ(k::XUserGetSigninState(0), k::kSigninOnline);
  // A second start must find the profile made by the first, with the same xuid, and not create
  // another.
  f.Restart();
  ASSERT_EQ(f.service->Profiles().size(), 1u);
  EXPECT_EQ(f.service->Profiles()[0].xuid, profiles[0].xuid);
}

TEST(ServiceContract, OfflineProfileSignsInLocally) {
  ServiceFixture f;
  // Creating a profile does not sign it in. The false makes it an offline profile, which is why
  // pad 2 reports a local sign-in.
  const uint64_t xuid = f.service->CreateProfile("Local", false);
  ASSERT_NE(xuid, 0u);
  ASSERT_TRUE(f.service->SignIn(2, xuid));
  EXPECT_EQ(k::XUserGetSigninState(2), k::kSigninLocal);
  char name[16];
  ASSERT_EQ(k::XUserGetName(2, name, sizeof name), 0);
  EXPECT_STREQ(name, "Local");
}

TEST(ServiceContract, SigninOverridesPickWhoSignsIn) {
  ServiceFixture f;
  f.service->CreateProfile("Bea", true);
  zev::online::OnlineServiceOptions options;
  // Each entry is pad=name. The list replaces the usual sign-in, so pad 0 ends up empty although
  // its profile still exists. The entry with an unknown name does not stop Bea from signing in on
  // pad 3.
  options.signin_overrides = std::vector<std::string>{"3=Bea", "1=Nobody"};
  f.Start(options);
  k::XUID xuid = 0;
  EXPECT_EQ(k::XUserGetXUID(0, &xuid), k::kErrorNoSuchUser);
  EXPECT_EQ(k::XUserGetXUID(3, &xuid), 0u);
  // A list that is set but empty signs nobody in, unlike leaving it unset, which puts the first
  // profile on pad 0.
  options.signin_overrides = std::vector<std::string>{};
  f.Start(options);
  for (uint32_t pad = 0; pad < 4; ++pad) EXPECT_EQ(k::XUserGetSigninState(pad), 0u);
}

TEST(ServiceContract, NotificationsReachEachListenerOnce) {
  ServiceFixture f;
  const k::Handle listener = f.service->CreateListener(3);
  f.service->RaiseNotification(9, 1);
  uint32_t id = 0;
  uint32_t param = 0;
  // Taking a notification answers 1 and removes it, so the same question answers 0 afterwards.
  ASSERT_EQ(f.service->NextNotification(listener, 0, &id, &param), 1);
  EXPECT_EQ(id, 9u);
  EXPECT_EQ(param, 1u);
  EXPECT_EQ(f.service->NextNotification(listener, 0, &id, &param), 0);
}

}  // namespace service_contract_test

namespace service_contract_test {

TEST(ServiceContract, FirstStartNameIsCutToFifteenDrawableCharacters) {
  struct Case {
    const char* system_user;
    const char* name;
  };
  // Bytes outside the drawable ASCII range are dropped one by one: each accented letter is two
  // such bytes, which leaves "lve". The cut at 15 turns the long name into "a_very_long_use", and
  // a name with nothing left becomes "Player".
  const Case cases[] = {
      {"ada", "ada"},
      {"a_very_long_user_name_indeed", "a_very_long_use"},
      {"\xC3\xA9l\xC3\xA8ve", "lve"},
      {"\x01\x02", "Player"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.system_user);
    zev::online::OnlineServiceOptions options;
    options.system_user_name = c.system_user;
    ServiceFixture f(options);
    EXPECT_EQ(f.service->Profiles().at(0).name, c.name);
  }
}

// A service thread held off its core (here: held in the host's stopping check, where it looks
// on every turn): the stop gives up within its limit and says so, and once the thread is let run
// it ends and the next stop joins it.
TEST(ServiceContract, AStopGivesUpOnAHeldThreadWithinItsLimitAndJoinsItOnceItRuns) {
  // Declared before the fixture so that it outlives the service thread, which waits on its
  // address.
  std::atomic<uint32_t> release{0};
  zev::online::OnlineServiceOptions options;
  // The loop checks the value again after every wake, because a wait on an address may return
  // without a change.
  options.host_stopping = [&release] {
    while (release.load() == 0) k::WaitOnAddress(&release, 0, k::kInfinite);
    return false;
  };
  ServiceFixture f(options);
  EXPECT_FALSE(f.service->Stop(std::chrono::milliseconds(50)));
  // The value is set before the wake. In the other order the thread could wake, still read 0 and
  // wait again with nobody left to wake it.
  release = 1;
  k::WakeByAddressAll(&release);
  EXPECT_TRUE(f.service->Stop(std::chrono::milliseconds(prismora::test::kAwaitSafetyLimit)));
}

}  // namespace service_contract_test
