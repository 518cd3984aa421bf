// The title's cue ids: one name each, from the one table below. The cue enum and the name table
// the banks are opened with (kAudioCueNames, audio_bank_names.cpp) are both made from it, so a
// cue's id, its name in the code and its op name in the bank sources under content/audio/banks/
// cannot drift apart. Ids 27, 41 and 50 are played by nothing and have no entry.
#pragma once

#include <cstdint>

namespace title {

// X(id, bank op name, code name): the code name is kCue followed by it.
#define PRISMORA_AUDIO_CUES(X) \
  X(0, frontend_music, FrontendMusic) \
  X(1, game_over, GameOver) \
  X(2, enemy_kill, EnemyKill) \
  X(3, player_join, PlayerJoin) \
  X(4, player_death, PlayerDeath) \
  X(5, player_shot, PlayerShot) \
  X(6, bomb, Bomb) \
  X(7, wall_contact, WallContact) \
  X(8, shield_warning, ShieldWarning) \
  X(9, shield_absorb, ShieldAbsorb) \
  X(10, spawn_spin_homer, SpawnSpinHomer) \
  X(11, spawn_chaser, SpawnChaser) \
  X(12, spawn_splitter, SpawnSplitter) \
  X(13, spawn_dodger, SpawnDodger) \
  X(14, spawn_attractor, SpawnAttractor) \
  X(15, attractor_hurt, AttractorHurt) \
  X(16, attractor_kill, AttractorKill) \
  X(17, attractor_overload, AttractorOverload) \
  X(18, attractor_at_limit, AttractorAtLimit) \
  X(19, spawn_charger, SpawnCharger) \
  X(20, charger_charge, ChargerCharge) \
  X(21, spawn_tail_leader, SpawnTailLeader) \
  X(22, menu_move, MenuMove) \
  X(23, menu_back, MenuBack) \
  X(24, menu_select, MenuSelect) \
  X(25, extra_bomb, ExtraBomb) \
  X(26, extra_life, ExtraLife) \
  X(28, game_leave, GameLeave) \
  X(29, music_mode_0, MusicMode0) \
  X(30, music_mode_1, MusicMode1) \
  X(31, music_mode_2, MusicMode2) \
  X(32, music_mode_4, MusicMode4) \
  X(33, music_mode_3, MusicMode3) \
  X(34, music_mode_5, MusicMode5) \
  X(35, shot_hits_wall, ShotHitsWall) \
  X(36, achievement, Achievement) \
  X(37, game_over_hit, GameOverHit) \
  X(38, startup_chime, StartupChime) \
  X(39, wave_start, WaveStart) \
  X(40, enemy_kind_first_seen, EnemyKindFirstSeen) \
  X(42, gate_combo_1, GateCombo1) \
  X(43, gate_combo_2, GateCombo2) \
  X(44, gate_combo_3, GateCombo3) \
  X(45, gate_combo_4, GateCombo4) \
  X(46, gate_combo_5, GateCombo5) \
  X(47, spawn_tumbler, SpawnTumbler) \
  X(48, spawn_wanderer, SpawnWanderer) \
  X(49, spawn_gate_pair, SpawnGatePair) \
  X(51, gate_bounce_b, GateBounceB) \
  X(52, gate_bounce_a, GateBounceA) \
  X(53, bomb_empty, BombEmpty) \
  X(54, zone_built, ZoneBuilt) \
  X(55, zone_successor, ZoneSuccessor) \
  X(56, sides_rush, SidesRush) \
  X(57, wanderer_turn, WandererTurn) \
  X(58, tumbler_step, TumblerStep) \
  X(59, spawn_child_spawner, SpawnChildSpawner) \
  X(60, spawn_shooter, SpawnShooter) \
  X(61, shooter_fire, ShooterFire) \
  X(62, spawn_proximity_shell, SpawnProximityShell) \
  X(63, shell_deflect_b, ShellDeflectB) \
  X(64, shell_deflect_a, ShellDeflectA) \
  X(65, wave_phase_start, WavePhaseStart) \
  X(66, stage_clock_second, StageClockSecond) \
  X(67, stage_end, StageEnd) \
  X(68, stage_cleared, StageCleared) \
  X(69, stage_failed, StageFailed) \
  X(70, stage_timed_out, StageTimedOut) \
  X(71, pickup_collect_b, PickupCollectB) \
  X(72, pickup_collect_a, PickupCollectA) \
  X(73, stage_map_cell, StageMapCell) \
  X(74, zone_captured, ZoneCaptured) \
  X(75, clock_second, ClockSecond) \
  X(76, stage_begin, StageBegin) \
  X(77, splitter_split, SplitterSplit) \
  X(78, tail_leader_death, TailLeaderDeath) \
  X(79, tail_segment_flash, TailSegmentFlash) \
  X(80, arena_sweep, ArenaSweep) \
  X(81, game_over_winner, GameOverWinner) \
  X(82, lead_player_1, LeadPlayer1) \
  X(83, lead_player_2, LeadPlayer2) \
  X(84, lead_player_3, LeadPlayer3) \
  X(85, lead_player_4, LeadPlayer4) \
  X(86, versus_join_player_1, VersusJoinPlayer1) \
  X(87, versus_join_player_2, VersusJoinPlayer2) \
  X(88, versus_join_player_3, VersusJoinPlayer3) \
  X(89, versus_join_player_4, VersusJoinPlayer4) \
  X(90, last_side_trailing, LastSideTrailing) \
  X(91, player_shot_look_1, PlayerShotLook1) \
  X(92, player_shot_look_2, PlayerShotLook2) \
  X(93, player_shot_look_3, PlayerShotLook3) \
  X(94, player_shot_look_4, PlayerShotLook4) \
  X(95, spawn_wobble_chaser, SpawnWobbleChaser) \
  X(96, versus_power_up_drop, VersusPowerUpDrop) \
  X(97, power_up_boost, PowerUpBoost) \
  X(98, power_up_shield, PowerUpShield) \
  X(99, power_up_slow_rivals, PowerUpSlowRivals) \
  X(100, power_up_magnet, PowerUpMagnet) \
  X(101, power_up_spread, PowerUpSpread) \
  X(102, power_up_freeze_rivals, PowerUpFreezeRivals) \
  X(103, power_up_boost_over, PowerUpBoostOver) \
  X(104, power_up_slow_over, PowerUpSlowOver) \
  X(105, power_up_magnet_over, PowerUpMagnetOver) \
  X(106, power_up_spread_over, PowerUpSpreadOver) \
  X(107, power_up_freeze_over, PowerUpFreezeOver) \
  X(108, player_spread_shot, PlayerSpreadShot) \
  X(109, edge_marker_lit, EdgeMarkerLit) \
  X(110, edge_marker_cleared, EdgeMarkerCleared) \
  X(111, mode_unlocked, ModeUnlocked) \
  X(112, intro_second_phase, IntroSecondPhase)

// The cue calls take a CueId, never a bare number; the names stay unqualified in the title.
enum class CueId : int32_t {
#define PRISMORA_CUE_ENUM(id, op_name, code_name) kCue##code_name = id,
  PRISMORA_AUDIO_CUES(PRISMORA_CUE_ENUM)
#undef PRISMORA_CUE_ENUM
};
using enum CueId;

// The cue's number: its index in the banks' cue tables, and what the cue record and log hold.
constexpr int32_t cue_number(CueId cue) { return static_cast<int32_t>(cue); }
// The cue a number names (read from data or a test's table); it may be one no bank defines.
constexpr CueId cue_from_number(int32_t number) { return static_cast<CueId>(number); }
// Cue `index` of a numbered run (the lead, join and shot-look cues by player, the gate combos):
// the run's first id plus the index.
constexpr CueId cue_in_run(CueId first, int32_t index) {
  return static_cast<CueId>(static_cast<int32_t>(first) + index);
}

}  // namespace title
