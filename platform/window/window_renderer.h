#pragma once
// The windowed backend's render phase: each frame it gathers the world's render components,
// draws the scene, the world pictures and the UI, takes a requested screenshot, draws the
// developer panel on top and shows the frame.
//
// Setup: open a Window, world.addSystem<WindowRenderer>(world, window), then init(). It adds a
// TrailSystem to the world if there is none.

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/world.h"
#include "platform/render/render_frame.h"
#include "platform/render/text_layout.h"
#include "platform/window/dev_panel.h"
#include "platform/window/gl_renderer.h"
#include "platform/window/ui_painter.h"
#include "platform/window/window.h"

namespace cf {

struct WindowRendererSettings {
  std::string fontPath = Font::defaultPath();
  /// Bold UI texts; $CUPFALL_FONT_BOLD, else DejaVu Sans Bold. Regular is used when missing.
  std::string boldFontPath = defaultBoldFontPath();
  /// Where pictures are found: <root>/<name>.svg. $CUPFALL_ASSETS, else "assets".
  std::string assetsRoot = defaultAssetsRoot();
  bool devPanel = true;
  /// Ball drawing and anti-aliasing.
  GlRendererOptions gl;

  static std::string defaultBoldFontPath();
  static std::string defaultAssetsRoot();
};

class WindowRenderer : public WorldSystem {
 public:
  WindowRenderer(World& world, Window& window);
  ~WindowRenderer() override;
  /// Loads the fonts and sets up GL; false with the reason (a missing font names its path).
  bool init(const WindowRendererSettings& settings, std::string* error);

  int systemOrder() const override { return 1000; }  // the last thing in a frame
  void render() override;

  /// Writes the next rendered frame to `path` as PNG; the developer panel is left out unless
  /// `withPanel`.
  void requestScreenshot(std::string path, bool withPanel = false);
  /// Empty while a screenshot is pending (or none was asked for); then whether it was written.
  std::optional<bool> screenshotResult() const { return screenshotResult_; }
  const std::string& screenshotError() const { return screenshotError_; }

  DevPanel* devPanel() { return panel_ ? &*panel_ : nullptr; }
  const RenderStats& stats() const { return gl_.stats(); }
  /// What smooths edges in this window.
  Antialiasing antialiasing() const { return gl_.antialiasing(); }
  /// The last frame gathered (for tests and benchmarks).
  const RenderFrame& lastFrame() const { return frame_; }
  /// CPU milliseconds the last render phase took, swap excluded.
  float renderMilliseconds() const { return renderMs_; }
  /// When false the frame is drawn but not shown.
  void setPresent(bool present) { present_ = present; }
  /// When false frames are neither drawn nor shown (a pending screenshot waits).
  void setDrawing(bool drawing) { drawing_ = drawing; }
  /// Blocks until the GPU finished the frame's work (a software renderer draws here), so that
  /// timing the frame times the drawing too.
  void waitForGpu();

 private:
  /// The picture rasterised for `pixels` on its longer side; 0 when it cannot be drawn.
  int pictureTexture(const std::string& name, float pixels);
  void gatherWorldPictures();
  /// Rasterises the pictures the scene's UiPreload components name, once each, at every size
  /// they may be shown at (a pop-in passes through the smaller ones).
  void warmPictures();

  World& world_;
  Window& window_;
  WindowRendererSettings settings_;
  GlRenderer gl_;
  Font font_, boldFont_;
  int fontTexture_ = 0, boldFontTexture_ = 0;
  std::optional<DevPanel> panel_;
  RenderFrame frame_;
  UiMesh ui_;
  std::vector<UiDrawItem> uiItems_;
  std::vector<GlyphVertex> pictureVertices_;
  std::vector<std::uint32_t> pictureIndices_;
  std::vector<TexturedRange> pictureRanges_;
  std::unordered_map<std::string, int> pictures_;  // "name@size" -> texture (0: broken)
  void takeScreenshot(Vec2 size);

  std::string screenshotPath_;
  bool screenshotWithPanel_ = false;
  std::optional<bool> screenshotResult_;
  std::string screenshotError_;
  float renderMs_ = 0;
  bool present_ = true;
  bool drawing_ = true;
  bool ready_ = false;
  std::uint64_t warmedAtFrame_ = 0;
  std::unordered_map<std::string, int> warmed_;  // picture -> largest raster size warmed
};

}  // namespace cf
