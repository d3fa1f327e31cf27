/*
 * Shows frame timings, render counts, the time scale and the registered dev controls in an ImGui
 * window laid over the finished frame. `init` has to succeed first; until then `draw` returns at
 * once and the toggle key is the one event that has an effect. `recordFrame` collects durations in
 * a ring, and `draw` rebuilds the window from current values, writing an edit straight back to the
 * world or the control it came from. `handleEvent` stands in front of the game's input and decides
 * which events the panel keeps.
 */
#include "platform/window/dev_panel.h"

#include <SDL.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <epoxy/gl.h>
#include <imgui.h>

#include <algorithm>
#include <string>

#include "platform/core/scene_object.h"
#include "platform/render/dev_controls.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/render_scene.h"

namespace cf {

DevPanel::DevPanel() = default;

// `ready_` is set at the end of a successful `init`, so a panel without a context has nothing to
// shut down. The backends go before the context because their shutdown still uses it.
DevPanel::~DevPanel() {
  if (!ready_) return;
  ImGui_ImplOpenGL3_Shutdown();
  ImGui_ImplSDL2_Shutdown();
  ImGui::DestroyContext();
}

bool DevPanel::init(Window& window, std::string* error) {
  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // no layout file next to the game
  ImGui::StyleColorsDark();
  if (!ImGui_ImplSDL2_InitForOpenGL(window.handle(), window.glContext()) ||
      !ImGui_ImplOpenGL3_Init(window.api() == GlApi::Es30 ? "#version 300 es"
                                                          : "#version 330 core")) {
    if (error) *error = "cannot set up the developer panel";
    ImGui::DestroyContext();
    return false;
  }
  // The backend probes desktop-only state on ES contexts; drop the errors it leaves.
  while (glGetError() != GL_NO_ERROR) {
  }
  ready_ = true;
  return true;
}

bool DevPanel::handleEvent(const SDL_Event& e) {
  // The toggle is checked before visibility so that it can also bring a hidden panel back. Repeats
  // are excluded, otherwise holding the key down would flip the panel on and off.
  if (e.type == SDL_KEYDOWN && !e.key.repeat &&
      (e.key.keysym.scancode == SDL_SCANCODE_F1 || e.key.keysym.scancode == SDL_SCANCODE_GRAVE)) {
    toggle();
    return true;
  }
  if (!ready_ || !visible_) return false;
  ImGui_ImplSDL2_ProcessEvent(&e);
  const ImGuiIO& io = ImGui::GetIO();
  // Left-button and motion events are settled by `pressOwner_`, which gets the kind of event along
  // with ImGui's wish for the mouse. Other buttons and the wheel, further down, follow that wish
  // alone.
  const bool leftButton = (e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP) &&
                          e.button.button == SDL_BUTTON_LEFT;
  if (leftButton || e.type == SDL_MOUSEMOTION) {
    const auto kind = e.type == SDL_MOUSEMOTION     ? PressOwner::Kind::Move
                      : e.type == SDL_MOUSEBUTTONUP ? PressOwner::Kind::Up
                                                    : PressOwner::Kind::Down;
    return pressOwner_.panelTakes(kind, io.WantCaptureMouse);
  }
  const bool pointer =
      e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP || e.type == SDL_MOUSEWHEEL;
  const bool key = e.type == SDL_KEYDOWN || e.type == SDL_KEYUP || e.type == SDL_TEXTINPUT;
  return (pointer && io.WantCaptureMouse) || (key && io.WantCaptureKeyboard);
}

void DevPanel::recordFrame(float seconds) {
  // Ring of 120 samples in milliseconds: 0.016 s is stored as 16. After slot 119 the cursor
  // returns to 0, so once the ring is full it points at the oldest sample.
  frameMs_[static_cast<std::size_t>(frameCursor_)] = seconds * 1000.0f;
  frameCursor_ = (frameCursor_ + 1) % static_cast<int>(frameMs_.size());
  framesSeen_ = std::min(framesSeen_ + 1, static_cast<int>(frameMs_.size()));
}

void DevPanel::draw(World& world, const RenderStats& stats, float renderMs) {
  if (!ready_ || !visible_) return;
  ImGui_ImplOpenGL3_NewFrame();
  ImGui_ImplSDL2_NewFrame();
  ImGui::NewFrame();
  ImGui::SetNextWindowPos({8, 8}, ImGuiCond_FirstUseEver);
  ImGui::SetNextWindowBgAlpha(0.85f);
  ImGui::Begin("Developer", &visible_, ImGuiWindowFlags_AlwaysAutoResize);

  float sum = 0, worst = 0;
  // Before the ring is full the samples fill slots 0 to `framesSeen_` - 1, so unused zeros don't
  // lower the mean. Afterwards the order is mixed, which a sum and a maximum don't mind.
  for (int i = 0; i < framesSeen_; ++i) {
    sum += frameMs_[static_cast<std::size_t>(i)];
    worst = std::max(worst, frameMs_[static_cast<std::size_t>(i)]);
  }
  const float mean = framesSeen_ ? sum / static_cast<float>(framesSeen_) : 0;
  ImGui::Text("frame %.2f ms (%.0f fps), worst %.2f ms", mean, mean > 0 ? 1000 / mean : 0, worst);
  // Passing the cursor as the offset makes the plot start at the oldest sample. The scale reaches
  // at least 33 ms, so small variations on fast frames stay small.
  ImGui::PlotLines("##frames", frameMs_.data(), static_cast<int>(frameMs_.size()), frameCursor_,
                   nullptr, 0, std::max(33.0f, worst), {260, 40});
  ImGui::Text("render %.2f ms, %d draw calls, %d triangles", renderMs, stats.drawCalls,
              stats.triangles);

  int spheres = 0;
  for (const MeshRenderer* r : RenderScene::of(world).meshRenderers()) {
    if (r->mesh == PrimitiveMesh::Sphere) ++spheres;
  }
  ImGui::Text("spheres %d, mesh draws %d", spheres, stats.meshDrawCalls);
  ImGui::Text("objects %zu, live components %zu", world.objectCount(), world.liveComponentCount());

  float scale = world.timeScale();
  if (ImGui::SliderFloat("time scale", &scale, 0, 4, "%.2f")) world.setTimeScale(scale);
  ImGui::SameLine();
  // Uses the value the slider may just have changed. Running again from 0 sets the scale to 1, not
  // to what it was before the stop.
  if (ImGui::SmallButton(scale == 0 ? "run" : "stop")) world.setTimeScale(scale == 0 ? 1 : 0);

  auto& controls = DevControls::of(world);
  if (!controls.controls().empty()) ImGui::Separator();
  int id = 0;
  for (const DevControl& c : controls.controls()) {
    // ImGui identifies widgets by label, so the running number keeps two controls with the same
    // label apart.
    ImGui::PushID(id++);
    switch (c.kind) {
      case DevControl::Kind::Toggle: {
        // A control may come without a getter or setter: it then shows the fallback value, and an
        // edit goes nowhere. The other kinds below follow the same rule.
        bool v = c.getBool ? c.getBool() : false;
        if (ImGui::Checkbox(c.label.c_str(), &v) && c.setBool) c.setBool(v);
        break;
      }
      case DevControl::Kind::Slider: {
        float v = c.getFloat ? c.getFloat() : 0;
        if (ImGui::SliderFloat(c.label.c_str(), &v, c.min, c.max) && c.setFloat) c.setFloat(v);
        break;
      }
      case DevControl::Kind::Readout:
        ImGui::Text("%s: %s", c.label.c_str(), c.text ? c.text().c_str() : "");
        break;
      case DevControl::Kind::DrawnCount:
        ImGui::Text("%s: %d", c.label.c_str(), drawnCount(world, c));
        break;
      case DevControl::Kind::Button:
        if (ImGui::Button(c.label.c_str()) && c.press) c.press();
        break;
    }
    ImGui::PopID();
  }
  ImGui::End();
  ImGui::Render();
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
  // Empties the error queue so that a later `glGetError` doesn't report something raised while the
  // panel was drawn.
  while (glGetError() != GL_NO_ERROR) {
  }
}

}  // namespace cf
