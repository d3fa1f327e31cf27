#pragma once
// A course section: two fixed parts and the patterns, one of which the layout shows.

#include "platform/core/component.h"
#include "platform/core/fresh_on_copy.h"
#include "platform/core/signal.h"
#include "platform/core/subscription.h"

namespace cupfall {

/// One course section: children 0 and 1 are fixed parts, children 2 and up its patterns.
class StageListController : public cf::ComponentOf<StageListController> {
 public:
  int currentLevel = 0;   // child index of the shown pattern; 0: none yet
  bool isLast = false;    // the last section of the current stage
  int drawLeavesOut = 1;  // past its patterns, the section draws among all but its last N
  int sectionIndex = 0;   // its place in the laid-out course (0 = top), set by the layout
  /// Raised when the layout marks the section as the last of the stage: its camera trigger
  /// makes the goal camera live.
  cf::FreshOnCopy<cf::Signal<>> markedLast;

  /// Children before the first pattern: the parts the layout never switches.
  static constexpr int kFixedParts = 2;

  void OnStart() override;
  /// Sets the section up as section number `_level` (0 = top).
  void StageSetting(int _level);
  void LastBrick();
  void OffOtherStage();
  void ResetListController();
  /// Patterns the section holds.
  int PatternCount() const;

  /// The brick row of the shown pattern (child 0 of it), or nullptr.
  cf::SceneObject* BrickRow() const;

 private:
  int ChoosePattern();
  void PairBrickValues(cf::SceneObject& row);
  cf::FreshOnCopy<cf::Subscription> entered_;
};

}  // namespace cupfall
