#include "course/course_section.h"

#include <algorithm>

#include "course/calc_brick.h"
#include "model/stage_run.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"

namespace cupfall {

// ---------------------------------------------------------------- StageListController

void StageListController::OnStart() {
  entered_ = stageRunOf(world()).entered.subscribe([this](StagePhase phase) {
    if (phase == StagePhase::Cleared) ResetListController();
  });
}

int StageListController::PatternCount() const {
  return std::max(object().childCount() - kFixedParts, 0);
}

int StageListController::ChoosePattern() {
  int stored = stageRunOf(world()).stageNumber();
  int patterns = PatternCount();
  if (stored < patterns) return stored + kFixedParts;
  // Past its patterns a section draws its own, never the same twice in a row.
  int among = std::max(patterns - drawLeavesOut, 1);
  if (among == 1) return kFixedParts;
  int p;
  do {
    p = kFixedParts + world().random().range(0, among);
  } while (p == currentLevel);
  return p;
}

void StageListController::PairBrickValues(cf::SceneObject& row) {
  if (row.childCount() < 5) return;
  cf::Random& random = world().random();
  for (int first : {0, 1}) {
    int v = random.range(2, 5);
    for (int index : {first, first + 2}) {
      if (auto* brick = row.child(index)->getComponent<CalcBrick>()) brick->SetCalcValue(v);
    }
  }
}

void StageListController::StageSetting(int _level) {
  sectionIndex = _level;
  cf::SceneObject& section = object();
  if (currentLevel != 0 && section.child(currentLevel))
    section.child(currentLevel)->setActive(false);
  currentLevel = ChoosePattern();
  cf::SceneObject* pattern = section.child(currentLevel);
  if (!pattern) return;
  if (cf::SceneObject* row = pattern->child(0)) {
    PairBrickValues(*row);
    for (int i = 0; i + 1 < row->childCount(); ++i) {
      if (auto* brick = row->child(i)->getComponent<CalcBrick>()) brick->SetCalcLevel(_level);
    }
  }
  pattern->setActive(true);
}

cf::SceneObject* StageListController::BrickRow() const {
  cf::SceneObject* pattern = object().child(currentLevel);
  return pattern ? pattern->child(0) : nullptr;
}

void StageListController::LastBrick() {
  isLast = true;
  cf::SceneObject* row = BrickRow();
  if (!row || row->childCount() == 0) return;
  markedLast.raise();
  for (int i = 0; i < row->childCount(); ++i) {
    if (auto* brick = row->child(i)->getComponent<CalcBrick>()) brick->SetLastBrick();
  }
}

void StageListController::OffOtherStage() {
  if (isLast || !object().activeSelf()) return;
  if (cf::SceneObject* pattern = object().child(currentLevel)) pattern->setActive(false);
}

void StageListController::ResetListController() {
  isLast = false;
}

}  // namespace cupfall
