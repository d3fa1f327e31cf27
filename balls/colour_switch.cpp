/*
 * Switches the balls, trails and next-cup effect between two colour sets on a tap. At start it
 * reads the main and emission colours from the set materials and subscribes to the stage run,
 * which turns taps on and off and restores set 0 on a restart. Two flags gate a tap: isStart says
 * whether taps count at all, and isTouch is false from a flip until the delay routine ends.
 */
#include "balls/colour_switch.h"

#include "model/stage_run.h"
#include "platform/core/trace.h"
#include "platform/core/world.h"
#include "platform/input/input.h"

namespace cupfall {

namespace {
cf::Color colorOf(cf::Rgba8 c) {
  return cf::Color::rgba8(c.r, c.g, c.b, c.a);
}
void setColor(const cf::MaterialRef& m, std::string_view property, cf::Rgba8 c) {
  if (m) m->setColor(property, colorOf(c));
}
}  // namespace

void ColourSwitch::OnStart() {
  for (std::size_t i = 0; i < colSet.size(); ++i) {
    if (!colSet[i]) continue;
    // Kept as values, so later changes to these materials don't move the tween targets.
    mainColSet[i] = cf::toRgba8(colSet[i]->color(cf::kColorProperty));
    emColSet[i] = cf::toRgba8(colSet[i]->color(cf::kEmissionColorProperty));
  }
  StageRun& run = stageRunOf(world());
  restarted_ = run.restarted.subscribe([this] { resetColours(); });
  // The taps are on from the pour (on the first stage only after the colour lesson) until the
  // attempt ends.
  entered_ = run.entered.subscribe([this, &run](StagePhase phase) {
    if (phase == StagePhase::Pouring && run.stageNumber() != 0) enableTaps();
    if (phase == StagePhase::Failed || phase == StagePhase::Cleared) disableTaps();
  });
}

void ColourSwitch::OnUpdate() {
  const cf::Input* input = world().system<cf::Input>();
  if (isStart && input && input->pointerDown()) switchColour();
}

void ColourSwitch::switchColour() {
  if (!isTouch) return;
  flipColours();
}

// Taps are switched on even when a running cooldown prevents the flip.
void ColourSwitch::endColourLesson() {
  if (isTouch) flipColours();
  isStart = true;
}

void ColourSwitch::flipColours() {
  // The bricks flip their cones before the colours change.
  switched.raise();
  isTouch = false;
  startRoutine(touchDelay(), "touchDelay");
  // The set to change to, worked out before the flag turns over: while the default set 0 shows, k
  // is 1.
  std::size_t k = isDefaultColor ? 1 : 0;
  isDefaultColor = !isDefaultColor;
  // Blendable, so a switch during a running tween adds to it instead of jumping.
  auto blend = [this](const cf::MaterialRef& m, std::string_view property, cf::Rgba8 to) {
    if (!m) return;
    cf::tweenMaterialColor(world(), m, std::string(property), colorOf(to), kTweenSeconds)
        .setBlendable();
  };
  blend(mainMat, cf::kColorProperty, mainColSet[k]);
  blend(mainMat, cf::kEmissionColorProperty, emColSet[k]);
  blend(trailMat, cf::kColorProperty, trailCol[k]);
  // Set at once, unlike the blended colours above.
  setColor(nextCupEffectMat, cf::kTintColorProperty, nextCupColors[k]);
  cf::trace(world(), "colour_switch", {{"colour", static_cast<int>(k)}});
}

cf::Routine ColourSwitch::touchDelay() {
  co_await wait;
  isTouch = true;
}

void ColourSwitch::resetColours() {
  setColor(mainMat, cf::kColorProperty, mainColSet[0]);
  setColor(mainMat, cf::kEmissionColorProperty, emColSet[0]);
  setColor(trailMat, cf::kColorProperty, trailCol[0]);
  setColor(nextCupEffectMat, cf::kTintColorProperty, nextCupColors[0]);
  isTouch = true;
  // After a restart, taps wait for the next pour or the end of the lesson.
  isStart = false;
  isDefaultColor = true;
}

}  // namespace cupfall
