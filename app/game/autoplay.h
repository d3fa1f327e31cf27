#pragma once
// A bot that plays as a fair player would, through the same pointer input as a person: it
// knows only what is on screen (bricks of rows in view, balls in view, "???" for a hidden
// value) and acts a human reaction time after it sees a reason to. It takes hold of the cup
// when it is ready, drags it over the most promising brick of the top row, lets go, taps to
// switch the colour when the bricks below the leading balls are of the other colour (or when a
// trickle of balls keeps coming to them, as off a stopped bar), taps through the colour lesson, and
// presses retry and next when those buttons show. A relay cup it leaves alone until it shows full;
// then it takes hold of it, drags it over the most promising brick of the row below and lets go,
// and taps no colour meanwhile. A count wall needs no move of its own: the bot pours through the
// best bricks above it, and balls resting on a standing wall decide no colour until the wall
// breaks. On the clear screen it watches the video now and then (a moment after the gauge starts
// swinging). While a full-screen ad covers the game it presses nothing but the ad's CLOSE, once a
// rewarded video has paid or an interstitial has been seen a moment (headless, ads close by
// themselves).

#include <vector>

#include "platform/core/random.h"
#include "platform/input/input.h"

namespace cupfall {

class ColourSwitch;
class GameParts;
class RelayCup;

class AutoplayInput : public cf::InputSource {
 public:
  explicit AutoplayInput(std::uint64_t seed, cf::Vec2 screen = {540, 960});
  void poll(const cf::World& world, std::vector<cf::PointerEvent>& out) override;
  cf::Vec2 screenSize() const override { return screen_; }

 private:
  enum class Phase { Idle, Dragging, Released };
  void pressButton(const cf::SceneObject* button, std::vector<cf::PointerEvent>& out);
  /// Presses the ad overlay's CLOSE when a player would.
  void closeAd(const cf::World& world, std::vector<cf::PointerEvent>& out);
  /// Decides once per reward choice whether to watch the video, and presses its button when
  /// the time comes. True when it pressed.
  bool chooseReward(const cf::World& world, const cf::SceneObject* videoButton,
                    std::vector<cf::PointerEvent>& out);
  void dragCup(const GameParts& parts, std::vector<cf::PointerEvent>& out);
  /// Plays a full relay cup on screen; true while it holds one or waits to take hold of one,
  /// when nothing else may press.
  bool playRelayCup(const cf::World& world, const GameParts& parts,
                    std::vector<cf::PointerEvent>& out);
  /// Where to drag a relay cup: where its whole spray lands on the best brick of its section's
  /// row that it reaches (of equal bricks, the nearest), else where it stands.
  float relaySpot(const GameParts& parts, const RelayCup& cup);
  /// Where to tip the cup: over the best brick of the top row the first colour can use.
  float chooseSpot(const GameParts& parts);
  /// Taps when the leading balls are about to meet bricks of the other colour.
  void watchColours(const cf::World& world, const GameParts& parts,
                    std::vector<cf::PointerEvent>& out);
  /// Decides a tap when balls keep coming bound for the other colour, a few at a time, with
  /// none for the shown one among them; `bound` are those of this frame.
  void watchTrickle(const ColourSwitch& colours, int same,
                    const std::vector<const cf::SceneObject*>& bound, double now);
  void tap(std::vector<cf::PointerEvent>& out);
  /// Seconds between seeing a reason to tap and the tap: a person's reaction time.
  float reactionTime();

  cf::Vec2 screen_;
  cf::Random random_;
  Phase phase_ = Phase::Idle;
  float targetX_ = 0;
  cf::Vec2 pointer_{};
  int holdFrames_ = 0;
  int cooldown_ = 0;               // frames to wait between button presses
  int tapCooldown_ = 0;            // frames to wait between colour taps
  double tapAt_ = -1;              // game time of a decided tap still to come; -1: none
  bool rewardChoiceSeen_ = false;  // the video button of this clear has been seen
  double videoAt_ = -1;            // game time to press the video button; -1: not to press
  RelayCup* relayCup_ = nullptr;   // the full relay cup the bot is about to take or holds
  bool holdsRelayCup_ = false;     // the pointer is down on relayCup_
  double relayAt_ = -1;            // game time to take hold of relayCup_
  float relayTargetX_ = 0;
  int relayFrames_ = 0;
  std::vector<const cf::SceneObject*> trickle_;  // balls of a trickle bound for the other colour
  bool trickleColour_ = true;                    // the colour shown while trickle_ was counted
};

}  // namespace cupfall
