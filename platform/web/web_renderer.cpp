/*
 * Draws a world into the page's canvas, one frame per call to render. Initialisation loads the
 * fonts, starts the GL renderer and uploads the glyph atlases; until it succeeds, render does
 * nothing. A frame goes from the background through the scene and world pictures to the UI, so
 * later layers cover earlier ones. World pictures and UI images share a cache of textures, filled
 * the first time a name is drawn. The vertex and item lists are members that are cleared and
 * refilled each frame.
 */
#include "platform/web/web_renderer.h"

#include <emscripten/emscripten.h>
#include <stb_image.h>

#include <algorithm>

#include "platform/core/log.h"
#include "platform/core/scene_object.h"
#include "platform/render/trail.h"
#include "platform/ui/canvas.h"
#include "platform/ui/world_picture.h"

namespace cf {

namespace {

// The atlas holds coverage; the shaders want white with coverage as alpha.
int uploadFont(GlRenderer& gl, const Font& font) {
  // Every byte starts at 255 and only each fourth one is replaced, so a coverage of 128 becomes
  // (255, 255, 255, 128).
  std::vector<std::uint8_t> rgba(font.atlas().size() * 4, 255);
  for (std::size_t i = 0; i < font.atlas().size(); ++i)
    rgba[i * 4 + 3] = font.atlas()[i];
  return gl.createTexture(font.atlasWidth(), font.atlasHeight(), rgba.data(), true);
}

}  // namespace

WebRenderer::WebRenderer(World& world, WebCanvas& canvas) : world_(world), canvas_(canvas) {
  // A world that already has a trail system keeps it; no second one is added.
  if (!world.system<TrailSystem>()) world.addSystem<TrailSystem>(world);
}

WebRenderer::~WebRenderer() = default;

bool WebRenderer::init(const WebRendererSettings& settings, std::string* error) {
  settings_ = settings;
  // Only the regular font is required. A bold font that fails to load costs a warning, and the
  // regular atlas stands in for it below. GL must be up before the atlases are uploaded.
  if (!font_.load(settings.fontPath, 64, error)) return false;
  std::string boldError;
  if (!boldFont_.load(settings.boldFontPath, 64, &boldError))
    log::warning("bold texts use the regular font: " + boldError);
  if (!gl_.init(GlApi::Es30, settings.gl, error)) return false;
  fontTexture_ = uploadFont(gl_, font_);
  boldFontTexture_ = boldFont_.loaded() ? uploadFont(gl_, boldFont_) : fontTexture_;
  ready_ = true;
  return true;
}

// One raster a picture, made at build time large enough for a phone's screen; mipmaps serve
// the smaller sizes.
int WebRenderer::pictureTexture(const std::string& name) {
  // Failures are cached too, as texture 0, so a missing file is neither read nor logged again on
  // later frames.
  auto it = pictures_.find(name);
  if (it != pictures_.end()) return it->second;
  int texture = 0;
  const std::string path = settings_.picturesRoot + "/" + name + ".png";
  int width = 0, height = 0, channels = 0;
  // The last argument forces four channels, so pictures without alpha still arrive as RGBA.
  if (stbi_uc* rgba = stbi_load(path.c_str(), &width, &height, &channels, 4)) {
    texture = gl_.createTexture(width, height, rgba, true);
    stbi_image_free(rgba);
  } else {
    // Once per name: the scene load has checked the source, so the page was built without it.
    log::error("picture '" + name + "' cannot be drawn: " + path + " is missing");
  }
  pictures_.emplace(name, texture);
  return texture;
}

// Collects the visible world pictures, sorts them and writes one quad each, grouped into index
// ranges by texture. It needs the camera position, so the frame must have been built first.
void WebRenderer::gatherWorldPictures() {
  pictureVertices_.clear();
  pictureIndices_.clear();
  pictureRanges_.clear();
  static std::vector<WorldPicture*> found;
  found.clear();
  for (SceneObject* root : world_.roots())
    root->getComponentsInChildren(found);
  std::erase_if(found, [](const WorldPicture* p) { return !p->enabled() || p->color.a <= 0; });
  if (found.empty()) return;
  const Vec3 eye = frame_.camera.position;
  auto distance = [&](const WorldPicture* p) { return (p->object().position() - eye).length(); };
  std::stable_sort(found.begin(), found.end(), [&](const WorldPicture* a, const WorldPicture* b) {
    if (a->sortOrder != b->sortOrder) return a->sortOrder < b->sortOrder;
    return distance(a) > distance(b);  // far first
  });
  for (const WorldPicture* p : found) {
    const bool plain = p->picture.empty();
    const int texture = plain ? gl_.whiteTexture() : pictureTexture(p->picture);
    // A picture that could not be loaded is skipped before it adds any vertices or a range.
    if (texture == 0) continue;
    // Only neighbours with the same texture share a range, since merging others would break the
    // sorted order. Textures A, A, B, A give three ranges, starting at indices 0, 12 and 18 with
    // 12, 6 and 6 indices.
    if (pictureRanges_.empty() || pictureRanges_.back().texture != texture) {
      pictureRanges_.push_back({texture, static_cast<std::uint32_t>(pictureIndices_.size()), 0});
    }
    Mat4 m = p->object().localToWorld();
    const Vec2 h = p->size * 0.5f;
    const Vec2 corners[4] = {{-h.x, -h.y}, {h.x, -h.y}, {h.x, h.y}, {-h.x, h.y}};
    const Vec2 uvs[4] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};  // the picture's top row first
    auto base = static_cast<std::uint32_t>(pictureVertices_.size());
    for (int i = 0; i < 4; ++i) {
      // A plain quad samples the middle of the white texture at all four corners, so its tint
      // alone gives the colour.
      pictureVertices_.push_back({m.transformPoint({corners[i].x, corners[i].y, 0}),
                                  plain ? Vec2{0.5f, 0.5f} : uvs[i], p->color});
    }
    pictureIndices_.insert(pictureIndices_.end(),
                           {base, base + 1, base + 2, base, base + 2, base + 3});
    pictureRanges_.back().indexCount =
        static_cast<std::uint32_t>(pictureIndices_.size()) - pictureRanges_.back().firstIndex;
  }
}

