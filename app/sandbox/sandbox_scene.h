#pragma once
// The sandbox scene: a few hundred balls pouring over tilted boxes, with trails, labels, a
// sagging wall driven by an animator and a few UI widgets. Built headless-safe, so benchmarks
// and tests can build it too.

#include <vector>

#include "platform/core/subscription.h"
#include "platform/core/world.h"
#include "platform/render/material.h"

namespace cf {

struct SandboxSettings {
  int balls = 300;
  bool trails = true;
  bool ui = true;
  /// Balls move by the physics layer when the build has it, else by a small fall of their own.
  bool physics = true;
  std::uint64_t seed = 7;
};

/// What the sandbox made, for the caller to poke at.
struct SandboxScene {
  std::vector<SceneObject*> balls;
  MaterialRef ballMaterial, trailMaterial, boxMaterial;
  /// The colour button's click handler: the button swaps colours while the scene is kept.
  Subscription colourClick;
};

/// Builds the scene into `world` (camera, fog, boxes, balls, labels, widgets); keep the result
/// for as long as the widgets should answer.
SandboxScene buildSandbox(World& world, const SandboxSettings& settings);

}  // namespace cf
