/*
 * Builds tweens of UI and world picture properties from pairs of closures, one reading the current
 * value and one writing the next. Each function hands such a pair to a generic tween of the
 * component's world, with its object as the target. The closures keep a raw pointer to the
 * component, so it must stay at its address while the tween runs.
 */
#include "platform/ui/ui_tweens.h"

#include "platform/core/scene_object.h"
#include "platform/ui/rect.h"
#include "platform/ui/widgets.h"
#include "platform/ui/world_picture.h"

namespace cf {

namespace {

Accessor<Vec2> anchored(UiRect* r) {
  return {[r] { return r->anchoredPosition(); }, [r](const Vec2& v) { r->setAnchoredPosition(v); }};
}

// Works for any component with a public `color` member, which images, texts and world pictures
// share.
template <class W>
Accessor<Color> colorOf(W* w) {
  return {[w] { return w->color; }, [w](const Color& c) { w->color = c; }};
}

// Writes the alpha alone, leaving red, green and blue to other code. A colorTo on the same widget
// writes all four channels, so the two would overwrite each other's alpha.
template <class W>
Accessor<float> alphaOf(W* w) {
  return {[w] { return w->color.a; }, [w](const float& a) { w->color.a = a; }};
}

}  // namespace

Tween moveAnchoredTo(UiRect& rect, Vec2 to, float duration) {
  return tweenVec2(rect.world(), &rect.object(), anchored(&rect), to, duration);
}

Tween moveAnchoredYTo(UiRect& rect, float y, float duration) {
  UiRect* r = &rect;
  return tweenFloat(rect.world(), &rect.object(),
                    {[r] { return r->anchoredPosition().y; },
                     [r](const float& v) {
                       // x is read again at each write, so a change made to it by other code
                       // during the tween is kept.
                       r->setAnchoredPosition({r->anchoredPosition().x, v});
                     }},
                    y, duration);
}

Tween hopAnchoredTo(UiRect& rect, Vec2 to, float height, int hops, float duration) {
  return jumpVec2(rect.world(), &rect.object(), anchored(&rect), to, height, hops, duration);
}

Tween colorTo(UiImage& image, Color to, float duration) {
  return tweenColor(image.world(), &image.object(), colorOf(&image), to, duration);
}

Tween colorTo(UiText& text, Color to, float duration) {
  return tweenColor(text.world(), &text.object(), colorOf(&text), to, duration);
}

Tween colorTo(WorldPicture& picture, Color to, float duration) {
  return tweenColor(picture.world(), &picture.object(), colorOf(&picture), to, duration);
}

Tween fadeTo(UiImage& image, float alpha, float duration) {
  return tweenFloat(image.world(), &image.object(), alphaOf(&image), alpha, duration);
}

Tween fadeTo(UiAlphaGroup& group, float alpha, float duration) {
  UiAlphaGroup* g = &group;
  // The group's alpha is private, so both closures use its methods and the clamp applies to every
  // written value.
  return tweenFloat(group.world(), &group.object(),
                    {[g] { return g->alpha(); }, [g](const float& a) { g->setAlpha(a); }}, alpha,
                    duration);
}

Tween fillTo(UiImage& image, float amount, float duration) {
  UiImage* i = &image;
  return tweenFloat(image.world(), &image.object(),
                    {[i] { return i->fillAmount(); }, [i](const float& a) { i->setFillAmount(a); }},
                    amount, duration);
}

}  // namespace cf
