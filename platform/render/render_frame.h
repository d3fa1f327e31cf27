#pragma once
// One frame of drawing, gathered from a world without any graphics API: instance batches (one
// per mesh and material), trail ribbons (one vertex list per material) and label glyphs (one
// list for all labels). A backend only has to upload and draw it; tests and benchmarks read it.

#include <cstdint>
#include <vector>

#include "platform/core/math.h"
#include "platform/render/camera.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/render_settings.h"
#include "platform/render/text_layout.h"

namespace cf {

class World;
class RenderScene;

/// An object's world transform as the top three rows of its matrix (row-major), which is all an
/// affine transform needs: 48 bytes per instance.
struct InstanceTransform {
  float rows[12];
};

struct MeshBatch {
  PrimitiveMesh mesh = PrimitiveMesh::Box;
  const Material* material = nullptr;  // valid for the frame: the renderers hold it
  std::vector<InstanceTransform> instances;
};

struct ColorVertex {
  Vec3 position;
  Color color;
};

struct RibbonBatch {
  const Material* material = nullptr;
  std::vector<ColorVertex> vertices;
  std::vector<std::uint32_t> indices;  // triangle list
};

struct GlyphVertex {
  Vec3 position;
  Vec2 uv;
  Color color;
};

struct RenderFrame {
  bool hasCamera = false;
  CameraView camera;
  /// The background: `clearColor` at the top of the screen, `clearColorBottom` at the bottom.
  Color clearColor = Color::black();
  Color clearColorBottom = Color::black();
  RenderSettings settings;
  /// Opaque batches first, then blended ones.
  std::vector<MeshBatch> batches;
  std::vector<RibbonBatch> ribbons;
  std::vector<GlyphVertex> glyphVertices;
  std::vector<std::uint32_t> glyphIndices;

  /// Draw calls a backend issues for this frame's 3D content (one per batch, ribbon list and
  /// the glyph list).
  std::size_t drawCallCount() const;
};

/// Gathers a frame from the world's live render components. `font` may be null (no labels).
/// Reuses `out`'s storage from the previous frame.
void buildRenderFrame(World& world, float aspect, const Font* font, RenderFrame& out);

/// Appends a camera-facing ribbon for a trail's points plus its head at `head`.
void appendTrailRibbon(const class Trail& trail, Vec3 head, double now, Vec3 cameraPosition,
                       RibbonBatch& out);

}  // namespace cf
