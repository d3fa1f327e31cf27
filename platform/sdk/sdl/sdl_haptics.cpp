#include "platform/sdk/sdl/sdl_haptics.h"

#include <SDL.h>

#include <cstdint>

#include "platform/core/log.h"

namespace cf {

namespace {

struct Rumble {
  std::uint16_t low;   // the heavy motor, 0..65535
  std::uint16_t high;  // the light motor
  std::uint32_t milliseconds;
};

// A controller has no impact primitives; short pulses of the two motors stand in for them.
Rumble rumbleOf(HapticImpact strength) {
  switch (strength) {
    case HapticImpact::Light:
      return {0x1800, 0x6000, 30};
    case HapticImpact::Medium:
      return {0x5000, 0x9000, 45};
    case HapticImpact::Heavy:
      return {0xC000, 0xC000, 70};
  }
  return {0, 0, 0};
}

class ControllerHaptics : public Haptics {
 public:
  ControllerHaptics() { ready_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0; }
  ~ControllerHaptics() override {
    if (controller_) SDL_GameControllerClose(controller_);
    if (ready_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  }

  void impact(HapticImpact strength, bool /*vibrateFallback*/) override {
    // A rumble motor is the device's own feedback, so the fallback flag changes nothing here.
    if (!find()) return;
    Rumble r = rumbleOf(strength);
    if (SDL_GameControllerRumble(controller_, r.low, r.high, r.milliseconds) != 0 &&
        !toldNoRumble_) {
      toldNoRumble_ = true;
      log::info("haptics: the game controller cannot rumble");
    }
  }

 private:
  bool find() {
    if (controller_ && SDL_GameControllerGetAttached(controller_)) return true;
    if (controller_) {
      SDL_GameControllerClose(controller_);
      controller_ = nullptr;
    }
    if (ready_) {
      for (int i = 0; i < SDL_NumJoysticks(); ++i) {
        if (!SDL_IsGameController(i)) continue;
        controller_ = SDL_GameControllerOpen(i);
        if (controller_) return true;
      }
    }
    if (!toldNone_) {
      toldNone_ = true;
      log::info("haptics: no game controller, no haptic feedback");
    }
    return false;
  }

  SDL_GameController* controller_ = nullptr;
  bool ready_ = false;
  bool toldNone_ = false;
  bool toldNoRumble_ = false;
};

}  // namespace

std::unique_ptr<Haptics> openControllerHaptics() {
  return std::make_unique<ControllerHaptics>();
}

}  // namespace cf
