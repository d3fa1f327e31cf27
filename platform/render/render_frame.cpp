/*
 * Gathers what a world shows into the flat lists of a RenderFrame that the caller keeps from frame
 * to frame. buildRenderFrame picks the camera first, because trail ribbons are turned towards its
 * position, then runs the mesh, trail and label passes in that order. The mesh and trail passes
 * empty their batches but keep them while filling, so vectors hold on to their capacity, and drop
 * those left empty at the end. The label pass only appends, so its lists must be cleared before it
 * runs.
 */
#include "platform/render/render_frame.h"

#include <algorithm>

#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/render/camera.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/render_scene.h"
#include "platform/render/text_label.h"
#include "platform/render/trail.h"

namespace cf {

// Empty lists count for nothing: three filled batches, one filled ribbon list and no glyphs give
// 4.
std::size_t RenderFrame::drawCallCount() const {
  std::size_t n = 0;
  for (const auto& b : batches)
    n += b.instances.empty() ? 0 : 1;
  for (const auto& r : ribbons)
    n += r.indices.empty() ? 0 : 1;
  n += glyphIndices.empty() ? 0 : 1;
  return n;
}

namespace {

// The matrix is stored by columns, so a row is picked with a stride of four and the translation
// (12, 13, 14) ends each row.
InstanceTransform rowsOf(const Mat4& m) {
  return {{m.m[0], m.m[4], m.m[8], m.m[12], m.m[1], m.m[5], m.m[9], m.m[13], m.m[2], m.m[6],
           m.m[10], m.m[14]}};
}

void gatherMeshes(const RenderScene& scene, RenderFrame& out) {
  for (auto& b : out.batches)
    b.instances.clear();
  MeshBatch* last = nullptr;
  for (const MeshRenderer* r : scene.meshRenderers()) {
    const Material* m = r->material.get();
    if (!m) continue;
    // Consecutive renderers mostly share a batch (pooled balls): check the last one first.
    if (!last || last->mesh != r->mesh || last->material != m) {
      auto it = std::find_if(out.batches.begin(), out.batches.end(), [&](const MeshBatch& b) {
        return b.mesh == r->mesh && b.material == m;
      });
      if (it == out.batches.end()) {
        out.batches.push_back({r->mesh, m, {}});
        it = out.batches.end() - 1;
      }
      // A push_back may move the batches, so the pointer is taken again after each search and no
      // batch is added while it is in use.
      last = &*it;
    }
    last->instances.push_back(rowsOf(r->object().localToWorld()));
  }
  // Must come before the sort, which reads each batch's material: a batch without renderers this
  // frame may hold a pointer nobody keeps alive.
  std::erase_if(out.batches, [](const MeshBatch& b) { return b.instances.empty(); });
  // Opaque first; among each group keep a stable order so frames do not flicker.
  std::stable_sort(
      out.batches.begin(), out.batches.end(), [](const MeshBatch& a, const MeshBatch& b) {
        return (a.material->blend != BlendMode::Opaque) < (b.material->blend != BlendMode::Opaque);
      });
}

void gatherTrails(const RenderScene& scene, double now, Vec3 eye, RenderFrame& out) {
  for (auto& r : out.ribbons) {
    r.vertices.clear();
    r.indices.clear();
  }
  RibbonBatch* last = nullptr;
  for (const Trail* t : scene.trails()) {
    const Material* m = t->material.get();
    // Skipping here also avoids making a batch for a trail that has nothing to show.
    if (!m || t->pointCount() == 0) continue;
    if (!last || last->material != m) {
      auto it = std::find_if(out.ribbons.begin(), out.ribbons.end(),
                             [&](const RibbonBatch& b) { return b.material == m; });
      if (it == out.ribbons.end()) {
        out.ribbons.push_back({m, {}, {}});
        it = out.ribbons.end() - 1;
      }
      last = &*it;
    }
    appendTrailRibbon(*t, t->object().position(), now, eye, *last);
  }
  std::erase_if(out.ribbons, [](const RibbonBatch& b) { return b.indices.empty(); });
}

void gatherLabels(const RenderScene& scene, const Font& font, RenderFrame& out) {
  static thread_local TextLayout layout;
  for (const TextLabel* label : scene.labels()) {
    if (label->text.empty()) continue;
    // The wrap width stays 0, so labels break only at '\n'.
    TextStyle style;
    style.size = label->fontSize;
    style.align = label->align;
    style.verticalAlign = label->verticalAlign;
    layoutText(font, label->text, style, layout);
    Mat4 m = label->object().localToWorld();
    const float k = label->unitsPerPoint;
    for (const TextQuad& q : layout.quads) {
      // Index of this quad's first corner. Corners run bottom left, bottom right, top right, top
      // left, so the second quad (base 4) is drawn as 4, 5, 6 and 4, 6, 7.
      auto base = static_cast<std::uint32_t>(out.glyphVertices.size());
      Vec2 corners[4] = {q.min, {q.max.x, q.min.y}, q.max, {q.min.x, q.max.y}};
      Vec2 uvs[4] = {q.uvMin, {q.uvMax.x, q.uvMin.y}, q.uvMax, {q.uvMin.x, q.uvMax.y}};
      for (int i = 0; i < 4; ++i) {
        Vec3 p = m.transformPoint({corners[i].x * k, corners[i].y * k, 0});
        out.glyphVertices.push_back({p, uvs[i], label->color});
      }
      out.glyphIndices.insert(out.glyphIndices.end(),
                              {base, base + 1, base + 2, base, base + 2, base + 3});
    }
  }
}

}  // namespace

void appendTrailRibbon(const Trail& trail, Vec3 head, double now, Vec3 eye, RibbonBatch& out) {
  const int n = trail.pointCount();
  if (n == 0) return;
  // Points from the oldest to the head; the head is the object's current position.
  const int total = n + 1;
  auto at = [&](int i) { return i < n ? trail.point(i).position : head; };
  // 0 is fresh and 1 fully faded: with a `time` of 0.25, a point 0.1 s old has age 0.4. The head
  // is always fresh, and the early return also avoids dividing by zero.
  auto ageOf = [&](int i) {
    if (i >= n || trail.time <= 0) return 0.0f;
    return std::clamp(static_cast<float>((now - trail.point(i).time) / trail.time), 0.0f, 1.0f);
  };
  // Other trails of the same material may already be in the list, so indices start from here and
  // never join two trails.
  auto base = static_cast<std::uint32_t>(out.vertices.size());
  Vec3 lastSide{1, 0, 0};
  int emitted = 0;
  for (int i = 0; i < total; ++i) {
    Vec3 p = at(i);
    Vec3 tangent = at(std::min(i + 1, total - 1)) - at(std::max(i - 1, 0));
    Vec3 side = cross(tangent, eye - p);
    float len = side.length();
    // The cross product vanishes when neighbouring points coincide or the trail runs straight at
    // the eye; the previous side then keeps the width.
    side = len > 1e-6f ? side / len : lastSide;
    lastSide = side;
    float age = ageOf(i);
    float half = lerp(trail.startWidth, trail.endWidth, age) * 0.5f;
    Color c = trail.startColor + (trail.endColor - trail.startColor) * age;
    out.vertices.push_back({p - side * half, c});
    out.vertices.push_back({p + side * half, c});
    if (emitted > 0) {
      // First vertex of the previous pair; a + 2 and a + 3 are the pair just added. n points plus
      // the head give 2(n + 1) vertices and 6n indices.
      std::uint32_t a = base + static_cast<std::uint32_t>(2 * (emitted - 1));
      out.indices.insert(out.indices.end(), {a, a + 1, a + 3, a, a + 3, a + 2});
    }
    ++emitted;
  }
}

void buildRenderFrame(World& world, float aspect, const Font* font, RenderFrame& out) {
  RenderScene& scene = RenderScene::of(world);
  out.settings = scene.settings;
  out.glyphVertices.clear();
  out.glyphIndices.clear();
  Camera* camera = scene.mainCamera();
  out.hasCamera = camera != nullptr;
  // The frame is reused, so without a camera last frame's batches and ribbons must go too.
  if (!camera) {
    out.batches.clear();
    out.ribbons.clear();
    return;
  }
  out.camera = camera->view(aspect);
  out.clearColor = camera->backgroundColor;
  out.clearColorBottom = camera->backgroundBottom();
  gatherMeshes(scene, out);
  gatherTrails(scene, world.time().time, out.camera.position, out);
  if (font && font->loaded()) gatherLabels(scene, *font, out);
}

}  // namespace cf
