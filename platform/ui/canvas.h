#pragma once
// Screen-space UI: the canvas that maps canvas units to pixels, and the UI system that lays
// canvases out, dispatches button clicks and hands the renderer a draw list.
//
// Scaling: a canvas is designed at a reference resolution (540 × 960, portrait). On a screen of
// W × H pixels its scale factor is
//   scale = 2 ^ lerp(log2(W / refW), log2(H / refH), matchHeight)
// so matchHeight 0 keeps the width fitting, 1 the height, and 0.5 (the default) splits the
// difference evenly in ratio terms. With `keepReferenceVisible` the scale never exceeds
// min(W / refW, H / refH), so the whole reference area fits on any window shape (a landscape
// window shrinks the HUD instead of letting it cover the course). The canvas rectangle is then (W,
// H) / scale canvas units; its object sits at the screen centre with scale `scale`, which makes
// every widget's world position its position in screen pixels (origin bottom left, y up).
//
// Setup: world.addSystem<Input>(...) and then world.addSystem<UiSystem>(world); put a UiCanvas
// on a root object (it needs no UiRect) and build widgets with UiRects under it. A canvas
// under another canvas is laid out and drawn as part of the outer one.

#include <array>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/ui/rect.h"
#include "platform/ui/widgets.h"

namespace cf {

class UiButton;

class UiCanvas : public ComponentOf<UiCanvas> {
 public:
  /// The resolution the layout is designed for, in pixels.
  Vec2 referenceResolution{540, 960};
  /// 0: match the width, 1: match the height, in between: a blend (see above).
  float matchHeight = 0.5f;
  /// Never scale beyond what keeps the whole reference area on screen.
  bool keepReferenceVisible = false;
  /// Canvases draw in ascending order (later ones on top); ties in the order they were enabled.
  int sortOrder = 0;

  void OnCreate() override;
  void OnEnable() override;
  void OnDisable() override;

  /// The scale factor for a screen of `screen` pixels.
  float scaleFor(Vec2 screen) const;
  /// The scale factor of the last layout.
  float scaleFactor() const { return scale_; }
  /// The canvas rectangle in canvas units, centred on the canvas object: the screen / scale.
  Rect localRect() const;
  /// True when no UiCanvas sits above this one (only such canvases place themselves).
  bool isTopLevel() const;
  /// Places the canvas on a screen of `screen` pixels and lays out every rectangle under it.
  void layout(Vec2 screen);

 private:
  float scale_ = 1;
  Vec2 size_{540, 960};  // canvas units
};

/// One thing to draw, in screen pixels. Items come in drawing order (back to front).
struct UiDrawItem {
  enum class Kind { Image, Text } kind = Kind::Image;
  const SceneObject* object = nullptr;
  /// Exactly one of these is set, by kind; read the remaining settings from it.
  const UiImage* image = nullptr;
  const UiText* text = nullptr;
  /// Corners in pixels (origin bottom left, y up): bottom-left, bottom-right, top-right,
  /// top-left, after rotation and scale. For a linear fill, the filled part only.
  std::array<Vec2, 4> corners{};
  /// The share of the picture the corners show (v up).
  Vec2 uvMin{0, 0}, uvMax{1, 1};
  /// The widget's colour with its alpha multiplied by the alpha groups above it.
  Color color = Color::white();
  /// Texts: line height in pixels (font size × canvas scale × the object's own scale).
  float fontPixels = 0;
};

/// Lays the canvases out, turns the pointer's presses into clicks and collects draw lists.
class UiSystem : public WorldSystem, public PointerBlocker {
 public:
  /// Registers itself as the world's PointerBlocker.
  explicit UiSystem(World& world);
  ~UiSystem() override;
  /// Right after Input (-100), so clicks run before any component of the frame.
  int systemOrder() const override { return -90; }
  /// Layout for the current screen, then clicks from this frame's pointer events.
  void beginFrame() override;
  /// Layout again, so the renderer sees this frame's moves.
  void lateUpdate() override;

  /// The screen size used when the world has no Input, in pixels.
  void setFallbackScreen(Vec2 pixels) { fallbackScreen_ = pixels; }
  /// The screen size in pixels (the Input's, else the fallback).
  Vec2 screenSize() const;
  /// Lays every canvas out now.
  void layoutAll();

  /// The topmost live widget that takes the pointer at `pixels`: a button, or an image with
  /// catchesPointer. nullptr when none.
  const SceneObject* pointerTargetAt(Vec2 pixels) const;
  /// The topmost button at `pixels` if it is the pointer target there, else nullptr.
  UiButton* buttonAt(Vec2 pixels) const;
  bool blocksPointerAt(Vec2 pixels) const override;

  /// Every visible widget of every live canvas, back to front, in screen pixels. Skips
  /// inactive objects, disabled widgets and fully transparent items. Pointers in the items
  /// stay valid until the scene changes.
  void drawList(std::vector<UiDrawItem>& out) const;

  /// Live canvases in drawing order.
  std::vector<UiCanvas*> canvases() const;

 private:
  friend class UiCanvas;
  friend class UiButton;
  void layoutIfResized();
  void add(UiCanvas* canvas);
  void remove(UiCanvas* canvas);
  void dispatch(const PointerEvent& event);
  /// Raises every live press area under `pixels`.
  void notifyPressAreas(Vec2 pixels);

  World& world_;
  std::vector<UiCanvas*> canvases_;  // in registration order
  Vec2 fallbackScreen_{540, 960};
  mutable Vec2 laidOutFor_{-1, -1};
  UiButton* pressed_ = nullptr;  // cleared by the button when it stops being live
};

}  // namespace cf
