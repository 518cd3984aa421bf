// The settings record: its stored big-endian form, what a load accepts, clamps or falls back
// from, and what a write reports.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "online/profile_tasks.h"
#include "online/settings_record.h"
#include "online/user_slots.h"
#include "runtime/online/profile_settings.h"
#include "tests/online/title_fixture.h"

namespace settings_test {

namespace k = zev::kernel;
using prismora::test::TitleOnlineFixture;

// options 5, volumes 0.5 and 0.25, choice 1, unlocked 0x13, progress 1..6, million bits 0.
constexpr uint8_t kGolden[48] = {
    0x00, 0x00, 0x00, 0x05, 0x3F, 0x00, 0x00, 0x00, 0x3E, 0x80, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x13, 0x00, 0x00, 0x00, 0x01,
    0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x04,
    0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00, 0x06, 0x00, 0x00, 0x00, 0x00};

// Stores bytes as the title setting of the profile on pad 0, through the service.
void StoreRaw(const uint8_t* bytes, uint32_t size) {
  k::XUSER_PROFILE_SETTING s{};
  s.source = k::kSettingSourceTitle;
  s.setting_id = title::kSettingsRecordSettingId;
  s.data.type = k::kSettingTypeBinary;
  s.data.binary.cbData = size;
  s.data.binary.pbData = const_cast<uint8_t*>(bytes);
  // ASSERT_EQ returns only from this helper, so a failed write is reported while the calling test
  // runs on. With no overlapped argument the write is done when the call returns, and a caller may
  // read the file straight after.
  ASSERT_EQ(k::XUserWriteProfileSettings(0, 1, &s, nullptr), 0u);
}

TEST(SettingsRecord, GoldenBigEndianFormRoundTrips) {
  const title::UserSettingsRecord r =
      title::settings_record_read(std::span<const uint8_t, 48>(kGolden, 48));
  EXPECT_EQ(r.options, 5u);
  // Both volumes are exact in binary floating point, so no tolerance is needed: the bytes 3F 00 00
  // 00, taken high byte first, are 0x3F000000, which is 0.5.
  EXPECT_EQ(r.volume_a, 0.5f);
  EXPECT_EQ(r.volume_b, 0.25f);
  EXPECT_EQ(r.choice, 1);
  EXPECT_EQ(r.unlocked_slots, 0x13u);
  // The last progress value sits at byte 20 + 5 * 4 = 40, so reading 6 here shows that no earlier
  // field has shifted the ones after it.
  EXPECT_EQ(r.slot_progress[5], 6);
  const auto back = title::settings_record_write(r);
  // Comparing all 48 bytes also covers what the field checks above leave out, such as the last
  // word.
  EXPECT_EQ(std::memcmp(back.data(), kGolden, 48), 0);
}

TEST(SettingsRecord, IndexesAreClamped) {
  // The addresses are compared, so the caller must get the shared record itself and not a copy. An
  // index below the range goes to 0 and one above it to 3.
  EXPECT_EQ(title::settings_for_user(-1), &title::user_settings[0]);
  EXPECT_EQ(title::settings_for_user(7), &title::user_settings[3]);
}

TEST(SettingsRecord, OutOfRangeFieldsAreHeldAtLoad) {
  // NaN is false in every ordered comparison, so a check that only asks "below 0 or above 1" would
  // let it through.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* what;
    title::UserSettingsRecord in;
    title::UserSettingsRecord out;
  };
  const float d = title::kSettingsDefaultVolume;
  // Each record lists options, two volumes, choice, unlocked bits, progress and the last word;
  // progress values left out are 0. The volumes 0.0 and 1.0 in the first row stay, so both ends of
  // the range are allowed. Masking keeps the low bits: 0xFF becomes 7 and 0xFFFF becomes 0x3F.
  const Case cases[] = {
      {"sound record unchanged", {7, 0.0f, 1.0f, 1, 0x3F, {0, 1, 2, 3, 4, 5}, 0},
       {7, 0.0f, 1.0f, 1, 0x3F, {0, 1, 2, 3, 4, 5}, 0}},
      {"volumes not finite or outside 0..1 take the default", {2, nan, 1.5f, 0, 2, {}, 0},
       {2, d, d, 0, 2, {}, 0}},
      {"options and unlocked bits are masked", {0xFF, 0.5f, 0.5f, 0, 0xFFFF, {}, 0},
       {7, 0.5f, 0.5f, 0, 0x3F, {}, 0}},
      {"a choice other than 0 or 1 becomes 0", {2, 0.5f, 0.5f, 2, 2, {}, 0},
       {2, 0.5f, 0.5f, 0, 2, {}, 0}},
      {"progress is held to 0..progress_max", {2, 0.5f, 0.5f, 0, 2, {-1, title::kStoredProgressMax + 1}, 0},
       {2, 0.5f, 0.5f, 0, 2, {0, title::kStoredProgressMax}, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    title::UserSettingsRecord r = c.in;
    std::string changes;
    title::settings_record_clamp(&r, &changes);
    EXPECT_EQ(std::memcmp(&r, &c.out, sizeof r), 0);
    // The text of changes must be empty exactly when the row expects its input back, so a clamp
    // can neither go unreported nor be reported without cause.
    EXPECT_EQ(changes.empty(), std::memcmp(&c.in, &c.out, sizeof r) == 0) << changes;
  }
}

TEST(SettingsLoad, WhatTheReadAccepts) {
  struct Case {
    const char* what;
    uint32_t stored_bytes;  // 0: nothing stored
    int32_t system_setting;
    bool stored;
    // This is not the opposite of stored. A record of the wrong size leaves both flags false,
    // while a user with nothing stored has only this one set.
    bool defaults_used;
    // The golden record holds 5, which neither fallback gives: the fallback is 2 with the system
    // setting at 0, and 1 with it at 1.
    uint32_t options;
  };
  const Case cases[] = {
      {"48 bytes are taken", 48, 0, true, false, 5},
      {"47 bytes fall back", 47, 0, false, false, 2},
      {"49 bytes fall back", 49, 0, false, false, 2},
      {"nothing stored: defaults", 0, 0, false, true, 2},
      {"nothing stored and the system setting 1: options 1", 0, 1, false, true, 1},
      {"a rejected record also reads the system setting", 47, 1, false, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TitleOnlineFixture f;
    // The fixture has already queued a first read; it must finish before the stored data change,
    // or its result could mix with the load under test.
    f.SettleQueueB();
    const uint64_t xuid = title::user_slot_get(0)->xuid;
    auto profile = f.service.service->Profiles().at(0);
    // This goes straight to the store and not through the running service, which is why the
    // restart comes before the load.
    ASSERT_TRUE(f.service.service->store().SaveProfile(
        {profile.name, xuid, true, c.system_setting, 0}));
    // The spare byte gives the 49-byte case a defined last byte. The 47-byte case passes the same
    // buffer and loses the last byte of the record.
    uint8_t bytes[49] = {};
    std::memcpy(bytes, kGolden, 48);
    if (c.stored_bytes != 0) StoreRaw(bytes, c.stored_bytes);
    f.service.Restart();
    // Clears what the first read left behind, so the flags and options checked below can come only
    // from this load.
    title::settings_reset(0);
    title::settings_load_for_user(0);
    f.SettleQueueB();
    EXPECT_EQ(title::settings_is_stored(0), c.stored);
    EXPECT_EQ(title::settings_uses_defaults(0), c.defaults_used);
    EXPECT_EQ(title::settings_for_user(0)->options, c.options);
  }
}

TEST(SettingsLoad, RecordFailingItsChecksOnDiskFallsBack) {
  TitleOnlineFixture f;
  f.SettleQueueB();
  const uint64_t xuid = title::user_slot_get(0)->xuid;
  StoreRaw(kGolden, 48);
  const auto path = f.service.service->store().SettingPath(xuid, title::kSettingsRecordSettingId);
  std::string bytes = prismora::test::ReadFile(path);
  // This byte belongs to the file's header, not to the 48 stored bytes. XOR changes it whatever it
  // held, so the header no longer matches the id asked for.
  bytes[8] ^= 0x01;  // another setting's id
  prismora::test::WriteFile(path, bytes);
  title::settings_reset(0);
  title::settings_load_for_user(0);
  f.SettleQueueB();
  EXPECT_FALSE(title::settings_is_stored(0));
  // Here the store itself refuses the file, so the title sees nothing stored and sets the defaults
  // flag. A record of 47 bytes passes the store and is refused by the title, which leaves the flag
  // false.
  EXPECT_TRUE(title::settings_uses_defaults(0));
  EXPECT_TRUE(std::filesystem::exists(path.string() + ".bad"));
}

TEST(SettingsWrite, FlagsAndFailures) {
  struct Case {
    const char* what;
    const char* fault;
    bool failed;
  };
  const Case cases[] = {
      {"a successful write marks the record stored", nullptr, false},
      {"a negative asynchronous error sets the failure flag and user",
       "XUserWriteProfileSettings=-2147467259", true},
      {"an immediate 1627 sets them too", "XUserWriteProfileSettings=1627", true},
      {"an immediate 87 sets them too", "XUserWriteProfileSettings=87", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TitleOnlineFixture f;
    f.SettleQueueB();
    title::settings_reset(0);
    // The suffix limits the fault to one call, so the second save below meets no fault.
    if (c.fault != nullptr) f.service.service->SetFaults({std::string(c.fault) + "*1"});
    title::settings_save_for_user(0);
    f.SettleQueueB();
    EXPECT_EQ(title::profile_write_failed, c.failed ? 1 : 0);
    // User 0 is a real user, so -1 has to stand for "no failed user".
    EXPECT_EQ(title::profile_write_failed_user, c.failed ? 0 : -1);
    EXPECT_EQ(title::settings_is_stored(0), c.failed ? 0 : 1);
    // The retry clears them as soon as it is made, and succeeds.
    title::settings_save_for_user(0);
    // Checked before the queue is run: the flags must be cleared by the save call itself, not by
    // the later result.
    EXPECT_EQ(title::profile_write_failed, 0);
    EXPECT_EQ(title::profile_write_failed_user, -1);
    f.SettleQueueB();
    EXPECT_EQ(title::settings_is_stored(0), 1);
  }
}

TEST(SettingsWrite, ProfileSwappedBeforeTheStepKeepsItsFile) {
  TitleOnlineFixture f;
  f.SettleQueueB();
  const uint64_t other = f.service.service->CreateProfile("Other", true);
  // The other profile has a record of its own on disk.
  ASSERT_TRUE(f.service.service->SignIn(0, other));
  // The other profile is on pad 0 at this point, so the record lands under its XUID.
  StoreRaw(kGolden, 48);
  const auto path = f.service.service->store().SettingPath(other, title::kSettingsRecordSettingId);
  const std::string before = prismora::test::ReadFile(path);
  const uint64_t first = f.service.service->Profiles().at(0).xuid;
  ASSERT_TRUE(f.service.service->SignIn(0, first));
  title::platform_poll_signin();
  f.SettleQueueB();
  // Queue a write for the first profile, then swap before its step runs.
  title::settings_save_for_user(0);
  // The write was queued for the first profile, but pad 0 now holds another. A step that looked
  // only at the pad would put the first user's settings in the other's file.
  ASSERT_TRUE(f.service.service->SignIn(0, other));
  f.SettleQueueB();
  // The golden record has options 5, which no default gives, so an overwrite with the first user's
  // settings would show.
  EXPECT_EQ(prismora::test::ReadFile(path), before);
}

TEST(SettingsLoad, ReadLandingAfterASwapFillsNobody) {
  TitleOnlineFixture f;  // the first read is queued by platform_init
  // A marker that differs from the default, so either a load or a reset of this record would be
  // seen.
  title::settings_for_user(0)->unlocked_slots = 0x21;
  // The slot changes hands before the read's result arrives.
  title::user_slot_get(0)->xuid ^= 1;
  // A poll would compare the slot with the service and could put the real XUID back, after which
  // the read would match its user again.
  f.SettleQueueBWithoutPolls();
  EXPECT_EQ(title::settings_for_user(0)->unlocked_slots, 0x21u);
  EXPECT_FALSE(title::settings_is_stored(0));
  // The late result is dropped altogether: it counts neither as a stored record nor as an absent
  // one.
  EXPECT_FALSE(title::settings_uses_defaults(0));
}

}  // namespace settings_test
