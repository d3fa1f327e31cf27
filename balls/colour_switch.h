#pragma once
// The colour switch: the two ball colours and the colour taps. A tap while the taps are on
// switches every ball (their shared materials) to the other colour and tells the bricks first;
// after each switch a short cooldown keeps a second tap in the same moment from undoing it.

#include <array>

#include "platform/core/component.h"
#include "platform/core/fresh_on_copy.h"
#include "platform/core/routine.h"
#include "platform/core/signal.h"
#include "platform/core/subscription.h"
#include "platform/render/material.h"

namespace cupfall {

class ColourSwitch : public cf::ComponentOf<ColourSwitch> {
 public:
  cf::MaterialRef mainMat;                   // shared by all balls
  std::array<cf::MaterialRef, 2> colSet;     // templates of colour 0 and colour 1
  cf::MaterialRef trailMat;                  // shared by all ball trails
  std::array<cf::Rgba8, 2> trailCol{};       // trail colour of colour 0 and 1
  cf::MaterialRef nextCupEffectMat;          // the relay cup's effect
  std::array<cf::Rgba8, 2> nextCupColors{};  // its tint for colour 0 and 1
  std::array<cf::Rgba8, 2> mainColSet{};     // read from colSet when started
  std::array<cf::Rgba8, 2> emColSet{};       // read from colSet when started
  cf::Wait wait{0.1f};                       // the cooldown after a switch
  bool isStart = false;                      // taps switch the colour
  bool isDefaultColor = true;                // the balls show colour 0
  bool isTouch = true;                       // the cooldown has passed

  static constexpr float kTweenSeconds = 0.1f;

  /// Raised at every switch, before the colours change: the bricks flip their cones on it.
  cf::FreshOnCopy<cf::Signal<>> switched;

  void OnStart() override;
  void OnUpdate() override;
  void OnDisable() override { resetColours(); }

  /// Switches the colour unless the cooldown is running.
  void switchColour();
  /// Switches the colour taps on (balls released from a cup).
  void enableTaps() { isStart = true; }
  /// Switches the colour taps off.
  void disableTaps() { isStart = false; }
  /// True while the balls show colour 0.
  bool showsFirstColour() const { return isDefaultColor; }
  /// The tap that ends the tutorial's colour lesson: a switch, then taps on.
  void endColourLesson();
  /// Colour 0 at once on every material, taps off.
  void resetColours();

  cf::Routine touchDelay();

 private:
  void flipColours();
  cf::FreshOnCopy<cf::Subscription> restarted_;
  cf::FreshOnCopy<cf::Subscription> entered_;
};

}  // namespace cupfall
