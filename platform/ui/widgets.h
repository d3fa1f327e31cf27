#pragma once
// The visible and clickable widgets. Each sits on an object that also carries a UiRect (its
// rectangle), under a UiCanvas. Like any component they follow their object's activation: an
// inactive object (or a disabled widget) is neither drawn nor clicked.
//
// Draw order is hierarchy order: a parent before its children, children in sibling order, so a
// later sibling is drawn over an earlier one and wins the pointer.

#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/fresh_on_copy.h"
#include "platform/core/math.h"
#include "platform/core/signal.h"
#include "platform/ui/rect.h"

namespace cf {

/// Multiplies the alpha of everything drawn at and below its object; groups inside groups
/// multiply. `interactable` false makes the buttons below refuse clicks (they still take the
/// pointer, so nothing behind them is pressed).
class UiAlphaGroup : public ComponentOf<UiAlphaGroup> {
 public:
  /// 0 (invisible) to 1 (as drawn); kept within 0..1.
  float alpha() const { return alpha_; }
  /// Clamped to 0..1.
  void setAlpha(float alpha);
  bool interactable = true;

 private:
  float alpha_ = 1;
};

/// The product of the alpha of every enabled UiAlphaGroup from `object` up to the root.
float inheritedAlpha(const SceneObject& object);
/// False when an enabled UiAlphaGroup at or above `object` is not interactable.
bool inheritedInteractable(const SceneObject& object);

/// How a filled image shows part of itself.
enum class FillMethod {
  Horizontal,  // origin 0: grows from the left edge, 1: from the right
  Vertical,    // origin 0: grows from the bottom edge, 1: from the top
  Radial360,   // a sweep about the centre; origin 0 bottom, 1 right, 2 top, 3 left
};

/// Pictures the game shows later under names chosen at run time (a row's flag): the window
/// rasterises them ahead, at every size up to `pixels` (a canvas unit per pixel, scaled like
/// the UI), so that the screen that first shows one costs its frame no rasterising.
class UiPreload : public ComponentOf<UiPreload> {
 public:
  std::vector<std::string> pictures;
  float pixels = 96;
};

/// A picture (or a plain rectangle) tinted by a colour, optionally filled part-way.
class UiImage : public ComponentOf<UiImage> {
 public:
  /// The picture's resource name (e.g. "ui/coin" for assets/ui/coin.svg); empty draws a plain
  /// rectangle.
  std::string picture;
  /// Multiplies the picture; alpha 1 is opaque.
  Color color = Color::white();
  /// Draw only the fill share of the picture (a fill bar).
  bool filled = false;
  FillMethod fillMethod = FillMethod::Horizontal;
  int fillOrigin = 0;
  /// Radial fills: sweep clockwise from the origin.
  bool fillClockwise = true;
  /// Takes the pointer like a button, so nothing behind it is pressed (a dimming layer).
  bool catchesPointer = false;
  /// Plain rectangles only: corner radius as a share of the shorter side (0 square corners,
  /// 0.5 fully round ends).
  float cornerRadius = 0;
  /// Plain rectangles only: a soft shadow below the shape.
  bool shadow = false;

  /// The shown share, 0..1; only used when `filled`.
  float fillAmount() const { return fillAmount_; }
  /// Kept within 0..1.
  void setFillAmount(float amount);

  /// The part of the rectangle `full` that is drawn, and the matching share of the picture
  /// (uv 0..1, v up). Linear fills cut the rectangle; a radial fill keeps the whole rectangle
  /// and the renderer sweeps it by fillAmount.
  void visiblePart(const Rect& full, Rect& part, Vec2& uvMin, Vec2& uvMax) const;

 private:
  float fillAmount_ = 1;
};

enum class TextAlign { Left, Center, Right };
enum class TextVerticalAlign { Top, Middle, Bottom };

/// A line (or lines, split at '\n') of text laid out inside the rectangle.
class UiText : public ComponentOf<UiText> {
 public:
  std::string text;
  /// Line height in canvas units (the canvas scale turns it into pixels).
  float fontSize = 36;
  Color color = Color::white();
  TextAlign align = TextAlign::Center;
  TextVerticalAlign verticalAlign = TextVerticalAlign::Middle;
  bool bold = false;
  /// A line wider than the rectangle is drawn smaller until it fits (a number that grows).
  bool shrinkToFit = false;
};

/// A rectangle that runs its click handlers when the pointer goes down and comes back up on
/// it (the press and the release both on this button, with no other widget taking the
/// pointer on top). Clicks are dispatched at the start of the frame, right after input.
class UiButton : public ComponentOf<UiButton> {
 public:
  /// False: the button takes the pointer but refuses clicks.
  bool interactable = true;
  /// Raised once per click; handlers run at the start of the frame, before OnUpdate. A handler
  /// whose subscription ends during a click (its owner gone) is not called; a copy of the
  /// button starts with no handlers.
  FreshOnCopy<Signal<>> onClick;

  /// Held down by the pointer right now (for a pressed look).
  bool pressed() const { return pressed_; }
  /// Runs the click handlers as a click would (for the developer panel and tests).
  void click();

  void OnDisable() override;

 private:
  friend class UiSystem;
  bool pressed_ = false;
};

/// Hears every press that begins on its rectangle without taking the pointer: the widgets under
/// and over it, and the game, get the press as if it were not there (a touch effect over the
/// whole screen). Presses are heard at the start of the frame, right after input.
class UiPressArea : public ComponentOf<UiPressArea> {
 public:
  UiPressArea() = default;
  /// A copy starts with no listeners.
  UiPressArea(const UiPressArea& other) : ComponentOf(other) {}

  /// Raised once per press on the rectangle, with the press position in screen pixels (origin
  /// bottom left, y up).
  Signal<Vec2> pressed;
};

}  // namespace cf
