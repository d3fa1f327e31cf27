/*
 * Turns the stage number in the store into a course: a section count from a table or a random
 * draw, that many active sections, and a goal height that follows the count. Layout runs once at
 * start and again on every restarted event, rereading the store each time, so a changed number
 * takes effect at the next layout. The last section is marked by a routine that waits first, apart
 * from the layout itself.
 */
#include "stage/stage_manager.h"

#include <algorithm>
#include <limits>
#include <string>

#include "course/calc_brick.h"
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

// ---------------------------------------------------------------- StageManager

void StageManager::OnCreate() {
  stageNumber = ReadStageNumber();
}

int StageManager::ReadStageNumber() {
  // The test number has to go into the store, not just be returned, because StageSetting reads the
  // store itself.
  if (isTest) storeOf(*this).setInt(keys::kStageLevel, testStageNum);
  return storeOf(*this).getInt(keys::kStageLevel, 0);
}

void StageManager::OnStart() {
  // The first-launch report, once per installation.
  cf::KeyValueStore& store = storeOf(*this);
  if (store.getInt(keys::kClearZero, 0) == 0) {
    // The marker is saved before the event is sent, so a run cut short here loses the report
    // instead of repeating it.
    store.setInt(keys::kClearZero, keys::kClearZeroDone);
    store.save();
    if (auto* events = world().service<Vantora::EventsManager>()) events->ClearStage(0);
  }
  restarted_ = stageRunOf(world()).restarted.subscribe([this] { StageSetting(); });
  StageSetting();
}

void StageManager::AdvanceStageNumber() {
  // At 999999 the number stays put and the same value is written again.
  if (stageNumber < kMaxStageLevel) stageNumber += 1;
  storeOf(*this).setInt(keys::kStageLevel, stageNumber);
}

int StageManager::SectionCount(int level) {
  // The index is checked at both ends, so a negative level takes the random draw instead of
  // reading before the table.
  if (level >= 0 && level < static_cast<int>(fixStageLength.size())) {
    return fixStageLength[static_cast<std::size_t>(level)];
  }
  return world().random().range(drawnLengths[0], drawnLengths[1] + 1);
}

int StageManager::FirstDrawnStage() const {
  int fewest = std::numeric_limits<int>::max();
  for (const CourseSection* section : stageList)
    if (section) fewest = std::min(fewest, section->PatternCount());
  return fewest;
}

void StageManager::StageSetting() {
  stageNumber = storeOf(*this).getInt(keys::kStageLevel, 0);
  int n = SectionCount(stageNumber);
  // Retries pass here too, so each one reports another try; a stored 4 is reported as 5.
  if (auto* events = world().service<Vantora::EventsManager>()) events->TryStage(stageNumber + 1);
  BGSetting(n);
}

void StageManager::BGSetting(int _length) {
  std::vector<int> patterns;
  for (int i = 0; i < static_cast<int>(stageList.size()); ++i) {
    CourseSection* section = stageList[static_cast<std::size_t>(i)];
    if (!section) continue;
    if (i < _length) {
      section->StageSetting(i);
      section->object().setActive(true);
      patterns.push_back(section->shownPattern);
      // A course of 4 sections starts the routine for index 3 alone.
      if (i == _length - 1) startRoutine(LastCamDelay(section), "LastCamDelay");
    } else {
      section->object().setActive(false);
    }
  }
  if (goal) goal->SetGoalPosition(_length - goal->fewestSections);
  cf::trace(world(), "stage_layout",
            {{"stage", stageNumber + 1},
             {"sections", _length},
             {"patterns", patterns},
             {"goal_y", goal ? static_cast<double>(goal->object().position().y) : 0.0}});
}

cf::Routine StageManager::LastCamDelay(CourseSection* stage) {
  co_await wait;
  stage->LastBrick();
}

void StageManager::OffOtherStageList() {
  for (CourseSection* section : stageList) {
    if (section) section->OffOtherStage();
  }
}

// ---------------------------------------------------------------- GoalSet, StageNameSet

void GoalSet::SetGoalPosition(int stageLength) {
  // Counts outside the table take its nearest end: with four heights, index 5 becomes 3 and -1
  // becomes 0.
  stageLength = std::clamp(stageLength, 0, static_cast<int>(lengthPosY.size()) - 1);
  cf::Vec3 p = object().position();
  p.y = lengthPosY[static_cast<std::size_t>(stageLength)];
  object().setPosition(p);
}

void StageNameSet::OnStart() {
  auto* section = object().getComponent<CourseSection>();
  if (!section) return;
  for (int p = 0; p < section->PatternCount(); ++p)
    object().child(section->PatternChild(p))->setName("List " + std::to_string(p + 1));
}

}  // namespace cupfall
