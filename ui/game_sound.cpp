/*
 * Drives sound and haptics from StageRun events, with GameSound and GameHaptics subscribing
 * separately and sharing only the store and the world. An event handler checks its switch or gate,
 * then plays and traces. Gates are closed by the handler and opened by a routine, so they depend
 * on that routine running to its end. The goal-volume ramp is an endless routine that only
 * resetSound, called on the restarted event, brings to a stop.
 */
#include "ui/game_sound.h"

#include <string>

#include "model/stage_run.h"
#include "model/tuning.h"
#include "platform/audio/sound.h"
#include "platform/core/trace.h"
#include "platform/core/world.h"
#include "platform/sdk/haptics.h"
#include "platform/storage/key_value_store.h"
#include "stage/saved_keys.h"

namespace cupfall {

namespace {
cf::KeyValueStore* storeOf(const cf::Component& c) {
  return c.world().service<cf::KeyValueStore>();
}

void addVolume(cf::SoundSource* source, float change) {
  if (source) source->setVolume(source->volume() + change);
}
}  // namespace

void GameSound::OnCreate() {
  // Only a saved 0 or a missing key means on. With no store in the world the member's default, on,
  // stands.
  if (auto* store = storeOf(*this)) isOnSound = store->getInt(keys::kIsOnAudio, 0) == 0;
  StageRun& run = stageRunOf(world());
  restarted_ = run.restarted.subscribe([this] { resetSound(); });
  multiplied_ = run.multiplied.subscribe([this] { onBallSound(0); });
  wallBroke_ = run.wallBroke.subscribe([this] { onNextCupSound(); });
  // A relay cup's catches sound like arrivals; a full cup calls the player.
  relayCaught_ = run.relayCaught.subscribe([this] { onGoalSound(); });
  // Shares its sound with a broken wall, and nextCupSound has no gate, so each of these events
  // starts it anew.
  relayReady_ = run.relayReady.subscribe([this] { onNextCupSound(); });
  // The goal's volume ramp starts with the first arrival; every arrival asks for its sound.
  arrived_ = run.arrived.subscribe([this](int arrivals) {
    // The count is 1 just once per run of arrivals, and the ramp starts before the first goal
    // sound is asked for.
    if (arrivals == 1) onStartVolumeDelay();
    onGoalSound();
  });
  entered_ = run.entered.subscribe([this](StagePhase phase) {
    if (phase == StagePhase::Settling) onClearSound();
  });
}

void GameSound::onAudio() {
  isOnSound = true;
  if (auto* store = storeOf(*this)) store->setInt(keys::kIsOnAudio, 0);
}

void GameSound::offAudio() {
  isOnSound = false;
  if (auto* store = storeOf(*this)) store->setInt(keys::kIsOnAudio, 1);
}

void GameSound::play(cf::SoundSource* source, const char* name) {
  if (!source) return;
  source->play();
  cf::trace(world(), "sound", {{"name", std::string(name)}});
}

const cf::Wait& GameSound::randomWait() {
  // With the three default waits this draws index 0, 1 or 2, as the upper bound is excluded. The
  // list is a member, so the returned reference stays valid while a routine waits on it.
  int i = world().random().range(0, static_cast<int>(ballSoundDelayValue.size()));
  return ballSoundDelayValue[static_cast<std::size_t>(i)];
}

void GameSound::onBallSound(int) {
  if (!isOnSound || !isBall) return;
  isBall = false;
  startRoutine(ballSoundDelay(), "ballSoundDelay");
}

cf::Routine GameSound::ballSoundDelay() {
  // With no source set, play does nothing, but the wait still runs and the gate still opens.
  play(ballSound, "ball");
  co_await randomWait();
  isBall = true;
}

void GameSound::onGoalSound() {
  if (!isOnSound || !isGoal) return;
  isGoal = false;
  startRoutine(goalSoundDelay(), "goalSoundDelay");
}

cf::Routine GameSound::goalSoundDelay() {
  play(goalSound[static_cast<std::size_t>(goalCnt)], goalCnt == 0 ? "goal" : "goal2");
  // Flipped before the wait, so goalCnt already names the other source when the gate opens.
  goalCnt = goalCnt == 0 ? 1 : 0;
  co_await randomWait();
  isGoal = true;
}

void GameSound::onClearSound() {
  if (isOnSound) play(clearSound, "clear");
}

void GameSound::onNextCupSound() {
  if (isOnSound) play(nextCupSound, "next_cup");
}

void GameSound::onRankingSound() {
  if (isOnSound) play(rankingSound, "ranking");
}

void GameSound::onStartVolumeDelay() {
  // One ramp at a time: a second one would double its pace.
  if (isRoutineRunning("goalSoundVolumeDelay")) return;
  startRoutine(goalSoundVolumeDelay(), "goalSoundVolumeDelay");
}

cf::Routine GameSound::goalSoundVolumeDelay() {
  cf::Random& random = world().random();
  for (;;) {
    // Read from the first source for both. From 0.2 the ramp falls: with steps of 0.08 it passes
    // 0.12 and 0.04, and the third step takes it to 0 or below. The next pass then turns it upward
    // in steps of 0.1 to 0.12, until it reaches 0.2 or more and falls again.
    float volume = goalSound[0] ? goalSound[0]->volume() : 0;
    if (volume <= 0) {
      isUp = true;
    } else if (volume >= kGoalVolume) {
      isUp = false;
    }
    // Each source draws its own step, in source order.
    if (isUp) {
      addVolume(goalSound[0], random.range(0.1f, 0.12f));
      addVolume(goalSound[1], random.range(0.1f, 0.12f));
    } else {
      addVolume(goalSound[0], -random.range(0.05f, 0.1f));
      addVolume(goalSound[1], -random.range(0.05f, 0.1f));
    }
    co_await randomWait();
  }
}

void GameSound::resetSound() {
  // Must come before the flags are set: a stopped routine can no longer open its gate, so without
  // the lines below a gate closed at this moment would stay shut.
  stopAllRoutines();
  for (cf::SoundSource* source : goalSound) {
    if (source) source->setVolume(kGoalVolume);
  }
  isBall = true;
  isGoal = true;
  isUp = false;
  goalCnt = 0;
}

// ---------------------------------------------------------------- GameHaptics

void GameHaptics::OnCreate() {
  if (auto* store = storeOf(*this)) isOnHaptic = store->getInt(keys::kIsOnHaptic, 0) == 0;
  StageRun& run = stageRunOf(world());
  arrived_ = run.arrived.subscribe([this](int) { goalHaptic(); });
  relayCaught_ = run.relayCaught.subscribe([this] { relayHaptic(); });
  goalFilled_ = run.goalFilled.subscribe([this] { playHaptic(2); });
  // A clear shakes harder when it throws the balls out of the goal cup.
  entered_ = run.entered.subscribe([this, &run](StagePhase phase) {
    if (phase != StagePhase::Settling) return;
    // Strength 2 from burstMinimum arrivals up, 1 below it, by the count at the moment settling
    // begins.
    playHaptic(run.arrivals() >= Tuning::of(world()).burstMinimum ? 2 : 1);
  });
}

void GameHaptics::goalHaptic() {
  gatedHaptic(goalGate, "goalHapticDelay", 1);
}

void GameHaptics::relayHaptic() {
  gatedHaptic(relayGate, "relayHapticDelay", 0);
}

// Each gate runs under its own routine name and flag, so relay catches do not hold back arrivals.
// With the goal gate's 0.04 s wait, an arrival 0.02 s after a played one gives no impact.
void GameHaptics::gatedHaptic(HapticGate& gate, const char* routineName, int strength) {
  if (!gate.isOpen) return;
  gate.isOpen = false;
  startRoutine(reopen(gate), routineName);
  playHaptic(strength);
}

// Holds the gate by reference across the wait, so the gate must live as long as the routine; the
// two used here are members.
cf::Routine GameHaptics::reopen(HapticGate& gate) {
  co_await gate.wait;
  gate.isOpen = true;
}

void GameHaptics::onHaptic() {
  if (auto* store = storeOf(*this)) store->setInt(keys::kIsOnHaptic, 0);
  isOnHaptic = true;
}

void GameHaptics::offHaptic() {
  if (auto* store = storeOf(*this)) store->setInt(keys::kIsOnHaptic, 1);
  isOnHaptic = false;
}

void GameHaptics::playHaptic(int strength) {
  // Checked before the cast to HapticImpact. Past this point the trace is written even when the
  // world has no haptics service.
  if (!isOnHaptic || strength < 0 || strength > 2) return;
  if (auto* haptics = world().service<cf::Haptics>()) {
    // No plain-vibration fallback: a buzz without haptic support feels worse than nothing.
    haptics->impact(static_cast<cf::HapticImpact>(strength), false);
  }
  cf::trace(world(), "haptic", {{"strength", strength}});
}

}  // namespace cupfall
