/*
 * Gives stage phases a readable name and finds a world's stage services, of which only the run is
 * created when absent.
 */
#include "model/stage_run.h"

#include "model/stage_facts.h"
#include "platform/core/world.h"

namespace cupfall {

const char* phaseName(StagePhase phase) {
  switch (phase) {
    case StagePhase::Ready:
      return "ready";
    case StagePhase::Pouring:
      return "pouring";
    case StagePhase::Settling:
      return "settling";
    case StagePhase::Failed:
      return "failed";
    case StagePhase::Cleared:
      return "cleared";
    case StagePhase::PayingOut:
      return "paying out";
  }
  return "?";
}

StageRun& stageRunOf(cf::World& world) {
  // The first call for a world creates its run; later calls return that same object.
  if (auto* run = world.service<StageRun>()) return *run;
  return world.emplaceService<StageRun>();
}

StageFacts* stageFactsOf(const cf::World& world) {
  return world.service<StageFacts>();
}

}  // namespace cupfall
