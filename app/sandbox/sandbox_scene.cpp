/*
 * Builds a demo scene in a given world and defines the components that keep it moving from frame
 * to frame. buildSandbox seeds the world's random generator first, since ball placement and later
 * recycling draw from it, then creates the objects and hands raw pointers to the components.
 * SandboxFall either integrates the balls itself or, with physics on, just returns fallen ones to
 * the top. One slab table feeds both the drawn boxes and SandboxFall's own collision test, so the
 * two agree. The sag and the widgets follow world time, and the returned struct carries the
 * button's subscription.
 */
#include "app/sandbox/sandbox_scene.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "platform/core/scene_object.h"
#include "platform/input/input.h"
#include "platform/render/animator.h"
#include "platform/render/camera.h"
#include "platform/render/dev_controls.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/render_scene.h"
#include "platform/render/text_label.h"
#include "platform/render/trail.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect.h"
#include "platform/ui/widgets.h"

#if CUPFALL_SANDBOX_PHYSICS
#include "platform/physics/box_collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"
#include "platform/physics/sphere_collider.h"
#endif

namespace cf {
namespace {

constexpr float kBallRadius = 0.25f;
constexpr float kGravity = -9.81f;
// A ball below kBottom is put back between kTop and kTop + 4, that is at a height of 9 to 13.
constexpr float kTop = 9.0f, kBottom = -26.0f;

// A tilted box in the course plane (z is locked for balls), for the kinematic fall.
struct Slab {
  Vec2 centre;
  // Half extents: {3.5, 0.3} is drawn as a box 7 wide and 0.6 high.
  Vec2 half;
  float angle = 0;  // degrees about z
};

// Moves the balls: with the physics layer it only recycles the balls that fell out of view;
// without it, a tiny fall of its own (gravity, bounces off the slabs).
class SandboxFall : public ComponentOf<SandboxFall> {
 public:
  std::vector<Slab> slabs;
  std::vector<SceneObject*> balls;
  // Runs parallel to balls by index and is used only when physics is off.
  std::vector<Vec2> velocity;
  bool physics = false;

  void OnUpdate() override {
    const float dt = world().time().deltaTime;
    if (dt <= 0) return;
    Random& random = world().random();
    if (physics) {
      recycle(random);
      return;
    }
    // Sizes the list on the first update; a later change in the ball count would restart all
    // velocities from zero.
    if (velocity.size() != balls.size()) velocity.assign(balls.size(), {});
    for (std::size_t i = 0; i < balls.size(); ++i) {
      SceneObject& b = *balls[i];
      Vec2& v = velocity[i];
      Vec3 p = b.position();
      // Velocity changes before position, so the move already includes this step's gravity: in
      // 1/60 s a ball at rest gains about -0.16 and drops about 0.0027.
      v.y += kGravity * dt;
      p.x += v.x * dt;
      p.y += v.y * dt;
      // Slabs are handled in list order, each seeing the position and velocity left by the one
      // before.
      for (const Slab& s : slabs)
        collide(s, p, v);
      if (p.y < kBottom) {
        p = {random.range(-1.2f, 1.2f), kTop + random.range(0.0f, 4.0f), 0};
        v = {random.range(-1.5f, 1.5f), 0};
        b.setPosition(p);
        // Cleared after the jump so that no streak runs from the bottom to the top. Each ball must
        // carry a Trail, even a disabled one, as the pointer is used unchecked.
        b.getComponent<Trail>()->clear();
        continue;
      }
      b.setPosition(p);
    }
  }

 private:
  void recycle(Random& random) {
#if CUPFALL_SANDBOX_PHYSICS
    // The bodies do the falling here. Their velocity is replaced too, or a ball would re-enter at
    // the speed it gathered on the way down.
    for (SceneObject* b : balls) {
      if (b->position().y >= kBottom) continue;
      b->setPosition({random.range(-1.2f, 1.2f), kTop + random.range(0.0f, 4.0f), 0});
      b->getComponent<RigidBody>()->setVelocity({random.range(-1.5f, 1.5f), 0, 0});
      b->getComponent<Trail>()->clear();
    }
#else
    (void)random;
#endif
  }

