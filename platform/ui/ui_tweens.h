#pragma once
// Tweens of UI properties, in the style of the transform tweens of platform/core/tween.h.
// Each targets the widget's object: destroying the object kills them. The widget must outlive
// the tween (remove a widget only with its object).

#include "platform/core/tween.h"

namespace cf {

class UiRect;
class UiImage;
class UiText;
class UiAlphaGroup;
class WorldPicture;

/// Moves the anchored position to `to` (canvas units) over `duration` seconds.
Tween moveAnchoredTo(UiRect& rect, Vec2 to, float duration);
/// Moves only the anchored y (canvas units).
Tween moveAnchoredYTo(UiRect& rect, float y, float duration);
/// Moves the anchored position to `to` in `hops` hops `height` canvas units high (y up).
Tween hopAnchoredTo(UiRect& rect, Vec2 to, float height, int hops, float duration);
/// Tints the image to `to`.
Tween colorTo(UiImage& image, Color to, float duration);
/// Tints the text to `to`.
Tween colorTo(UiText& text, Color to, float duration);
/// Tints the world picture to `to`.
Tween colorTo(WorldPicture& picture, Color to, float duration);
/// Changes only the image's alpha (0..1).
Tween fadeTo(UiImage& image, float alpha, float duration);
/// Changes the group's alpha (0..1).
Tween fadeTo(UiAlphaGroup& group, float alpha, float duration);
/// Changes the image's fill amount (0..1).
Tween fillTo(UiImage& image, float amount, float duration);

}  // namespace cf
