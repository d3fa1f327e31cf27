/*
 * Draws a world into the window once per render() call: background and scene, then world pictures,
 * the UI and the optional developer panel. init() must succeed first, because it loads the fonts
 * and sets up GL before any texture is made. SVG pictures become textures through one cache,
 * shared by the UI, world pictures and the warm-up that fills it ahead of use. A screenshot
 * request is stored and served by a later render(), before the buffers are swapped.
 */
#include "platform/window/window_renderer.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>

#include "platform/core/log.h"
#include "platform/core/scene_object.h"
#include "platform/render/trail.h"
#include "platform/ui/canvas.h"
#include "platform/ui/picture_source.h"
#include "platform/ui/widgets.h"
#include "platform/ui/world_picture.h"
#include "platform/window/picture_raster.h"
#include "platform/window/screenshot.h"

namespace cf {

// An empty environment variable counts as unset.
std::string WindowRendererSettings::defaultBoldFontPath() {
  if (const char* env = std::getenv("CUPFALL_FONT_BOLD"); env && *env) return env;
  return "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
}

std::string WindowRendererSettings::defaultAssetsRoot() {
  if (const char* env = std::getenv("CUPFALL_ASSETS"); env && *env) return env;
  return "assets";
}

namespace {

// The atlas holds coverage; the shaders want white with coverage as alpha.
int uploadFont(GlRenderer& gl, const Font& font) {
  // Every byte starts at 255, and then only the alpha bytes are replaced by the atlas coverage.
  std::vector<std::uint8_t> rgba(font.atlas().size() * 4, 255);
  for (std::size_t i = 0; i < font.atlas().size(); ++i)
    rgba[i * 4 + 3] = font.atlas()[i];
  return gl.createTexture(font.atlasWidth(), font.atlasHeight(), rgba.data(), true);
}

// World pictures are rasterised at one size; mipmaps serve them at every distance.
constexpr float kWorldPicturePixels = 256;

// The counter has an arbitrary starting point, so only differences between two readings mean
// anything.
double seconds() {
  return static_cast<double>(SDL_GetPerformanceCounter()) /
         static_cast<double>(SDL_GetPerformanceFrequency());
}

}  // namespace

WindowRenderer::WindowRenderer(World& world, Window& window) : world_(world), window_(window) {
  // The check keeps a world that already has a trail system from getting a second one.
  if (!world.system<TrailSystem>()) world.addSystem<TrailSystem>(world);
}

WindowRenderer::~WindowRenderer() = default;

bool WindowRenderer::init(const WindowRendererSettings& settings, std::string* error) {
  settings_ = settings;
  if (!font_.load(settings.fontPath, 64, error)) return false;
  // Only the regular font and GL are required. A missing bold font or a panel that fails to start
  // is logged, and init() carries on without it.
  std::string boldError;
  if (!boldFont_.load(settings.boldFontPath, 64, &boldError))
    log::warning("bold texts use the regular font: " + boldError);
  if (!gl_.init(window_.api(), settings.gl, error)) return false;
  fontTexture_ = uploadFont(gl_, font_);
  boldFontTexture_ = boldFont_.loaded() ? uploadFont(gl_, boldFont_) : fontTexture_;
  if (settings.devPanel) {
    panel_.emplace();
    std::string panelError;
    if (!panel_->init(window_, &panelError)) {
      log::warning(panelError);
      // An empty panel_ is what makes render() skip the panel.
      panel_.reset();
    }
  }
  // Set last, so render() does nothing until a first init() has run to its end.
  ready_ = true;
  return true;
}

void WindowRenderer::requestScreenshot(std::string path, bool withPanel) {
  screenshotPath_ = std::move(path);
  screenshotWithPanel_ = withPanel;
  // Clearing the old result lets a caller tell a waiting request from a finished one. A new
  // request replaces one still waiting.
  screenshotResult_.reset();
  screenshotError_.clear();
}

int WindowRenderer::pictureTexture(const std::string& name, float pixels) {
  const int size = rasterSizeFor(pixels);
  // The size is part of the key, so one picture may have several textures: at 100 pixels, "star"
  // is stored as "star@128".
  const std::string key = name + "@" + std::to_string(size);
  auto it = pictures_.find(key);
  if (it != pictures_.end()) return it->second;
  int texture = 0;
  RasterPicture raster;
  std::string error;
  if (rasterizeSvg(pictureSourcePath(settings_.assetsRoot, name), size, raster, &error)) {
    texture = gl_.createTexture(raster.width, raster.height, raster.rgba.data(), true);
  } else {
    // Once per name and size. The scene load has checked that the file exists, so this is a
    // broken file: the picture is left out rather than drawn as a plain rectangle.
    log::error("picture '" + name + "' cannot be drawn: " + error);
  }
  // Failures are stored too, as 0, so a broken file is neither parsed nor logged again on each
  // frame.
  pictures_.emplace(key, texture);
  return texture;
}

// Makes the textures for preloaded names early, so that rasterising does not stall the frame in
// which a picture first appears.
void WindowRenderer::warmPictures() {
  // A new scene may bring new names; looking once a second costs a walk over the tree.
  const std::uint64_t frame = world_.time().frameCount;
  if (warmedAtFrame_ != 0 && frame < warmedAtFrame_ + 60) return;
  // Zero means no search has been made yet, so a search on frame 0 is recorded as frame 1.
  warmedAtFrame_ = std::max<std::uint64_t>(frame, 1);
  static thread_local std::vector<UiPreload*> preloads;
  preloads.clear();
  for (SceneObject* root : world_.roots())
    root->getComponentsInChildren(preloads, true);
  if (preloads.empty()) return;
  for (const UiPreload* preload : preloads) {
    float scale = 1;
    // The walk goes on to the root and each canvas overwrites the scale, so the outermost one
    // decides.
    for (const SceneObject* o = &preload->object(); o; o = o->parent()) {
      if (const auto* canvas = o->getComponent<UiCanvas>()) scale = canvas->scaleFactor();
    }
    // Popping in overshoots the size a little.
    const int largest = rasterSizeFor(preload->pixels * std::max(scale, 0.5f) * 1.3f);
    for (const std::string& name : preload->pictures) {
      // Holds the largest size warmed for this name, starting at 0. With 64 done and 256 wanted,
      // only 128 and 256 are requested.
      int& done = warmed_[name];
      for (int size = 16; size <= largest; size *= 2) {
        if (size > done) pictureTexture(name, static_cast<float>(size));
      }
      done = std::max(done, largest);
    }
  }
}

// Builds one quad per visible world picture from the camera in frame_, so buildRenderFrame must
// have run for this frame.
void WindowRenderer::gatherWorldPictures() {
  pictureVertices_.clear();
  pictureIndices_.clear();
  pictureRanges_.clear();
  static thread_local std::vector<WorldPicture*> found;
  found.clear();
  for (SceneObject* root : world_.roots())
    root->getComponentsInChildren(found);
  std::erase_if(found, [](const WorldPicture* p) { return !p->enabled() || p->color.a <= 0; });
  if (found.empty()) return;
  const Vec3 eye = frame_.camera.position;
  auto distance = [&](const WorldPicture* p) { return (p->object().position() - eye).length(); };
  // Blended quads must be drawn back to front within one sort order. The stable sort keeps equal
  // ones in the order they were found, so they do not swap between frames.
  std::stable_sort(found.begin(), found.end(), [&](const WorldPicture* a, const WorldPicture* b) {
    if (a->sortOrder != b->sortOrder) return a->sortOrder < b->sortOrder;
    return distance(a) > distance(b);  // far first
  });
  for (const WorldPicture* p : found) {
    const bool plain = p->picture.empty();
    const int texture =
        plain ? gl_.whiteTexture() : pictureTexture(p->picture, kWorldPicturePixels);
    // Skipping comes before a range is opened, so a picture that cannot be drawn leaves no trace
    // in the lists.
    if (texture == 0) continue;
    // Only neighbours in the sorted order share a range, because merging others would break the
    // back-to-front order.
    if (pictureRanges_.empty() || pictureRanges_.back().texture != texture) {
      pictureRanges_.push_back({texture, static_cast<std::uint32_t>(pictureIndices_.size()), 0});
    }
    Mat4 m = p->object().localToWorld();
    const Vec2 h = p->size * 0.5f;
    const Vec2 corners[4] = {{-h.x, -h.y}, {h.x, -h.y}, {h.x, h.y}, {-h.x, h.y}};
    const Vec2 uvs[4] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};  // the picture's top row first
    auto base = static_cast<std::uint32_t>(pictureVertices_.size());
    for (int i = 0; i < 4; ++i) {
      pictureVertices_.push_back({m.transformPoint({corners[i].x, corners[i].y, 0}),
                                  plain ? Vec2{0.5f, 0.5f} : uvs[i], p->color});
    }
    pictureIndices_.insert(pictureIndices_.end(),
                           {base, base + 1, base + 2, base, base + 2, base + 3});
    pictureRanges_.back().indexCount =
        static_cast<std::uint32_t>(pictureIndices_.size()) - pictureRanges_.back().firstIndex;
  }
}

