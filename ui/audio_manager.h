#pragma once
// Sound and haptics feedback, each behind its own saved on/off switch ("IsOnAudio",
// "IsOnHaptic": 0 or missing means on). Here the switches, the saved keys and the calls the
// game makes are in place, and each request goes to the run trace; the audio sources, the
// gates, the goal-volume ramp and the haptics device arrive with the sound work.

#include "platform/core/component.h"
#include "platform/core/single_instance.h"

namespace cupfall {

class AudioManager : public cf::ComponentOf<AudioManager>, public cf::SingleInstance<AudioManager> {
 public:
  bool isOnSound = true;

  void OnCreate() override;
  void OnAudio();
  void OffAudio();
  void OnBallSound(int idx);
  void OnGoalSound();
  void OnClearSound();
  void OnNextCupSound();
  void OnRandkingSound();
  /// The goal-volume ramp while balls pour into the goal cup.
  void OnStartVolumeDelay();
  void ResetAudio();

 private:
  void play(const char* sound);
};

class HapticManager : public cf::ComponentOf<HapticManager>,
                      public cf::SingleInstance<HapticManager> {
 public:
  bool isOnHaptic = true;

  void OnCreate() override;
  void OnHaptic();
  void OffHaptic();
  /// 0 light, 1 medium, 2 heavy; any other value plays nothing.
  void HapticPoint(int _type);
};

}  // namespace cupfall
