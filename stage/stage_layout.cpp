#include "stage/stage_layout.h"

#include <algorithm>
#include <limits>
#include <string>

#include "course/brick.h"
#include "model/stage_run.h"
#include "platform/core/scene_object.h"
#include "platform/core/trace.h"
#include "platform/core/world.h"
#include "platform/storage/key_value_store.h"
#include "services/events_manager.h"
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

// ---------------------------------------------------------------- StageLayout

void StageLayout::OnCreate() {
  stageNumber = readStageNumber();
}

int StageLayout::readStageNumber() {
  if (isTest) storeOf(*this).setInt(keys::kStageLevel, testStageNum);
  return storeOf(*this).getInt(keys::kStageLevel, 0);
}

void StageLayout::OnStart() {
  // The first-launch report, once per installation.
  cf::KeyValueStore& store = storeOf(*this);
  if (store.getInt(keys::kClearZero, 0) == 0) {
    store.setInt(keys::kClearZero, keys::kClearZeroDone);
    store.save();
    if (auto* events = world().service<Vantora::EventsManager>()) events->ClearStage(0);
  }
  restarted_ = stageRunOf(world()).restarted.subscribe([this] { stageSetting(); });
  stageSetting();
}

void StageLayout::advanceStageNumber() {
  if (stageNumber < kMaxStageLevel) stageNumber += 1;
  storeOf(*this).setInt(keys::kStageLevel, stageNumber);
}

int StageLayout::sectionCount(int level) {
  if (level >= 0 && level < static_cast<int>(fixStageLength.size())) {
    return fixStageLength[static_cast<std::size_t>(level)];
  }
  return world().random().range(drawnLengths[0], drawnLengths[1] + 1);
}

int StageLayout::firstDrawnStage() const {
  int fewest = std::numeric_limits<int>::max();
  for (const CourseSection* section : stageList)
    if (section) fewest = std::min(fewest, section->patternCount());
  return fewest;
}

void StageLayout::stageSetting() {
  stageNumber = storeOf(*this).getInt(keys::kStageLevel, 0);
  int n = sectionCount(stageNumber);
  if (auto* events = world().service<Vantora::EventsManager>()) events->TryStage(stageNumber + 1);
  layOutSections(n);
}

void StageLayout::layOutSections(int count) {
  std::vector<int> patterns;
  for (int i = 0; i < static_cast<int>(stageList.size()); ++i) {
    CourseSection* section = stageList[static_cast<std::size_t>(i)];
    if (!section) continue;
    if (i < count) {
      section->stageSetting(i);
      section->object().setActive(true);
      patterns.push_back(section->shownPattern);
      if (i == count - 1) startRoutine(lastCameraDelay(section), "lastCameraDelay");
    } else {
      section->object().setActive(false);
    }
  }
  if (goal) goal->setGoalPosition(count - goal->fewestSections);
  cf::trace(world(), "stage_layout",
            {{"stage", stageNumber + 1},
             {"sections", count},
             {"patterns", patterns},
             {"goal_y", goal ? static_cast<double>(goal->object().position().y) : 0.0}});
}

cf::Routine StageLayout::lastCameraDelay(CourseSection* stage) {
  co_await wait;
  stage->lastBrick();
}

void StageLayout::offOtherStageList() {
  for (CourseSection* section : stageList) {
    if (section) section->offOtherStage();
  }
}

// ---------------------------------------------------------------- GoalSet, StageNameSet

void GoalSet::setGoalPosition(int stageLength) {
  stageLength = std::clamp(stageLength, 0, static_cast<int>(lengthPosY.size()) - 1);
  cf::Vec3 p = object().position();
  p.y = lengthPosY[static_cast<std::size_t>(stageLength)];
  object().setPosition(p);
}

void StageNameSet::OnStart() {
  auto* section = object().getComponent<CourseSection>();
  if (!section) return;
  for (int p = 0; p < section->patternCount(); ++p)
    object().child(section->patternChild(p))->setName("List " + std::to_string(p + 1));
}

}  // namespace cupfall