void WebRenderer::render() {
  if (!ready_) return;
  const double start = emscripten_get_now();
  // Refitting comes first so that the aspect ratio, viewport size and UI all use this frame's
  // canvas size.
  canvas_.fitToPage();
  const Vec2 size = canvas_.drawableSize();
  if (size.x <= 0 || size.y <= 0) return;

  buildRenderFrame(world_, size.x / size.y, &font_, frame_);
  // Without a camera the frame is cleared to black and gets no background or world pictures, but
  // the UI is still drawn.
  gl_.beginFrame(size, frame_.hasCamera ? frame_.clearColor : Color::black());
  if (frame_.hasCamera)
    gl_.drawBackground(frame_.clearColor, frame_.clearColorBottom, size.x / size.y);
  gl_.drawScene(frame_, fontTexture_);
  if (frame_.hasCamera) {
    gatherWorldPictures();
    gl_.drawWorldQuads(frame_, pictureVertices_, pictureIndices_, pictureRanges_);
  }

  if (const UiSystem* ui = world_.system<UiSystem>()) {
    uiItems_.clear();
    ui->drawList(uiItems_);
    ui_.clear();
    UiPaintContext ctx;
    ctx.font = &font_;
    ctx.boldFont = boldFont_.loaded() ? &boldFont_ : nullptr;
    ctx.fontTexture = fontTexture_;
    ctx.boldFontTexture = boldFontTexture_;
    ctx.whiteTexture = gl_.whiteTexture();
    // The requested size is ignored because each picture has a single raster, whatever size it is
    // shown at.
    ctx.pictureTexture = [this](const std::string& name, float) { return pictureTexture(name); };
    paintUi(uiItems_, ctx, ui_);
    gl_.drawUi(size, ui_.vertices, ui_.indices, ui_.ranges);
  }
  gl_.endFrame();
  // Counts the time spent inside this call; the GPU may still be working on the frame afterwards.
  renderMs_ = static_cast<float>(emscripten_get_now() - start);
}

}  // namespace cf
