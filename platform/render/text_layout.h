#pragma once
// Fonts and text layout. A font is baked once into an 8-bit coverage atlas (stb_truetype); any
// size is drawn from that atlas by scaling, so one texture serves every label and UI text.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/math.h"

namespace cf {

enum class TextHAlign { Left, Center, Right };
enum class TextVAlign { Top, Middle, Bottom };

/// One baked glyph, in atlas pixels at the baked size; y up from the baseline.
struct Glyph {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // quad corners relative to the pen
  float u0 = 0, v0 = 0, u1 = 0, v1 = 0;  // atlas coordinates (v down)
  float advance = 0;
};

class Font {
 public:
  /// The font file used when none is given: $CUPFALL_FONT, else DejaVu Sans from
  /// fonts-dejavu-core.
  static std::string defaultPath();

  /// Bakes the printable ASCII and Latin-1 glyphs at `pixelHeight`. On failure returns false
  /// and says why in `error` (a missing file names the path and the package to install).
  bool load(const std::string& path, float pixelHeight = 64, std::string* error = nullptr);
  bool loaded() const { return !glyphs_.empty(); }

  float pixelHeight() const { return pixelHeight_; }
  float ascent() const { return ascent_; }    // pixels above the baseline at the baked size
  float descent() const { return descent_; }  // pixels below the baseline (positive)
  float lineHeight() const { return lineHeight_; }
  /// The glyph of a code point, or of '?' for one not baked.
  const Glyph& glyph(char32_t codepoint) const;

  int atlasWidth() const { return atlasWidth_; }
  int atlasHeight() const { return atlasHeight_; }
  /// Coverage bytes, row by row from the top.
  const std::vector<std::uint8_t>& atlas() const { return atlas_; }

 private:
  float pixelHeight_ = 0, ascent_ = 0, descent_ = 0, lineHeight_ = 0;
  int atlasWidth_ = 0, atlasHeight_ = 0;
  char32_t first_ = 32;
  std::vector<Glyph> glyphs_;  // code points first_ .. first_ + size - 1
  std::vector<std::uint8_t> atlas_;
};

/// One glyph quad of laid-out text, in layout units (y up).
struct TextQuad {
  Vec2 min, max;      // corners: bottom left, top right
  Vec2 uvMin, uvMax;  // atlas coordinates of `min` and `max`
};

struct TextLayout {
  std::vector<TextQuad> quads;
  Vec2 size{};  // width of the widest line, height of all line boxes
  int lines = 0;
};

struct TextStyle {
  /// The height of a line box is `size` × the font's line height / pixel height.
  float size = 25;
  TextHAlign align = TextHAlign::Center;
  TextVAlign verticalAlign = TextVAlign::Middle;
  /// Lines longer than this break at spaces; 0 = no wrapping.
  float wrapWidth = 0;
};

/// Lays out UTF-8 text around the origin: the anchor is the left, centre or right of each line
/// and the top, middle or bottom of the block. '\n' starts a new line. Reuses `out`'s storage.
void layoutText(const Font& font, std::string_view utf8, const TextStyle& style, TextLayout& out);

/// The next code point of UTF-8 text (U+FFFD for a broken sequence); advances `i`.
char32_t nextCodepoint(std::string_view text, std::size_t& i);

}  // namespace cf
