#include "ui/tutorial_manager.h"

#include "platform/core/scene_object.h"
#include "stage/game_event_manager.h"

namespace cupfall {

void TutorialManager::OnStart() {
  if (GameEventManager::instance) {
    GameEventManager::instance->resetStage.subscribe([this] { ResetTutorial(); }, this);
  }
}

void TutorialManager::FirstTutorialOff() {
  if (firstTutorial) firstTutorial->setActive(false);
}

void TutorialManager::ResetTutorial() {
  if (firstTutorial) firstTutorial->setActive(true);
}

}  // namespace cupfall
