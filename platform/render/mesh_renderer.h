#pragma once
// Draws a primitive mesh at its object's transform with a shared material. Every live renderer
// with the same mesh and material is drawn in one instanced draw.

#include "platform/core/component.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/render_slot.h"

namespace cf {

class MeshRenderer : public ComponentOf<MeshRenderer> {
 public:
  MeshRenderer() = default;
  MeshRenderer(PrimitiveMesh mesh, MaterialRef material)
      : mesh(mesh), material(std::move(material)) {}
  ~MeshRenderer() override;

  void OnEnable() override;
  void OnDisable() override;

  PrimitiveMesh mesh = PrimitiveMesh::Box;
  /// Shared with every renderer holding the same handle; none draws nothing.
  MaterialRef material;

 private:
  friend class RenderScene;
  RenderSlot slot_;
};

}  // namespace cf
