/*
 * Bakes a TrueType file into one coverage atlas with per-glyph boxes and advances, then turns
 * UTF-8 text into quads that refer to that atlas. Font::load has to succeed before layoutText
 * gives any output, since loaded() looks at the glyph table, which is filled only after packing
 * worked. Layout first splits the text into byte ranges and then walks each range again to place
 * glyphs. Both passes decode with nextCodepoint and look up with Font::glyph, so measured and
 * drawn widths agree. All of this runs in baked pixels; the scale to the requested size is applied
 * only to the results.
 */
#include "platform/render/text_layout.h"

#include <algorithm>
#include <cstdlib>

#include <stb_truetype.h>

#include "platform/core/checked_file.h"

namespace cf {
namespace {

// The most bytes read of a font file: DejaVu Sans is 740 kB.
constexpr std::size_t kMaxFontFileBytes = 64u << 20;

constexpr char32_t kFirst = 32;
constexpr char32_t kLast = 255;

}  // namespace

std::string Font::defaultPath() {
  // A variable that is set but empty counts as not set.
  if (const char* env = std::getenv("CUPFALL_FONT"); env && *env) return env;
  return "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
}

bool Font::load(const std::string& path, float pixelHeight, std::string* error) {
  auto fail = [&](std::string why) {
    if (error) *error = std::move(why);
    return false;
  };
  FileRead read = readWholeFile(path, kMaxFontFileBytes);
  if (read.status == FileRead::Status::Missing) {
    return fail("font not found: " + path +
                " (install the fonts-dejavu-core package or set CUPFALL_FONT to a .ttf file)");
  }
  if (!read.ok()) return fail("font " + read.message(path));
  // stb keeps a pointer into these bytes, so they must outlive every use of `info` below.
  std::vector<unsigned char> data(read.bytes.begin(), read.bytes.end());
  stbtt_fontinfo info;
  if (data.empty() ||
      !stbtt_InitFont(&info, data.data(), stbtt_GetFontOffsetForIndex(data.data(), 0))) {
    return fail("not a TrueType font: " + path);
  }

  // Pack with 2x horizontal oversampling: scaled-down text stays smooth.
  const int count = static_cast<int>(kLast - kFirst + 1);
  std::vector<stbtt_packedchar> packed(static_cast<std::size_t>(count));
  int width = 1024, height = 512;
  bool ok = false;
  // Tries heights of 512, 1024, 2048 and 4096 at a fixed width until all glyphs fit.
  for (int attempt = 0; attempt < 4 && !ok; ++attempt) {
    // Each try needs a zeroed atlas of the new size, free of glyphs from the try before.
    atlas_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    stbtt_pack_context pc;
    if (!stbtt_PackBegin(&pc, atlas_.data(), width, height, 0, 1, nullptr)) break;
    stbtt_PackSetOversampling(&pc, 2, 1);
    ok = stbtt_PackFontRange(&pc, data.data(), 0, pixelHeight, static_cast<int>(kFirst), count,
                             packed.data()) != 0;
    stbtt_PackEnd(&pc);
    // Doubled only after a failure, so on success `height` still matches the atlas and the
    // coordinates derived from it.
    if (!ok) height *= 2;
  }
  if (!ok) return fail("could not bake the font atlas for " + path);

  int ascent = 0, descent = 0, gap = 0;
  stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);
  float scale = stbtt_ScaleForPixelHeight(&info, pixelHeight);
  pixelHeight_ = pixelHeight;
  ascent_ = static_cast<float>(ascent) * scale;
  // stb gives the descent as a negative number; it is stored positive. The scale makes ascent plus
  // descent equal `pixelHeight`, so the line height exceeds that by the scaled gap.
  descent_ = static_cast<float>(-descent) * scale;
  lineHeight_ = static_cast<float>(ascent - descent + gap) * scale;
  atlasWidth_ = width;
  atlasHeight_ = height;
  first_ = kFirst;
  glyphs_.assign(static_cast<std::size_t>(count), {});
  for (int i = 0; i < count; ++i) {
    stbtt_aligned_quad q;
    // The pen restarts at zero for each glyph, because GetPackedQuad advances it and the stored
    // corners must be relative to the pen.
    float x = 0, y = 0;
    stbtt_GetPackedQuad(packed.data(), width, height, i, &x, &y, &q, 0);
    Glyph& g = glyphs_[static_cast<std::size_t>(i)];
    // stb's quads are y down; ours are y up.
    g.x0 = q.x0;
    g.x1 = q.x1;
    // Negating y swaps top and bottom: -40 to 10 becomes -10 to 40. The v pair is swapped too, so
    // v0 stays with the bottom edge.
    g.y0 = -q.y1;
    g.y1 = -q.y0;
    g.u0 = q.s0;
    g.u1 = q.s1;
    g.v0 = q.t1;
    g.v1 = q.t0;
    g.advance = packed[static_cast<std::size_t>(i)].xadvance;
  }
  return true;
}

const Glyph& Font::glyph(char32_t codepoint) const {
  static const Glyph kNone{};
  if (glyphs_.empty()) return kNone;
  // The lower bound is tested first, as the unsigned subtraction would wrap below it. A broken
  // sequence (U+FFFD) also ends up as '?'.
  if (codepoint < first_ || codepoint - first_ >= glyphs_.size()) codepoint = U'?';
  return glyphs_[codepoint - first_];
}

