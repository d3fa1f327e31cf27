#pragma once
// Binds a button to one of the game's operations, by name, as the scene sets it:
// "onOffSettingPanel", "onOffAudioBtn", "onOffHapticBtn", "onNextBtn", "reloadScene" (the
// HUD's) and "OnFailStage" (the stage event hub's retry, with this button as its argument).

#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/fresh_on_copy.h"
#include "platform/core/subscription.h"

namespace cupfall {

class Hud;

class ButtonAction : public cf::ComponentOf<ButtonAction> {
 public:
  Hud* hud = nullptr;  // whose operation the button runs (scene, required)
  std::string action;

  /// The operation names a scene may bind.
  static const std::vector<std::string>& knownActions();

  void OnEnable() override;
  void OnDisable() override;
  /// Runs the bound operation.
  void run();

 private:
  cf::FreshOnCopy<cf::Subscription> click_;
};

}  // namespace cupfall
