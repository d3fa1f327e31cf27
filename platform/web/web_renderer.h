#pragma once
// The browser backend's render phase: each frame it gathers the world's render components and
// draws the scene, the world pictures and the UI with the desktop's GL renderer on the page's
// WebGL2 context. Pictures were rasterised when the page was built (<root>/<name>.png); the
// browser shows the frame when the animation callback returns.
//
// Setup: open a WebCanvas, world.addSystem<WebRenderer>(world, canvas), then init(). It adds a
// TrailSystem to the world if there is none.

#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/world.h"
#include "platform/render/render_frame.h"
#include "platform/render/text_layout.h"
#include "platform/web/web_canvas.h"
#include "platform/window/gl_renderer.h"
#include "platform/window/ui_painter.h"

namespace cf {

struct WebRendererSettings {
  std::string fontPath = Font::defaultPath();
  std::string boldFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
  /// Where the rasterised pictures are: <root>/<name>.png.
  std::string picturesRoot = "/pictures";
  GlRendererOptions gl;
};

class WebRenderer : public WorldSystem {
 public:
  WebRenderer(World& world, WebCanvas& canvas);
  ~WebRenderer() override;
  /// Loads the fonts and sets up GL; false with the reason (a missing font names its path).
  bool init(const WebRendererSettings& settings, std::string* error);

  int systemOrder() const override { return 1000; }  // the last thing in a frame
  void render() override;

  const RenderStats& stats() const { return gl_.stats(); }
  /// CPU milliseconds the last render phase took.
  float renderMilliseconds() const { return renderMs_; }

 private:
  /// The picture's texture; 0 when it cannot be drawn.
  int pictureTexture(const std::string& name);
  void gatherWorldPictures();

  World& world_;
  WebCanvas& canvas_;
  WebRendererSettings settings_;
  GlRenderer gl_;
  Font font_, boldFont_;
  int fontTexture_ = 0, boldFontTexture_ = 0;
  RenderFrame frame_;
  UiMesh ui_;
  std::vector<UiDrawItem> uiItems_;
  std::vector<GlyphVertex> pictureVertices_;
  std::vector<std::uint32_t> pictureIndices_;
  std::vector<TexturedRange> pictureRanges_;
  std::unordered_map<std::string, int> pictures_;  // name -> texture (0: broken)
  float renderMs_ = 0;
  bool ready_ = false;
};

}  // namespace cf
