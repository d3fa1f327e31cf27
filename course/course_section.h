#pragma once
// A course section: two fixed parts and the patterns, one of which the layout shows.

#include "platform/core/component.h"
#include "platform/core/fresh_on_copy.h"
#include "platform/core/signal.h"
#include "platform/core/subscription.h"

namespace cupfall {

/// Marks a pattern of a course section: one arrangement of course elements, of which the
/// layout shows one at a time. A section's patterns count in the order they stand.
class PatternMark : public cf::ComponentOf<PatternMark> {};

/// Marks a pattern's brick row: its bricks and its camera trigger.
class BrickRowMark : public cf::ComponentOf<BrickRowMark> {};

/// One course section: fixed parts and the patterns (children marked by a PatternMark).
class CourseSection : public cf::ComponentOf<CourseSection> {
 public:
  int shownPattern = -1;  // child index of the shown pattern; -1: none yet
  bool isLast = false;    // the last section of the current stage
  int drawLeavesOut = 1;  // past its patterns, the section draws among all but its last N
  int sectionIndex = 0;   // its place in the laid-out course (0 = top), set by the layout
  /// Raised when the layout marks the section as the last of the stage: its camera trigger
  /// makes the goal camera live.
  cf::FreshOnCopy<cf::Signal<>> markedLast;

  void OnStart() override;
  /// Sets the section up as section number `index` (0 = top).
  void setUp(int index);
  void lastBrick();
  void hidePatternUnlessLast();
  void resetSection();
  /// Patterns the section holds.
  int patternCount() const;

  /// The brick row of the shown pattern, or nullptr.
  cf::SceneObject* brickRow() const;
  /// The child index of the `index`-th pattern, or -1.
  int patternChild(int index) const;
  /// The brick row of a pattern, or nullptr.
  static cf::SceneObject* rowOf(cf::SceneObject& pattern);
  /// The first brick of a row (where its height is read), or the row itself without one.
  static cf::SceneObject* firstBrick(cf::SceneObject& row);

 private:
  int choosePattern();
  void pairBrickValues(cf::SceneObject& row);
  cf::FreshOnCopy<cf::Subscription> entered_;
};

}  // namespace cupfall