void WindowRenderer::waitForGpu() {
  gl_.finish();
}

void WindowRenderer::takeScreenshot(Vec2 size) {
  const int w = static_cast<int>(size.x), h = static_cast<int>(size.y);
  screenshotResult_ = writePng(screenshotPath_, w, h, gl_.readPixels(w, h), &screenshotError_);
  // The empty path marks the request as served, whether or not the write succeeded; the outcome
  // stays in screenshotResult_.
  screenshotPath_.clear();
}

void WindowRenderer::render() {
  if (!ready_ || !drawing_) return;
  const double start = seconds();
  const Vec2 size = window_.drawableSize();
  // A waiting screenshot stays queued until the window has a size again.
  if (size.x <= 0 || size.y <= 0) return;  // minimised

  buildRenderFrame(world_, size.x / size.y, &font_, frame_);
  gl_.beginFrame(size, frame_.hasCamera ? frame_.clearColor : Color::black());
  if (frame_.hasCamera)
    gl_.drawBackground(frame_.clearColor, frame_.clearColorBottom, size.x / size.y);
  gl_.drawScene(frame_, fontTexture_);
  if (frame_.hasCamera) {
    gatherWorldPictures();
    gl_.drawWorldQuads(frame_, pictureVertices_, pictureIndices_, pictureRanges_);
  }

  warmPictures();
  if (const UiSystem* ui = world_.system<UiSystem>()) {
    uiItems_.clear();
    ui->drawList(uiItems_);
    ui_.clear();
    UiPaintContext ctx;
    ctx.font = &font_;
    // A null bold font makes the painter use the regular one.
    ctx.boldFont = boldFont_.loaded() ? &boldFont_ : nullptr;
    ctx.fontTexture = fontTexture_;
    ctx.boldFontTexture = boldFontTexture_;
    ctx.whiteTexture = gl_.whiteTexture();
    ctx.pictureTexture = [this](const std::string& name, float pixels) {
      return pictureTexture(name, pixels);
    };
    paintUi(uiItems_, ctx, ui_);
    gl_.drawUi(size, ui_.vertices, ui_.indices, ui_.ranges);
  }
  gl_.endFrame();

  // Taken before the panel is drawn, so the panel is not in the picture. It clears the path, which
  // keeps the second check below from writing the file again.
  if (!screenshotPath_.empty() && !screenshotWithPanel_) takeScreenshot(size);
  // Stops before the panel and the swap, so neither counts, though a screenshot taken just above
  // does.
  renderMs_ = static_cast<float>((seconds() - start) * 1000.0);
  if (panel_) panel_->draw(world_, gl_.stats(), renderMs_);
  if (!screenshotPath_.empty()) takeScreenshot(size);
  if (present_) window_.swap();
}

}  // namespace cf
