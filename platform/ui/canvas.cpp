/*
 * Fits canvases to the screen, routes pointer events to the widgets under them and flattens widget
 * trees into a list of draw items. A canvas joins the UiSystem's list when enabled and leaves it
 * when disabled. Each frame, beginFrame() lays everything out before it dispatches events, and
 * lateUpdate() lays out again. Hit testing and drawing walk the same object trees, parent before
 * child; hit testing reads the result backwards, so what is drawn last is hit first. Nested
 * canvases are reached through the tree of the outermost one, since canvases() returns top-level
 * canvases only.
 */
#include "platform/ui/canvas.h"

#include <algorithm>
#include <cmath>

#include "platform/core/log.h"
#include "platform/core/portable_math.h"
#include "platform/core/scene_object.h"

namespace cf {

// ---------------------------------------------------------------- UiCanvas

void UiCanvas::OnCreate() {
  if (!world().system<UiSystem>()) {
    // Static, so the warning appears once per process, not once per canvas or world.
    static bool warned = false;
    if (!warned) log::warning("ui: a canvas without a UiSystem is neither laid out nor drawn");
    warned = true;
  }
}

void UiCanvas::OnEnable() {
  if (UiSystem* ui = world().system<UiSystem>()) {
    ui->add(this);
    // Laid out at once, so sizes and positions fit the screen before the next beginFrame().
    layout(ui->screenSize());
  }
}

void UiCanvas::OnDisable() {
  if (UiSystem* ui = world().system<UiSystem>()) ui->remove(this);
}

float UiCanvas::scaleFor(Vec2 screen) const {
  // A size of zero or less has no usable logarithm. Returning 1 also keeps the division by the
  // scale in layout() valid.
  if (screen.x <= 0 || screen.y <= 0 || referenceResolution.x <= 0 || referenceResolution.y <= 0) {
    return 1;
  }
  // Blending the logarithms keeps the blend symmetric: twice as wide and half as tall at 0.5
  // gives scale 1, not 1.25.
  float w = portable::log2(screen.x / referenceResolution.x);
  float h = portable::log2(screen.y / referenceResolution.y);
  float m = std::clamp(matchHeight, 0.0f, 1.0f);
  float blended = portable::exp2(w + (h - w) * m);
  // On a 1080 × 960 screen with the 540 × 960 reference, w = 1 and h = 0, so a blend of 0.5 gives
  // 2^0.5, about 1.41. At that scale 960 reference units would need about 1358 pixels of height;
  // the minimum brings the scale down to 1.
  if (keepReferenceVisible) return std::min(blended, portable::exp2(std::min(w, h)));
  return blended;
}

Rect UiCanvas::localRect() const {
  return {size_ * -0.5f, size_};
}

bool UiCanvas::isTopLevel() const {
  for (const SceneObject* o = object().parent(); o; o = o->parent()) {
    if (o->getComponent<UiCanvas>()) return false;
  }
  return true;
}

namespace {

// Each rectangle is laid out before those below it. Objects without a UiRect are still descended
// through, so rectangles under them are reached too.
void relayoutTree(SceneObject& object) {
  for (SceneObject* child : object.children()) {
    if (UiRect* r = child->getComponent<UiRect>()) r->relayout();
    relayoutTree(*child);
  }
}

}  // namespace

void UiCanvas::layout(Vec2 screen) {
  SceneObject& o = object();
  if (isTopLevel()) {
    scale_ = scaleFor(screen);
    // A 1080 × 1920 screen at scale 2 gives a canvas of 540 × 960 units.
    size_ = screen * (1 / scale_);
    // The canvas object sits at the screen centre, scaled to pixels, so world positions of
    // widgets are screen pixels.
    Vec3 centre{screen.x * 0.5f, screen.y * 0.5f, 0};
    // Layout runs at least twice a frame, so the transform is written only where a value differs.
    if (!(o.position() == centre)) o.setPosition(centre);
    if (!(o.rotation() == Quat{})) o.setRotation(Quat{});
    Vec3 parentScale = o.parent() ? o.parent()->lossyScale() : Vec3{1, 1, 1};
    // Dividing by the parent's world scale cancels it: for scale 2 under a parent scaled by 4, the
    // local scale is 0.5 and the world scale is 2 again. A parent scale of 0 cannot be cancelled,
    // so the value is then used undivided.
    auto divide = [](float s, float by) { return by != 0 ? s / by : s; };
    Vec3 local{divide(scale_, parentScale.x), divide(scale_, parentScale.y),
               divide(1, parentScale.z)};
    if (!(o.localScale() == local)) o.setLocalScale(local);
  } else {
    // A canvas inside a canvas fills its parent's rectangle.
    const SceneObject* parent = o.parent();
    const UiRect* pr = parent ? parent->getComponent<UiRect>() : nullptr;
    // Without a UiRect on the parent there is nothing to fill, and the previous size stays.
    size_ = pr ? pr->size() : size_;
    if (const UiCanvas* outer = parent ? parent->getComponentInParent<UiCanvas>() : nullptr) {
      // Only recorded for scaleFactor(). The transform is not scaled here, because the outer
      // canvas's scale already reaches this object through the hierarchy.
      scale_ = outer->scaleFactor();
    }
  }
  relayoutTree(o);
}

// ---------------------------------------------------------------- UiSystem

UiSystem::UiSystem(World& world) : world_(world) {
  world_.provide<PointerBlocker>(this);
}

UiSystem::~UiSystem() {
  // Withdraws only its own registration, so a blocker provided later by something else stays in
  // place.
  if (world_.service<PointerBlocker>() == this) world_.provide<PointerBlocker>(nullptr);
}

Vec2 UiSystem::screenSize() const {
  if (const Input* in = findInput(world_)) return in->screenSize();
  return fallbackScreen_;
}

void UiSystem::add(UiCanvas* canvas) {
  // A canvas listed twice would be laid out and drawn twice.
  if (std::find(canvases_.begin(), canvases_.end(), canvas) == canvases_.end()) {
    canvases_.push_back(canvas);
  }
}

void UiSystem::remove(UiCanvas* canvas) {
  std::erase(canvases_, canvas);
}

std::vector<UiCanvas*> UiSystem::canvases() const {
  std::vector<UiCanvas*> out;
  for (UiCanvas* c : canvases_) {
    if (c->live() && c->isTopLevel()) out.push_back(c);
  }
  // The sort must be stable: canvases with equal sortOrder keep their registration order.
  // Disabling and enabling a canvas again moves it behind its equals in the list, so it draws on
  // top of them.
  std::stable_sort(out.begin(), out.end(), [](const UiCanvas* a, const UiCanvas* b) {
    return a->sortOrder < b->sortOrder;
  });
  return out;
}

void UiSystem::layoutAll() {
  Vec2 screen = screenSize();
  for (UiCanvas* c : canvases())
    c->layout(screen);
  // Remembered for layoutIfResized(). The initial (-1, -1) matches no real screen, so the first
  // query lays out even before any frame has run.
  laidOutFor_ = screen;
}

void UiSystem::layoutIfResized() {
  if (!(screenSize() == laidOutFor_)) layoutAll();
}

void UiSystem::beginFrame() {
  // Must come before the events, so presses are tested against rectangles for the current screen.
  layoutAll();
  const Input* in = findInput(world_);
  if (!in) return;
  for (const PointerEvent& e : in->events())
    dispatch(e);
}

void UiSystem::lateUpdate() {
  layoutAll();
}

void UiSystem::dispatch(const PointerEvent& e) {
  switch (e.kind) {
    case PointerEvent::Kind::Down: {
      // Press areas hear of the press before the button is looked up, so a listener that shows or
      // hides widgets affects which button is found.
      notifyPressAreas(e.position);
      UiButton* b = buttonAt(e.position);
      if (b && b->interactable && inheritedInteractable(b->object())) {
        pressed_ = b;
        b->pressed_ = true;
      }
      break;
    }
    case PointerEvent::Kind::Up: {
      UiButton* b = pressed_;
      if (!b) break;
      // The press is ended before click() runs, so whatever the click sets off finds no press in
      // progress.
      pressed_ = nullptr;
      b->pressed_ = false;
      // Released elsewhere (or on a widget now on top of it): no click.
      if (buttonAt(e.position) == b && b->interactable && inheritedInteractable(b->object())) {
        b->click();
      }
      break;
    }
    case PointerEvent::Kind::Move:
      break;
  }
}

namespace {

/// The object's rectangle and the matrix to screen pixels: its UiRect, or the canvas's own.
bool widgetGeometry(const SceneObject& o, Rect& rect, Mat4& toScreen) {
  // A UiRect wins over a canvas on the same object. With neither, the outputs stay untouched and
  // the result is false.
  if (const UiRect* r = o.getComponent<UiRect>()) {
    rect = r->localRect();
    toScreen = r->localToScreen();
    return true;
  }
  if (const UiCanvas* c = o.getComponent<UiCanvas>()) {
    rect = c->localRect();
    toScreen = o.localToWorld();
    return true;
  }
  return false;
}

// A live button counts even when it is not interactable, so it still covers whatever lies beneath
// it.
bool takesPointer(const SceneObject& o) {
  const UiButton* b = o.getComponent<UiButton>();
  if (b && b->live()) return true;
  const UiImage* i = o.getComponent<UiImage>();
  return i && i->live() && i->catchesPointer;
}

void collectTargets(const SceneObject& o, std::vector<const SceneObject*>& out) {
  // An inactive object ends the walk for its whole subtree.
  if (!o.activeInHierarchy()) return;
  if (takesPointer(o)) out.push_back(&o);
  for (const SceneObject* c : o.children())
    collectTargets(*c, out);
}

void collectPressAreas(const SceneObject& o, std::vector<UiPressArea*>& out) {
  if (!o.activeInHierarchy()) return;
  if (UiPressArea* area = o.getComponent<UiPressArea>(); area && area->live()) out.push_back(area);
  for (const SceneObject* c : o.children())
    collectPressAreas(*c, out);
}

}  // namespace

// Unlike the button lookup, this does not stop at the topmost hit: overlapping areas are all
// raised, even under a button. It does no layout of its own and relies on beginFrame() having done
// it.
void UiSystem::notifyPressAreas(Vec2 pixels) {
  std::vector<UiPressArea*> areas;
  for (UiCanvas* c : canvases())
    collectPressAreas(c->object(), areas);
  // Gathered first: a listener may show or hide other areas.
  for (UiPressArea* area : areas) {
    const UiRect* r = area->object().getComponent<UiRect>();
    if (r && r->containsScreenPoint(pixels)) area->pressed.raise(pixels);
  }
}

const SceneObject* UiSystem::pointerTargetAt(Vec2 pixels) const {
  // Lets a query made between frames, after a resize, see rectangles for the new screen size. The
  // cast is needed because layout changes the canvases while the query is const.
  const_cast<UiSystem*>(this)->layoutIfResized();
  std::vector<UiCanvas*> list = canvases();
  std::vector<const SceneObject*> targets;
  // Topmost first: the last canvas drawn, and in it the last widget drawn.
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    targets.clear();
    collectTargets((*it)->object(), targets);
    for (auto t = targets.rbegin(); t != targets.rend(); ++t) {
      const SceneObject& o = **t;
      // A target without a UiRect, such as an image on the canvas object itself, is passed over
      // and never takes the pointer.
      if (const UiRect* r = o.getComponent<UiRect>()) {
        if (r->containsScreenPoint(pixels)) return &o;
      }
    }
  }
  return nullptr;
}

