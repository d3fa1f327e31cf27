// Primitive meshes: winding, normals and extents of every primitive.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "platform/render/mesh.h"

namespace cf {
namespace {

// Builds the primitive meshes as plain vertex and index data and checks their triangles, bounding
// boxes and names. The box starts inverted, with min at 1e9 and max at -1e9, so the first vertex
// replaces both; extentsOf then widens it vertex by vertex, and a mesh without vertices would keep
// the inverted box. The winding and name tests cast 0 to kPrimitiveMeshCount - 1 to the enum, so
// its values must stay contiguous from 0.
struct Extents {
  Vec3 min{1e9f, 1e9f, 1e9f}, max{-1e9f, -1e9f, -1e9f};
};

Extents extentsOf(const MeshData& m) {
  Extents e;
  for (const auto& v : m.vertices) {
    e.min = {std::min(e.min.x, v.position.x), std::min(e.min.y, v.position.y),
             std::min(e.min.z, v.position.z)};
    e.max = {std::max(e.max.x, v.position.x), std::max(e.max.y, v.position.y),
             std::max(e.max.z, v.position.z)};
  }
  return e;
}

// The backend culls by winding, so a triangle listed the wrong way round would vanish.
TEST(PrimitiveMesh, TrianglesWindOutwardWithUnitNormals) {
  for (int k = 0; k < kPrimitiveMeshCount; ++k) {
    auto kind = static_cast<PrimitiveMesh>(k);
    MeshData m = buildPrimitiveMesh(kind);
    SCOPED_TRACE(std::string(primitiveMeshName(kind)));
    ASSERT_FALSE(m.indices.empty());
    ASSERT_EQ(m.indices.size() % 3, 0u);
    for (std::size_t i = 0; i < m.indices.size(); i += 3) {
      // Checked before the lookups below, which would read past the vertex array on a bad index;
      // ASSERT leaves the test at once.
      ASSERT_LT(std::max({m.indices[i], m.indices[i + 1], m.indices[i + 2]}), m.vertices.size());
      const auto& a = m.vertices[m.indices[i]];
      const auto& b = m.vertices[m.indices[i + 1]];
      const auto& c = m.vertices[m.indices[i + 2]];
      // The length is twice the triangle's area and the direction follows the order of a, b and c,
      // so swapping two indices flips it.
      Vec3 face = cross(b.position - a.position, c.position - a.position);
      ASSERT_GT(face.length(), 1e-6f) << "degenerate triangle " << i / 3;
      // The sum of the corner normals tells which way the surface faces, even where the corners
      // differ. Only the sign counts, so neither vector needs unit length.
      EXPECT_GT(dot(face, a.normal + b.normal + c.normal), 0) << "triangle " << i / 3;
    }
    for (const auto& v : m.vertices)
      EXPECT_NEAR(v.normal.length(), 1, 1e-4f);
  }
}

TEST(PrimitiveMesh, SizesAndBudget) {
  struct Case {
    PrimitiveMesh kind;
    Vec3 min, max;
  };
  // All are one unit wide and centred on the origin; the cylinder is 2 high instead of 1, and the
  // quad is flat at z = 0.
  const Case cases[] = {
      {PrimitiveMesh::Sphere, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
      {PrimitiveMesh::Box, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
      {PrimitiveMesh::Cylinder, {-0.5f, -1, -0.5f}, {0.5f, 1, 0.5f}},
      {PrimitiveMesh::Cup, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
      {PrimitiveMesh::Quad, {-0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}},
      {PrimitiveMesh::Cone, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(primitiveMeshName(c.kind)));
    Extents e = extentsOf(buildPrimitiveMesh(c.kind));
    EXPECT_NEAR(e.min.x, c.min.x, 1e-4f);
    EXPECT_NEAR(e.min.y, c.min.y, 1e-4f);
    EXPECT_NEAR(e.min.z, c.min.z, 0.03f);  // round shapes touch z = ±r only between segments
    EXPECT_NEAR(e.max.x, c.max.x, 1e-4f);
    EXPECT_NEAR(e.max.y, c.max.y, 1e-4f);
    EXPECT_NEAR(e.max.z, c.max.z, 0.03f);
  }
  // Thousands of balls are drawn every frame: the sphere stays low-poly.
  EXPECT_EQ(buildPrimitiveMesh(PrimitiveMesh::Sphere).triangleCount(), 48u);
}

TEST(PrimitiveMesh, CupIsOpenAtTheTop) {
  MeshData m = buildPrimitiveMesh(PrimitiveMesh::Cup);
  // No triangle at the rim's height may cover the axis: the opening must stay open.
  for (std::size_t i = 0; i < m.indices.size(); i += 3) {
    const Vec3 p[3] = {m.vertices[m.indices[i]].position, m.vertices[m.indices[i + 1]].position,
                       m.vertices[m.indices[i + 2]].position};
    // The rim is at y = 0.5. All three corners must be up there, so wall triangles that only touch
    // the rim are passed over.
    bool atRim = std::all_of(p, p + 3, [](Vec3 v) { return v.y > 0.49f; });
    if (!atRim) continue;
    // hypot(x, z) is the distance from the vertical axis: a lid fanned out from a centre vertex
    // would have a corner at 0 and fail.
    for (const Vec3& v : p)
      EXPECT_GT(std::hypot(v.x, v.z), 0.4f);
  }
}

TEST(PrimitiveMesh, NamesRoundTrip) {
  for (int k = 0; k < kPrimitiveMeshCount; ++k) {
    auto kind = static_cast<PrimitiveMesh>(k);
    // Starts as value 0, so a lookup that returned true without writing its result would fail for
    // every later kind.
    PrimitiveMesh back{};
    ASSERT_TRUE(primitiveMeshFromName(primitiveMeshName(kind), back));
    EXPECT_EQ(back, kind);
  }
  PrimitiveMesh unused{};
  EXPECT_FALSE(primitiveMeshFromName("teapot", unused));
}

}  // namespace
}  // namespace cf
