/*
 * Generates the primitive meshes anew on every call, as indexed triangle lists with one normal per
 * vertex. The generators feed a Builder, which hands out the indices and settles each triangle's
 * winding from its corner normals, so a wrong normal also turns the face round. The cylinder, cup
 * and cone share the wall() and disc() helpers. Surfaces that meet at a hard edge use separate
 * vertices, since each needs its own normal there.
 */
#include "platform/render/mesh.h"

#include <array>
#include <cmath>

namespace cf {
namespace {

// Appends to a mesh it does not own, so the mesh must outlive the builder.
class Builder {
 public:
  explicit Builder(MeshData& mesh) : mesh_(mesh) {}

  // Returns the new vertex's index. Sixteen bits allow 65,536 vertices in a mesh; the largest one
  // here, the cup, has 170.
  std::uint16_t vertex(Vec3 p, Vec3 n) {
    mesh_.vertices.push_back({p, n.normalized()});
    return static_cast<std::uint16_t>(mesh_.vertices.size() - 1);
  }
  // Adds the triangle, flipping it when its winding disagrees with the normals of its corners,
  // so every generator can list corners in whatever order is natural to it.
  void triangle(std::uint16_t a, std::uint16_t b, std::uint16_t c) {
    const auto& va = mesh_.vertices[a];
    const auto& vb = mesh_.vertices[b];
    const auto& vc = mesh_.vertices[c];
    Vec3 face = cross(vb.position - va.position, vc.position - va.position);
    Vec3 normal = va.normal + vb.normal + vc.normal;
    // Swapping two corners reverses the cross product and so the facing. A triangle without area
    // gives 0 and keeps its order.
    if (dot(face, normal) < 0) std::swap(b, c);
    mesh_.indices.insert(mesh_.indices.end(), {a, b, c});
  }
  // Splits along the diagonal from a to c, so the corners must be given in order round the
  // outline.
  void quad(std::uint16_t a, std::uint16_t b, std::uint16_t c, std::uint16_t d) {
    triangle(a, b, c);
    triangle(a, c, d);
  }

