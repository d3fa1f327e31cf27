// Frame gathering: live renderers sharing a mesh and material become one instanced batch.

#include <gtest/gtest.h>

#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/render/camera.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/render_frame.h"
#include "platform/render/render_scene.h"
#include "platform/render/trail.h"

namespace cf {
namespace {

// Fills small worlds with renderers, gathers a frame from each and checks how the live ones are
// grouped into batches, instances and draw calls. The fixture adds its camera in the constructor,
// since a frame without one draws nothing. Gathering reads the world as it stands, so mesh tests
// need no step, while trails must first be recorded by stepping. Each call of frame() rebuilds the
// same frame_ member, so a reference taken from an earlier call must not be used after another
// one.
class Batching : public ::testing::Test {
 protected:
  Batching() { world.create("Camera").addComponent<Camera>(); }

  // Mesh and material are fixed, so every object made here belongs to the same batch; the parent
  // matters only for its active state and its transform.
  SceneObject& ball(SceneObject* parent = nullptr) {
    SceneObject& o = world.create("Ball", parent);
    o.addComponent<MeshRenderer>(PrimitiveMesh::Sphere, ballMat);
    return o;
  }
  const RenderFrame& frame() {
    // No test here makes a text label, so the font is null.
    buildRenderFrame(world, 9.0f / 16.0f, nullptr, frame_);
    return frame_;
  }
  // Gathers a new frame on every call, then returns the size of the first batch with this mesh and
  // this very material object, compared by pointer. A missing batch gives 0.
  std::size_t instancesOf(PrimitiveMesh mesh, const MaterialRef& m) {
    for (const auto& b : frame().batches)
      if (b.mesh == mesh && b.material == m.get()) return b.instances.size();
    return 0;
  }

