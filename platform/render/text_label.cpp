/*
 * Animates a label's colour through a getter and a setter that share one raw pointer to it.
 */
#include "platform/render/text_label.h"

#include "platform/core/scene_object.h"

namespace cf {

Tween tweenLabelColor(TextLabel& label, Color to, float duration) {
  TextLabel* l = &label;
  return tweenColor(label.world(), &label.object(),
                    {[l] { return l->color; }, [l](const Color& c) { l->color = c; }}, to,
                    duration);
}

}  // namespace cf
