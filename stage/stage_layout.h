#pragma once
// The stage layout: keeps the stage number and lays out the course for it (how many sections,
// which pattern each shows, brick levels and paired values, the goal height, the last section).

#include <array>
#include <vector>

#include "course/course_section.h"
#include "platform/core/component.h"
#include "platform/core/fresh_on_copy.h"
#include "platform/core/routine.h"
#include "platform/core/subscription.h"

namespace cupfall {

class GoalSet;

class StageLayout : public cf::ComponentOf<StageLayout> {
 public:
  std::vector<CourseSection*> sections;  // the six course sections, top to bottom
  GoalSet* goal = nullptr;               // the goal holder
  bool isTest = false;                   // start every launch at testStageNum
  int testStageNum = 0;
  cf::Wait wait{1.0f};                    // delay before the last section is marked
  std::vector<int> sectionCounts;         // section count per stage number, from the stage table
  std::array<int, 2> drawnLengths{3, 6};  // past the table: drawn from this range, inclusive
  int stageNumber = 0;

  void OnCreate() override;
  void OnStart() override;

  /// The stage number to start with: the test number when testing (written to the store),
  /// else the stored one.
  int readStageNumber();
  /// Adds 1 to the stage number and writes it to the store.
  void advanceStageNumber();
  /// Lays out the course for the stored stage number.
  void layOut();
  /// Sets up the first `count` sections, deactivates the rest, places the goal.
  void layOutSections(int count);
  /// One second later, marks `section` as the last section.
  cf::Routine lastCameraDelay(CourseSection* section);
  /// Hides the pattern of every active section that is not the last.
  void hideUpperPatterns();
  /// Section count for a stage number: the table while it lasts, then drawn from drawnLengths.
  int sectionCount(int stage);
  /// The first stage number at which a section draws its pattern: the fewest any section holds.
  int firstDrawnStage() const;

 private:
  cf::FreshOnCopy<cf::Subscription> restarted_;
};

/// The goal holder: placed below the last active section.
class GoalSet : public cf::ComponentOf<GoalSet> {
 public:
  std::vector<float> lengthPosY{-105, -145, -185, -225};  // world y, fewestSections and up
  int fewestSections = 3;                                 // the section count of lengthPosY[0]
  /// `stageLength` is the section count minus fewestSections.
  void setGoalPosition(int stageLength);
};

/// A naming aid: names the patterns "List 1", "List 2" and so on.
class StageNameSet : public cf::ComponentOf<StageNameSet> {
 public:
  void OnStart() override;
};

}  // namespace cupfall