  World world;
  MaterialRef ballMat = makeMaterial("Ball");
  RenderFrame frame_;
};

TEST_F(Batching, AnyNumberOfBallsIsOneDraw) {
  for (int n : {1, 2, 500, 4000}) {
    SCOPED_TRACE(n);
    // A new world for each count, so the balls of one round are not counted in the next.
    World w;
    w.create("Camera").addComponent<Camera>();
    SceneObject& pool = w.create("Pool");
    for (int i = 0; i < n; ++i)
      w.create("Ball", &pool).addComponent<MeshRenderer>(PrimitiveMesh::Sphere, ballMat);
    RenderFrame f;
    buildRenderFrame(w, 1, nullptr, f);
    ASSERT_EQ(f.batches.size(), 1u);
    EXPECT_EQ(f.batches[0].instances.size(), static_cast<std::size_t>(n));
    EXPECT_EQ(f.drawCallCount(), 1u);
  }
}

TEST_F(Batching, BatchesSplitByMeshAndByMaterial) {
  MaterialRef cube = makeMaterial("Cube");
  for (int i = 0; i < 5; ++i)
    ball();
  for (int i = 0; i < 3; ++i)
    world.create("Box").addComponent<MeshRenderer>(PrimitiveMesh::Box, cube);
  // Same material, other mesh; same mesh, other material.
  world.create("Cup").addComponent<MeshRenderer>(PrimitiveMesh::Cup, ballMat);
  world.create("Odd").addComponent<MeshRenderer>(PrimitiveMesh::Sphere, cube);
  // Two materials with equal colours are still two materials.
  world.create("Twin").addComponent<MeshRenderer>(PrimitiveMesh::Sphere, makeMaterial("Ball"));

  EXPECT_EQ(instancesOf(PrimitiveMesh::Sphere, ballMat), 5u);
  EXPECT_EQ(instancesOf(PrimitiveMesh::Box, cube), 3u);
  EXPECT_EQ(instancesOf(PrimitiveMesh::Cup, ballMat), 1u);
  EXPECT_EQ(instancesOf(PrimitiveMesh::Sphere, cube), 1u);
  // The five pairs are Sphere, Box, Cup and Sphere again across the two named materials, plus
  // Sphere with the twin material.
  EXPECT_EQ(frame().batches.size(), 5u);
}

TEST_F(Batching, OnlyLiveRenderersAreDrawn) {
  SceneObject& parent = world.create("Launcher");
  std::vector<SceneObject*> balls;
  for (int i = 0; i < 10; ++i)
    balls.push_back(&ball(&parent));
  balls[0]->setActive(false);
  balls[1]->getComponent<MeshRenderer>()->setEnabled(false);
  world.destroy(*balls[2]);
  // Of ten balls one is inactive, one has its renderer disabled and one is destroyed, which leaves
  // 7. The destroyed one must be gone without a step in between.
  EXPECT_EQ(instancesOf(PrimitiveMesh::Sphere, ballMat), 7u);

  parent.setActive(false);  // through the hierarchy
  EXPECT_TRUE(frame().batches.empty());
  parent.setActive(true);
  balls[0]->setActive(true);
  // Only balls[0] comes back; balls[1] is still disabled and balls[2] destroyed, so the count is 8
  // and not 10.
  EXPECT_EQ(instancesOf(PrimitiveMesh::Sphere, ballMat), 8u);

  // A renderer without a material draws nothing rather than failing.
  balls[3]->getComponent<MeshRenderer>()->material = nullptr;
  EXPECT_EQ(instancesOf(PrimitiveMesh::Sphere, ballMat), 7u);
}

TEST_F(Batching, CopiesOfAnInactiveTemplateJoinWhenActivated) {
  SceneObject& templ = ball();
  templ.setActive(false);
  std::vector<SceneObject*> copies;
  for (int i = 0; i < 20; ++i)
    copies.push_back(&world.copy(templ, nullptr));
  EXPECT_TRUE(frame().batches.empty());
  for (int i = 0; i < 12; ++i)
    copies[static_cast<std::size_t>(i)]->setActive(true);
  EXPECT_EQ(instancesOf(PrimitiveMesh::Sphere, ballMat), 12u);
  // The scene's own list leaves out the template and the eight inactive copies; they are not
  // merely passed over while the frame is gathered.
  EXPECT_EQ(RenderScene::of(world).meshRenderers().size(), 12u);
}

TEST_F(Batching, InstancesCarryWorldTransforms) {
  SceneObject& parent = world.create("Cup");
  parent.setLocalPosition({10, 0, 0});
  parent.setLocalScale({2, 2, 2});
  SceneObject& b = ball(&parent);
  // The parent's scale of 2 also stretches this offset: x becomes 10 + 2 * 1 = 12, y becomes 2 * 2
  // = 4 and z becomes 2 * 3 = 6.
  b.setLocalPosition({1, 2, 3});
  const InstanceTransform& t = frame().batches.at(0).instances.at(0);
  // Rows of the world matrix: the translation is the last column.
  EXPECT_FLOAT_EQ(t.rows[3], 12);
  EXPECT_FLOAT_EQ(t.rows[7], 4);
  EXPECT_FLOAT_EQ(t.rows[11], 6);
  EXPECT_FLOAT_EQ(t.rows[0], 2);
}

TEST_F(Batching, BlendedBatchesComeAfterOpaqueOnes) {
  MaterialRef glow = makeMaterial("Glow", Color::white(), Shading::Unlit, BlendMode::Additive);
  MaterialRef glass = makeMaterial("Glass", {1, 1, 1, 0.5f}, Shading::Lit, BlendMode::Alpha);
  world.create("A").addComponent<MeshRenderer>(PrimitiveMesh::Quad, glow);
  world.create("B").addComponent<MeshRenderer>(PrimitiveMesh::Box, glass);
  // The opaque ball is created last on purpose of the check: in order of creation its batch would
  // come after the blended ones.
  ball();
  const auto& batches = frame().batches;
  ASSERT_EQ(batches.size(), 3u);
  EXPECT_EQ(batches[0].material, ballMat.get());
  // The two blended batches may come in either order; only their place after the opaque one is
  // required.
  EXPECT_NE(batches[1].material->blend, BlendMode::Opaque);
  EXPECT_NE(batches[2].material->blend, BlendMode::Opaque);
}

TEST_F(Batching, TrailsSharingAMaterialAreOneDraw) {
  // The system records trail points while the world steps, so it has to be added before the loop
  // that moves the balls.
  world.addSystem<TrailSystem>(world);
  MaterialRef trailMat = makeMaterial("Trail", Color::white(), Shading::Unlit, BlendMode::Alpha);
  std::vector<SceneObject*> balls;
  for (int i = 0; i < 50; ++i) {
    SceneObject& b = ball();
    b.setPosition({static_cast<float>(i), 0, 0});
    b.addComponent<Trail>().material = trailMat;
    balls.push_back(&b);
  }
  for (int f = 0; f < 5; ++f) {
    // Every ball moves before the step, so the system finds a new position to record and each
    // trail gets some length.
    for (SceneObject* b : balls)
      b->setPosition(b->position() + Vec3{0, -0.5f, 0});
    world.step(1.0f / 60.0f);
  }
  const RenderFrame& fr = frame();
  ASSERT_EQ(fr.ribbons.size(), 1u);
  EXPECT_EQ(fr.drawCallCount(), 2u);  // the balls and their trails
}

TEST_F(Batching, NoCameraNoDrawing) {
  // A separate world is needed, because the fixture's already has a camera.
  World w;
  w.create("Ball").addComponent<MeshRenderer>(PrimitiveMesh::Sphere, ballMat);
  RenderFrame f;
  buildRenderFrame(w, 1, nullptr, f);
  EXPECT_FALSE(f.hasCamera);
  EXPECT_EQ(f.drawCallCount(), 0u);
}

}  // namespace
}  // namespace cf
