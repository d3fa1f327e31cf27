/*
 * Shows one of a section's alternative patterns and prepares the bricks in it. setUp hides the old
 * pattern, picks the next by stage number or by draw, gives the bricks their values and index, and
 * then switches the pattern on. The later calls work from shownPattern, a child index of the
 * section object that is negative for none, so setUp has to come before them. The last-section
 * mark is dropped when the stage enters Cleared.
 */
#include "course/course_section.h"

#include <algorithm>
#include <vector>

#include "course/brick.h"
#include "model/stage_run.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"

namespace cupfall {

// ---------------------------------------------------------------- CourseSection

void CourseSection::OnStart() {
  entered_ = stageRunOf(world()).entered.subscribe([this](StagePhase phase) {
    if (phase == StagePhase::Cleared) resetSection();
  });
}

namespace {
/// The bricks of a row, left to right as they stand in it.
std::vector<Brick*> bricksOf(cf::SceneObject& row) {
  // Children without a Brick are skipped, so a position in this list can differ from the child
  // index.
  std::vector<Brick*> out;
  for (int i = 0; i < row.childCount(); ++i) {
    if (auto* brick = row.child(i)->getComponent<Brick>()) out.push_back(brick);
  }
  return out;
}
}  // namespace

int CourseSection::patternCount() const {
  int n = 0;
  for (int i = 0; i < object().childCount(); ++i)
    n += object().child(i)->getComponent<PatternMark>() ? 1 : 0;
  return n;
}

// Turns a pattern number into a child index, as other children may stand between patterns. With
// children floor, pattern, wall, pattern, number 1 gives 3. A number past the last pattern gives
// -1.
int CourseSection::patternChild(int index) const {
  for (int i = 0, seen = 0; i < object().childCount(); ++i) {
    if (!object().child(i)->getComponent<PatternMark>()) continue;
    if (seen++ == index) return i;
  }
  return -1;
}

cf::SceneObject* CourseSection::rowOf(cf::SceneObject& pattern) {
  for (int i = 0; i < pattern.childCount(); ++i) {
    if (pattern.child(i)->getComponent<BrickRowMark>()) return pattern.child(i);
  }
  return nullptr;
}

cf::SceneObject* CourseSection::firstBrick(cf::SceneObject& row) {
  for (int i = 0; i < row.childCount(); ++i) {
    if (row.child(i)->getComponent<Brick>()) return row.child(i);
  }
  return &row;
}

int CourseSection::choosePattern() {
  int stored = stageRunOf(world()).stageNumber();
  int patterns = patternCount();
  if (stored < patterns) return patternChild(stored);
  // Past its patterns a section draws its own, never the same twice in a row.
  int among = std::max(patterns - drawLeavesOut, 1);
  // With a single candidate the loop below could never find a different one and would not end. A
  // section without patterns also comes through here and gets -1.
  if (among == 1) return patternChild(0);
  int p;
  do {
    // The upper bound is exclusive: 6 patterns with 2 left out draw from numbers 0 to 3. The
    // result is a child index, as shownPattern is, so the two can be compared.
    p = patternChild(world().random().range(0, among));
  } while (p == shownPattern);
  return p;
}

// Wide rows pair their values: the first brick with the third, the second with the fourth.
void CourseSection::pairBrickValues(cf::SceneObject& row) {
  std::vector<Brick*> bricks = bricksOf(row);
  if (bricks.size() < 4) return;
  cf::Random& random = world().random();
  for (std::size_t first : {0u, 1u}) {
    // Draws 2, 3 or 4. Draws of 3 and then 2 make the row 3, 2, 3, 2; a fifth brick would keep its
    // value.
    int v = random.range(2, 5);
    for (std::size_t index : {first, first + 2}) {
      bricks[index]->setMultiplier(v);
    }
  }
}

void CourseSection::setUp(int index) {
  sectionIndex = index;
  cf::SceneObject& section = object();
  // Must come before choosePattern, whose result replaces the only record of which pattern is
  // showing.
  if (shownPattern >= 0 && section.child(shownPattern))
    section.child(shownPattern)->setActive(false);
  shownPattern = choosePattern();
  cf::SceneObject* pattern = shownPattern >= 0 ? section.child(shownPattern) : nullptr;
  if (!pattern) return;
  if (cf::SceneObject* row = rowOf(*pattern)) {
    pairBrickValues(*row);
    for (Brick* brick : bricksOf(*row))
      brick->setSectionIndex(index);
  }
  pattern->setActive(true);
}

cf::SceneObject* CourseSection::brickRow() const {
  cf::SceneObject* pattern = shownPattern >= 0 ? object().child(shownPattern) : nullptr;
  return pattern ? rowOf(*pattern) : nullptr;
}

void CourseSection::lastBrick() {
  // Set ahead of the early return, so hidePatternUnlessLast spares this section even when it has
  // no brick row.
  isLast = true;
  cf::SceneObject* row = brickRow();
  if (!row || row->childCount() == 0) return;
  markedLast.raise();
  for (int i = 0; i < row->childCount(); ++i) {
    if (auto* brick = row->child(i)->getComponent<Brick>()) brick->setLastBrick();
  }
}

// shownPattern is kept while the pattern is hidden, so the next draw can still avoid repeating it.
void CourseSection::hidePatternUnlessLast() {
  if (isLast || !object().activeSelf() || shownPattern < 0) return;
  if (cf::SceneObject* pattern = object().child(shownPattern)) pattern->setActive(false);
}

void CourseSection::resetSection() {
  isLast = false;
}

}  // namespace cupfall
