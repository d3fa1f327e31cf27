/*
 * Samples where the action sits on the screen, as shares of the picture's size, and writes it to
 * the run trace. Subscriptions to the stage run keep track of the relay cup that is waiting for
 * the player. The update collects the falling balls, then adds fields according to the stage's
 * phase: the lead ball and the bulk while pouring, the launch cup's box while ready, the relay
 * cup's box while it waits. All positions go through one projection by the director's camera.
 */
#include "presentation/screen_place_watch.h"

#include <algorithm>
#include <array>

#include "balls/ball_pool.h"
#include "model/stage_run.h"
#include "platform/camera/virtual_camera.h"
#include "platform/core/scene_object.h"
#include "platform/core/trace.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/camera.h"
#include "platform/render/mesh_renderer.h"
#include "presentation/camera_rig.h"

namespace cupfall {

namespace {
// Below this depth under the launch cup a ball has left it: the balls are falling.
constexpr float kBelowCup = 1.5f;

double share(float v) {
  return static_cast<double>(v);
}

// The keys of a box's four edges, for the launch cup and for a relay cup.
constexpr std::array<const char*, 4> kCupKeys{"cup_left", "cup_bottom", "cup_right", "cup_top"};
constexpr std::array<const char*, 4> kRelayKeys{"relay_left", "relay_bottom", "relay_right",
                                                "relay_top"};
}  // namespace

// Divides pixels by the screen size, so that figures from different window sizes compare: pixel
// (540, 480) on a 1080 by 1920 screen gives (0.5, 0.25). A point level with the camera or behind
// it has no place and gives nothing.
std::optional<cf::Vec2> screenShare(const CameraRig& director, cf::Vec3 point, cf::Vec2 size) {
  if (!director.brain || size.x <= 0 || size.y <= 0) return std::nullopt;
  const auto* camera = director.brain->object().getComponent<cf::Camera>();
  if (!camera) return std::nullopt;
  const cf::Vec3 p = camera->worldToScreenPoint(point, size);
  if (p.z <= 0) return std::nullopt;
  return cf::Vec2{p.x / size.x, p.y / size.y};
}

ScreenBox screenBoxOf(const CameraRig& director, const cf::SceneObject& object, cf::Vec2 size) {
  std::vector<cf::MeshRenderer*> drawn;
  object.getComponentsInChildren<cf::MeshRenderer>(drawn);
  ScreenBox box;
  for (const cf::MeshRenderer* r : drawn) {
    const cf::Mat4 toWorld = r->object().localToWorld();
    // The three low bits of `corner` pick the sign on x, y and z: corner 5 is (0.5, -0.5, 0.5).
    // Each mesh is taken as a unit cube around its own origin, so the box fits only meshes that
    // stay within that cube.
    for (int corner = 0; corner < 8; ++corner) {
      const cf::Vec3 local{corner & 1 ? 0.5f : -0.5f, corner & 2 ? 0.5f : -0.5f,
                           corner & 4 ? 0.5f : -0.5f};
      const auto at = screenShare(director, toWorld.transformPoint(local), size);
      // Corners behind the camera are left out, so a partly hidden object gets the box of its
      // remaining corners.
      if (!at) continue;
      box.left = std::min(box.left, at->x);
      box.right = std::max(box.right, at->x);
      box.bottom = std::min(box.bottom, at->y);
      box.top = std::max(box.top, at->y);
    }
  }
  return box;
}

void ScreenPlaceWatch::OnStart() {
  StageRun& run = stageRunOf(world());
  // A restart and the start of a spray both end the wait, so the cup and its ready mark are
  // cleared together.
  auto letGo = [this] {
    heldRelay_ = nullptr;
    relayReady_ = false;
  };
  restarted_ = run.restarted.subscribe(letGo);
  relayFilled_ = run.relayFilled.subscribe([this](cf::SceneObject* cup) { heldRelay_ = cup; });
  relayWaits_ = run.relayReady.subscribe([this] { relayReady_ = true; });
  relaySpraying_ = run.relaySpraying.subscribe(letGo);
}

void ScreenPlaceWatch::OnUpdate() {
  if (!world().service<cf::Trace>()) return;
  // With `everyFrames` at 10, frames 0, 10 and 20 are sampled; 1 or less samples every frame, and
  // testing that first keeps zero out of the modulo.
  if (everyFrames > 1 && world().time().frameCount % static_cast<std::uint64_t>(everyFrames) != 0)
    return;
  auto* director = object().getComponent<CameraRig>();
  cf::SceneObject* cup = pool ? pool->ballParent : nullptr;
  const cf::Input* input = cf::findInput(world());
  if (!director || !cup || !input) return;
  const cf::Vec2 size = input->screenSize();
  const StageRun& run = stageRunOf(world());

  // The falling balls: active, under the launch cup, not held still, not in the goal.
  const float cupY = cup->position().y;
  const cf::SceneObject* lead = nullptr;
  heights_.clear();
  for (const BallState* ball : pool->activeBalls()) {
    const cf::SceneObject& o = ball->object();
    if (!o.activeSelf() || o.parent() != cup || ball->inGoal()) continue;
    if (ball->body && ball->body->isKinematic()) continue;
    const float y = o.position().y;
    if (y > cupY - kBelowCup) continue;
    heights_.push_back(y);
    if (!lead || y < lead->position().y) lead = &o;
  }

  // The camera, the lead ball, the bulk and two boxes at most.
  std::array<cf::TraceField, 1 + 2 + 1 + 8> fields{};
  std::size_t count = 0;
  const bool goalLive = director->cams[2] && director->cams[2]->isActive();
  fields[count++] = {"goal_camera", goalLive};
  auto put = [&](const char* name, float v) { fields[count++] = {name, share(v)}; };
  if (lead && run.phase() == StagePhase::Pouring) {
    if (auto at = screenShare(*director, lead->position(), size)) {
      put("lead_x", at->x);
      put("lead_y", at->y);
    }
    // The median height stands for the bulk, so a few stragglers hardly move it. For an even count
    // it is the upper of the middle two: index 2 of 4. A lead ball implies at least one height, so
    // `middle` is a valid element.
    auto middle = heights_.begin() + static_cast<std::ptrdiff_t>(heights_.size() / 2);
    std::nth_element(heights_.begin(), middle, heights_.end());
    // The lead's x and z only supply a depth to project at; just the height is kept.
    if (auto at = screenShare(*director, {lead->position().x, *middle, lead->position().z}, size))
      put("bulk_y", at->y);
  }
  auto putBox = [&](const std::array<const char*, 4>& keys, const cf::SceneObject& o) {
    const ScreenBox box = screenBoxOf(*director, o, size);
    if (box.empty()) return;
    put(keys[0], box.left);
    put(keys[1], box.bottom);
    put(keys[2], box.right);
    put(keys[3], box.top);
  };
  if (run.phase() == StagePhase::Ready) putBox(kCupKeys, *cup);
  // A full cup counts only once it is also ready, and a cup switched off meanwhile is passed over.
  if (relayReady_ && heldRelay_ && heldRelay_->activeInHierarchy()) putBox(kRelayKeys, *heldRelay_);
  // The goal camera's flag is always the first field, so a count of 1 means that there was nothing
  // to place.
  if (count == 1) return;
  cf::trace(world(), "screen_place", std::span<const cf::TraceField>(fields.data(), count));
}

}  // namespace cupfall
