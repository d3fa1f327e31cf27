// The developer panel's counts: the application says which drawn objects a count takes.

#include "platform/render/dev_controls.h"

#include <gtest/gtest.h>

#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/render/mesh_renderer.h"

namespace cf {
namespace {

TEST(DevControls, ADrawnCountTakesWhatTheApplicationAsksFor) {
  World world;
  for (const char* tag : {"Ball", "Ball", "Peg", "Ball"}) {
    SceneObject& o = world.create("Thing");
    o.setTag(tag);
    o.addComponent<MeshRenderer>(PrimitiveMesh::Sphere, makeMaterial("M"));
  }
  world.create("Ball without a mesh").setTag("Ball");
  DevControls& dev = DevControls::of(world);
  dev.addDrawnCount("balls drawn", [](const SceneObject& o) { return o.hasTag("Ball"); });
  dev.addDrawnCount("pegs drawn", [](const SceneObject& o) { return o.hasTag("Peg"); });
  ASSERT_EQ(dev.controls().size(), 2u);
  EXPECT_EQ(dev.controls()[0].kind, DevControl::Kind::DrawnCount);
  EXPECT_EQ(drawnCount(world, dev.controls()[0]), 3);
  EXPECT_EQ(drawnCount(world, dev.controls()[1]), 1);
  EXPECT_EQ(drawnCount(world, DevControl{}), 0);  // a control that says nothing counts nothing
}

}  // namespace
}  // namespace cf
