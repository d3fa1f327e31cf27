// Materials: colours by property name, shared between objects, and colour tweens.

#include <gtest/gtest.h>

#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/render/camera.h"
#include "platform/render/material.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/render_frame.h"

namespace cf {
namespace {

// Checks material colours as they are set and read by property name, seen through the batches of a
// gathered frame, and moved over time by tweens. Renderers share a material through its reference,
// so one change shows in every batch instance that uses it. Tweens advance as the world steps, so
// the tests weigh the number and length of their steps against the tween's duration.
constexpr float kFrame = 1.0f / 60.0f;

// Compares channel by channel with a tolerance, as colours that come out of tween arithmetic need
// not land exactly on the target.
void expectColor(Color actual, Color expected, float tolerance = 1e-4f) {
  EXPECT_NEAR(actual.r, expected.r, tolerance);
  EXPECT_NEAR(actual.g, expected.g, tolerance);
  EXPECT_NEAR(actual.b, expected.b, tolerance);
  EXPECT_NEAR(actual.a, expected.a, tolerance);
}

TEST(Material, PropertiesByNameWithDefaults) {
  Material m("Ball", Color::red());
  expectColor(m.color(kColorProperty), Color::red());
  // Unset properties read as the value that leaves the shading unchanged.
  expectColor(m.color(kEmissionColorProperty), Color::black());
  expectColor(m.color(kTintColorProperty), Color::white());
  // Reading the default above must not have stored it: the property still counts as unset.
  EXPECT_FALSE(m.hasColor(kEmissionColorProperty));

  const Color glow = Color::rgba8(10, 200, 30);
  m.setColor("_EmissionColor", glow);
  m.setColor("_TintColor", Color::rgba8(1, 2, 3, 4));
  expectColor(m.color("_EmissionColor"), glow);
  expectColor(m.color("_Color"), Color::red());  // other properties untouched
  // Converting back to bytes shows that an 8-bit colour survives its storage as floats unchanged.
  EXPECT_EQ(toRgba8(m.color("_TintColor")), (Rgba8{1, 2, 3, 4}));
}

TEST(Material, OneChangeShowsOnEveryObjectSharingIt) {
  World world;
  world.create("Camera").addComponent<Camera>();
  MaterialRef shared = makeMaterial("Balls", Color::white());
  MaterialRef other = makeMaterial("Cube", Color::white());
  for (int i = 0; i < 3; ++i)
    world.create("Ball").addComponent<MeshRenderer>(PrimitiveMesh::Sphere, shared);
  world.create("Cube").addComponent<MeshRenderer>(PrimitiveMesh::Box, other);

  shared->setColor(kColorProperty, Color::rgba8(255, 128, 0));
  RenderFrame frame;
  buildRenderFrame(world, 1, nullptr, frame);
  ASSERT_EQ(frame.batches.size(), 2u);
  for (const MeshBatch& b : frame.batches) {
    // The expected colour is picked by material, so the test does not depend on the order of the
    // batches.
    const Color expected = b.material == shared.get() ? Color::rgba8(255, 128, 0) : Color::white();
    expectColor(b.material->color(kColorProperty), expected);
  }
}

TEST(Material, TweenReachesTargetAndBlendableTweensAdd) {
  World world;
  MaterialRef m = makeMaterial("Ball", Color::black());
  tweenMaterialColor(world, m, "_Color", Color{1, 0, 0, 1}, 0.1f).setEase(Ease::Linear);
  for (int i = 0; i < 3; ++i)
    world.step(kFrame);
  // Three frames are 0.05 of the 0.1 seconds, so red is near 0.5; the wide bounds still hold if
  // the tween is one frame ahead or behind.
  EXPECT_GT(m->color().r, 0.2f);
  EXPECT_LT(m->color().r, 0.8f);
  for (int i = 0; i < 10; ++i)
    world.step(kFrame);
  expectColor(m->color(), {1, 0, 0, 1});

  // Two blendable tweens of one property: each adds its own change.
  m->setColor(Color::black());
  // From black the two changes are +1 red and +1 blue, so the sum is {1, 0, 1, 1}. If each tween
  // wrote its whole colour, one would overwrite the other.
  tweenMaterialColor(world, m, "_Color", Color{1, 0, 0, 1}, 0.1f).setBlendable();
  tweenMaterialColor(world, m, "_Color", Color{0, 0, 1, 1}, 0.1f).setBlendable();
  for (int i = 0; i < 12; ++i)
    world.step(kFrame);
  expectColor(m->color(), {1, 0, 1, 1});
}

TEST(Material, TweenKeepsTheMaterialAliveAndKillLeavesTheColour) {
  World world;
  MaterialRef m = makeMaterial("Trail", Color::black());
  std::weak_ptr<Material> watch = m;
  Tween t = tweenMaterialColor(world, m, "_Color", Color::white(), 1.0f).setEase(Ease::Linear);
  // Drops the test's only owning reference; the weak pointer does not count, so from here on the
  // tween side must keep the material alive.
  m.reset();
  world.step(0.25f);
  ASSERT_FALSE(watch.expired());
  const float r = watch.lock()->color().r;
  t.kill();
  world.step(0.25f);
  // A tween still running would have moved red on during the second quarter of a second.
  EXPECT_FLOAT_EQ(watch.lock()->color().r, r);
}

}  // namespace
}  // namespace cf
