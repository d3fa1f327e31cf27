#include "services/events_manager.h"

#include "platform/core/scene_object.h"
#include "platform/core/trace.h"
#include "platform/core/world.h"

namespace Vantora {

void EventsManager::OnCreate() {
  // A later copy of the service removes itself.
  if (!claimInstance()) object().removeComponent(*this);
}

void EventsManager::TryStage(int stageNum) {
  if (!isAnalyticsReady) return;
  cf::trace(world(), "analytics",
            {{"name", std::string("Try")}, {"Stage", "Stage " + std::to_string(stageNum)}});
}

void EventsManager::ClearStage(int stageNum) {
  if (!isAnalyticsReady) return;
  cf::trace(world(), "analytics",
            {{"name", std::string("Clear")}, {"Stage", "Stage " + std::to_string(stageNum)}});
}

}  // namespace Vantora
