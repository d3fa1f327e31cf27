#pragma once
// The primary pointer (the first touch, or the mouse's main button) and the screen size.
//
// Coordinates: screen pixels with the origin at the bottom-left corner of the window and y
// pointing up, so that (0, 0) is bottom left and (width, height) top right. A window source
// flips its native (top-left, y-down) coordinates before pushing them.
//
// A source (the window, or a script for tests, replays and bots) pushes what happened since the
// last frame; Input turns it into per-frame answers at the very start of each frame, before any
// component runs, so every component of a frame sees the same answers.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/world.h"

namespace cf {

/// One change of the primary pointer, in screen pixels (origin bottom left, y up).
struct PointerEvent {
  enum class Kind { Down, Up, Move } kind = Kind::Move;
  Vec2 position{};
  /// Set by Input on a Down that lands on a widget taking the pointer (see PointerBlocker);
  /// sources leave it false.
  bool overUi = false;
};

/// Where pointer events come from. `poll` is called once at the start of every frame.
class InputSource {
 public:
  virtual ~InputSource() = default;
  /// Appends the events since the last poll, oldest first.
  virtual void poll(const World& world, std::vector<PointerEvent>& out) = 0;
  /// Screen (window drawable) size in pixels.
  virtual Vec2 screenSize() const = 0;
};

/// Answers whether a screen point lies on a widget that takes the pointer (a button), so that
/// touches starting there can be kept away from the game. The UI registers one as a world
/// service: world.provide<PointerBlocker>(...).
class PointerBlocker {
 public:
  virtual ~PointerBlocker() = default;
  /// True when a press at `pixels` (origin bottom left, y up) lands on such a widget.
  virtual bool blocksPointerAt(Vec2 pixels) const = 0;
};

/// The engine's input system: answers the per-frame questions about the primary pointer.
///
/// Events are cleaned up on the way in: a Down while the pointer is held and an Up while it is
/// not held are dropped, so events() always alternates Down ... Up.
class Input : public WorldSystem {
 public:
  Input(World& world, std::unique_ptr<InputSource> source);
  int systemOrder() const override { return -100; }  // before everything else in a frame
  void beginFrame() override;

  /// The pointer went down during this frame.
  bool pointerDown() const { return down_; }
  /// The pointer went up during this frame.
  bool pointerUp() const { return up_; }
  /// The pointer is held now (at the end of this frame's events).
  bool pointerHeld() const { return held_; }
  /// The pointer's position in pixels (the last known one when it is up).
  Vec2 pointerPosition() const { return position_; }
  /// Where the current (or last) press began, in pixels.
  Vec2 pressPosition() const { return pressPosition_; }
  /// The current (or last) press began on a widget that takes the pointer.
  bool pressStartedOverUi() const { return pressOverUi_; }
  /// Screen width in pixels.
  float screenWidth() const { return source_->screenSize().x; }
  /// Screen height in pixels.
  float screenHeight() const { return source_->screenSize().y; }
  /// Screen size in pixels.
  Vec2 screenSize() const { return source_->screenSize(); }
  /// This frame's events, oldest first; valid until the next frame begins.
  const std::vector<PointerEvent>& events() const { return events_; }

  /// The source events come from.
  InputSource& source() { return *source_; }
  /// Swaps the source (e.g. window to replay); the pointer counts as released.
  void setSource(std::unique_ptr<InputSource> source);

 private:
  World& world_;
  std::unique_ptr<InputSource> source_;
  std::vector<PointerEvent> raw_;
  std::vector<PointerEvent> events_;
  bool down_ = false, up_ = false, held_ = false, pressOverUi_ = false;
  Vec2 position_{}, pressPosition_{};
};

/// A scripted source: events at given times (for tests, replays and bots).
class ScriptedInput : public InputSource {
 public:
  /// Which clock the event times use. Real time keeps a script going while game time stands
  /// still (a frozen tutorial waits for a tap).
  enum class Clock { GameTime, RealTime };
  explicit ScriptedInput(Vec2 screenSize = {540, 960}, Clock clock = Clock::GameTime)
      : screen_(screenSize), clock_(clock) {}
  /// Queues an event for the first frame whose clock (seconds, at the end of that frame's
  /// step) reaches `time`.
  void at(double time, PointerEvent event);
  /// Queues an event for the next frame.
  void push(PointerEvent event) { at(-1, event); }
  /// Down and Up at `position` in the same frame.
  void tap(double time, Vec2 position);
  /// Down at `from` at `start`, `steps` moves spread evenly up to `to` over `seconds`, Up at
  /// `to` (when `release`).
  void drag(double start, Vec2 from, Vec2 to, double seconds, int steps, bool release = true);
  void poll(const World& world, std::vector<PointerEvent>& out) override;
  Vec2 screenSize() const override { return screen_; }
  /// Resizes the screen, as a window resize would, in pixels.
  void setScreenSize(Vec2 size) { screen_ = size; }
  /// Every queued event has been delivered.
  bool empty() const { return queue_.empty(); }

 private:
  struct Timed {
    double time;
    PointerEvent event;
  };
  Vec2 screen_;
  Clock clock_;
  std::vector<Timed> queue_;  // kept sorted by time, stable
};

/// The Input system of `world`, or nullptr when none was added.
Input* findInput(const World& world);

}  // namespace cf