 private:
  MeshData& mesh_;
};

MeshData sphere() {
  // 8 segments x 4 bands: two fans of 8 and two rings of 16 = 48 triangles.
  constexpr int kSegments = 8, kBands = 4;
  MeshData mesh;
  Builder b(mesh);
  const float r = 0.5f;
  // Each pole is one vertex shared by its whole fan.
  std::uint16_t top = b.vertex({0, r, 0}, {0, 1, 0});
  std::uint16_t bottom = b.vertex({0, -r, 0}, {0, -1, 0});
  std::array<std::array<std::uint16_t, kSegments>, kBands - 1> rings{};
  for (int band = 1; band < kBands; ++band) {
    // The rings between the poles lie at 45, 90 and 135 degrees from the top.
    float phi = kPi * static_cast<float>(band) / kBands;
    for (int s = 0; s < kSegments; ++s) {
      float theta = 2 * kPi * static_cast<float>(s) / kSegments;
      Vec3 n{std::sin(phi) * std::cos(theta), std::cos(phi), std::sin(phi) * std::sin(theta)};
      // On a sphere round the origin the unit direction is also the normal, which makes the
      // shading smooth across triangles.
      rings[band - 1][s] = b.vertex(n * r, n);
    }
  }
  for (int s = 0; s < kSegments; ++s) {
    // Wraps the last segment onto the first column, so segment 7 joins 0 and no seam vertices are
    // needed.
    int t = (s + 1) % kSegments;
    b.triangle(top, rings[0][s], rings[0][t]);
    b.triangle(bottom, rings[kBands - 2][t], rings[kBands - 2][s]);
    for (int band = 0; band < kBands - 2; ++band) {
      b.quad(rings[band][s], rings[band + 1][s], rings[band + 1][t], rings[band][t]);
    }
  }
  return mesh;
}

MeshData box() {
  MeshData mesh;
  Builder b(mesh);
  const Vec3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  for (int axis = 0; axis < 3; ++axis) {
    for (float sign : {1.0f, -1.0f}) {
      Vec3 n = axes[axis] * sign;
      // The other two axes span the face: for x they are y and z. Each face adds its own four
      // vertices, 24 in all, to keep the edges sharp.
      Vec3 u = axes[(axis + 1) % 3] * 0.5f;
      Vec3 v = axes[(axis + 2) % 3] * 0.5f;
      Vec3 c = n * 0.5f;
      // C++ leaves the order in which these arguments are evaluated open, so the vertices may be
      // stored in another order, but each index still belongs to its corner.
      b.quad(b.vertex(c - u - v, n), b.vertex(c + u - v, n), b.vertex(c + u + v, n),
             b.vertex(c - u + v, n));
    }
  }
  return mesh;
}

// A disc at height y facing `up` (+1) or down (-1).
void disc(Builder& b, int segments, float radius, float y, float up) {
  Vec3 n{0, up, 0};
  std::uint16_t centre = b.vertex({0, y, 0}, n);
  std::uint16_t prev = 0;
  for (int s = 0; s <= segments; ++s) {
    // The remainder makes the last vertex repeat the first one's angle exactly; the cosine and
    // sine of a rounded full turn could differ slightly and leave a crack.
    float theta = 2 * kPi * static_cast<float>(s % segments) / static_cast<float>(segments);
    std::uint16_t v = b.vertex({std::cos(theta) * radius, y, std::sin(theta) * radius}, n);
    // The first pass has no previous vertex yet, so segments + 1 passes yield one triangle per
    // segment.
    if (s > 0) b.triangle(centre, prev, v);
    prev = v;
  }
}

// A side wall between two circles; `outward` = -1 makes it face the axis (a cup's inside).
void wall(Builder& b, int segments, float r0, float y0, float r1, float y1, float outward) {
  // The normal of a cone's side leans by the slope of the wall.
  float slope = (r0 - r1) / (y1 - y0);
  std::uint16_t prevLow = 0, prevHigh = 0;
  for (int s = 0; s <= segments; ++s) {
    float theta = 2 * kPi * static_cast<float>(s % segments) / static_cast<float>(segments);
    float c = std::cos(theta), si = std::sin(theta);
    // For the cup's outer wall, slope is (0.38 - 0.5) / 1 = -0.12, so the normal dips a little
    // below the horizontal. An outward of -1 reverses the whole vector, and triangle() then turns
    // the winding with it. The two heights must differ, as slope divides by their distance.
    Vec3 n = Vec3{c, slope, si}.normalized() * outward;
    std::uint16_t low = b.vertex({c * r0, y0, si * r0}, n);
    std::uint16_t high = b.vertex({c * r1, y1, si * r1}, n);
    if (s > 0) b.quad(prevLow, low, high, prevHigh);
    prevLow = low;
    prevHigh = high;
  }
}

MeshData cylinder() {
  constexpr int kSegments = 16;
  MeshData mesh;
  Builder b(mesh);
  wall(b, kSegments, 0.5f, -1, 0.5f, 1, 1);
  disc(b, kSegments, 0.5f, 1, 1);
  disc(b, kSegments, 0.5f, -1, -1);
  return mesh;
}

MeshData cup() {
  // Outer and inner walls joined by a rim at the top; a thick base.
  constexpr int kSegments = 20;
  constexpr float kBottom = 0.38f, kTop = 0.5f, kThickness = 0.05f, kBase = 0.08f;
  MeshData mesh;
  Builder b(mesh);
  wall(b, kSegments, kBottom, -0.5f, kTop, 0.5f, 1);
  // The outer radius at the height of the inner floor, less the thickness: 0.38 + 0.12 * 0.08 -
  // 0.05 = 0.3396. The product works because the cup is 1 high. This keeps the wall 0.05 thick,
  // measured horizontally, at both ends.
  float innerBottom = kBottom - kThickness + (kTop - kBottom) * kBase;
  wall(b, kSegments, innerBottom, -0.5f + kBase, kTop - kThickness, 0.5f, -1);
  disc(b, kSegments, kBottom, -0.5f, -1);
  // The inner floor faces up into the cup, at the height where the inner wall begins.
  disc(b, kSegments, innerBottom, -0.5f + kBase, 1);
  // The rim: a flat ring facing up.
  std::uint16_t prevOut = 0, prevIn = 0;
  for (int s = 0; s <= kSegments; ++s) {
    float theta = 2 * kPi * static_cast<float>(s % kSegments) / kSegments;
    float c = std::cos(theta), si = std::sin(theta);
    std::uint16_t out = b.vertex({c * kTop, 0.5f, si * kTop}, {0, 1, 0});
    std::uint16_t in =
        b.vertex({c * (kTop - kThickness), 0.5f, si * (kTop - kThickness)}, {0, 1, 0});
    if (s > 0) b.quad(prevOut, out, in, prevIn);
    prevOut = out;
    prevIn = in;
  }
  return mesh;
}

MeshData cone() {
  constexpr int kSegments = 20;
  constexpr float kSlope = 0.5f;  // the side's normal leans up by radius over height
  MeshData mesh;
  Builder b(mesh);
  // One triangle a segment up to the tip; the tip's normal is the segment's middle one.
  std::uint16_t prevLow = 0;
  for (int s = 0; s <= kSegments; ++s) {
    float theta = 2 * kPi * static_cast<float>(s % kSegments) / kSegments;
    float c = std::cos(theta), si = std::sin(theta);
    std::uint16_t low = b.vertex({c * 0.5f, -0.5f, si * 0.5f}, Vec3{c, kSlope, si}.normalized());
    if (s > 0) {
      // Goes back half a segment, 9 degrees, from the segment's end. In the last pass theta has
      // wrapped to 0, and -9 degrees is still the right middle.
      float mid = theta - kPi / kSegments;
      Vec3 n = Vec3{std::cos(mid), kSlope, std::sin(mid)}.normalized();
      // The tip is added again for each segment because its normal differs every time.
      b.triangle(prevLow, low, b.vertex({0, 0.5f, 0}, n));
    }
    prevLow = low;
  }
  disc(b, kSegments, 0.5f, -0.5f, -1);
  return mesh;
}

MeshData quad() {
  MeshData mesh;
  Builder b(mesh);
  Vec3 n{0, 0, -1};
  // Listed this way the corners face +z, against the normal, so triangle() swaps two of them in
  // each half.
  b.quad(b.vertex({-0.5f, -0.5f, 0}, n), b.vertex({0.5f, -0.5f, 0}, n),
         b.vertex({0.5f, 0.5f, 0}, n), b.vertex({-0.5f, 0.5f, 0}, n));
  return mesh;
}

// Must stay in the order of the PrimitiveMesh enumerators: names and kinds are converted by
// position alone.
constexpr std::array<std::string_view, kPrimitiveMeshCount> kNames = {"sphere", "box",  "cylinder",
                                                                      "cup",    "quad", "cone"};

}  // namespace

MeshData buildPrimitiveMesh(PrimitiveMesh kind) {
  switch (kind) {
    case PrimitiveMesh::Sphere:
      return sphere();
    case PrimitiveMesh::Box:
      return box();
    case PrimitiveMesh::Cylinder:
      return cylinder();
    case PrimitiveMesh::Cup:
      return cup();
    case PrimitiveMesh::Quad:
      return quad();
    case PrimitiveMesh::Cone:
      return cone();
  }
  // Reached only by a value outside the enumerators, which yields an empty mesh.
  return {};
}

// The match is exact, including case; for an unknown name, out keeps its old value.
bool primitiveMeshFromName(std::string_view name, PrimitiveMesh& out) {
  for (std::size_t i = 0; i < kNames.size(); ++i) {
    if (kNames[i] == name) {
      out = static_cast<PrimitiveMesh>(i);
      return true;
    }
  }
  return false;
}

std::string_view primitiveMeshName(PrimitiveMesh kind) {
  // The index is not checked, so kind must be one of the enumerators.
  return kNames[static_cast<std::size_t>(kind)];
}

}  // namespace cf