  // Tests the ball as a circle against a rotated rectangle: finds the nearest slab point in the
  // slab's own frame, pushes the centre out to one radius from it, then turns the result back to
  // world axes.
  static void collide(const Slab& s, Vec3& p, Vec2& v) {
    const float a = s.angle * kDegToRad, c = std::cos(a), si = std::sin(a);
    // Into the slab's frame.
    Vec2 d{p.x - s.centre.x, p.y - s.centre.y};
    // Rotates by minus the slab's angle: at 90 degrees an offset of (1, 0) becomes (0, -1).
    Vec2 local{d.x * c + d.y * si, -d.x * si + d.y * c};
    Vec2 nearest{std::clamp(local.x, -s.half.x, s.half.x),
                 std::clamp(local.y, -s.half.y, s.half.y)};
    Vec2 away = local - nearest;
    float dist = std::hypot(away.x, away.y);
    // A centre inside the slab is its own nearest point, so dist is 0 and gives no direction;
    // returning leaves the ball unchanged and avoids dividing by zero.
    if (dist >= kBallRadius || dist <= 1e-6f) return;
    Vec2 n = away * (1 / dist);
    // With a half height of 0.3 and a centre at local y 0.5 above the face, dist is 0.2, and the
    // centre moves out to 0.55.
    local = nearest + n * kBallRadius;
    Vec2 wn{n.x * c - n.y * si, n.x * si + n.y * c};
    p.x = s.centre.x + local.x * c - local.y * si;
    p.y = s.centre.y + local.x * si + local.y * c;
    float vn = v.x * wn.x + v.y * wn.y;
    // A negative vn means the ball is heading into the slab; one already leaving keeps its
    // velocity, so a contact is not bounced twice.
    if (vn < 0) {
      // Bounce a little, slide along the slab with some friction.
      Vec2 normal = wn * vn, tangent = v - normal;
      // On a flat slab, (2, -4) splits into tangent (2, 0) and normal (0, -4) and becomes (1.97,
      // 1.4). The factors apply per contact step, not per second.
      v = tangent * 0.985f - normal * 0.35f;
    }
  }
};

// Makes the widgets feel alive: the ball count, a filling bar and a pulsing radial gauge.
class SandboxHud : public ComponentOf<SandboxHud> {
 public:
  // Set by buildSandbox; a widget left null is skipped.
  UiText* count = nullptr;
  UiImage* bar = nullptr;
  UiImage* gauge = nullptr;
  int balls = 0;

