#pragma once
// A calculation brick: multiplies balls of its colour and level, destroys the others.
// Here it keeps the value, level and last-section mark the stage layout gives it; the ball
// handling, labels, cones and the over-count mode arrive with the bricks' own work.

#include "platform/core/component.h"

namespace cupfall {

class CalcBrick : public cf::ComponentOf<CalcBrick> {
 public:
  int calcValue = 2;    // the multiplier shown as "X" + value
  int calcLevel = 0;    // the section index; the brick acts on balls of this level only
  bool isLast = false;  // the brick stands in the last section of the stage

  void SetCalcValue(int _calcValue) { calcValue = _calcValue; }
  void SetCalcLevel(int _level) { calcLevel = _level; }
  void SetLastBrick() { isLast = true; }
};

}  // namespace cupfall
