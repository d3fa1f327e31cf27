/*
 * Lays out the course for the stored stage number: picks a section count, sets up that many
 * sections from the top, turns off the rest and moves the goal to match. The store is read again
 * at each layout, so the number must be advanced before the restart that triggers the next one.
 * StageFlow advances it and then raises the run's restarted event, which leads back here.
 */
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
  // The test number overwrites the stored one here only; layOut reads the store directly, so an
  // advance still moves a test run on to the next stage.
  if (isTest) storeOf(*this).setInt(keys::kStageLevel, testStageNum);
  return storeOf(*this).getInt(keys::kStageLevel, 0);
}

void StageLayout::OnStart() {
  // The first-launch report, once per installation.
  cf::KeyValueStore& store = storeOf(*this);
  if (store.getInt(keys::kClearZero, 0) == 0) {
    // Marked and saved before the report goes out, so an exit in between cannot send it twice.
    // Real clears report the stage number plus 1, which leaves 0 for this report.
    store.setInt(keys::kClearZero, keys::kClearZeroDone);
    store.save();
    if (auto* events = world().service<Vantora::EventsManager>()) events->ClearStage(0);
  }
  restarted_ = stageRunOf(world()).restarted.subscribe([this] { layOut(); });
  layOut();
}

void StageLayout::advanceStageNumber() {
  if (stageNumber < kMaxStageLevel) stageNumber += 1;
  // Only set here, not saved: StageFlow::nextStage saves the store after the restart.
  storeOf(*this).setInt(keys::kStageLevel, stageNumber);
}

int StageLayout::sectionCount(int stage) {
  if (stage >= 0 && stage < static_cast<int>(sectionCounts.size())) {
    return sectionCounts[static_cast<std::size_t>(stage)];
  }
  // The + 1 lets the upper end be drawn: 3 and 6 become range(3, 7), giving 3 to 6. A retry draws
  // again, so its length can differ.
  return world().random().range(drawnLengths[0], drawnLengths[1] + 1);
}

int StageLayout::firstDrawnStage() const {
  // Without sections the result stays at the int maximum.
  int fewest = std::numeric_limits<int>::max();
  for (const CourseSection* section : sections)
    if (section) fewest = std::min(fewest, section->patternCount());
  return fewest;
}

void StageLayout::layOut() {
  stageNumber = storeOf(*this).getInt(keys::kStageLevel, 0);
  int n = sectionCount(stageNumber);
  if (auto* events = world().service<Vantora::EventsManager>()) events->TryStage(stageNumber + 1);
  layOutSections(n);
}

void StageLayout::layOutSections(int count) {
  std::vector<int> patterns;
  for (int i = 0; i < static_cast<int>(sections.size()); ++i) {
    CourseSection* section = sections[static_cast<std::size_t>(i)];
    if (!section) continue;
    if (i < count) {
      section->setUp(i);
      section->object().setActive(true);
      patterns.push_back(section->shownPattern);
      if (i == count - 1) startRoutine(lastCameraDelay(section), "lastCameraDelay");
    } else {
      section->object().setActive(false);
    }
  }
  // Five sections with fewestSections at 3 give index 2, which is y -185.
  if (goal) goal->setGoalPosition(count - goal->fewestSections);
  cf::trace(world(), "stage_layout",
            {{"stage", stageNumber + 1},
             {"sections", count},
             {"patterns", patterns},
             {"goal_y", goal ? static_cast<double>(goal->object().position().y) : 0.0}});
}

cf::Routine StageLayout::lastCameraDelay(CourseSection* section) {
  co_await wait;
  section->lastBrick();
}

void StageLayout::hideUpperPatterns() {
  for (CourseSection* section : sections) {
    if (section) section->hidePatternUnlessLast();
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
