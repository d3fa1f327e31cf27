// The session runs the physics solver it was told to (the option, else $CUPFALL_PHYSICS, else
// the ball solver), and the developer panel names the one that runs.

#include <cstdlib>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "app/game/game_session.h"
#include "platform/input/input.h"
#include "platform/physics/physics_world.h"
#include "platform/render/dev_controls.h"

namespace cupfall {
namespace {

// Runs one parameterised test over a table of solver choices. Each case sets or clears the
// environment variable, builds a real session on the game scene with scripted input, then compares
// the expected name with both the physics world and the panel's text.
struct SolverCase {
  const char* name;
  std::optional<cf::SolverKind> option;
  const char* environment;  // nullptr: unset
  const char* runs;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// SolverCase.
void PrintTo(const SolverCase& c, std::ostream* os) {
  *os << c.name;
}

class SessionSolver : public ::testing::TestWithParam<SolverCase> {
 protected:
  // Runs after each case, even a failed one, so no value leaks into later tests of the same
  // process.
  ~SessionSolver() override { ::unsetenv("CUPFALL_PHYSICS"); }
};

std::string panelLine(cf::World& world, const std::string& label) {
  for (const cf::DevControl& c : cf::DevControls::of(world).controls()) {
    // Skips controls without a text callback, since calling an empty one would throw.
    if (c.label == label && c.text) return c.text();
  }
  return "(no such line)";
}

TEST_P(SessionSolver, IsTheChosenOneAndThePanelSaysSo) {
  const SolverCase& c = GetParam();
  // An empty string is not null, so EmptyEnvironment sets the variable to "" rather than unsetting
  // it.
  if (c.environment) {
    ::setenv("CUPFALL_PHYSICS", c.environment, 1);
  } else {
    ::unsetenv("CUPFALL_PHYSICS");
  }
  SessionOptions o;
  o.physics = c.option;
  o.persistent = false;
  o.scenePath = std::string(CUPFALL_SOURCE_DIR) + "/assets/scenes/game.json";
  GameSession session(o, std::make_unique<cf::ScriptedInput>(o.screen));
  // Compares characters, where EXPECT_EQ on two C strings would compare pointers.
  EXPECT_STREQ(session.world().system<cf::PhysicsWorld>()->solverName(), c.runs);
  EXPECT_EQ(panelLine(session.world(), "physics"), c.runs);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SessionSolver,
    ::testing::Values(SolverCase{"Default", std::nullopt, nullptr, "ball"},
                      SolverCase{"EmptyEnvironment", std::nullopt, "", "ball"},
                      SolverCase{"Option", cf::SolverKind::Ode, nullptr, "ode"},
                      SolverCase{"Environment", std::nullopt, "ode", "ode"},
                      SolverCase{"OptionOverEnvironment", cf::SolverKind::Ball, "ode", "ball"}),
    [](const ::testing::TestParamInfo<SolverCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace cupfall
