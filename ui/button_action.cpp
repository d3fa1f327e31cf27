#include "ui/button_action.h"

#include "platform/core/scene_object.h"
#include "platform/core/trace.h"
#include "platform/core/world.h"
#include "platform/ui/widgets.h"
#include "ui/ui_manager.h"

namespace cupfall {

const std::vector<std::string>& ButtonAction::knownActions() {
  static const std::vector<std::string> names = {
      "OnOffSettingPanel", "OnOffAudioBtn", "OnOffHapticBtn",   "OnNextBtn",
      "ReLoadSceneBtn",    "OnFailStage",   "CloseSettingPanel"};
  return names;
}

void ButtonAction::OnEnable() {
  if (auto* button = object().getComponent<cf::UiButton>()) {
    click_ = button->onClick.listen([this] { Run(); });
  }
}

void ButtonAction::OnDisable() {
  click_.reset();
}

void ButtonAction::Run() {
  cf::trace(world(), "button", {{"action", action}, {"object", object().name()}});
  UIManager* ui = hud;
  if (!ui) {
    return;
  } else if (action == "OnFailStage") {
    ui->OnRetry(&object());
  } else if (action == "OnOffSettingPanel") {
    ui->OnOffSettingPanel();
  } else if (action == "CloseSettingPanel") {
    ui->CloseSettingPanel();
  } else if (action == "OnOffAudioBtn") {
    ui->OnOffAudioBtn();
  } else if (action == "OnOffHapticBtn") {
    ui->OnOffHapticBtn();
  } else if (action == "OnNextBtn") {
    ui->OnNextBtn();
  } else if (action == "ReLoadSceneBtn") {
    ui->ReLoadSceneBtn();
  }
}

}  // namespace cupfall
