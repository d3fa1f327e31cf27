#pragma once
// Haptic feedback as the game sees it: one impact of three strengths. Without a device the
// NullHaptics stand-in feels nothing and keeps what was asked of it, for tests and the
// developer panel. The windowed game may lend the world a device implementation instead
// (platform/sdk/sdl: a game controller's rumble).
//
// Setup: world.provide<cf::Haptics>(&haptics); game code asks world.service<cf::Haptics>().

#include <vector>

namespace cf {

enum class HapticImpact { Light, Medium, Heavy };

class Haptics {
 public:
  virtual ~Haptics() = default;
  /// Plays one impact now. `vibrateFallback`: on a device without haptic support, buzz the
  /// plain vibration motor instead; false plays nothing there. Main thread only.
  virtual void impact(HapticImpact strength, bool vibrateFallback) = 0;
};

/// Feels nothing; records every impact asked for, oldest first.
class NullHaptics : public Haptics {
 public:
  void impact(HapticImpact strength, bool /*vibrateFallback*/) override {
    played.push_back(strength);
  }
  std::vector<HapticImpact> played;
};

}  // namespace cf
