#include "platform/input/input.h"

#include <algorithm>

namespace cf {

Input::Input(World& world, std::unique_ptr<InputSource> source)
    : world_(world), source_(std::move(source)) {}

void Input::setSource(std::unique_ptr<InputSource> source) {
  source_ = std::move(source);
  // A press begun on the old source can never be released by the new one.
  held_ = false;
}

void Input::beginFrame() {
  raw_.clear();
  events_.clear();
  down_ = up_ = false;
  if (!source_) return;
  source_->poll(world_, raw_);

  const PointerBlocker* blocker = world_.service<PointerBlocker>();
  for (PointerEvent e : raw_) {
    switch (e.kind) {
      case PointerEvent::Kind::Down:
        if (held_) continue;  // a second finger, or a source that repeats itself
        held_ = true;
        down_ = true;
        pressPosition_ = e.position;
        // Asked now, before any click of this frame can hide or show widgets.
        e.overUi = blocker && blocker->blocksPointerAt(e.position);
        pressOverUi_ = e.overUi;
        break;
      case PointerEvent::Kind::Up:
        if (!held_) continue;
        held_ = false;
        up_ = true;
        break;
      case PointerEvent::Kind::Move:
        break;
    }
    position_ = e.position;
    events_.push_back(e);
  }
}

void ScriptedInput::at(double time, PointerEvent event) {
  auto it = std::upper_bound(queue_.begin(), queue_.end(), time,
                             [](double t, const Timed& e) { return t < e.time; });
  queue_.insert(it, Timed{time, event});
}

void ScriptedInput::tap(double time, Vec2 position) {
  at(time, {PointerEvent::Kind::Down, position});
  at(time, {PointerEvent::Kind::Up, position});
}

void ScriptedInput::drag(double start, Vec2 from, Vec2 to, double seconds, int steps,
                         bool release) {
  at(start, {PointerEvent::Kind::Down, from});
  steps = std::max(steps, 1);
  for (int i = 1; i <= steps; ++i) {
    float s = static_cast<float>(i) / static_cast<float>(steps);
    at(start + seconds * s, {PointerEvent::Kind::Move, from + (to - from) * s});
  }
  if (release) at(start + seconds, {PointerEvent::Kind::Up, to});
}

void ScriptedInput::poll(const World& world, std::vector<PointerEvent>& out) {
  const TimeState& t = world.time();
  double now = clock_ == Clock::GameTime ? t.time : t.realtime;
  // Frame times are sums of float steps; a hair of slack keeps "at 0.5 s" in the frame that
  // reaches 0.5 s instead of the next one.
  constexpr double kSlack = 1e-6;
  std::size_t n = 0;
  while (n < queue_.size() && queue_[n].time <= now + kSlack) {
    out.push_back(queue_[n].event);
    ++n;
  }
  queue_.erase(queue_.begin(), queue_.begin() + static_cast<long>(n));
}

Input* findInput(const World& world) {
  return world.system<Input>();
}

}  // namespace cf
