#pragma once
// Sound and haptics feedback, each behind its own saved on/off switch ("IsOnAudio",
// "IsOnHaptic": 0 or missing means on, any other value off).
//
// The ball and goal sounds come in rapid bursts while balls flow; a gate lets each start at most
// once per short random wait, and drops (does not queue) what arrives while it is closed. The
// two goal sources take turns, and their volume wanders up and down while balls pour into the
// goal cup, so that a long stream does not drone.

#include <array>

#include "platform/core/component.h"
#include "platform/core/fresh_on_copy.h"
#include "platform/core/routine.h"
#include "platform/core/subscription.h"

namespace cf {
class SoundSource;
}

namespace cupfall {

class GameSound : public cf::ComponentOf<GameSound> {
 public:
  cf::SoundSource* ballSound = nullptr;         // a ball leaves a brick
  std::array<cf::SoundSource*, 2> goalSound{};  // a ball arrives; used alternately
  cf::SoundSource* clearSound = nullptr;        // stage cleared
  cf::SoundSource* nextCupSound = nullptr;      // a relay cup is full, a count wall breaks
  cf::SoundSource* rankingSound = nullptr;      // a step of the ranking board
  std::array<cf::Wait, 3> ballSoundDelayValue{cf::Wait{0.05f}, cf::Wait{0.02f},
                                              cf::Wait{0.035f}};  // gates and ramp pick one
  bool isBall = true;                                             // the ball gate is open
  bool isGoal = true;                                             // the goal gate is open
  bool isOnSound = true;                                          // the sound switch
  bool isUp = false;                                              // the goal-volume ramp is rising
  int goalCnt = 0;                                                // the goal source to play next

  /// Goal-source volume after a reset, and the top of the ramp.
  static constexpr float kGoalVolume = 0.2f;

  void OnCreate() override;
  /// Sound on; saves "IsOnAudio" = 0.
  void onAudio();
  /// Sound off; saves "IsOnAudio" = 1. Sounds already playing play out.
  void offAudio();
  /// The ball sound through the ball gate; `idx` has no effect.
  void onBallSound(int idx);
  /// The next goal source through the goal gate.
  void onGoalSound();
  void onClearSound();
  void onNextCupSound();
  void onRankingSound();
  /// Starts the goal-volume ramp; it runs until the next reset.
  void onStartVolumeDelay();
  /// Stops the gates' waits and the ramp; volumes back to 0.2. The switch stays as set.
  void resetSound();

  cf::Routine ballSoundDelay();
  cf::Routine goalSoundDelay();
  cf::Routine goalSoundVolumeDelay();

 private:
  void play(cf::SoundSource* source, const char* name);
  const cf::Wait& randomWait();
  cf::FreshOnCopy<cf::Subscription> restarted_;
  cf::FreshOnCopy<cf::Subscription> multiplied_;
  cf::FreshOnCopy<cf::Subscription> wallBroke_;
  cf::FreshOnCopy<cf::Subscription> arrived_;
  cf::FreshOnCopy<cf::Subscription> entered_;
  cf::FreshOnCopy<cf::Subscription> relayCaught_;
  cf::FreshOnCopy<cf::Subscription> relayReady_;
};

/// Lets an impact through at most once per wait: closed by an impact, open again after it.
struct HapticGate {
  bool isOpen = true;  ///< the next impact plays
  cf::Wait wait;       ///< how long the gate stays closed after one
};

class GameHaptics : public cf::ComponentOf<GameHaptics> {
 public:
  bool isOnHaptic = true;                       // the haptics switch
  HapticGate goalGate{true, cf::Wait{0.04f}};   // the arrival impact's gate
  HapticGate relayGate{true, cf::Wait{0.05f}};  // the relay catch impact's gate

  void OnCreate() override;
  /// Haptics on; saves "IsOnHaptic" = 0.
  void onHaptic();
  /// Haptics off; saves "IsOnHaptic" = 1.
  void offHaptic();
  /// 0 light, 1 medium, 2 heavy impact; any other value, or haptics off, plays nothing.
  void playHaptic(int strength);
  /// A medium impact for an arriving ball, at most once per goalGate's wait.
  void goalHaptic();
  /// A light impact for a ball a relay cup catches, at most once per relayGate's wait.
  void relayHaptic();
  /// Plays `strength` if `gate` is open, and closes it for its wait.
  void gatedHaptic(HapticGate& gate, const char* routineName, int strength);
  cf::Routine reopen(HapticGate& gate);

 private:
  cf::FreshOnCopy<cf::Subscription> relayCaught_;
  cf::FreshOnCopy<cf::Subscription> arrived_;
  cf::FreshOnCopy<cf::Subscription> goalFilled_;
  cf::FreshOnCopy<cf::Subscription> entered_;
};

}  // namespace cupfall
