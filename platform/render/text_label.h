#pragma once
// A 3D text label: text laid out in its object's local xy plane, facing -z (readable from the
// default camera), centred on the object by default.

#include <string>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/render/render_slot.h"
#include "platform/render/text_layout.h"

namespace cf {

class TextLabel : public ComponentOf<TextLabel> {
 public:
  TextLabel() = default;
  explicit TextLabel(std::string text) : text(std::move(text)) {}
  ~TextLabel() override;
  void OnEnable() override;
  void OnDisable() override;

  std::string text;
  /// In points; one point is `unitsPerPoint` world units before the object's scale.
  float fontSize = 25;
  Color color = Color::white();
  TextHAlign align = TextHAlign::Center;
  TextVAlign verticalAlign = TextVAlign::Middle;
  float unitsPerPoint = 0.04f;

 private:
  friend class RenderScene;
  RenderSlot slot_;
};

}  // namespace cf
