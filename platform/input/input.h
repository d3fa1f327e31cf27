#pragma once
// The primary pointer (the first touch, or the mouse's main button) and the screen size.
//
// A source (the window, or a script for tests, replays and bots) pushes what happened since the
// last frame; Input turns it into per-frame answers at the start of each frame.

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
};

/// Where pointer events come from. `poll` is called once at the start of every frame.
class InputSource {
 public:
  virtual ~InputSource() = default;
  /// Appends the events since the last poll, oldest first.
  virtual void poll(const World& world, std::vector<PointerEvent>& out) = 0;
  /// Screen size in pixels.
  virtual Vec2 screenSize() const = 0;
};

/// The engine's input system: answers the per-frame questions about the primary pointer.
class Input : public WorldSystem {
 public:
  Input(World& world, std::unique_ptr<InputSource> source);
  int systemOrder() const override { return -100; }  // before everything else in a frame
  void beginFrame() override;

  /// The pointer went down during this frame.
  bool pointerDown() const { return down_; }
  /// The pointer went up during this frame.
  bool pointerUp() const { return up_; }
  /// The pointer is held now.
  bool pointerHeld() const { return held_; }
  /// The pointer's position in pixels (the last known one when it is up).
  Vec2 pointerPosition() const { return position_; }
  /// Where the current (or last) press began, in pixels.
  Vec2 pressPosition() const { return pressPosition_; }
  float screenWidth() const { return source_->screenSize().x; }
  float screenHeight() const { return source_->screenSize().y; }
  /// This frame's events, oldest first (for the UI's button hit tests).
  const std::vector<PointerEvent>& events() const { return events_; }

  InputSource& source() { return *source_; }
  void setSource(std::unique_ptr<InputSource> source) { source_ = std::move(source); }

 private:
  World& world_;
  std::unique_ptr<InputSource> source_;
  std::vector<PointerEvent> events_;
  bool down_ = false, up_ = false, held_ = false;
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
  /// Queues an event to be delivered in the first frame whose clock reaches `time`.
  void at(double time, PointerEvent event);
  /// Queues an event for the next frame.
  void push(PointerEvent event) { at(-1, event); }
  void poll(const World& world, std::vector<PointerEvent>& out) override;
  Vec2 screenSize() const override { return screen_; }
  void setScreenSize(Vec2 size) { screen_ = size; }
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

}  // namespace cf
