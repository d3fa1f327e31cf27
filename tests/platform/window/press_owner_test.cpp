// A press belongs to whoever took its down: the panel never takes the release of a press the
// game saw, which made the game drop its next press.

#include "platform/window/press_owner.h"

#include <gtest/gtest.h>

#include <vector>

namespace cf {
namespace {

using Kind = PressOwner::Kind;

struct Step {
  Kind kind;
  bool panelWants;
  bool panelTakes;
};

struct Case {
  const char* name;
  std::vector<Step> steps;
};

TEST(PressOwner, EveryEventOfAPressGoesWhereItsDownWent) {
  const std::vector<Case> cases = {
      {"a game press released over the panel stays the game's",
       {{Kind::Down, false, false},
        {Kind::Move, true, false},
        {Kind::Up, true, false},
        {Kind::Down, false, false}}},
      {"a panel press dragged over the game stays the panel's",
       {{Kind::Down, true, true},
        {Kind::Move, false, true},
        {Kind::Up, false, true},
        {Kind::Down, false, false}}},
      {"hovering follows the panel's wish", {{Kind::Move, true, true}, {Kind::Move, false, false}}},
      {"a release without its press follows the panel's wish",
       {{Kind::Up, true, true}, {Kind::Up, false, false}}},
  };
  for (const Case& c : cases) {
    PressOwner owner;
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      const Step& s = c.steps[i];
      EXPECT_EQ(owner.panelTakes(s.kind, s.panelWants), s.panelTakes) << c.name << ", step " << i;
    }
  }
}

}  // namespace
}  // namespace cf
