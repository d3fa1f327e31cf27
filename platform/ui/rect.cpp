/*
 * Works out a widget's rectangle from its parent's and keeps the object's local position in step
 * with it. The reference point measured last is cached together with the parent it was measured
 * under, and the anchored position is the local position minus that cached point. Reading binds
 * the cache on first use or under a new parent, while relayout and setAnchoredPosition renew it
 * and move the object. Sizes recurse up through the parent rectangles.
 */
#include "platform/ui/rect.h"

#include <cmath>

#include "platform/core/scene_object.h"
#include "platform/ui/canvas.h"

namespace cf {

namespace {

Vec2 mul(Vec2 a, Vec2 b) {
  return {a.x * b.x, a.y * b.y};
}

}  // namespace

Rect UiRect::parentRect() const {
  const SceneObject* parent = object().parent();
  if (!parent) return {};
  if (const UiRect* r = parent->getComponent<UiRect>()) return r->localRect();
  if (const UiCanvas* c = parent->getComponent<UiCanvas>()) return c->localRect();
  return {};
}

Vec2 UiRect::referencePoint() const {
  Rect parent = parentRect();
  Vec2 low = parent.min + mul(parent.size, anchorMin_);
  Vec2 high = parent.min + mul(parent.size, anchorMax_);
  return low + mul(high - low, pivot_);
}

void UiRect::bindReference() const {
  reference_ = referencePoint();
  referenceParent_ = object().parent();
  referenceBound_ = true;
}

void UiRect::ensureBound() const {
  // A new parent (or a copy placed elsewhere) keeps the object where it was put: the anchored
  // position is measured afresh instead of moving the object.
  if (!referenceBound_ || referenceParent_ != object().parent()) bindReference();
}

Vec2 UiRect::anchoredPosition() const {
  ensureBound();
  Vec3 local = object().localPosition();
  return {local.x - reference_.x, local.y - reference_.y};
}

void UiRect::setAnchoredPosition(Vec2 position) {
  ensureBound();
  // The cached point may date from an older parent size or older anchors, so it is measured again
  // before the target is worked out.
  reference_ = referencePoint();
  Vec3 local = object().localPosition();
  Vec2 want = reference_ + position;
  if (local.x != want.x || local.y != want.y) object().setLocalPosition({want.x, want.y, local.z});
}

void UiRect::relayout() {
  ensureBound();
  Vec2 now = referencePoint();
  if (now == reference_) return;
  // Moving by the shift of the reference keeps the anchored position. Under a parent with pivot 0
  // that grows from 100 to 200 wide, centred anchors move the reference from 50 to 100, so x rises
  // by 50.
  Vec3 local = object().localPosition();
  object().setLocalPosition(
      {local.x + now.x - reference_.x, local.y + now.y - reference_.y, local.z});
  reference_ = now;
}

void UiRect::setAnchors(Vec2 min, Vec2 max) {
  // Must be read before the anchors change, while the cached reference still matches the local
  // position.
  Vec2 keep = anchoredPosition();
  anchorMin_ = min;
  anchorMax_ = max;
  setAnchoredPosition(keep);
}

void UiRect::setPivot(Vec2 pivot) {
  Vec2 keep = anchoredPosition();
  pivot_ = pivot;
  setAnchoredPosition(keep);
}

void UiRect::setSize(Vec2 size) {
  Rect parent = parentRect();
  // Solves size() for the delta: with a parent 400 wide and anchors at 0.25 and 0.75, a width of
  // 300 stores 300 - 200 = 100.
  sizeDelta_ = size - mul(parent.size, anchorMax_ - anchorMin_);
}

Vec2 UiRect::size() const {
  return mul(parentRect().size, anchorMax_ - anchorMin_) + sizeDelta_;
}

Rect UiRect::localRect() const {
  Vec2 s = size();
  return {Vec2{-pivot_.x * s.x, -pivot_.y * s.y}, s};
}

Mat4 UiRect::localToScreen() const {
  const SceneObject& o = object();
  // Where relayout would put the object, so answers are right before the next layout pass.
  Vec3 position = o.localPosition();
  Vec2 placed = referencePoint() + anchoredPosition();
  position.x = placed.x;
  position.y = placed.y;
  Mat4 local = Mat4::trs(position, o.localRotation(), o.localScale());
  const SceneObject* parent = o.parent();
  if (!parent) return local;
  // A UiRect parent answers with its own pending layout included; other parents, the canvas object
  // among them, give their world matrix.
  if (const UiRect* r = parent->getComponent<UiRect>()) return r->localToScreen() * local;
  return parent->localToWorld() * local;
}

void UiRect::screenCorners(Vec2 out[4]) const {
  Rect r = localRect();
  Mat4 m = localToScreen();
  const Vec2 local[4] = {
      r.min, {r.min.x + r.size.x, r.min.y}, r.max(), {r.min.x, r.min.y + r.size.y}};
  for (int i = 0; i < 4; ++i) {
    Vec3 p = m.transformPoint({local[i].x, local[i].y, 0});
    out[i] = {p.x, p.y};
  }
}

Rect UiRect::screenRect() const {
  Vec2 c[4];
  screenCorners(c);
  Vec2 lo = c[0], hi = c[0];
  for (const Vec2& p : c) {
    lo = {std::fmin(lo.x, p.x), std::fmin(lo.y, p.y)};
    hi = {std::fmax(hi.x, p.x), std::fmax(hi.y, p.y)};
  }
  return {lo, hi - lo};
}

bool UiRect::containsScreenPoint(Vec2 pixels) const {
  // Solve the plane's 2x2 part for the local point: UI lies in the x-y plane.
  Mat4 m = localToScreen();
  // Screen x is a * lx + b * ly + m[12] and screen y is c * lx + d * ly + m[13]; the lines below
  // invert that.
  float a = m.m[0], b = m.m[4], c = m.m[1], d = m.m[5];
  float det = a * d - b * c;
  if (std::fabs(det) < 1e-9f) return false;
  float px = pixels.x - m.m[12], py = pixels.y - m.m[13];
  Vec2 local{(d * px - b * py) / det, (-c * px + a * py) / det};
  return localRect().contains(local);
}

}  // namespace cf
