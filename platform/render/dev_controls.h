#pragma once
// Switches and readouts for the developer panel. Any code may register them; only the windowed
// backend draws them, so registering costs nothing in headless runs.

#include <functional>
#include <string>
#include <vector>

#include "platform/core/world.h"

namespace cf {

struct DevControl {
  enum class Kind { Toggle, Slider, Readout, Button, DrawnCount } kind = Kind::Readout;
  std::string label;
  std::function<bool()> getBool;
  std::function<void(bool)> setBool;
  std::function<float()> getFloat;
  std::function<void(float)> setFloat;
  float min = 0, max = 1;
  std::function<std::string()> text;
  std::function<void()> press;
  std::function<bool(const SceneObject&)> counts;  // which drawn objects a count takes
};

/// The mesh renderers of `world` whose objects a DrawnCount control takes.
int drawnCount(World& world, const DevControl& control);

class DevControls {
 public:
  /// The world's controls, made on first use (a world service).
  static DevControls& of(World& world);

  /// A check box; `get` is read every time the panel is drawn.
  void addToggle(std::string label, std::function<bool()> get, std::function<void(bool)> set);
  /// A line of text, asked for every time the panel is drawn.
  void addReadout(std::string label, std::function<std::string()> text);
  /// A button; `press` runs between frames, when the panel is drawn.
  void addButton(std::string label, std::function<void()> press);
  /// A count of the drawn objects `counts` takes (the application says what a ball is),
  /// made every time the panel is drawn.
  void addDrawnCount(std::string label, std::function<bool(const SceneObject&)> counts);
  /// Removes every control whose label starts with `prefix`.
  void removeByPrefix(const std::string& prefix);

  /// In the order they were added.
  const std::vector<DevControl>& controls() const { return controls_; }

 private:
  std::vector<DevControl> controls_;
};

}  // namespace cf
