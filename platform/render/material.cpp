/*
 * Keeps a material's colours as a short list of name and value pairs, searched from the front, and
 * builds shared handles and colour tweens on top of it. A material starts with its "_Color" entry,
 * and further properties are appended when first set.
 */
#include "platform/render/material.h"

#include <algorithm>
#include <cmath>

namespace cf {

Material::Material(std::string name, Color color) : name_(std::move(name)) {
  colors_.emplace_back(std::string(kColorProperty), color);
}

void Material::setColor(std::string_view property, Color color) {
  // Raised before the search so that both ways out count, even when the same colour is written
  // again.
  ++version_;
  for (auto& [name, value] : colors_) {
    if (name == property) {
      value = color;
      return;
    }
  }
  colors_.emplace_back(std::string(property), color);
}

Color Material::color(std::string_view property) const {
  for (const auto& [name, value] : colors_) {
    if (name == property) return value;
  }
  if (property == kColorProperty || property == kTintColorProperty) return Color::white();
  return Color::black();
}

bool Material::hasColor(std::string_view property) const {
  return std::any_of(colors_.begin(), colors_.end(),
                     [&](const auto& entry) { return entry.first == property; });
}

MaterialRef makeMaterial(std::string name, Color color, Shading shading, BlendMode blend) {
  auto m = std::make_shared<Material>(std::move(name), color);
  m->shading = shading;
  m->blend = blend;
  return m;
}

Rgba8 toRgba8(Color c) {
  auto channel = [](float v) {
    // Clamping comes first because the cast would wrap values out of range. 0.5 becomes 127.5 and
    // rounds to 128; 1.7 becomes 255.
    return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
  };
  return {channel(c.r), channel(c.g), channel(c.b), channel(c.a)};
}

Tween tweenMaterialColor(World& world, MaterialRef material, std::string property, Color to,
                         float duration) {
  // Both functions hold their own copies of the handle and the name, so neither depends on the
  // caller's variables.
  Accessor<Color> accessor{
      [material, property] { return material->color(property); },
      [material, property](const Color& c) { material->setColor(property, c); }};
  return tweenColor(world, nullptr, std::move(accessor), to, duration);
}

}  // namespace cf