// Needs i < s.size(). Every path moves `i` on by at least one byte, which is what ends the
// callers' loops.
char32_t nextCodepoint(std::string_view s, std::size_t& i) {
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = byte(i);
  int extra = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : -1;
  // A sequence cut off by the end of the text is broken: a three-byte lead at index 4 of 6 bytes
  // gives 4 + 2 >= 6. Only one byte is skipped, so decoding resumes at the next.
  if (extra < 0 || i + static_cast<std::size_t>(extra) >= s.size() + (extra == 0 ? 1 : 0)) {
    ++i;
    return 0xFFFD;
  }
  // Strips the length bits of the lead byte. E2 82 AC: E2 leaves 2, then 2 * 64 + 2 = 130, then
  // 130 * 64 + 44 = 8364, which is U+20AC.
  char32_t cp = extra == 0 ? c : c & (0x3F >> extra);
  for (int k = 1; k <= extra; ++k) {
    unsigned char cc = byte(i + static_cast<std::size_t>(k));
    if ((cc & 0xC0) != 0x80) {
      ++i;
      return 0xFFFD;
    }
    cp = (cp << 6) | (cc & 0x3F);
  }
  i += static_cast<std::size_t>(extra) + 1;
  return cp;
}

namespace {

struct Line {
  std::size_t begin = 0, end = 0;  // byte range
  float width = 0;
};

float advanceOf(const Font& font, std::string_view text, std::size_t begin, std::size_t end) {
  float w = 0;
  for (std::size_t i = begin; i < end;)
    w += font.glyph(nextCodepoint(text, i)).advance;
  return w;
}

// Splits into lines at '\n' and, with a wrap width, at the last space that fits.
void splitLines(const Font& font, std::string_view text, float wrapPixels,
                std::vector<Line>& lines) {
  lines.clear();
  std::size_t start = 0;
  // `<=` lets text that ends in '\n' produce a last, empty line.
  while (start <= text.size()) {
    std::size_t nl = text.find('\n', start);
    std::size_t stop = nl == std::string_view::npos ? text.size() : nl;
    std::size_t lineStart = start;
    if (wrapPixels > 0) {
      float width = 0;
      std::size_t lastSpace = std::string_view::npos;
      for (std::size_t i = lineStart; i < stop;) {
        std::size_t at = i;
        char32_t cp = nextCodepoint(text, i);
        if (cp == U' ') lastSpace = at;
        width += font.glyph(cp).advance;
        // A word without a space before it stays whole and runs over. With 10-pixel glyphs and a
        // limit of 50, "aaa bbb" overflows at its sixth character, so the line ends at index 3 and
        // reading goes back to index 4; the space belongs to neither line.
        if (width > wrapPixels && lastSpace != std::string_view::npos && lastSpace > lineStart) {
          lines.push_back({lineStart, lastSpace, advanceOf(font, text, lineStart, lastSpace)});
          lineStart = lastSpace + 1;
          i = lineStart;
          width = 0;
          lastSpace = std::string_view::npos;
        }
      }
    }
    lines.push_back({lineStart, stop, advanceOf(font, text, lineStart, stop)});
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
}

}  // namespace

void layoutText(const Font& font, std::string_view text, const TextStyle& style, TextLayout& out) {
  out.quads.clear();
  out.size = {};
  out.lines = 0;
  if (!font.loaded() || text.empty()) return;
  // Layout units per baked pixel: size 25 from a 64-pixel bake gives about 0.39. The wrap width is
  // divided by it to be compared with baked advances.
  const float scale = style.size / font.pixelHeight();
  static thread_local std::vector<Line> lines;
  splitLines(font, text, style.wrapWidth / scale, lines);

  const float lineHeight = font.lineHeight();
  const float blockHeight = lineHeight * static_cast<float>(lines.size());
  float top = 0;  // the block's top edge, in baked pixels
  // y points up and the anchor is at 0, so three lines of 64 pixels start at 0, 96 or 192.
  switch (style.verticalAlign) {
    case TextVAlign::Top:
      top = 0;
      break;
    case TextVAlign::Middle:
      top = blockHeight * 0.5f;
      break;
    case TextVAlign::Bottom:
      top = blockHeight;
      break;
  }
  float widest = 0;
  for (std::size_t l = 0; l < lines.size(); ++l) {
    const Line& line = lines[l];
    widest = std::max(widest, line.width);
    float pen = style.align == TextHAlign::Left     ? 0
                : style.align == TextHAlign::Center ? -line.width * 0.5f
                                                    : -line.width;
    // Centre the glyphs in the line box: half the leading above, half below.
    float baseline = top - static_cast<float>(l) * lineHeight -
                     (lineHeight - font.ascent() - font.descent()) * 0.5f - font.ascent();
    for (std::size_t i = line.begin; i < line.end;) {
      const Glyph& g = font.glyph(nextCodepoint(text, i));
      // A glyph without area, such as a space, adds no quad but still moves the pen.
      if (g.x1 > g.x0 && g.y1 > g.y0) {
        out.quads.push_back({{(pen + g.x0) * scale, (baseline + g.y0) * scale},
                             {(pen + g.x1) * scale, (baseline + g.y1) * scale},
                             {g.u0, g.v0},
                             {g.u1, g.v1}});
      }
      pen += g.advance;
    }
  }
  out.size = {widest * scale, blockHeight * scale};
  out.lines = static_cast<int>(lines.size());
}

}  // namespace cf
