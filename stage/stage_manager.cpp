#include "stage/stage_manager.h"

#include <algorithm>
#include <string>

#include "course/calc_brick.h"
#include "platform/core/scene_object.h"
#include "platform/core/trace.h"
#include "platform/core/world.h"
#include "platform/storage/key_value_store.h"
#include "presentation/cam_change.h"
#include "services/events_manager.h"
#include "stage/game_event_manager.h"
#include "stage/saved_keys.h"
#include "stage/saved_state.h"

namespace cupfall {

namespace {
cf::KeyValueStore& storeOf(const cf::Component& c) {
  // The app always provides a store; a world without one (a bare test) gets a memory store.
  if (auto* s = c.world().service<cf::KeyValueStore>()) return *s;
  return c.world().emplaceService<cf::KeyValueStore>();
}
}  // namespace

// ---------------------------------------------------------------- StageManager

void StageManager::OnCreate() {
  if (isTest) storeOf(*this).setInt(keys::kStageLevel, testStageNum);
  claimInstance();
  stageLevel = storeOf(*this).getInt(keys::kStageLevel, 0);
}

void StageManager::OnStart() {
  // 1. The first-launch report, once per installation.
  cf::KeyValueStore& store = storeOf(*this);
  if (store.getInt(keys::kClearZero, 0) == 0) {
    store.setInt(keys::kClearZero, keys::kClearZeroDone);
    store.save();
    if (auto* events = world().service<Vantora::EventsManager>()) events->ClearStage(0);
  }
  // 2.
  if (GameEventManager::instance) {
    GameEventManager::instance->resetStage.subscribe([this] { StageSetting(); }, this);
  }
  // 3.
  StageSetting();
}

void StageManager::UpStageLevel() {
  if (stageLevel < kMaxStageLevel) stageLevel += 1;
  storeOf(*this).setInt(keys::kStageLevel, stageLevel);
}

int StageManager::SectionCount(int level) {
  if (level >= 0 && level < static_cast<int>(fixStageLength.size())) {
    return fixStageLength[static_cast<std::size_t>(level)];
  }
  return world().random().range(drawnLengths[0], drawnLengths[1] + 1);
}

void StageManager::StageSetting() {
  stageLevel = storeOf(*this).getInt(keys::kStageLevel, 0);
  int n = SectionCount(stageLevel);
  if (auto* events = world().service<Vantora::EventsManager>()) events->TryStage(stageLevel + 1);
  BGSetting(n);
}

void StageManager::BGSetting(int _length) {
  std::vector<int> patterns;
  for (int i = 0; i < static_cast<int>(stageList.size()); ++i) {
    StageListController* section = stageList[static_cast<std::size_t>(i)];
    if (!section) continue;
    if (i < _length) {
      section->StageSetting(i);
      section->object().setActive(true);
      patterns.push_back(section->currentLevel);
      if (i == _length - 1) startRoutine(LastCamDelay(section), "LastCamDelay");
    } else {
      section->object().setActive(false);
    }
  }
  if (goal) goal->SetGoalPosition(_length - goal->fewestSections);
  cf::trace(world(), "stage_layout",
            {{"stage", stageLevel + 1},
             {"sections", _length},
             {"patterns", patterns},
             {"goal_y", goal ? static_cast<double>(goal->object().position().y) : 0.0}});
}

cf::Routine StageManager::LastCamDelay(StageListController* stage) {
  co_await wait;
  stage->LastBrick();
}

void StageManager::OffOtherStageList() {
  for (StageListController* section : stageList) {
    if (section) section->OffOtherStage();
  }
}

// ---------------------------------------------------------------- StageListController

void StageListController::OnStart() {
  if (GameEventManager::instance) {
    GameEventManager::instance->clearStage.subscribe([this] { ResetListController(); }, this);
  }
}

int StageListController::PatternCount() const {
  return std::max(object().childCount() - kFixedParts, 0);
}

int StageListController::ChoosePattern() {
  int stored = storeOf(*this).getInt(keys::kStageLevel, 0);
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
  int last = row->childCount() - 1;
  if (auto* cam = row->child(last)->getComponent<CamChange>()) cam->SetLastCam();
  for (int i = 0; i < last; ++i) {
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

// ---------------------------------------------------------------- GoalSet, StageNameSet

void GoalSet::SetGoalPosition(int stageLength) {
  stageLength = std::clamp(stageLength, 0, static_cast<int>(lengthPosY.size()) - 1);
  cf::Vec3 p = object().position();
  p.y = lengthPosY[static_cast<std::size_t>(stageLength)];
  object().setPosition(p);
}

void StageNameSet::OnStart() {
  cf::SceneObject& o = object();
  for (int i = StageListController::kFixedParts; i < o.childCount(); ++i)
    o.child(i)->setName("List " + std::to_string(i - StageListController::kFixedParts + 1));
}

}  // namespace cupfall
