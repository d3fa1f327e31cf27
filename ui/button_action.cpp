/*
 * Connects a click on the object's own UiButton to the HUD operation chosen by the action string.
 * The subscription is held from enable to disable. Each run is traced before the HUD is looked at,
 * so it shows in the trace even when no HUD is set.
 */
#include "ui/button_action.h"

#include "platform/core/scene_object.h"
#include "platform/core/trace.h"
#include "platform/core/world.h"
#include "platform/ui/widgets.h"
#include "ui/hud.h"

namespace cupfall {

// Kept in step by hand with the branches of run. Matching there is exact and case-sensitive, and a
// name without a branch is traced but does nothing.
const std::vector<std::string>& ButtonAction::knownActions() {
  static const std::vector<std::string> names = {
      "OnOffSettingPanel", "OnOffAudioBtn", "OnOffHapticBtn",   "OnNextBtn",
      "ReLoadSceneBtn",    "OnFailStage",   "CloseSettingPanel"};
  return names;
}

void ButtonAction::OnEnable() {
  if (auto* button = object().getComponent<cf::UiButton>()) {
    click_ = button->onClick.subscribe([this] { run(); });
  }
}

void ButtonAction::OnDisable() {
  click_.reset();
}

void ButtonAction::run() {
  cf::trace(world(), "button", {{"action", action}, {"object", object().name()}});
  Hud* ui = hud;
  if (!ui) {
    return;
  } else if (action == "OnFailStage") {
    ui->onRetry(&object());
  } else if (action == "OnOffSettingPanel") {
    ui->onOffSettingPanel();
  } else if (action == "CloseSettingPanel") {
    ui->closeSettingPanel();
  } else if (action == "OnOffAudioBtn") {
    ui->onOffAudioBtn();
  } else if (action == "OnOffHapticBtn") {
    ui->onOffHapticBtn();
  } else if (action == "OnNextBtn") {
    ui->onNextBtn();
  } else if (action == "ReLoadSceneBtn") {
    ui->reloadScene();
  }
}

}  // namespace cupfall
