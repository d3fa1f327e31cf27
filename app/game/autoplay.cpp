#include "app/game/autoplay.h"

#include <algorithm>
#include <cmath>

#include "balls/ball_move.h"
#include "platform/core/scene_object.h"
#include "platform/input/touch_drag.h"
#include "platform/ui/rect.h"
#include "ui/ui_manager.h"

namespace cupfall {

namespace {
bool visible(const cf::SceneObject* o) {
  return o && o->activeInHierarchy() && o->localScale().x > 0.99f;
}
}  // namespace

AutoplayInput::AutoplayInput(std::uint64_t seed, cf::Vec2 screen)
    : screen_(screen), random_(seed ^ 0x5bd1e995u) {}

void AutoplayInput::pressButton(const cf::SceneObject* button, std::vector<cf::PointerEvent>& out) {
  const auto* rect = button->getComponent<cf::UiRect>();
  if (!rect) return;
  cf::Vec2 at = rect->screenRect().center();
  out.push_back({cf::PointerEvent::Kind::Down, at});
  out.push_back({cf::PointerEvent::Kind::Up, at});
  cooldown_ = 30;
}

void AutoplayInput::poll(const cf::World& world, std::vector<cf::PointerEvent>& out) {
  if (cooldown_ > 0) {
    --cooldown_;
    return;
  }
  UIManager* ui = UIManager::instance;
  if (ui && ui->retryBtn && visible(&ui->retryBtn->object())) {
    pressButton(&ui->retryBtn->object(), out);
    phase_ = Phase::Idle;
    return;
  }
  if (ui && ui->nextBtn && visible(&ui->nextBtn->object())) {
    pressButton(&ui->nextBtn->object(), out);
    phase_ = Phase::Idle;
    return;
  }
  dragCup(world, out);
}

// Press below the cup, slide sideways until the cup stands over the chosen spot, let go.
void AutoplayInput::dragCup(const cf::World&, std::vector<cf::PointerEvent>& out) {
  BallMove* cup = BallMove::instance;
  if (!cup) return;
  switch (phase_) {
    case Phase::Idle:
      if (!cup->isFirstTouch) return;
      targetX_ = random_.range(-1.5f, 1.5f);
      pointer_ = {screen_.x * 0.5f, screen_.y * 0.45f};
      out.push_back({cf::PointerEvent::Kind::Down, pointer_});
      phase_ = Phase::Dragging;
      holdFrames_ = 0;
      return;
    case Phase::Dragging: {
      ++holdFrames_;
      float x = cup->object().position().x;
      float unitsPerPixel = cup->multiSet ? cup->multiSet->worldUnitsPerPixel(screen_.y) : 0.05f;
      float gap = targetX_ - x;
      if (std::fabs(gap) < 0.15f || holdFrames_ > 90) {
        out.push_back({cf::PointerEvent::Kind::Up, pointer_});
        phase_ = Phase::Released;
        return;
      }
      float step = std::clamp(gap / std::max(unitsPerPixel, 1e-4f), -12.0f, 12.0f);
      pointer_.x += step;
      out.push_back({cf::PointerEvent::Kind::Move, pointer_});
      return;
    }
    case Phase::Released:
      if (cup->isFirstTouch) phase_ = Phase::Idle;  // a new attempt has begun
      return;
  }
}

}  // namespace cupfall
