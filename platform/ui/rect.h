#pragma once
// UiRect: the layout of one widget inside its parent's rectangle.
//
// Units are canvas units: the canvas (canvas.h) maps them to screen pixels by its scale
// factor; at the reference resolution one unit is one pixel. y points up.
//
// The anchors are two points given as shares of the parent's rectangle (0,0 = its bottom-left
// corner, 1,1 = its top-right). The rectangle's size is the span between the anchors plus
// `sizeDelta`. The pivot is a point given as shares of the widget's own rectangle; it is where
// the object's transform sits. The anchored position is the pivot's offset from the anchor
// reference point, the point between the two anchors at the pivot's shares:
//
//   anchorLow  = parent.min + parent.size × anchorMin      (likewise anchorHigh)
//   size       = (anchorHigh − anchorLow) + sizeDelta
//   reference  = anchorLow + (anchorHigh − anchorLow) × pivot
//   local xy   = reference + anchoredPosition
//   own rect   = [−pivot × size, (1 − pivot) × size] around the object's origin
//
// The object's local position is the truth: moving the object (setLocalPosition, a move tween,
// a world-space move) moves its anchored position with it, and the anchored position stays
// where it is when the parent's size changes (a window resize), the local position following.
// Rotation and scale of the object turn and scale the rectangle about the pivot.
//
// A rectangle directly under the canvas's object measures itself in the canvas rectangle; one
// under an object without a UiRect (or UiCanvas) has a parent rectangle of size zero.

#include "platform/core/component.h"
#include "platform/core/math.h"

namespace cf {

/// An axis-aligned rectangle: lower-left corner and size.
struct Rect {
  Vec2 min{};
  Vec2 size{};
  Vec2 max() const { return min + size; }
  Vec2 center() const { return min + size * 0.5f; }
  /// Inside, edges included.
  bool contains(Vec2 p) const {
    return p.x >= min.x && p.y >= min.y && p.x <= min.x + size.x && p.y <= min.y + size.y;
  }
  bool operator==(const Rect&) const = default;
};

class UiRect final : public ComponentOf<UiRect> {
 public:
  UiRect() = default;

  /// The lower-left anchor, in shares of the parent (0..1).
  Vec2 anchorMin() const { return anchorMin_; }
  /// The upper-right anchor, in shares of the parent (0..1).
  Vec2 anchorMax() const { return anchorMax_; }
  /// Both anchors at once (shares of the parent, 0..1); keeps the anchored position.
  void setAnchors(Vec2 min, Vec2 max);
  /// Both anchors at one point; keeps the anchored position.
  void setAnchor(Vec2 point) { setAnchors(point, point); }
  /// The pivot, in shares of the own rectangle.
  Vec2 pivot() const { return pivot_; }
  /// Shares of the own rectangle; keeps the anchored position (the rectangle moves).
  void setPivot(Vec2 pivot);
  /// Size minus the span between the anchors, in canvas units.
  Vec2 sizeDelta() const { return sizeDelta_; }
  /// Canvas units; children keep their anchored positions.
  void setSizeDelta(Vec2 delta) { sizeDelta_ = delta; }
  /// Sets the size in canvas units for the current parent size (changes sizeDelta).
  void setSize(Vec2 size);

  /// The pivot's offset from the anchor reference point, in canvas units.
  Vec2 anchoredPosition() const;
  /// Moves the object so its pivot lies `position` canvas units from the anchor reference.
  /// Set the anchors and the pivot first: changing them later keeps this value, not the
  /// place on screen.
  void setAnchoredPosition(Vec2 position);

  /// Width and height in canvas units.
  Vec2 size() const;
  /// The rectangle in the object's own space (canvas units, around the pivot).
  Rect localRect() const;
  /// The four corners in screen pixels: bottom-left, bottom-right, top-right, top-left of the
  /// rectangle as the object's rotation and scale place them. Needs the canvas laid out.
  void screenCorners(Vec2 out[4]) const;
  /// The screen-pixel bounds of screenCorners (origin bottom left, y up).
  Rect screenRect() const;
  /// True when the screen point (pixels) lies on the rectangle, rotation included; never for a
  /// rectangle scaled to nothing.
  bool containsScreenPoint(Vec2 pixels) const;

  /// From the object's own space (canvas units) to screen pixels, with the layout as it
  /// stands now (also between the canvas's layout passes).
  Mat4 localToScreen() const;

  /// Brings the local position in line with the parent's current size (keeping the anchored
  /// position). The canvas calls it every frame for every rectangle, parents first.
  void relayout();

 private:
  Rect parentRect() const;
  Vec2 referencePoint() const;
  /// Takes the reference point as it is now, without moving the object (first use, new parent).
  void bindReference() const;
  void ensureBound() const;

  Vec2 anchorMin_{0.5f, 0.5f};
  Vec2 anchorMax_{0.5f, 0.5f};
  Vec2 pivot_{0.5f, 0.5f};
  Vec2 sizeDelta_{100, 100};
  // The reference point the local position was last measured from, and under which parent.
  mutable Vec2 reference_{};
  mutable const SceneObject* referenceParent_ = nullptr;
  mutable bool referenceBound_ = false;
};

}  // namespace cf