  void OnUpdate() override {
    const float t = static_cast<float>(world().time().time);
    if (count) count->text = "BALLS " + std::to_string(balls);
    // The sine is shifted into 0 to 1 and repeats about every 7.9 seconds; the gauge below wraps
    // every 4, so at 5 seconds it shows 0.25.
    if (bar) bar->setFillAmount(0.5f + 0.5f * std::sin(t * 0.8f));
    if (gauge) gauge->setFillAmount(std::fmod(t * 0.25f, 1.0f));
  }
};

// The wall sags with a slow wave, to show the animator at work (and to let the balls go).
class SandboxSag : public ComponentOf<SandboxSag> {
 public:
  void OnUpdate() override {
    auto* anim = object().getComponent<Animator>();
    // The name must match the parameter of the motion that buildSandbox gives this object's
    // Animator. The weight swings between 0 and 1 in about 4.2 seconds.
    anim->setFloat("Weight",
                   0.5f + 0.5f * std::sin(static_cast<float>(world().time().time) * 1.5f));
  }
};

// Takes the full size as scale, not half extents. The collider is added only when asked for and
// when the build has the physics layer.
SceneObject& box(World& world, const MaterialRef& m, Vec3 at, Vec3 scale, float angle,
                 bool physics) {
  SceneObject& o = world.create("Box");
  o.setPosition(at);
  o.setLocalScale(scale);
  o.setEulerAngles({0, 0, angle});
  o.addComponent<MeshRenderer>(PrimitiveMesh::Box, m);
#if CUPFALL_SANDBOX_PHYSICS
  if (physics) o.addComponent<BoxCollider>();
#else
  (void)physics;
#endif
  return o;
}

SceneObject& widget(World& world, SceneObject& parent, const char* name, Vec2 anchor, Vec2 position,
                    Vec2 size) {
  SceneObject& o = world.create(name, &parent);
  UiRect& r = o.addComponent<UiRect>();
  r.setAnchor(anchor);
  r.setSizeDelta(size);
  r.setAnchoredPosition(position);
  return o;
}

}  // namespace

SandboxScene buildSandbox(World& world, const SandboxSettings& settings) {
  SandboxScene scene;
#if CUPFALL_SANDBOX_PHYSICS
  const bool physics = settings.physics;
  // Added before any collider or body is created, and reused if the world already has one.
  if (physics && !world.system<PhysicsWorld>()) world.addSystem<PhysicsWorld>(world);
#else
  const bool physics = false;
#endif
  world.random().setSeed(settings.seed);
  world.setTargetFrameRate(60);

  SceneObject& camObject = world.create("Main Camera");
  camObject.setPosition({0, -6.5f, -33});
  Camera& cam = camObject.addComponent<Camera>();
  cam.fieldOfView = 60;
  cam.backgroundColor = Color::rgba8(120, 170, 230);
  RenderSettings& rs = renderSettings(world);
  rs.fog.enabled = true;
  // Same colour as the camera background, so distant objects fade into it without an edge.
  rs.fog.color = Color::rgba8(120, 170, 230);
  rs.fog.start = 34;
  rs.fog.end = 90;

  scene.boxMaterial = makeMaterial("Cube", Color::rgba8(250, 250, 255));
  scene.boxMaterial->setColor(kEmissionColorProperty, Color::rgba8(40, 40, 60));
  scene.ballMaterial = makeMaterial("Ball", Color::rgba8(255, 140, 30));
  scene.ballMaterial->setColor(kEmissionColorProperty, Color::rgba8(90, 30, 0));
  scene.trailMaterial = makeMaterial("Trail", Color::white(), Shading::Unlit, BlendMode::Alpha);

  // Needed with physics on as well, because it recycles the fallen balls.
  auto fall = &world.create("Fall").addComponent<SandboxFall>();
  fall->physics = physics;
  const Slab slabs[] = {
      {{-2.5f, 2}, {3.5f, 0.3f}, -14},  {{2.8f, -3.5f}, {3.5f, 0.3f}, 16},
      {{-2.2f, -9}, {3.2f, 0.3f}, -18}, {{3.0f, -14.5f}, {3.0f, 0.3f}, 12},
      {{-5.5f, -18}, {0.3f, 3.0f}, 0},  {{5.5f, -18}, {0.3f, 3.0f}, 0},
  };
  for (const Slab& s : slabs) {
    box(world, scene.boxMaterial, {s.centre.x, s.centre.y, 0}, {s.half.x * 2, s.half.y * 2, 2},
        s.angle, physics);
    fall->slabs.push_back(s);
  }

  // Brick labels, like the course's multiplier bricks.
  MaterialRef brickMat = makeMaterial("Brick", Color::rgba8(70, 200, 120));
  for (int i = 0; i < 2; ++i) {
    // Passes false for physics and is not added to the slabs, so balls go straight through the
    // bricks.
    SceneObject& brick =
        box(world, brickMat, {i == 0 ? -2.2f : 2.2f, 6.5f, 0.6f}, {2.6f, 1.2f, 0.8f}, 0, false);
    SceneObject& label = world.create("Label", &brick);
    // Local units are stretched by the brick: its front face is at -0.5, and the extra 0.01 keeps
    // the text just clear of it on the camera's side.
    label.setLocalPosition({0, 0, -0.51f});
    label.setLocalScale({1 / 2.6f, 1 / 1.2f, 1});  // undo the brick's stretch
    TextLabel& text = label.addComponent<TextLabel>(i == 0 ? "X3" : "X2");
    text.fontSize = 25;
  }

  // A count wall: two pieces that sag through an animator's "Weight".
  SceneObject& wall = world.create("Count Wall");
  wall.setPosition({0, -20.5f, 0});
  MaterialRef wallMat = makeMaterial("Wall", Color::rgba8(240, 90, 120));
  FloatMotion sag;
  sag.parameter = "Weight";
  for (int i = 0; i < 2; ++i) {
    // The piece's name is also the track's child below; the two must stay equal for the animator
    // to pose the right piece.
    std::string name = "Piece" + std::to_string(i);
    SceneObject& piece = world.create(name, &wall);
    piece.setLocalScale({5.2f, 0.6f, 2});
    piece.addComponent<MeshRenderer>(PrimitiveMesh::Box, wallMat);
#if CUPFALL_SANDBOX_PHYSICS
    if (physics) {
      // The animator poses the pieces; kinematic bodies carry the balls along.
      piece.addComponent<BoxCollider>();
      piece.addComponent<RigidBody>().setKinematic(true);
    }
#endif
    PoseTrack t;
    t.child = name;
    // Pieces 5.2 wide centred at -2.6 and 2.6 meet exactly at x = 0 when at rest.
    float side = i == 0 ? -2.6f : 2.6f;
    // Fully loaded, the pieces tip apart and the balls drop through the gap.
    t.rest.position = {side, 0, 0};
    // At full weight the centres sit 3.77 from the middle and 1.2 lower.
    t.full.position = {side * 1.45f, -1.2f, 0};
    t.full.eulerAngles = {0, 0, i == 0 ? -35.0f : 35.0f};
    sag.tracks.push_back(t);
  }
  // The motion is copied in here, so its tracks must be complete by now. The wall is not in
  // fall->slabs; balls meet it only through the physics layer.
  wall.addComponent<Animator>().motions.push_back(sag);
  wall.addComponent<SandboxSag>();
  SceneObject& wallLabel = world.create("Label", wall.child(0));
  wallLabel.setLocalPosition({0.25f, 0, -0.51f});
  wallLabel.setLocalScale({1 / 5.2f, 1 / 0.6f, 1});
  wallLabel.addComponent<TextLabel>("20").fontSize = 20;

  // The launch cup at the top.
  SceneObject& cup = world.create("Cup");
  cup.setPosition({0, kTop + 1.5f, 0});
  cup.setLocalScale({3, 2, 3});
  cup.setEulerAngles({0, 0, 180});
  cup.addComponent<MeshRenderer>(PrimitiveMesh::Cup,
                                 makeMaterial("CupMat", Color::rgba8(90, 200, 255)));

  // The balls, all sharing one material: one instanced draw.
  SceneObject& pool = world.create("Balls");
  Random& random = world.random();
  for (int i = 0; i < settings.balls; ++i) {
    SceneObject& b = world.create("Ball", &pool);
    b.setTag("Ball");
    // Starts the balls anywhere from -22 to 15, so the whole course is populated from the first
    // frame.
    b.setPosition({random.range(-3.5f, 3.5f), random.range(kBottom + 4, kTop + 6), 0});
    b.setLocalScale({kBallRadius * 2, kBallRadius * 2, kBallRadius * 2});
    b.addComponent<MeshRenderer>(PrimitiveMesh::Sphere, scene.ballMaterial);
#if CUPFALL_SANDBOX_PHYSICS
    if (physics) {
      b.addComponent<SphereCollider>();  // radius 0.5 at the ball's scale
      RigidBody& body = b.addComponent<RigidBody>();
      body.setMass(0.1f);
      body.lockZ();
    }
#endif
    // Added whatever the settings say, because recycling and the trails switch both expect it; the
    // setting only enables or disables it.
    Trail& trail = b.addComponent<Trail>();
    trail.material = scene.trailMaterial;
    trail.time = 0.18f;
    trail.startWidth = kBallRadius * 1.6f;
    trail.startColor = Color::rgba8(255, 230, 200, 200);
    trail.endColor = Color::rgba8(255, 230, 200, 0);
    trail.setEnabled(settings.trails);
    scene.balls.push_back(&b);
  }
  fall->balls = scene.balls;

  // Switches for the developer panel.
  DevControls& dev = DevControls::of(world);
  // Shared by the getter and the setter, which outlive this function. The ball pointers are copied
  // for the same reason.
  auto trailsOn = std::make_shared<bool>(settings.trails);
  std::vector<SceneObject*> balls = scene.balls;
  dev.addToggle(
      "trails", [trailsOn] { return *trailsOn; },
      [trailsOn, balls](bool on) {
        *trailsOn = on;
        for (SceneObject* b : balls) {
          Trail* t = b->getComponent<Trail>();
          // Dropping the old points first keeps a stale streak from showing when trails come back
          // on.
          t->clear();
          t->setEnabled(on);
        }
      });
  // Reads and writes the world's live settings instead of a copy, so a change made elsewhere shows
  // here too.
  dev.addToggle(
      "fog", [&world] { return renderSettings(world).fog.enabled; },
      [&world](bool on) { renderSettings(world).fog.enabled = on; });
  dev.addDrawnCount("balls drawn", [](const SceneObject& o) { return o.hasTag("Ball"); });
  dev.addReadout("physics", [physics] { return std::string(physics ? "on" : "off (own fall)"); });

  if (settings.ui) {
    SceneObject& canvasObject = world.create("Canvas");
    canvasObject.addComponent<UiCanvas>();
    auto& hud = canvasObject.addComponent<SandboxHud>();
    hud.balls = settings.balls;

    SceneObject& title = widget(world, canvasObject, "Count", {0.5f, 1}, {0, -45}, {400, 60});
    UiText& count = title.addComponent<UiText>();
    count.fontSize = 44;
    count.bold = true;
    hud.count = &count;

    SceneObject& back = widget(world, canvasObject, "Bar", {0.5f, 1}, {0, -92}, {360, 22});
    back.addComponent<UiImage>().color = Color{0, 0, 0, 0.35f};
    // Leaves a margin of 4 on each side of the 360 by 22 backing.
    SceneObject& fill = widget(world, back, "Fill", {0.5f, 0.5f}, {0, 0}, {352, 14});
    UiImage& bar = fill.addComponent<UiImage>();
    bar.color = Color::rgba8(255, 210, 60);
    bar.filled = true;
    // Only a starting value; SandboxHud overwrites it on its first update.
    bar.setFillAmount(0.6f);
    hud.bar = &bar;

    SceneObject& dial = widget(world, canvasObject, "Gauge", {1, 1}, {-50, -50}, {60, 60});
    UiImage& gauge = dial.addComponent<UiImage>();
    gauge.color = Color::rgba8(80, 230, 140, 230);
    gauge.filled = true;
    gauge.fillMethod = FillMethod::Radial360;
    gauge.fillOrigin = 2;
    hud.gauge = &gauge;

    SceneObject& button = widget(world, canvasObject, "Button", {1, 0}, {-110, 55}, {190, 64});
    button.addComponent<UiImage>().color = Color::rgba8(40, 60, 110, 230);
    UiButton& press = button.addComponent<UiButton>();
    SceneObject& caption = widget(world, button, "Caption", {0.5f, 0.5f}, {0, 0}, {190, 64});
    UiText& text = caption.addComponent<UiText>();
    text.text = "COLOUR";
    text.fontSize = 30;
    // A tap on the button swaps the ball colour with a short blendable tween.
    MaterialRef balls = scene.ballMaterial;
    World* w = &world;
    // On the heap, so the handler can change it from a const call and it lasts between clicks.
    auto flipped = std::make_shared<bool>(false);
    scene.colourClick = press.onClick.subscribe([w, balls, flipped] {
      *flipped = !*flipped;
      // The second colour repeats the ball material's starting colour, so every other tap restores
      // it. One tween recolours all balls because they share the material.
      Color to = *flipped ? Color::rgba8(60, 160, 255) : Color::rgba8(255, 140, 30);
      tweenMaterialColor(*w, balls, std::string(kColorProperty), to, 0.1f);
    });
  }
  return scene;
}

}  // namespace cf
