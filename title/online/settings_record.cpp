/*
 * Holds the settings of four users in fixed arrays and converts a record to and from its 48-byte
 * stored form. The writer and the reader share one set of byte offsets, so a change to one must be
 * made in the other. Reading checks nothing; clamping is a separate step for a record that has
 * been read. A reset clears a user's two flags along with the record, so a mark has to follow the
 * reset.
 */
#include "online/settings_record.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "runtime/base/big_endian.h"

namespace title {

UserSettingsRecord user_settings[4];
uint8_t settings_stored[4];
uint8_t settings_defaults_used[4];

namespace {

void note(std::string* changes, const char* what) {
  if (changes == nullptr) return;
  if (!changes->empty()) *changes += ", ";
  *changes += what;
}

// A NaN or an infinity from stored bits fails here, as do -0.1 and 1.5; 0 and 1 both pass.
bool volume_ok(float v) { return std::isfinite(v) && v >= 0.0f && v <= 1.0f; }

}  // namespace

UserSettingsRecord* settings_for_user(int32_t user) {
  if (user < 0) return &user_settings[0];
  if (user > 3) return &user_settings[3];
  return &user_settings[user];
}

void settings_reset(int32_t user) {
  if (user < 0 || user > 3) return;
  UserSettingsRecord& r = user_settings[user];
  r.options = kSettingsDefaultOptions;
  r.volume_a = kSettingsDefaultVolume;
  r.volume_b = kSettingsDefaultVolume;
  r.choice = 0;
  r.unlocked_slots = kSettingsDefaultUnlockedSlots;
  for (int32_t& p : r.slot_progress) p = 0;
  r.million_bits = 0;
  settings_stored[user] = 0;
  settings_defaults_used[user] = 0;
}

void settings_mark_stored(int32_t user) {
  // The cast lets one comparison reject both sides of the range: -1 becomes 4294967295.
  if (static_cast<uint32_t>(user) > 3) return;
  settings_stored[user] = 1;
}

void settings_mark_defaults(int32_t user) {
  if (static_cast<uint32_t>(user) > 3) return;
  settings_defaults_used[user] = 1;
}

// The index wraps here instead of being clamped: 4 reads user 0's flag and -1 reads user 3's.
uint8_t settings_is_stored(int32_t user) { return settings_stored[user & 3]; }
uint8_t settings_uses_defaults(int32_t user) { return settings_defaults_used[user & 3]; }

std::array<uint8_t, kSettingsRecordBytes> settings_record_write(const UserSettingsRecord& r) {
  std::array<uint8_t, kSettingsRecordBytes> out{};
  zev::store_be32(&out[0], r.options);
  // The float's bit pattern is stored, not a rounded number: 0.8f goes out as 3F 4C CC CD.
  zev::store_be32(&out[4], std::bit_cast<uint32_t>(r.volume_a));
  zev::store_be32(&out[8], std::bit_cast<uint32_t>(r.volume_b));
  zev::store_be32(&out[12], static_cast<uint32_t>(r.choice));
  zev::store_be32(&out[16], r.unlocked_slots);
  // Six values fill bytes 20 to 43, which puts the last word at 44.
  for (int i = 0; i < 6; ++i) zev::store_be32(&out[20 + 4 * i], static_cast<uint32_t>(r.slot_progress[i]));
  zev::store_be32(&out[44], r.million_bits);
  return out;
}

UserSettingsRecord settings_record_read(std::span<const uint8_t, kSettingsRecordBytes> in) {
  UserSettingsRecord r{};
  r.options = zev::load_be32(&in[0]);
  r.volume_a = std::bit_cast<float>(zev::load_be32(&in[4]));
  r.volume_b = std::bit_cast<float>(zev::load_be32(&in[8]));
  r.choice = static_cast<int32_t>(zev::load_be32(&in[12]));
  r.unlocked_slots = zev::load_be32(&in[16]);
  for (int i = 0; i < 6; ++i) r.slot_progress[i] = static_cast<int32_t>(zev::load_be32(&in[20 + 4 * i]));
  r.million_bits = zev::load_be32(&in[44]);
  return r;
}

void settings_record_clamp(UserSettingsRecord* r, std::string* changes) {
  if (!volume_ok(r->volume_a)) {
    r->volume_a = kSettingsDefaultVolume;
    note(changes, "volume_a");
  }
  if (!volume_ok(r->volume_b)) {
    r->volume_b = kSettingsDefaultVolume;
    note(changes, "volume_b");
  }
  if ((r->options & ~kSettingsOptionsMask) != 0) {
    r->options &= kSettingsOptionsMask;
    note(changes, "options");
  }
  if (r->choice != 0 && r->choice != 1) {
    r->choice = 0;
    note(changes, "choice");
  }
  if ((r->unlocked_slots & ~kSettingsUnlockedMask) != 0) {
    r->unlocked_slots &= kSettingsUnlockedMask;
    note(changes, "unlocked_slots");
  }
  // Each value out of range adds its own note, so the name can appear several times.
  for (int32_t& p : r->slot_progress) {
    if (p < 0 || p > kStoredProgressMax) {
      p = p < 0 ? 0 : kStoredProgressMax;
      note(changes, "slot_progress");
    }
  }
}

}  // namespace title
