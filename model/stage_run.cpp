#include "model/stage_run.h"

#include "model/stage_facts.h"
#include "platform/core/world.h"

namespace cupfall {

StageRun& stageRunOf(cf::World& world) {
  if (auto* run = world.service<StageRun>()) return *run;
  return world.emplaceService<StageRun>();
}

StageFacts* stageFactsOf(const cf::World& world) {
  return world.service<StageFacts>();
}

}  // namespace cupfall
