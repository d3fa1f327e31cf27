#pragma once
// The stage layout: keeps the stage number and lays out the course for it (how many sections,
// which pattern each shows, brick levels and paired values, the goal height, the last section).

#include <array>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/routine.h"
#include "platform/core/single_instance.h"

namespace cupfall {

class StageListController;
class GoalSet;

class StageManager : public cf::ComponentOf<StageManager>, public cf::SingleInstance<StageManager> {
 public:
  std::vector<StageListController*> stageList;  // the six course sections, top to bottom
  GoalSet* goal = nullptr;                      // the goal holder
  bool isTest = false;                          // start every launch at testStageNum
  int testStageNum = 0;
  cf::Wait wait{1.0f};  // delay before the last section is marked
  std::array<int, 20> fixStageLength{3, 3, 4, 5, 6, 3, 5, 6, 3, 4, 6, 4, 6, 3, 5, 4, 5, 4, 6, 5};
  int stageLevel = 0;

  /// Sections a course can have, and patterns every section must hold (children 2 to 22).
  static constexpr int kSectionCount = 6;
  static constexpr int kPatternCount = 21;

  void OnCreate() override;
  void OnStart() override;

  int GetStageLevel() const { return stageLevel; }
  /// Adds 1 to the stage number and writes it to the store.
  void UpStageLevel();
  /// Lays out the course for the stored stage number.
  void StageSetting();
  /// Sets up the first `_length` sections, deactivates the rest, places the goal.
  void BGSetting(int _length);
  /// One second later, marks `stage` as the last section.
  cf::Routine LastCamDelay(StageListController* stage);
  /// Hides the pattern of every active section that is not the last.
  void OffOtherStageList();
  /// Section count for a stage number: the table below 20, else drawn from 3 to 6.
  int SectionCount(int level);
};

/// One course section: children 0 and 1 are fixed parts, children 2 to 22 its patterns.
class StageListController : public cf::ComponentOf<StageListController> {
 public:
  int currentLevel = 0;  // child index of the shown pattern; 0: none yet
  bool isLast = false;   // the last section of the current stage

  void OnStart() override;
  /// Sets the section up as section number `_level` (0 = top).
  void StageSetting(int _level);
  void LastBrick();
  void OffOtherStage();
  void ResetListController();

  /// The brick row of the shown pattern (child 0 of it), or nullptr.
  cf::SceneObject* BrickRow() const;

 private:
  int ChoosePattern();
  void PairBrickValues(cf::SceneObject& row);
};

/// The goal holder: placed below the last active section.
class GoalSet : public cf::ComponentOf<GoalSet> {
 public:
  std::array<float, 4> lengthPosY{-105, -145, -185, -225};  // world y for 3, 4, 5, 6 sections
  /// `stageLength` is the section count minus 3.
  void SetGoalPosition(int stageLength);
};

/// A naming aid: names the patterns "List 1" to "List 21".
class StageNameSet : public cf::ComponentOf<StageNameSet> {
 public:
  void OnStart() override;
};

}  // namespace cupfall
