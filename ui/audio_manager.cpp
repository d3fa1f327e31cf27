/*
 * Plays stage sounds and haptic impacts in answer to the events of the world's StageRun, each kind
 * behind a switch saved in the key-value store. OnCreate loads the switch and subscribes. Ball
 * sounds, goal sounds and arrival impacts also pass a gate flag, which a routine opens again after
 * a wait; what meets a closed gate is dropped. A restart event stops the sound routines and puts
 * gates, ramp and goal volume back to their starting state.
 */
#include "ui/audio_manager.h"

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

void AudioManager::OnCreate() {
  // The store holds 0 for on, so a missing key reads as on. Without a store the switch keeps the
  // value it already has.
  if (auto* store = storeOf(*this)) isOnSound = store->getInt(keys::kIsOnAudio, 0) == 0;
  StageRun& run = stageRunOf(world());
  restarted_ = run.restarted.subscribe([this] { ResetAudio(); });
  multiplied_ = run.multiplied.subscribe([this] { OnBallSound(0); });
  wallBroke_ = run.wallBroke.subscribe([this] { OnNextCupSound(); });
  // The goal's volume ramp starts with the first arrival; every arrival asks for its sound.
  arrived_ = run.arrived.subscribe([this](int arrivals) {
    if (arrivals == 1) OnStartVolumeDelay();
    OnGoalSound();
  });
  entered_ = run.entered.subscribe([this](StagePhase phase) {
    if (phase == StagePhase::Settling) OnClearSound();
  });
}

void AudioManager::OnAudio() {
  isOnSound = true;
  if (auto* store = storeOf(*this)) store->setInt(keys::kIsOnAudio, 0);
}

void AudioManager::OffAudio() {
  isOnSound = false;
  if (auto* store = storeOf(*this)) store->setInt(keys::kIsOnAudio, 1);
}

void AudioManager::play(cf::SoundSource* source, const char* name) {
  // A missing source leaves no trace either, so the trace lists only sounds that were started.
  if (!source) return;
  source->play();
  cf::trace(world(), "sound", {{"name", std::string(name)}});
}

const cf::Wait& AudioManager::randomWait() {
  // The upper bound is excluded, so the index fits as long as the list holds at least one wait.
  int i = world().random().range(0, static_cast<int>(ballSoundDelayValue.size()));
  return ballSoundDelayValue[static_cast<std::size_t>(i)];
}

void AudioManager::OnBallSound(int) {
  if (!isOnSound || !isBall) return;
  // Closed before the routine starts, so that further calls are dropped until BallSoundDelay opens
  // the gate.
  isBall = false;
  startRoutine(BallSoundDelay(), "BallSoundDelay");
}

cf::Routine AudioManager::BallSoundDelay() {
  play(ballSound, "ball");
  co_await randomWait();
  isBall = true;
}

void AudioManager::OnGoalSound() {
  if (!isOnSound || !isGoal) return;
  isGoal = false;
  startRoutine(GoalSoundDelay(), "GoalSoundDelay");
}

cf::Routine AudioManager::GoalSoundDelay() {
  play(goalSound[static_cast<std::size_t>(goalCnt)], goalCnt == 0 ? "goal" : "goal2");
  // The turn passes even when the source is missing: successive runs take goal, goal2, goal.
  goalCnt = goalCnt == 0 ? 1 : 0;
  co_await randomWait();
  isGoal = true;
}

void AudioManager::OnClearSound() {
  if (isOnSound) play(clearSound, "clear");
}

void AudioManager::OnNextCupSound() {
  if (isOnSound) play(nextCupSound, "next_cup");
}

void AudioManager::OnRankingSound() {
  if (isOnSound) play(rankingSound, "ranking");
}

// The sound switch is not checked here, so the volumes keep moving while sound is off, and sound
// switched on mid-stream joins the ramp where it stands.
void AudioManager::OnStartVolumeDelay() {
  // One ramp at a time: a second one would double its pace.
  if (isRoutineRunning("GoalSoundVolumeDelay")) return;
  startRoutine(GoalSoundVolumeDelay(), "GoalSoundVolumeDelay");
}

cf::Routine AudioManager::GoalSoundVolumeDelay() {
  cf::Random& random = world().random();
  for (;;) {
    // The first source alone sets the direction for both. Between 0 and kGoalVolume isUp keeps its
    // last value, so a fall goes on to the bottom and a rise to the top.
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

void AudioManager::ResetAudio() {
  // This also drops the waits that would have opened the gates, which is why both flags are set by
  // hand below. With the old ramp gone, the next first arrival can start a new one.
  stopAllRoutines();
  for (cf::SoundSource* source : goalSound) {
    if (source) source->setVolume(kGoalVolume);
  }
  isBall = true;
  isGoal = true;
  isUp = false;
  goalCnt = 0;
}

// ---------------------------------------------------------------- HapticManager

void HapticManager::OnCreate() {
  if (auto* store = storeOf(*this)) isOnHaptic = store->getInt(keys::kIsOnHaptic, 0) == 0;
  StageRun& run = stageRunOf(world());
  arrived_ = run.arrived.subscribe([this](int) { GoalHaptic(); });
  goalFilled_ = run.goalFilled.subscribe([this] { HapticPoint(2); });
  // A clear shakes harder when it throws the balls out of the goal cup.
  entered_ = run.entered.subscribe([this, &run](StagePhase phase) {
    if (phase != StagePhase::Settling) return;
    // run is captured by reference and must outlive this subscription; its arrival count is read
    // when settling begins.
    HapticPoint(run.arrivals() >= Tuning::of(world()).burstMinimum ? 2 : 1);
  });
}

void HapticManager::GoalHaptic() {
  if (!isGoalGate) return;
  // The gate closes even while haptics are off, since the switch is checked only in HapticPoint.
  isGoalGate = false;
  startRoutine(GoalHapticDelay(), "GoalHapticDelay");
  HapticPoint(1);
}

cf::Routine HapticManager::GoalHapticDelay() {
  co_await hapticWait;
  isGoalGate = true;
}

void HapticManager::OnHaptic() {
  if (auto* store = storeOf(*this)) store->setInt(keys::kIsOnHaptic, 0);
  isOnHaptic = true;
}

void HapticManager::OffHaptic() {
  if (auto* store = storeOf(*this)) store->setInt(keys::kIsOnHaptic, 1);
  isOnHaptic = false;
}

void HapticManager::HapticPoint(int _type) {
  // The range check comes before the cast, so only 0 to 2 become a HapticImpact.
  if (!isOnHaptic || _type < 0 || _type > 2) return;
  if (auto* haptics = world().service<cf::Haptics>()) {
    // No plain-vibration fallback: a buzz without haptic support feels worse than nothing.
    haptics->impact(static_cast<cf::HapticImpact>(_type), false);
  }
  cf::trace(world(), "haptic", {{"strength", _type}});
}

}  // namespace cupfall
