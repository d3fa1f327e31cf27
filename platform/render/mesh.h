#pragma once
// Primitive meshes, built on the CPU so that tests and every backend share the same geometry.
//
// Sizes in local units: the sphere has diameter 1, the box is 1 x 1 x 1, the cylinder has
// diameter 1 and height 2, the cup is an open-topped tapered cup of height 1 whose opening has
// diameter 1; all are centred on the origin. The quad is 1 x 1 in the xy plane, facing -z
// (towards the default camera). The cone stands on a base of diameter 1 at y = -0.5 with its
// tip at y = +0.5. Triangles wind so that cross(b - a, c - a) points along the
// outward normal.

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/core/math.h"

namespace cf {

enum class PrimitiveMesh : std::uint8_t { Sphere, Box, Cylinder, Cup, Quad, Cone };
inline constexpr int kPrimitiveMeshCount = 6;

struct MeshVertex {
  Vec3 position;
  Vec3 normal;
};

struct MeshData {
  std::vector<MeshVertex> vertices;
  std::vector<std::uint16_t> indices;  // triangle list
  std::size_t triangleCount() const { return indices.size() / 3; }
};

/// The geometry of a primitive. The sphere is low-poly (48 triangles): thousands of balls are
/// drawn at once.
MeshData buildPrimitiveMesh(PrimitiveMesh kind);

/// Mesh by name ("sphere", "box", "cylinder", "cup", "quad", "cone"); false when unknown.
bool primitiveMeshFromName(std::string_view name, PrimitiveMesh& out);
std::string_view primitiveMeshName(PrimitiveMesh kind);

}  // namespace cf
