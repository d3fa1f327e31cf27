#pragma once
// What the course elements tell the stage flow, as facts: they report what happened to balls
// and never decide how the stage goes on, so they need to know nothing above the model. The
// stage flow implements it and lends it to its world.

namespace cf {
class SceneObject;
class World;
}  // namespace cf

namespace cupfall {

class StageFacts {
 public:
  virtual ~StageFacts() = default;
  /// The launch cup took a new set of `count` balls; `lead` is the first of them.
  virtual void cupFilled(int count, cf::SceneObject* lead) = 0;
  /// `count` balls were put into play by a brick.
  virtual void ballsSpawned(int count) = 0;
  /// A ball left a brick multiplied; a brick reports it for the first 21 balls of a stage (31
  /// once it holds balls back), so that a flood does not drown the sound.
  virtual void ballMultiplied() = 0;
  /// A ball of the other colour was destroyed by a brick.
  virtual void ballDestroyed() = 0;
  /// A catcher took a ball back out of play.
  virtual void ballCaught() = 0;
  /// A ball was counted into the goal cup, once per ball.
  virtual void ballArrived() = 0;
  /// The player took hold of the launch cup.
  virtual void cupHeld() = 0;
  /// The launch cup turned and let its balls go.
  virtual void cupReleased() = 0;
  /// A count wall holds every ball in play: none can go on.
  virtual void ballsHeld() = 0;
  /// A count wall broke and let its balls go.
  virtual void wallBroke() = 0;
  /// A relay cup poured at most its 500 balls: they are the balls in play now.
  virtual void ballCountSet(int count) = 0;
  /// A relay cup holds balls and waits for the player to pour them (true), or no longer.
  virtual void relayCupWaits(bool waits) = 0;
  /// A relay cup caught a ball.
  virtual void relayCupCaught() = 0;
  /// A relay cup is full and sinks; `cup` is what the player is to take hold of.
  virtual void relayCupFilled(cf::SceneObject* cup) = 0;
  /// A full relay cup has sunk and is ready for the player to take hold of it.
  virtual void relayCupReady() = 0;
  /// The player took hold of a full relay cup.
  virtual void relayCupHeld() = 0;
  /// A tipped relay cup starts its spray.
  virtual void relayCupSpraying() = 0;
  /// A relay cup sprayed its last ball.
  virtual void relayCupSprayed(cf::SceneObject* cup) = 0;
  /// The goal cup reached its target of arrivals.
  virtual void goalTargetReached() = 0;
  /// The goal cup expects no more balls: every ball in play arrived ("all_arrived"), none is
  /// falling after its target ("check"), or nothing has moved for a while ("stall"). The balls
  /// in play that did not arrive are lost.
  virtual void goalSettled(const char* cause) = 0;
};

/// The world's stage flow as facts, or nullptr in a world without one.
StageFacts* stageFactsOf(const cf::World& world);

}  // namespace cupfall