UiButton* UiSystem::buttonAt(Vec2 pixels) const {
  const SceneObject* target = pointerTargetAt(pixels);
  if (!target) return nullptr;
  // Only the topmost target is examined. An image with catchesPointer lying over a button, even as
  // its child, therefore yields nullptr and not the button beneath.
  UiButton* b = target->getComponent<UiButton>();
  return b && b->live() ? b : nullptr;
}

bool UiSystem::blocksPointerAt(Vec2 pixels) const {
  return pointerTargetAt(pixels) != nullptr;
}

namespace {

void corners(const Mat4& m, const Rect& r, std::array<Vec2, 4>& out) {
  // For min (-10, -5) and size (20, 10) the order is (-10, -5), (10, -5), (10, 5), (-10, 5),
  // before the transform.
  const Vec2 local[4] = {
      r.min, {r.min.x + r.size.x, r.min.y}, r.max(), {r.min.x, r.min.y + r.size.y}};
  for (int i = 0; i < 4; ++i) {
    Vec3 p = m.transformPoint({local[i].x, local[i].y, 0});
    out[i] = {p.x, p.y};
  }
}

void collectDraws(const SceneObject& o, float parentAlpha, std::vector<UiDrawItem>& out) {
  if (!o.activeInHierarchy()) return;
  float alpha = parentAlpha;
  // Nested groups multiply: two groups at 0.5 give 0.25, and an image whose own alpha is 0.8 is
  // then drawn at 0.2.
  if (const UiAlphaGroup* g = o.getComponent<UiAlphaGroup>(); g && g->enabled()) {
    alpha *= g->alpha();
  }
  Rect rect;
  Mat4 toScreen;
  if (alpha > 0 && widgetGeometry(o, rect, toScreen)) {
    if (const UiImage* image = o.getComponent<UiImage>(); image && image->live()) {
      UiDrawItem item;
      item.kind = UiDrawItem::Kind::Image;
      item.object = &o;
      item.image = image;
      item.color = image->color;
      item.color.a *= alpha;
      Rect part;
      // The rectangle and the uv range are cut together, so a partly filled image shows the
      // matching share of its picture instead of a squeezed whole.
      image->visiblePart(rect, part, item.uvMin, item.uvMax);
      corners(toScreen, part, item.corners);
      if (item.color.a > 0 && part.size.x != 0 && part.size.y != 0) out.push_back(item);
    }
    // Added after the image, so on an object that has both the text is drawn over it.
    if (const UiText* text = o.getComponent<UiText>(); text && text->live()) {
      UiDrawItem item;
      item.kind = UiDrawItem::Kind::Text;
      item.object = &o;
      item.text = text;
      item.color = text->color;
      item.color.a *= alpha;
      corners(toScreen, rect, item.corners);
      // The length of the transformed local y axis: canvas scale times the object's own.
      item.fontPixels = text->fontSize * portable::hypot(toScreen.m[4], toScreen.m[5]);
      if (item.color.a > 0 && !text->text.empty()) out.push_back(item);
    }
  }
  // A transparent group hides its children too, whatever their own colours.
  if (alpha <= 0) return;
  for (const SceneObject* c : o.children())
    collectDraws(*c, alpha, out);
}

}  // namespace

// Items are appended and `out` is not cleared, so a caller that reuses the vector must empty it
// first.
void UiSystem::drawList(std::vector<UiDrawItem>& out) const {
  const_cast<UiSystem*>(this)->layoutIfResized();
  for (UiCanvas* c : canvases()) {
    // The walk starts at the canvas, so alpha groups on objects above it have to be multiplied in
    // here.
    float above = c->object().parent() ? inheritedAlpha(*c->object().parent()) : 1;
    collectDraws(c->object(), above, out);
  }
}

}  // namespace cf
