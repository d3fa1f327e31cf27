#pragma once
// Materials: named colour properties shared by every object that draws with them.
//
// Shaders read three names: "_Color" (base colour), "_EmissionColor" (glow, added after
// lighting) and "_TintColor" (a multiplier, used by effect materials). Other names are kept so
// scene data can carry them, but nothing draws them. A property never set reads as its
// default: white for "_Color" and "_TintColor", black for "_EmissionColor" and anything else.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/tween.h"

namespace cf {

inline constexpr std::string_view kColorProperty = "_Color";
inline constexpr std::string_view kEmissionColorProperty = "_EmissionColor";
inline constexpr std::string_view kTintColorProperty = "_TintColor";

enum class Shading {
  Lit,    // base colour lit by the scene's light and ambient colour, plus emission
  Unlit,  // base colour as it is, plus emission
};

enum class BlendMode {
  Opaque,    // depth-tested and depth-written, drawn first
  Alpha,     // blended by alpha after the opaque pass, no depth writes
  Additive,  // added to what is behind, no depth writes (glows, effects)
};

class Material {
 public:
  explicit Material(std::string name = "Material", Color color = Color::white());

  const std::string& name() const { return name_; }

  /// Sets a colour property by its shader name.
  void setColor(std::string_view property, Color color);
  /// The property's colour, or its default when never set.
  Color color(std::string_view property) const;
  /// Shorthand for "_Color".
  void setColor(Color color) { setColor(kColorProperty, color); }
  Color color() const { return color(kColorProperty); }
  bool hasColor(std::string_view property) const;
  /// Every property set so far, in the order they were first set.
  const std::vector<std::pair<std::string, Color>>& colors() const { return colors_; }

  Shading shading = Shading::Lit;
  BlendMode blend = BlendMode::Opaque;

  /// Grows with every change, so a backend can skip uploading unchanged materials.
  std::uint64_t version() const { return version_; }

 private:
  std::string name_;
  std::vector<std::pair<std::string, Color>> colors_;
  std::uint64_t version_ = 1;
};

/// Materials are shared by handle: every renderer holding the same handle shows each change.
using MaterialRef = std::shared_ptr<Material>;

/// A new shared material.
MaterialRef makeMaterial(std::string name, Color color = Color::white(),
                         Shading shading = Shading::Lit, BlendMode blend = BlendMode::Opaque);

/// Colour in 8-bit RGBA, rounded, as the game's data stores colours.
struct Rgba8 {
  std::uint8_t r = 0, g = 0, b = 0, a = 255;
  bool operator==(const Rgba8&) const = default;
};
Rgba8 toRgba8(Color c);

/// Tweens one colour property of a material. The tween keeps the material alive while it runs;
/// it has no target object, so it lives until it completes or is killed. Combine with
/// setBlendable() so that several tweens of the same property add up.
Tween tweenMaterialColor(World& world, MaterialRef material, std::string property, Color to,
                         float duration);

}  // namespace cf
